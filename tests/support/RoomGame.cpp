/*
 * Builds small packages in memory, loads them into the runner and logs the event code that runs. A
 * code number ties the parts together: it picks a label, a row of the compiled table and an
 * optional action. LoggingObject writes that number into an object's events, and when the runner
 * calls the table entry, LogCode adds a line to the log and runs the action. The log, names and
 * actions are shared by the whole process, so the RoomGame destructor clears them for the next
 * test.
 */
#include "tests/support/RoomGame.h"

#include "Runner/Runner_Startup.h"

#include "Code/CCode.h"
#include "Code/Code_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Step.h"
#include "Value/CompiledGameInfo.h"
#include "host/compiler/FalseReports.h"
#include "Runner/Runner_Form.h"
#include "Base/Runner_Package.h"
#include "Timeline/Timeline_Main.h"
#include "tools/packer/Samples.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace room_game {

std::vector<std::string> Log;
std::map<int32_t, std::string> Names;
std::map<Code, std::function<void(CInstance*)>> Actions;

namespace {

// Indexed by the value of a Code, so the order here must follow that enumeration; a label out of
// place would log one event under another's name.
const char* const kLabels[kCodeCount] = {"create",
                                         "pre-create",
                                         "destroy",
                                         "clean-up",
                                         "begin step",
                                         "step",
                                         "end step",
                                         "alarm 0",
                                         "animation end",
                                         "outside room",
                                         "intersect boundary",
                                         "game start",
                                         "game end",
                                         "room start",
                                         "room end",
                                         "pre-draw",
                                         "draw begin",
                                         "draw",
                                         "draw end",
                                         "post-draw",
                                         "GUI begin",
                                         "GUI",
                                         "GUI end",
                                         "pre-create code",
                                         "creation code",
                                         "room creation code",
                                         "moment 0",
                                         "moment 5",
                                         "moment 10",
                                         "outside view 1",
                                         "boundary view 1",
                                         "end of path",
                                         "collision",
                                         "user 3",
                                         "animation update",
                                         "animation event"};

std::string NameOf(const CInstance* instance) {
    // Id 0 is logged as the room. Other ids use the name a test gave them, or else the number
    // itself, so an unnamed 100005 logs as "100005".
    if (instance->id == 0) return "room";
    auto found = Names.find(instance->id);
    return found != Names.end() ? found->second : std::to_string(instance->id);
}

// One function is made for each code, because a table entry holds a plain function pointer and the
// function is not told which code it runs as; N carries that.
template <int N> void LogCode(CInstance* self, CInstance*) {
    VEL_FALSE_STRING_SUM_REPORT_BEGIN
    Log.push_back(std::string(kLabels[N]) + " " + NameOf(self));
    VEL_FALSE_REPORT_END
    auto action = Actions.find(static_cast<Code>(N));
    // The action runs after its own line is logged, so events it sets off appear below that line.
    // An empty function is skipped, since calling one would throw.
    if (action != Actions.end() && action->second) action->second(self);
}

// Expands 0 to kCodeCount - 1 in order, so entry N has label N and LogCode<N>, and a code number
// in a package can serve as the table index.
template <int... N> constexpr auto MakeTable(std::integer_sequence<int, N...>) {
    return std::array<CompiledScriptEntry, sizeof...(N)>{
        CompiledScriptEntry{kLabels[N], nullptr, &LogCode<N>}...};
}
const auto kCompiledCode = MakeTable(std::make_integer_sequence<int, kCodeCount>{});

// Where each code sits in an object's event lists: (type, subtype).
struct EventPlace {
    Code code;
    int32_t type, subtype;
};
// The creation codes and timeline moments have no row here, so asking LoggingObject for one of
// them adds no event.
const EventPlace kEventPlaces[] = {
    {kCreate, EVENT_CREATE, 0},
    {kPreCreate, EVENT_PRECREATE, 0},
    {kDestroy, EVENT_DESTROY, 0},
    {kCleanUp, EVENT_CLEANUP, 0},
    {kBeginStep, EVENT_STEP, 1},
    {kStep, EVENT_STEP, 0},
    {kEndStep, EVENT_STEP, 2},
    {kAlarm0, EVENT_ALARM, 0},
    {kAnimationEnd, EVENT_OTHER, 7},
    {kOutsideRoom, EVENT_OTHER, 0},
    {kIntersectBoundary, EVENT_OTHER, 1},
    {kGameStart, EVENT_OTHER, 2},
    {kGameEnd, EVENT_OTHER, 3},
    {kRoomStart, EVENT_OTHER, 4},
    {kRoomEnd, EVENT_OTHER, 5},
    {kPreDraw, EVENT_DRAW, 76},
    {kDrawBegin, EVENT_DRAW, 72},
    {kDraw, EVENT_DRAW, 0},
    {kDrawEnd, EVENT_DRAW, 73},
    {kPostDraw, EVENT_DRAW, 77},
    {kGuiBegin, EVENT_DRAW, 74},
    {kGui, EVENT_DRAW, 64},
    {kOutsideView1, EVENT_OTHER, 41},
    {kBoundaryView1, EVENT_OTHER, 51},
    {kEndOfPath, EVENT_OTHER, 8},
    {kCollisionOther, EVENT_COLLISION, 1},
    {kGuiEnd, EVENT_DRAW, 75},
    {kUser3, EVENT_OTHER, 13},
    {kAnimationUpdate, EVENT_OTHER, 58},
    {kAnimationEvent, EVENT_OTHER, 59},
};

} // namespace

