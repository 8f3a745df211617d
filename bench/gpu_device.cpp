// The GPU device drawing a bunnymark frame: N 32x32 alpha-blended sprites alternating two textures, one
// draw call each, into a surfaceless 960x540 back buffer, each frame ended by a finish. LÖVE's bunnymark
// in its alt2 mode (the same work: one GL draw per sprite) runs beside it in the same minute; the ratio
// ours / LÖVE is printed per round.
//
// usage: bench_gpu_device [FRAMES] [ROUNDS]     (VEL_PEERS_DIR points at the peers if not found above)
#include "host/gpu/Gpu.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace host::gpu;

namespace {

constexpr uint32_t WIDTH = 960, HEIGHT = 540, SIZE = 32;
// Drawn before the clock starts, and also passed to the peer, so both sides leave out the same
// number of frames.
constexpr int WARMUP_FRAMES = 30;

// The field order must match the FVF set in RunOurs: position, diffuse colour, one texture
// coordinate pair. DrawSprite passes sizeof(Vertex) as the stride.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

struct Sprite {
    float x, y, vx, vy;
};

// A square of one colour with a black border, like the peer's.
Ref<Texture> MakeSpriteTexture(Device* device, uint32_t argb) {
    Ref<Texture> texture;
    if (Failed(device->CreateTexture(SIZE, SIZE, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out())))
        return texture;
    LockedRect locked;
    texture->LockRect(0, locked, nullptr, LOCK_DISCARD);
    for (uint32_t y = 0; y < SIZE; ++y)
        for (uint32_t x = 0; x < SIZE; ++x) {
            bool edge = x == 0 || y == 0 || x == SIZE - 1 || y == SIZE - 1;
            uint32_t pixel = edge ? 0xFF000000 : argb;
            // Rows are locked.pitch bytes apart, which may be more than SIZE * 4 = 128, so the row
            // offset must use the pitch. Pixel x 1, y 2 is at 2 * pitch + 4.
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &pixel, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

// Advances each sprite by one frame and mirrors it at the edges, which are 928 and 508 for the top
// left corner. From x 927 with vx 3, it reaches 930, comes back to 2 * 928 - 930 = 926 and leaves
// with vx -3. One reflection is enough because RunOurs keeps speeds within 4 pixels a frame.
void Move(std::vector<Sprite>& sprites) {
    const float maxX = WIDTH - SIZE, maxY = HEIGHT - SIZE;
    for (Sprite& s : sprites) {
        float x = s.x + s.vx, y = s.y + s.vy;
        if (x < 0) {
            x = -x;
            s.vx = -s.vx;
        } else if (x > maxX) {
            x = 2 * maxX - x;
            s.vx = -s.vx;
        }
        if (y < 0) {
            y = -y;
            s.vy = -s.vy;
        } else if (y > maxY) {
            y = 2 * maxY - y;
            s.vy = -s.vy;
        }
        s.x = x;
        s.y = y;
    }
}

void DrawSprite(Device* device, const Sprite& s) {
    const uint32_t white = 0xFFFFFFFF;
    // Strip order is top left, top right, bottom left, bottom right, so two triangles cover the
    // square. White leaves the texture's colours unchanged when modulated.
    Vertex quad[4] = {{s.x, s.y, 0, white, 0, 0},
                      {s.x + SIZE, s.y, 0, white, 1, 0},
                      {s.x, s.y + SIZE, 0, white, 0, 1},
                      {s.x + SIZE, s.y + SIZE, 0, white, 1, 1}};
    device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
}

// Average milliseconds a frame over the measured frames; negative when the device cannot be made.
double RunOurs(int count, int frames) {
    // Declared before the device, textures and back buffer, so that on return those references are
    // released before the system is destroyed.
    std::unique_ptr<System> system = CreateSystem(Backend::Surfaceless);
    PresentParameters params;
    params.backBufferWidth = WIDTH;
    params.backBufferHeight = HEIGHT;
    // Presenting must not wait for the display's refresh, or the average would measure the refresh
    // rate.
    params.presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
    Ref<Device> device;
    if (Failed(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, params,
                                    device.Out())))
        return -1;
    Ref<Texture> textures[2] = {MakeSpriteTexture(device.Get(), 0xFFFFCC99),
                                MakeSpriteTexture(device.Get(), 0xFF99CCFF)};
    Ref<Surface> backBuffer;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());

    // Maps pixels to clip space with y pointing down; the translation is in the last four values.
    // Everything is moved half a pixel left and up: x 0 gives -1 - 1/960, and y 0 gives 1 + 1/540.
    const float projection[16] = {
        2.0f / WIDTH,      0, 0, 0, 0, -2.0f / HEIGHT, 0, 0, 0, 0, 1, 0, -1 - 1.0f / WIDTH,
        1 + 1.0f / HEIGHT, 0, 1};
    device->SetTransform(TS_PROJECTION, projection);
    // Without a depth test, sprites cover each other in drawing order.
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Both textures have full alpha, so blending does not change the picture, but it stays on
    // because the benchmark is meant to measure blended sprites.
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);

    // The fixed seed gives every round the same starting positions and speeds for a given count.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Sprite> sprites(static_cast<size_t>(count));
    for (Sprite& s : sprites)
        s = Sprite{unit(random) * (WIDTH - SIZE), unit(random) * (HEIGHT - SIZE), (unit(random) - 0.5f) * 8,
                   (unit(random) - 0.5f) * 8};

