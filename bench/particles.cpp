// Particles: one system streaming 500 disk particles a step with a life of 20 steps (10,000 live),
// additive off. First the update alone (limit 1.0 ms a frame); then update and draw through the whole
// renderer on a surfaceless 960x540 GL device, beside LÖVE 11.4 doing the same with its own particle
// system (bench/compare/love_particles) in the same minute; the ratio ours / LÖVE is printed (limit 1.5).
//
// usage: bench_particles [FRAMES] [ROUNDS]
#include "bench/peer_support.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Support/Support_Random.h"
#include "host/gpu/Gpu.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// Times particle updates without drawing, then whole frames of update and draw beside a peer
// program, and turns the medians into an exit code. StartSystem gives both measurements the same
// seeded system, already warmed up. The measuring functions return a negative number when they
// cannot run, which main tests before it uses a figure. The exit code is 0 within the limits, 2
// past one of them and 1 when no device can be made.
constexpr int WIDTH = 960, HEIGHT = 540, WARMUP_FRAMES = 30, STREAM = 500, LIFE = 20;
constexpr int32_t kShapeDisk = 1;

// A system at its steady 10,000 particles.
int32_t StartSystem() {
    Particle_InitAll();
    // Seeded again on every call, so each round draws from the same random sequence.
    Random_SetSeed(12345);
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, kShapeDisk);
    // Equal bounds give every particle the same life, which keeps the live count constant once the
    // stream has filled.
    ParticleType_Life(type, LIFE, LIFE);
    ParticleType_Speed(type, 1, 3, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleSystem_EmitterCreate(system);
    ParticleSystem_EmitterRegion(system, emitter, 0, WIDTH, 0, HEIGHT, ps_shape_rectangle, ps_distr_linear);
    ParticleSystem_EmitterStream(system, emitter, type, STREAM);
    // The 30 warm-up steps outlast a life of 20, so deaths balance births before timing starts:
    // 500 x 20 = 10,000.
    for (int frame = 0; frame < WARMUP_FRAMES; ++frame)
        ParticleSystem_UpdateAll();
    return system;
}

double UpdateMilliseconds(int frames) {
    const int32_t system = StartSystem();
    // A system off its steady count would make the time meaningless; main treats a negative median
    // as over the limit.
    if (ParticleSystem_ParticleCount(system) != STREAM * LIFE) return -1;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        ParticleSystem_UpdateAll();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

// Average milliseconds a frame of update and draw; negative without a surfaceless device.
double FrameMilliseconds(int frames) {
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    if (!Display_Init(WIDTH, HEIGHT, 0)) return -1;
    EmbeddedImages_Set(EmbeddedImageTable);
    // The textures need the device, so they are made after Display_Init and freed before
    // Display_Shutdown.
    Particle_CreateTextures();
    const int32_t system = StartSystem();
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < WARMUP_FRAMES + frames; ++frame) {
        // Restarting the clock here leaves the first 30 frames out, which is why the total is
        // divided by frames alone.
        if (frame == WARMUP_FRAMES) start = std::chrono::steady_clock::now();
        ParticleSystem_UpdateAll();
        Start_Frame();
        Graphics_Clear(0xFF000000, 1.0f, 0, 1);
        ParticleSystem_Draw(system);
        End_Frame(true);
        Graphics_GetScreenPixel(0, 0); // waits until the frame is drawn
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    Particle_FreeTextures();
    Display_Shutdown();
    return elapsed.count() / frames;
}

// The LÖVE program beside the benchmark's source, found from the program's folder upwards.
std::string FindLovePeer() {
    std::error_code ignored;
    // If the link cannot be read the path is empty and the loop never runs. The root folder itself
    // is not searched.
    for (std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
         !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        const std::filesystem::path peer = dir / "bench" / "compare" / "love_particles";
        if (std::filesystem::exists(peer / "main.lua", ignored)) return peer.string();
    }
    return {};
}

double RunLoveParticles(const std::string& peer, int frames) {
    if (peer.empty()) return -1;
    // The 150 second timeout keeps a hung peer from blocking the benchmark, as RunCapture reads
    // until the output closes.
    const std::string output =
        bench_peer::RunCapture({"timeout", "150", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", "love",
                                peer, std::to_string(frames), std::to_string(WARMUP_FRAMES), "60"});
    const size_t at = output.find("avg_frame_ms=");
    // atof stops at the first character that is not part of the number, so "avg_frame_ms=3.25"
    // followed by more text gives 3.25.
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen("avg_frame_ms="));
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // atoi gives 0 for text that is not a number; raising it to 1 keeps the divisions by frames
    // valid.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<double> updates;
    // Updates run for at least 300 frames, so the default of 60 still times 300 here.
    for (int round = 0; round < rounds; ++round)
        updates.push_back(UpdateMilliseconds(std::max(frames, 300)));
    const double update = bench_peer::Median(updates);
    std::printf("update of %d particles: %.3f ms a frame (limit 1.0)\n", STREAM * LIFE, update);
    bool slower = update < 0 || update > 1.0;

    const std::string peer = FindLovePeer();
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("nproc=%u LP_NUM_THREADS=%s frames=%d rounds=%d peer=%s\n",
                std::thread::hardware_concurrency(), threads ? threads : "(unset)", frames, rounds,
                peer.empty() ? "(not found)" : peer.c_str());
    std::vector<double> ours, theirs, ratios;
    // Both programs run back to back in each round, so a change in machine load tends to affect
    // both sides of a ratio.
    for (int round = 0; round < rounds; ++round) {
        const double mine = FrameMilliseconds(frames);
        if (mine < 0) {
            std::printf("no surfaceless GL device\n");
            return 1;
        }
        const double love = RunLoveParticles(peer, frames);
        ours.push_back(mine);
        // A round without a peer figure adds to ours alone. The printed ratio is the median of the
        // rounds' ratios, so it can differ from the quotient of the two printed medians.
        if (love > 0) theirs.push_back(love), ratios.push_back(mine / love);
    }
    // With no peer figure at all, the update limit alone decides the exit code.
    if (ratios.empty()) {
        std::printf("update and draw: median %.2f ms a frame (no peer)\n", bench_peer::Median(ours));
        return slower ? 2 : 0;
    }
    const double ratio = bench_peer::Median(ratios);
    slower = slower || ratio > 1.5;
    std::printf("update and draw: median %.2f ms, LOVE %.2f ms, ratio ours/LOVE %.2f (limit 1.5)\n",
                bench_peer::Median(ours), bench_peer::Median(theirs), ratio);
    return slower ? 2 : 0;
}