packer::ObjectRecord LoggingObject(const std::string& name, std::vector<Code> codes) {
    packer::ObjectRecord object;
    object.name = name;
    object.eventTypes.resize(EVENT_TYPE_COUNT);
    for (const EventPlace& place : kEventPlaces) {
        // A collision with object 1 needs a second object, so it is only there when asked for.
        const bool asked = std::find(codes.begin(), codes.end(), place.code) != codes.end();
        // With no codes given, every row but the collision is kept; with {kStep, kDraw}, only
        // those two are.
        if (codes.empty() ? place.code == kCollisionOther : !asked) continue;
        // The type picks the list and the code's number is the event's only code entry. Events are
        // added in table order, so the step list holds subtypes 1, 0, 2 whatever order the caller
        // used.
        object.eventTypes[static_cast<size_t>(place.type)].push_back(
            packer::ObjectEventRecord{place.subtype, {static_cast<uint32_t>(place.code)}});
    }
    return object;
}

packer::SpriteRecord SolidSquareSprite(const std::string& name, int32_t side) {
    packer::SpriteRecord sprite;
    sprite.name = name;
    sprite.width = sprite.height = side;
    // The right and bottom edges are inclusive: a side of 16 gives 15.
    sprite.bboxRight = sprite.bboxBottom = side - 1;
    sprite.frameCount = 1;
    sprite.maskCount = 1;
    // The mask is built from the sprite record, so its size and box are filled in first.
    sprite.maskBits = packer::SolidMaskBits(sprite, 1);
    return sprite;
}

packer::RoomRecord RoomWith(const std::string& name, std::vector<packer::RoomInstanceRecord> instances) {
    packer::RoomRecord room;
    room.name = name;
    room.width = 100;
    room.height = 100;
    room.instances = std::move(instances);
    return room;
}

packer::RoomInstanceRecord InstanceOf(int32_t objectIndex, int32_t id, int32_t x, int32_t y) {
    packer::RoomInstanceRecord instance;
    instance.objectIndex = objectIndex;
    instance.id = id;
    instance.x = x;
    instance.y = y;
    return instance;
}

// The compiled table is registered before a package can be loaded through this object, so the code
// numbers in the package have functions to refer to.
RoomGame::RoomGame() {
    CompiledGameInfo info;
    info.compiledScripts = kCompiledCode.data();
    info.compiledScriptCount = kCodeCount;
    Code_SetCompiledGame(info);
}

RoomGame::~RoomGame() {
    // The game ends as a run ends, then as its pass does.
    Run_Running = false;
    Run_Finish();
    Runner_FreePass();
    // The package bytes are freed only after the pass, and the table, names and actions go after
    // that, so event code run during the ending still finds them.
    MemoryManager_Free(bytes_);
    Code_SetCompiledGame(CompiledGameInfo());
    Log.clear();
    Names.clear();
    Actions.clear();
}

bool RoomGame::Load(packer::PackageContents contents) {
    return Load(std::move(contents), {"GEN8", "SPRT", "TMLN", "OBJT", "ROOM", "STRG"});
}

bool RoomGame::Load(packer::PackageContents contents, const std::vector<std::string>& order) {
    // Without a given order the rooms run as listed: three rooms give 0, 1, 2.
    if (contents.header.roomOrder.empty())
        for (uint32_t i = 0; i < contents.rooms.size(); ++i)
            contents.header.roomOrder.push_back(i);
    // Raises the header's last id to cover the placed instances: ids 100001 and 100007 give at
    // least 100007. The cast turns a negative id into a huge one, so ids must not be negative.
    for (const packer::RoomRecord& room : contents.rooms)
        for (const packer::RoomInstanceRecord& instance : room.instances)
            contents.header.lastInstanceId = std::max(contents.header.lastInstanceId, uint32_t(instance.id));
    std::vector<uint8_t> bytes;
    std::string error;
    // A package that cannot be written returns here, before the bytes of an earlier load are
    // touched.
    if (!packer::WritePackage(contents, order, bytes, error)) return false;
    MemoryManager_Free(bytes_);
    // The bytes are copied out of the local vector because they must outlive this call, and into
    // the runner's own allocator because MemoryManager_Free releases them.
    bytes_ = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(bytes.size()), false));
    memcpy(bytes_, bytes.data(), bytes.size());
    if (!ProcessChunks(bytes_, static_cast<uint32_t>(bytes.size()))) return false;
    return Object_Prepare();
}

std::vector<std::string> RoomGame::TakeLog() {
    // Leaves the log empty, so each call returns only the lines added since the last one.
    return std::exchange(Log, {});
}

} // namespace room_game