    const Rect onePixel{0, 0, 1, 1};
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < WARMUP_FRAMES + frames; ++frame) {
        // The clock restarts at frame 30, so with 300 frames the loop runs 330 times and the
        // division below uses 300. Moving the sprites is part of the measured time.
        if (frame == WARMUP_FRAMES) start = std::chrono::steady_clock::now();
        Move(sprites);
        device->BeginScene();
        device->Clear(CLEAR_TARGET, 0xFF1A1A26, 1.0f, 0);
        for (size_t i = 0; i < sprites.size(); ++i) {
            // Neighbouring sprites use different textures, so each draw comes with a texture
            // change.
            device->SetTexture(0, textures[i % 2].Get());
            DrawSprite(device.Get(), sprites[i]);
        }
        device->EndScene();
        device->Present();
        // Reading a pixel back waits until the frame is drawn.
        LockedRect locked;
        backBuffer->LockRect(locked, &onePixel, LOCK_READONLY);
        backBuffer->UnlockRect();
    }
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

std::string FindPeer() {
    // Passing an error code picks the filesystem overloads that do not throw. A failed lookup then
    // counts as not found, and an unreadable link gives an empty path, which the search loop
    // skips.
    std::error_code ignored;
    auto isPeer = [&](const std::filesystem::path& dir) {
        return std::filesystem::exists(dir / "main.lua", ignored);
    };
    // When the variable is set it decides alone: a folder without main.lua there means no peer,
    // and the search below is not tried.
    if (const char* dir = std::getenv("VEL_PEERS_DIR")) {
        std::filesystem::path peer = std::filesystem::path(dir) / "love-bunnymark";
        return isPeer(peer) ? peer.string() : std::string();
    }
    for (std::filesystem::path start :
         {std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path(),
          std::filesystem::current_path(ignored)}) {
        // Climbs from the start folder towards the root without testing the root itself: from /a/b
        // it tries /a/b and then /a.
        for (std::filesystem::path dir = start; !dir.empty() && dir != dir.root_path();
             dir = dir.parent_path()) {
            std::filesystem::path peer = dir / "shared" / "peers" / "love-bunnymark";
            if (isPeer(peer)) return peer.string();
        }
    }
    return {};
}

// Runs a program without a shell and returns what it printed.
std::string RunCapture(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        // Only standard output goes into the pipe; the program's error messages still appear on
        // the benchmark's own standard error.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // These pointers borrow the strings in arguments, which last until execvp replaces the
        // process. The list must end with a null pointer.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the flushing of stdio buffers copied from
        // the parent, which would print their text twice.
        _exit(127);
    }
    // The parent must close its write end, or the read loop would never see the end of the output.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // Reads to the end before waiting: a child blocked on a full pipe would never exit, and
    // waitpid would hang.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // After a failed fork child is -1 and there is nothing to wait for; the result is then an
    // empty string. The exit status is not used, so callers judge by the output alone.
    if (child > 0) waitpid(child, &status, 0);
    return output;
}

// The peer's average frame time, negative when it did not run.
double RunPeer(const std::string& peer, int count, int frames) {
    if (peer.empty()) return -1;
    // The peer stops itself after 60 seconds; the outer limit covers a peer that never gets going.
    std::string output = RunCapture({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24",
                                     "love", peer, std::to_string(count), std::to_string(frames), "alt2",
                                     std::to_string(WARMUP_FRAMES), "60"});
    // Output containing "avg_frame_ms=4.25" gives 4.25. Without the marker the result is -1, and
    // text that is not a number gives 0; main treats both as not run.
    size_t at = output.find("avg_frame_ms=");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen("avg_frame_ms="));
}

// Takes a copy because it sorts. With an even count it returns the upper middle value, so 1, 2, 3,
// 4 gives 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

// Exits with 0 when no median ratio is above 1, which includes having no peer, with 1 when the
// device cannot be made, and with 2 when the device was slower at either count.
int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which the lower bound turns into 1, so RunOurs
    // never divides by zero.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // Mesa's software rasteriser takes its thread count from this variable, so it is printed with
    // the results it affects.
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::string peer = FindPeer();
    std::printf("nproc=%u LP_NUM_THREADS=%s frames=%d rounds=%d peer=%s\n",
                std::thread::hardware_concurrency(), threads ? threads : "(unset)", frames, rounds,
                peer.empty() ? "(not found)" : peer.c_str());
    bool slower = false;
    for (int count : {1000, 5000}) {
        std::vector<double> ours, theirs, ratios;
        // Both sides run within each round, so a change in machine load tends to affect both
        // halves of a ratio.
        for (int round = 0; round < rounds; ++round) {
            double mine = RunOurs(count, frames);
            double love = RunPeer(peer, count, frames);
            if (mine < 0) {
                std::printf("no surfaceless GL device\n");
                return 1;
            }
            ours.push_back(mine);
            if (love > 0) {
                theirs.push_back(love);
                ratios.push_back(mine / love);
            }
            char peerText[48] = "not run";
            if (love > 0) std::snprintf(peerText, sizeof peerText, "%.2f ms/frame", love);
            std::printf("N=%d round %d: device %.2f ms/frame, LOVE alt2 %s\n", count, round + 1, mine,
                        peerText);
        }
        if (ratios.empty()) {
            std::printf("N=%d median device %.2f ms/frame (no peer)\n", count, Median(ours));
            continue;
        }
        // The median of the per-round ratios, not the ratio of the two medians. Ours 2, 3, 10
        // against 4, 3, 5 gives ratios 0.5, 1, 2 and so 1, while the medians 3 and 4 would give
        // 0.75.
        double ratio = Median(ratios);
        slower = slower || ratio > 1.0;
        std::printf("N=%d median device %.2f ms, LOVE alt2 %.2f ms, ratio device/LOVE %.2f\n", count,
                    Median(ours), Median(theirs), ratio);
    }
    return slower ? 2 : 0;
}
