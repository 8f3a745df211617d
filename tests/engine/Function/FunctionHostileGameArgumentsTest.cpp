// Hostile arguments to the built-ins that draw, name resources, play sound, move and query instances,
// and drive cameras, views and vertex buffers: a display on the recording device and a room of
// instances lie behind them, so the calls reach the code that acts on real handles.

#include <gtest/gtest.h>
#include <set>
#include "Graphics_API/Buffer_Vertex.h"
#include "HostileArguments.h"
#include "IO/LoadSave_Http.h"
#include "Network/Network.h"
#include "Network/qqSocket.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Option/Option_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Run/Run_SaveGame.h"
#include "Runner/Runner_Startup.h"
#include "tests/support/FontFixture.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"

namespace {

using namespace hostile;
using namespace room_game;

// The names the decoding-family walk already covers.
std::set<std::string> DecodingFamilyNames() {
    BuiltinFunction_FreeAll();
    RegisterDecodingFamilies();
    std::set<std::string> names;
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id)
        names.insert(Registered(id).first);
    BuiltinFunction_FreeAll();
    return names;
}

// Names that start programs, open addresses outside the game or lower the priority of the test itself
// for good; everything else registered is called.
bool SkippedInGame(const std::string& name) {
    static const char* const skipped[] = {"execute_program",     "execute_shell",      "url_open",
                                          "url_open_ext",        "url_open_full",      "Quoll_OpenURL",
                                          "Quoll_OpenURL_ext",   "Quoll_OpenURL_full", "action_webpage",
                                          "set_program_priority"};
    for (const char* s : skipped)
        if (name == s) return true;
    return false;
}

// Requests that are long by design: a sleep lasts as long as asked.
bool LongByDesignInGame(const std::string& name, const std::vector<const Labelled*>& args) {
    if (name == "sleep" || name == "action_sleep") return !args.empty() && !(args[0]->value.Real() < 100);
    return false;
}

// A sprite, a font, a background and two sounds; objects 0 and 1 (1 a child of 0); rooms 0 and 1,
// room 0 holding two instances of object 0.
packer::PackageContents TwoRooms() {
    packer::PackageContents contents = FontPackageContents({TenPixelFont("fnt_a")});
    packer::BackgroundRecord background;
    background.name = "bg_a";
    background.entry = 0;
    contents.backgrounds = {background};
    packer::SoundRecord effect, music;
    effect.name = "snd_a";
    effect.fileName = "a.wav";
    music.name = "snd_b";
    music.kind = 3;
    music.fileType = ".mid";
    music.fileName = "b.mid";
    contents.sounds = {effect, music};
    contents.audioData = {{'R', 'I', 'F', 'F'}};
    contents.objects = {LoggingObject("obj_a", {kCreate}), LoggingObject("obj_b", {kCreate})};
    contents.objects[1].parent = 0;
    contents.rooms = {RoomWith("rm_0", {InstanceOf(0, 100001), InstanceOf(0, 100002, 40, 40)}),
                      RoomWith("rm_1")};
    return contents;
}

struct HostileGameArguments : RendererTest {
    // Saving built-ins write files named by the hostile texts: into a temporary folder, not the caller's.
    SaveAreaScope saveArea;

    void SetUp() override {
        RendererTest::SetUp();
        covered = DecodingFamilyNames();
        StartAsHeadlessRun();
        consoles.Install();
        InitVELFunctions();
        indexed = Options.spatialIndex;
        ASSERT_TRUE(game.Load(TwoRooms(), packer::GameChunkOrder())) << consoles.error.text;
        Run_Restart();
    }
    void TearDown() override {
        Options.spatialIndex = indexed;
        RTree_Reset();
        CommandLine_ResetAll();
        ErrorReport_ClearAborting();
        RendererTest::TearDown();
    }

    // Handles that once named something: an instance, a camera, a vertex format, a tile and a
    // background, each gone.
    std::vector<Labelled> StaleHandles() {
        std::vector<Labelled> stale;
        const vel::Value instance = CallBuiltin("instance_create", {0, 0, 0});
        CallBuiltin("instance_destroy", {instance});
        Run_Room->DeleteMarkedInstances();
        stale.push_back({"destroyed instance", instance});
        const vel::Value camera = CallBuiltin("camera_create", {});
        CallBuiltin("camera_destroy", {camera});
        stale.push_back({"destroyed camera", camera});
        CallBuiltin("vertex_format_begin", {});
        CallBuiltin("vertex_format_add_position", {});
        const vel::Value format = CallBuiltin("vertex_format_end", {});
        CallBuiltin("vertex_format_delete", {format});
        stale.push_back({"deleted vertex format", format});
        const vel::Value tile = CallBuiltin("tile_add", {0, 0, 0, 8, 8, 0, 0, 0});
        CallBuiltin("tile_delete", {tile});
        stale.push_back({"deleted tile", tile});
        const vel::Value background = CallBuiltin("background_duplicate", {0});
        CallBuiltin("background_delete", {background});
        stale.push_back({"deleted background", background});
        return stale;
    }

    void Call(int32_t id, const std::string& name, const std::vector<const Labelled*>& args) {
        if (LongByDesignInGame(name, args)) return;
        // A hostile text can name a real address ("1" is 0.0.0.1), and a network may answer any address
        // (a proxy does) and then stay silent: a blocking connect would wait its whole handshake time.
        // The connects go on without waiting; the handshake is the loopback tests' to check.
        if (name.rfind("network_connect", 0) == 0) Network_NonBlockingConnect = true;
        bounded.Call(id, name, args, destroyedCaller ? destroyedCaller : InstanceById(100001));
        PendingRoomChange = -1;
        // What each call drew is let go at once: kept for the whole walk, the draws would fill the memory.
        reachedDevice = reachedDevice || !device->Log().empty();
        device->ClearLog();
    }

