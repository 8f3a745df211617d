// The renderer's batch: the cost of a Texture_DrawTPE quad on the recording device (capture off), then
// bunnymark frames through the whole renderer on a surfaceless 960x540 GL device: clear, N moving 32x32
// alpha-blended quads of one texture, End_Frame, and a read of one pixel that waits for the frame.
// LÖVE's bunnymark in its draw mode runs beside it in the same minute; the ratio ours / LÖVE is printed.
//
// usage: bench_renderer_batch [FRAMES] [ROUNDS]     (bench/renderer_batch.sh also runs it on 2 cores)
#include "bench/peer_support.h"

#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "host/gpu/Gpu.h"
#include "host/gpu/RecordingDevice.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int WIDTH = 960, HEIGHT = 540, SIZE = 32, WARMUP_FRAMES = 30;

using bench_peer::Sprite;

int32_t MakeSpriteTexture() {
    std::vector<uint32_t> pixels(SIZE * SIZE, 0xFFFFCC99);
    for (int i = 0; i < SIZE; ++i)
        pixels[size_t(i)] = pixels[size_t(SIZE * (SIZE - 1) + i)] = pixels[size_t(i * SIZE)] =
            pixels[size_t(i * SIZE + SIZE - 1)] = 0xFF000000;
    return Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), SIZE, SIZE);
}

double QuadNanoseconds() {
    auto made = std::make_unique<host::gpu::RecordingSystem>();
    host::gpu::RecordingSystem* system = made.get();
    Display_SetSystem(std::move(made));
    if (!Display_Init(WIDTH, HEIGHT, 0)) return -1;
    system->LastDevice()->SetCapture(false);
    const int32_t texture = MakeSpriteTexture();
    const TexturePageEntry entry{0, 0, SIZE, SIZE, 0, 0, SIZE, SIZE, SIZE, SIZE, int16_t(texture)};
    constexpr int QUADS = 5000, REPEATS = 200;
    Start_Frame();
    auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < REPEATS; ++repeat) {
        for (int quad = 0; quad < QUADS; ++quad)
            Texture_DrawTPE(&entry, float(quad % WIDTH), float(quad % HEIGHT));
        GraphicsFlush();
    }
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    End_Frame(false);
    Display_Shutdown();
    return elapsed.count() / (double(QUADS) * REPEATS);
}

// Average milliseconds a frame; negative without a surfaceless device.
double FrameMilliseconds(int count, int frames) {
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    if (!Display_Init(WIDTH, HEIGHT, 0)) return -1;
    const int32_t texture = MakeSpriteTexture();
    const TexturePageEntry entry{0, 0, SIZE, SIZE, 0, 0, SIZE, SIZE, SIZE, SIZE, int16_t(texture)};
    std::vector<Sprite> sprites = bench_peer::MakeSprites(count, WIDTH, HEIGHT, SIZE);
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < WARMUP_FRAMES + frames; ++frame) {
        if (frame == WARMUP_FRAMES) start = std::chrono::steady_clock::now();
        bench_peer::MoveSprites(sprites, WIDTH, HEIGHT, SIZE);
        Start_Frame();
        Graphics_Clear(0xFF261A1A, 1.0f, 0, 1);
        for (const Sprite& s : sprites)
            Texture_DrawTPE(&entry, s.x, s.y);
        End_Frame(true);
        Graphics_GetScreenPixel(0, 0); // waits until the frame is drawn
    }
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    Display_Shutdown();
    return elapsed.count() / frames;
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0); // lines show as they come when the output goes to a file
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const double quad = QuadNanoseconds();
    std::printf("Texture_DrawTPE on the recording device: %.1f ns a quad (limit 50)\n", quad);
    bool slower = quad > 50.0;
    const char* threads = std::getenv("LP_NUM_THREADS");
    const std::string peer = bench_peer::FindPeer();
    std::printf("nproc=%u LP_NUM_THREADS=%s frames=%d rounds=%d peer=%s\n",
                std::thread::hardware_concurrency(), threads ? threads : "(unset)", frames, rounds,
                peer.empty() ? "(not found)" : peer.c_str());
    for (int count : {0, 1000, 5000, 20000}) {
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < rounds; ++round) {
            const double mine = FrameMilliseconds(count, frames);
            const double love = bench_peer::RunLoveBunnymark(peer, count, frames, "draw", WARMUP_FRAMES);
            if (mine < 0) {
                std::printf("no surfaceless GL device\n");
                return 1;
            }
            ours.push_back(mine);
            if (love > 0) theirs.push_back(love), ratios.push_back(mine / love);
        }
        if (ratios.empty()) {
            std::printf("N=%d median renderer %.2f ms/frame (no peer)\n", count, bench_peer::Median(ours));
            continue;
        }
        const double ratio = bench_peer::Median(ratios);
        slower = slower || ratio > 1.0;
        std::printf("N=%d median renderer %.2f ms, LOVE draw %.2f ms, ratio renderer/LOVE %.2f\n", count,
                    bench_peer::Median(ours), bench_peer::Median(theirs), ratio);
    }
    return slower ? 2 : 0;
}
