// One frame of room drawing: 5,000 instances without draw events, drawn from one texture page through
// one view, on the recording device with its log off. Budget: 0.5 ms a frame, half of the 1 ms frame
// step of 5,000 moving instances.
#include <benchmark/benchmark.h>

#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Room.h"
#include "Runner/Runner_Form.h"
#include "host/gpu/RecordingDevice.h"
#include "tools/packer/Records.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kInstances = 5000;

packer::PackageContents RoomOfSprites() {
    packer::PackageContents contents;
    const int entry = packer::AddTexturePage(contents, packer::SolidPng(64, 64, 0x40C080FF), 16);
    packer::SpriteRecord sprite;
    sprite.name = "spr_dot";
    sprite.width = sprite.height = 16;
    sprite.frameCount = 1;
    sprite.frameEntries = {entry};
    contents.sprites = {sprite};
    packer::ObjectRecord dot;
    dot.name = "obj_dot";
    dot.spriteWord = 0;
    contents.objects = {dot};
    packer::RoomRecord room;
    room.name = "rm_field";
    room.width = 1000, room.height = 500;
    room.flags = packer::kRoomViewsEnabled;
    room.views[0] = {true, 0, 0, 1000, 500, 0, 0, 640, 480};
    for (int i = 0; i < kInstances; ++i) {
        packer::RoomInstanceRecord instance;
        instance.id = 100001 + i;
        instance.x = i % 100 * 10;
        instance.y = i / 100 * 10;
        room.instances.push_back(instance);
    }
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    contents.header.lastInstanceId = 100000 + kInstances;
    return contents;
}

bool StartRoomOfSprites() {
    auto system = std::make_unique<host::gpu::RecordingSystem>();
    host::gpu::RecordingSystem* recording = system.get();
    Display_SetSystem(std::move(system));
    if (!Display_Init(640, 480, 0)) return false;
    recording->LastDevice()->SetCapture(false);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!packer::WritePackage(RoomOfSprites(), {"GEN8", "SPRT", "OBJT", "ROOM", "TPAG", "STRG", "TXTR"},
                              bytes, error))
        return false;
    auto* block = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(bytes.size()), false));
    memcpy(block, bytes.data(), bytes.size());
    if (!ProcessChunks(block, static_cast<uint32_t>(bytes.size())) || !Object_Prepare()) return false;
    Run_Restart();
    return Run_Room && Run_Room->activeInstances.count == kInstances && Start_Frame();
}

void BM_RoomDraw(benchmark::State& state) {
    static const bool started = StartRoomOfSprites();
    if (!started) {
        state.SkipWithError("the room did not start");
        return;
    }
    for (auto _ : state)
        DrawRoom();
    state.counters["instances"] = Run_Room->activeInstances.count;
}
BENCHMARK(BM_RoomDraw)->Unit(benchmark::kMicrosecond);

} // namespace