    // Every built-in the decoding-family walk leaves out; the seed is fixed, so a failure repeats.
    void WalkOthers(const std::vector<Labelled>& hostile, bool (*only)(const std::string&) = nullptr) {
        const std::vector<Labelled> plain = PlainValues();
        std::mt19937 random(20261213);
        for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
            const auto [name, count] = Registered(id);
            if (SkippedInGame(name) || covered.count(name) || (only && !only(name))) continue;
            if (!destroyedCaller && !InstanceById(100001)) Run_Restart();
            WalkBuiltin(id, name, count, hostile, plain, random,
                        [this](int32_t id, const std::string& name,
                               const std::vector<const Labelled*>& args) { Call(id, name, args); });
        }
    }

    std::set<std::string> covered;
    bool indexed = false;
    bool reachedDevice = false;
    // Code that goes on after its instance destroyed itself calls with that instance, still in memory
    // until the step ends.
    CInstance* destroyedCaller = nullptr;
    RoomGame game;
    RuntimeErrorCapture errors;
    BoundedCalls bounded;
};

TEST_F(HostileGameArguments, EveryOtherBuiltinSurvivesTheTable) {
    std::vector<Labelled> hostile = HostileValues();
    for (Labelled& handle : StaleHandles())
        hostile.push_back(std::move(handle));
    AddressSpaceCap cap;
    WalkOthers(hostile);
    EXPECT_GT(bounded.calls, 1000);
    EXPECT_TRUE(reachedDevice); // the drawing built-ins reached the device
}

// The package's sprite, background, font and sounds deleted and an instance destroyed, every built-in
// meets their old indices and id.
TEST_F(HostileGameArguments, DeletedResourcesAndDestroyedInstancesStayGone) {
    for (const char* deleter :
         {"sprite_delete", "background_delete", "font_delete", "sound_delete", "audio_delete"})
        CallBuiltin(deleter, {0});
    CallBuiltin("audio_delete", {1});
    CallBuiltin("instance_destroy", {100002});
    Run_Room->DeleteMarkedInstances();
    const std::vector<Labelled> gone = {{"deleted 0", 0}, {"deleted 1", 1}, {"destroyed instance", 100002}};
    WalkOthers(gone);
}

TEST_F(HostileGameArguments, AnInstanceGoesOnCallingAfterDestroyingItself) {
    destroyedCaller = InstanceById(100001);
    CallBuiltin("instance_destroy", {}, destroyedCaller);
    ASSERT_FALSE(Instance_IsLive(destroyedCaller));
    const std::vector<Labelled> values = {{"self", -1},
                                          {"other", -2},
                                          {"all", -3},
                                          {"destroyed self", 100001},
                                          {"live instance", 100002},
                                          {"NaN", std::nan("")},
                                          {"1e10", 1e10}};
    WalkOthers(values);
}

// The instance queries search the room's spatial index or walk its lists, as the package's option says;
// the walk above took one plan, this one takes the other.
TEST_F(HostileGameArguments, TheOtherQueryPlanSurvivesTheTable) {
    Options.spatialIndex = !Options.spatialIndex;
    if (Options.spatialIndex) RTree_Rebuild();
    auto query = [](const std::string& name) {
        for (const char* prefix : {"place_", "position_", "collision_", "instance_", "move_", "distance_"})
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    };
    WalkOthers(HostileValues(), query);
    EXPECT_GT(bounded.calls, 1000);
}

// A walk asked for more pixels than a coordinate can take ends where its single-precision steps stop
// moving (2^24 from the start at 10), at once, even past the other instance of the room.
TEST_F(HostileGameArguments, LongWalksEndWhereTheirStepsStopMoving) {
    struct Walk {
        const char* builtin;
        double direction, distance;
        float x, y; // NaN: not checked
    };
    const float unchecked = std::nanf("");
    const Walk walks[] = {
        {"move_contact_solid", 0, 16777216, 16777216.0f, 10},
        {"move_contact_all", 0, 2e9, 16777216.0f, 10},
        {"move_contact_all", 270, 1e9, 10, 16777216.0f},
        {"move_contact_solid", 180, 1e8, -16777216.0f, 10},
        {"move_contact_all", std::nan(""), 2e9, unchecked, unchecked},
        {"move_contact_solid", HUGE_VAL, 2e9, unchecked, unchecked},
        {"move_outside_all", std::nan(""), 2e9, 10, 10},
        {"move_contact_all", 0, 1e10, 10, 10}, // beyond int32 the limit is below 1
    };
    for (const Walk& walk : walks) {
        CInstance* self = InstanceById(100001);
        ASSERT_NE(self, nullptr);
        self->SetPosition(10, 10);
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_Find(walk.builtin, &id));
        const Labelled direction{"direction", walk.direction}, distance{"distance", walk.distance};
        bounded.Call(id, walk.builtin, {&direction, &distance}, self);
        if (!std::isnan(walk.x)) {
            EXPECT_EQ(self->x, walk.x) << walk.builtin << " " << walk.direction;
        }
        if (!std::isnan(walk.y)) {
            EXPECT_EQ(self->y, walk.y) << walk.builtin << " " << walk.direction;
        }
    }
}

} // namespace
