// The GPU device drawing a bunnymark frame: N 32x32 alpha-blended sprites alternating two textures, one
// draw call each, into a surfaceless 960x540 back buffer, each frame ended by a finish. LÖVE's bunnymark
// in its alt2 mode (the same work: one GL draw per sprite) runs beside it in the same minute; the ratio
// ours / LÖVE is printed per round.
//
// usage: bench_gpu_device [FRAMES] [ROUNDS]     (VEL_PEERS_DIR points at the peers if not found above)
#include "bench/peer_support.h"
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
constexpr int WARMUP_FRAMES = 30;

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

using bench_peer::Sprite;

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
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &pixel, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

void DrawSprite(Device* device, const Sprite& s) {
    const uint32_t white = 0xFFFFFFFF;
    Vertex quad[4] = {{s.x, s.y, 0, white, 0, 0},
                      {s.x + SIZE, s.y, 0, white, 1, 0},
                      {s.x, s.y + SIZE, 0, white, 0, 1},
                      {s.x + SIZE, s.y + SIZE, 0, white, 1, 1}};
    device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
}

// Average milliseconds a frame over the measured frames; negative when the device cannot be made.
double RunOurs(int count, int frames) {
    std::unique_ptr<System> system = CreateSystem(Backend::Surfaceless);
    PresentParameters params;
    params.backBufferWidth = WIDTH;
    params.backBufferHeight = HEIGHT;
    params.presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
    Ref<Device> device;
    if (Failed(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, params,
                                    device.Out())))
        return -1;
    Ref<Texture> textures[2] = {MakeSpriteTexture(device.Get(), 0xFFFFCC99),
                                MakeSpriteTexture(device.Get(), 0xFF99CCFF)};
    Ref<Surface> backBuffer;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());

    const float projection[16] = {
        2.0f / WIDTH,      0, 0, 0, 0, -2.0f / HEIGHT, 0, 0, 0, 0, 1, 0, -1 - 1.0f / WIDTH,
        1 + 1.0f / HEIGHT, 0, 1};
    device->SetTransform(TS_PROJECTION, projection);
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);

    std::vector<Sprite> sprites = bench_peer::MakeSprites(count, WIDTH, HEIGHT, SIZE);

    const Rect onePixel{0, 0, 1, 1};
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < WARMUP_FRAMES + frames; ++frame) {
        if (frame == WARMUP_FRAMES) start = std::chrono::steady_clock::now();
        bench_peer::MoveSprites(sprites, WIDTH, HEIGHT, SIZE);
        device->BeginScene();
        device->Clear(CLEAR_TARGET, 0xFF1A1A26, 1.0f, 0);
        for (size_t i = 0; i < sprites.size(); ++i) {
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

double RunPeer(const std::string& peer, int count, int frames) {
    return bench_peer::RunLoveBunnymark(peer, count, frames, "alt2", WARMUP_FRAMES);
}

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::string peer = bench_peer::FindPeer();
    std::printf("nproc=%u LP_NUM_THREADS=%s frames=%d rounds=%d peer=%s\n",
                std::thread::hardware_concurrency(), threads ? threads : "(unset)", frames, rounds,
                peer.empty() ? "(not found)" : peer.c_str());
    bool slower = false;
    for (int count : {1000, 5000}) {
        std::vector<double> ours, theirs, ratios;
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
            std::printf("N=%d median device %.2f ms/frame (no peer)\n", count, bench_peer::Median(ours));
            continue;
        }
        double ratio = bench_peer::Median(ratios);
        slower = slower || ratio > 1.0;
        std::printf("N=%d median device %.2f ms, LOVE alt2 %.2f ms, ratio device/LOVE %.2f\n", count,
                    bench_peer::Median(ours), bench_peer::Median(theirs), ratio);
    }
    return slower ? 2 : 0;
}
