// One frame step over 5,000 moving instances whose object has an empty step event, drawing off.
// Budget: 0.5 ms a step (drawing takes the rest of a 1 ms frame).
#include <benchmark/benchmark.h>

#include "Code/CCode.h"
#include "Code/Code_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Main.h"
#include "Run/Run_Step.h"
#include "Value/CompiledGameInfo.h"
#include "Runner/Runner_Form.h"
#include "tools/packer/Records.h"

#include <cstring>

namespace {

constexpr int kInstances = 5000;

void EmptyStep(CInstance*, CInstance*) {}
// The first field is the entry's name and the last is the function. The table has static storage,
// so a pointer to it outlives StartRoomOfMovers.
const CompiledScriptEntry kCode[] = {{"vel_Object_obj_mover_Step_0", nullptr, EmptyStep}};

// Loads a package of one object with a step event and one room of its instances, and starts it.
bool StartRoomOfMovers() {
    CompiledGameInfo info;
    info.compiledScripts = kCode;
    info.compiledScriptCount = 1;
    Code_SetCompiledGame(info);
    packer::PackageContents contents;
    packer::ObjectRecord mover;
    mover.name = "obj_mover";
    mover.eventTypes[3] = {packer::ObjectEventRecord{0, {0}}};
    contents.objects = {mover};
    packer::RoomRecord room;
    room.name = "rm_field";
    room.width = 4000;
    for (int i = 0; i < kInstances; ++i) {
        packer::RoomInstanceRecord instance;
        // Ids run from 100001 to 105000, which is why lastInstanceId below is 100000 + kInstances.
        // Change both together.
        instance.id = 100001 + i;
        // The grid is five rows of 1,000, one pixel apart and 50 between rows: instance 2500
        // starts at x 500, y 100.
        instance.x = i % 1000;
        instance.y = i / 1000 * 50;
        room.instances.push_back(instance);
    }
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    contents.header.lastInstanceId = 100000 + kInstances;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!packer::WritePackage(contents, {"GEN8", "OBJT", "ROOM", "STRG"}, bytes, error)) return false;
    // The bytes vector goes away on return, so the loader gets a copy in a block from the
    // program's own allocator, which this function does not free.
    auto* block = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(bytes.size()), false));
    memcpy(block, bytes.data(), bytes.size());
    if (!ProcessChunks(block, static_cast<uint32_t>(bytes.size())) || !Object_Prepare()) return false;
    Run_Restart();
    // Speeds are set after the restart, on the instances of the running room, so that each step
    // has motion to work out.
    for (CInstance* instance = Run_Room->activeInstances.head; instance; instance = instance->depthNext)
        instance->hSpeed = 1;
    DrawEventEnabled = false;
    return Run_Room && Run_Room->activeInstances.count == kInstances;
}

void BM_FrameStep(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // static runs the setup once, and later calls carry on with the same room.
    static const bool started = StartRoomOfMovers();
    if (!started) {
        state.SkipWithError("the room did not start");
        return;
    }
    for (auto _ : state)
        DoAStep();
    // Read after the loop, so a count below 5,000 would show that instances were lost while
    // timing.
    state.counters["instances"] = Run_Room->activeInstances.count;
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);

} // namespace
