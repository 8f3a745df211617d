// One frame of room drawing: 5,000 instances without draw events, drawn from one texture page through
// one view, on the recording device with its log off. Budget: 0.5 ms a frame, half of the 1 ms frame
// step of 5,000 moving instances. The same instances in a version-2 room on four layers, over a
// 200 x 120-cell tilemap, should take at most 1.2 times the legacy room's time.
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
#include <string>

namespace {

constexpr int kInstances = 5000;
constexpr int kLayers = 4;
constexpr int kMapWidth = 200, kMapHeight = 120;

// A tile set of four 16 x 16 tiles, a tilemap layer under four instance layers that share the
// instances out between them.
void AddLayers(packer::PackageContents& contents) {
    // The package must say version 2 here because StartRoomOfSprites sets PackageIsVersion2 from
    // the same flag; the two have to agree for one run.
    contents.header.majorVersion = 2;
    packer::BackgroundRecord tileSet;
    tileSet.name = "bg_tiles";
    tileSet.entry = packer::AddTexturePage(contents, packer::SolidPng(32, 32, 0x806040FF), 32);
    tileSet.hasTileSet = true;
    tileSet.tileSet = {16, 16, 0, 0, 2, 1, 4, 0, {0, 1, 2, 3}};
    contents.backgrounds = {tileSet};
}

void LayerTheRoom(packer::RoomRecord& room) {
    room.flags |= packer::kRoomLayerFormat2;
    packer::RoomLayerRecord map;
    map.name = "Tiles", map.id = 1, map.kind = packer::kLayerTiles, map.depth = 1000;
    map.tileSet = 0, map.width = kMapWidth, map.height = kMapHeight;
    // The cell values run 1, 2, 3, 1 and so on through all 24,000 cells, so no cell holds 0.
    for (int i = 0; i < kMapWidth * kMapHeight; ++i)
        map.cells.push_back(uint32_t(1 + i % 3));
    room.layers = {map};
    for (int l = 0; l < kLayers; ++l) {
        packer::RoomLayerRecord layer;
        layer.name = "Instances" + std::to_string(l), layer.id = 2 + l;
        layer.kind = packer::kLayerInstances, layer.depth = 100 * l;
        // Layer l takes every fourth instance from l on: layer 1 gets ids 100002, 100006, 100010
        // and so on. Each layer holds 1,250 ids and no id lands in two layers. The ids must follow
        // the same 100001 + i rule that RoomOfSprites uses.
        for (int i = l; i < kInstances; i += kLayers)
            layer.instanceIds.push_back(100001 + i);
        room.layers.push_back(layer);
    }
}

packer::PackageContents RoomOfSprites(bool layered) {
    packer::PackageContents contents;
    const int entry = packer::AddTexturePage(contents, packer::SolidPng(64, 64, 0x40C080FF), 16);
    if (layered) AddLayers(contents);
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
    // The view spans the whole 1000 x 500 room, so every instance position lies inside it, and its
    // 640 x 480 port matches the size given to Display_Init.
    room.views[0] = {true, 0, 0, 1000, 500, 0, 0, 640, 480};
    for (int i = 0; i < kInstances; ++i) {
        packer::RoomInstanceRecord instance;
        instance.id = 100001 + i;
        // A grid of 100 columns and 50 rows, 10 apart: instance 0 stands at (0, 0), instance 101
        // at (10, 10) and instance 4999 at (990, 490).
        instance.x = i % 100 * 10;
        instance.y = i / 100 * 10;
        room.instances.push_back(instance);
    }
    if (layered) LayerTheRoom(room);
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    // The highest id handed out above: 100001 + 4999 = 105000.
    contents.header.lastInstanceId = 100000 + kInstances;
    return contents;
}

bool StartDisplay() {
    auto system = std::make_unique<host::gpu::RecordingSystem>();
    // The raw pointer is taken before the move gives ownership away. It is needed after
    // Display_Init, when capture is turned off so that the benchmark does not time the recording
    // of calls.
    host::gpu::RecordingSystem* recording = system.get();
    Display_SetSystem(std::move(system));
    if (!Display_Init(640, 480, 0)) return false;
    recording->LastDevice()->SetCapture(false);
    return true;
}

bool StartRoomOfSprites(bool layered) {
    // Set up once per process and shared by both benchmarks; a failure is remembered too, so later
    // calls return false at once.
    static const bool display = StartDisplay();
    if (!display) return false;
    Run_Finish();
    // Set before the chunks are processed, and on every start, because the other benchmark may
    // have left the opposite value behind.
    PackageIsVersion2 = layered;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!packer::WritePackage(RoomOfSprites(layered),
                              {"GEN8", "SPRT", "BGND", "OBJT", "ROOM", "TPAG", "STRG", "TXTR"}, bytes, error))
        return false;
    // The vector dies with this function, so the package is copied into a block of its own.
    auto* block = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(bytes.size()), false));
    memcpy(block, bytes.data(), bytes.size());
    if (!ProcessChunks(block, static_cast<uint32_t>(bytes.size())) || !Object_Prepare()) return false;
    Run_Restart();
    static bool framing = false;
    if (!framing) framing = Start_Frame();
    // A room that came up with fewer instances would give a flattering time, so it counts as not
    // started.
    return Run_Room && Run_Room->activeInstances.count == kInstances && framing;
}

void DrawFrames(benchmark::State& state, bool layered) {
    if (!StartRoomOfSprites(layered)) {
        state.SkipWithError("the room did not start");
        return;
    }
    // Package building, loading and the room start lie outside the loop; the time is that of
    // DrawRoom alone.
    for (auto _ : state)
        DrawRoom();
    state.counters["instances"] = Run_Room->activeInstances.count;
    state.counters["layers"] = Run_Room->layers.count;
}

void BM_RoomDraw(benchmark::State& state) {
    DrawFrames(state, false);
}
BENCHMARK(BM_RoomDraw)->Unit(benchmark::kMicrosecond);

void BM_RoomDrawLayers(benchmark::State& state) {
    DrawFrames(state, true);
}
BENCHMARK(BM_RoomDrawLayers)->Unit(benchmark::kMicrosecond);

} // namespace
