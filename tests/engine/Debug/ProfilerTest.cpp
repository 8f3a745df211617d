// The profiler on an injected clock: the marker tree and totals that the status reply carries, the
// sample words of older packages, and the dump file's report.
#include "Buffer/IBuffer.h"
#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Debug/DebugWire.h"
#include "Base/Profiler.h"
#include "Javascript/JS_HookBuiltins.h"
#include "Base/Runner_Package.h"
#include "Runner/VellmarkM.h"
#include "Script/Script_Main.h"
#include "Support/Support_Various.h"
#include "tests/support/FixtureGame.h"
#include "tests/support/ProfiledFrame.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VMAssembler.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

int64_t g_profilerNow = 0;
int64_t ProfilerClock() {
    return g_profilerNow;
}

struct ProfilerTest : testing::Test {
    void SetUp() override {
        // The run is a moment old when profiling starts, as it always is: the profiler reads a frame
        // start of 0 as no frame yet.
        g_profilerNow = 0;
        Timing_SetClock(ProfilerClock, nullptr);
        g_profilerNow = 1000;
        wasVersion2 = PackageIsVersion2;
        PackageIsVersion2 = true;
    }
    void TearDown() override {
        Profiler.Shutdown();
        Timing_SetClock(nullptr, nullptr);
        PackageIsVersion2 = wasVersion2;
    }
    // One active frame of `length` microseconds with a marker of `inside` microseconds under the root.
    void Frame(int64_t length, int32_t category, int32_t id, int64_t inside) {
        Profiler.FrameBegin();
        g_profilerNow += 100;
        Profiler.Push(category, id);
        g_profilerNow += inside;
        Profiler.Pop();
        g_profilerNow += length - inside - 100;
        Profiler.FrameEnd();
    }
    std::vector<uint8_t> Reply() {
        IBuffer reply(64, BUFFER_GROW, 1);
        Profiler.WriteToBuffer(&reply);
        return std::vector<uint8_t>(reply.data, reply.data + reply.position);
    }
    std::string DumpFile() {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool wasVersion2 = false;
    TempFolder folder;
    std::string path = folder.Path() + "/profile.txt";
};

// A report line: the label padded to the width, a space, then the value.
std::string Padded(const std::string& label, size_t width, const std::string& value) {
    return label + std::string(width > label.size() ? width - label.size() : 0, ' ') + " " + value;
}

float F32(DebugRequest& read) {
    const uint32_t bits = read.U32();
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

TEST_F(ProfilerTest, TwoFramesOfOneMarkerGiveOneNodeWithTwoCalls) {
    Profiler.Init(nullptr, 0);
    Profiler.SetEnabled(true);
    // Nothing counted yet: a lone 0, and nothing is lost.
    EXPECT_EQ(Reply(), std::vector<uint8_t>({0, 0, 0, 0}));
    Frame(1000, PROFILE_ENGINE, PROFILE_HANDLE_STEP, 300);
    g_profilerNow += 1000;
    Frame(1000, PROFILE_ENGINE, PROFILE_HANDLE_STEP, 500);
    // Asked during a frame: a lone 0 again, the data stays for the next request.
    Profiler.FrameBegin();
    EXPECT_EQ(Reply(), std::vector<uint8_t>({0, 0, 0, 0}));
    Profiler.FrameEnd();

    const std::vector<uint8_t> bytes = Reply();
    DebugRequest read(bytes.data(), bytes.size());
    EXPECT_EQ(read.S32(), 3); // the frame closed after the request counts too
    EXPECT_FLOAT_EQ(F32(read), 2.0f);
    EXPECT_FLOAT_EQ(F32(read), 0.0f);
    EXPECT_FLOAT_EQ(F32(read), 3.0f);
    EXPECT_EQ(read.S32(), 2);
    // Root: key 0, no calls, first child 1.
    EXPECT_EQ(read.U32(), 0u);
    EXPECT_EQ(read.U32(), 0u);
    EXPECT_EQ(read.U32(), 0u);
    EXPECT_EQ(read.S32(), 1);
    EXPECT_EQ(read.S32(), -1);
    // The marker (6, 4): 600004, two calls, 800 microseconds, no children or siblings.
    EXPECT_EQ(read.U32(), 600004u);
    EXPECT_EQ(read.U32(), 2u);
    EXPECT_EQ(read.U32(), 800u);
    EXPECT_EQ(read.S32(), -1);
    EXPECT_EQ(read.S32(), -1);
    EXPECT_EQ(read.U32(), 0u); // no samples with a version-2 package
    EXPECT_EQ(read.Left(), 0u);
    EXPECT_FALSE(read.Short());
    // A full reply resets the tree to its root.
    EXPECT_EQ(Profiler.nodes.size(), 1u);
    EXPECT_EQ(Profiler.frameCount, 0);
}

TEST_F(ProfilerTest, PausingStopsTheFrameAtOnceAndExtraPopsAreIgnored) {
    Profiler.Init(nullptr, 0);
    Profiler.SetEnabled(true);
    Profiler.FrameBegin();
    EXPECT_TRUE(profilerActive);
    Profiler.SetPaused(true);
    EXPECT_FALSE(profilerActive);
    Profiler.FrameEnd();
    EXPECT_EQ(Profiler.frameCount, 0);
    Profiler.SetPaused(false);
    Profiler.FrameBegin();
    Profiler.Pop(); // more pops than pushes
    Profiler.FrameEnd();
    EXPECT_EQ(Profiler.frameCount, 1);
    EXPECT_EQ(Profiler.nodes.size(), 1u);
}

TEST_F(ProfilerTest, OlderPackagesSendEachFramesSamples) {
    PackageIsVersion2 = false;
    Profiler.Init(nullptr, 0);
    ASSERT_TRUE(Profiler.sampleMode);
    Profiler.SetEnabled(true);
    Frame(1000, PROFILE_CODE, 7, 300);
    const std::vector<uint8_t> bytes = Reply();
    DebugRequest read(bytes.data(), bytes.size());
    EXPECT_EQ(read.S32(), 1);
    read.Skip(12);
    ASSERT_EQ(read.S32(), 2);
    read.Skip(40);
    EXPECT_EQ(read.U32(), 1u); // samples follow
    EXPECT_EQ(read.U32(), 1000u);
    EXPECT_EQ(read.U32(), 0u); // no frame step
    EXPECT_EQ(read.U32(), 2u); // nodes
    EXPECT_EQ(read.U32(), 0u); // the root
    EXPECT_EQ(read.U32(), 0u);
    EXPECT_EQ(read.U32(), 0xFFFFu * 65536u + 1u);
    EXPECT_EQ(read.U32(), 100007u);
    EXPECT_EQ(read.U32(), 300u);
    EXPECT_EQ(read.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(read.Left(), 0u);
}

TEST_F(ProfilerTest, TheDumpReportsTheFrameStepPerFrameAndPerCall) {
    GamePackagePath = "/games/brisella.win";
    Profiler.Init(path.c_str(), 0);
    for (int frame = 0; frame < 600; ++frame) {
        Profiler.FrameBegin();
        Profiler.StepBegin();
        g_profilerNow += 2000;
        Profiler.StepEnd();
        Profiler.FrameEnd();
    }
    EXPECT_TRUE(DumpFile().empty()); // interval 0: only the end of the main loop writes it
    Profiler.DumpIfEnabled();
    const std::string text = DumpFile();
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    ASSERT_GE(all.size(), 9u) << text;
    EXPECT_EQ(all[0], "/games/brisella.win (Win32)");
    EXPECT_EQ(all[1], "");
    EXPECT_EQ(all[2], Padded("Frame Count:", 30, "600"));
    EXPECT_EQ(all[3], Padded("Frame total ms:", 30, "1200"));
    EXPECT_EQ(all[4], Padded("Average frame time(ms):", 30, "2.00"));
    EXPECT_EQ(all[5], Padded("Average step time(ms):", 30, "2.00"));
    EXPECT_EQ(all[6], "");
    EXPECT_EQ(all[7], Padded(Padded(Padded("CALL", 50, "MS/FRAME"), 63, "MS/CALL"), 76, "CALLS/FRAME"));
    EXPECT_EQ(all[8], Padded(Padded(Padded("[DoAStep]", 50, "2.000"), 63, "2.000"), 76, "1.000"));
}

TEST_F(ProfilerTest, AMarkerUnderTwoParentsIsOneDumpLineAndUnknownCodeIsUnnamed) {
    Profiler.Init(path.c_str(), 0);
    Profiler.FrameBegin();
    for (int32_t parent : {PROFILE_HANDLE_STEP, PROFILE_HANDLE_ALARM}) {
        Profiler.Push(PROFILE_ENGINE, parent);
        Profiler.Push(PROFILE_ENGINE, PROFILE_PRECISE_COLLISION);
        g_profilerNow += 1000;
        Profiler.Pop();
        Profiler.Pop();
    }
    Profiler.Push(PROFILE_CODE, 99999);
    g_profilerNow += 10;
    Profiler.Pop();
    Profiler.FrameEnd();
    EXPECT_EQ(Profiler.nodes.size(), 6u); // root, two parents, the marker under each, the code
    Profiler.Dump();
    const std::string text = DumpFile();
    EXPECT_NE(text.find(Padded(Padded(Padded("[PreciseCollision]", 50, "2.000"), 63, "1.000"), 76, "2.000")),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[PreciseCollision]"), text.rfind("[PreciseCollision]"));
    EXPECT_NE(text.find("\n<?>  "), std::string::npos) << text;
}

TEST_F(ProfilerTest, APeriodicDumpWaitsForItsInterval) {
    Profiler.Init(path.c_str(), 1);
    for (int frame = 0; frame < 3; ++frame) {
        Profiler.FrameBegin();
        g_profilerNow += 400000;
        Profiler.FrameEnd();
    }
    EXPECT_TRUE(DumpFile().empty()); // 0.8 seconds since the first frame's end
    Profiler.FrameBegin();
    g_profilerNow += 400000;
    Profiler.FrameEnd();
    EXPECT_NE(DumpFile().find(Padded("Frame Count:", 30, "4")), std::string::npos) << DumpFile();
}

} // namespace

namespace {

void F_Nothing(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ValueSetReal(result, 0);
}

// Each built-in that bytecode calls is a marker of its own, keyed by its index in the table.
TEST(ProfilerMarkers, TheInterpreterMarksEachBuiltinCall) {
    fixture_game::FixtureGame game;
    ASSERT_TRUE(game.Load()) << game.bindingMessage;
    BuiltinFunction_Add("fx_profiled_nothing", F_Nothing, 0, 0);
    int32_t index = -1;
    ASSERT_TRUE(BuiltinFunction_Find("fx_profiled_nothing", &index));
    VMTestProgram program("call.i fx_profiled_nothing 0\npopz.v\ncall.i fx_profiled_nothing 0\n");
    ASSERT_EQ(program.code.error, "");
    ScriptValue result;
    ValueSetUndefined(&result);
    ProfiledFrame frame;
    EXPECT_TRUE(program.Run(&result));
    ValueFree(&result);
    EXPECT_EQ(frame.Calls({ProfileKey(PROFILE_BUILTIN, index)}), 2);
}

// Advances the injected clock by 50 microseconds, as if the built-in worked that long.
void F_Wait(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    g_profilerNow += 50;
    ValueSetReal(result, 0);
}

// Script calls made by bytecode, in both interpreter loops: the callee's code index is a marker from the
// call until the frame goes, however it goes.
struct ScriptMarkers : testing::TestWithParam<bool> {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        g_profilerNow = 0;
        Timing_SetClock(ProfilerClock, nullptr);
        g_profilerNow = 1000; // a moment into the run, as above
        int32_t index = -1;
        if (!BuiltinFunction_Find("@@try_hook@@", &index)) JS_RegisterHookBuiltins();
        if (!BuiltinFunction_Find("fx_profiled_wait", &index))
            BuiltinFunction_Add("fx_profiled_wait", F_Wait, 0, 0);
        BuiltinFunction_Find("fx_profiled_wait", &wait);
        BuiltinFunction_Find("@@throw@@", &thrower);
        VM_InstructionLimit = 100000;
        VM_DebuggerConnected = GetParam(); // the checked loop
    }
    void TearDown() override {
        VM_DebuggerConnected = false;
        VM_InstructionLimit = 0;
        for (int32_t index : {fixture_game::script::fx_shout, fixture_game::script::fx_visit})
            Script_Scripts[index]->bytecode = nullptr;
        Timing_SetClock(nullptr, nullptr);
    }
    // Makes the program the bytecode of the script under the code index `code`; the call's text.
    static std::string Install(int32_t script, VMTestProgram& program, int32_t code) {
        program.record.index = code;
        Script_Scripts[script]->bytecode = &program.record;
        return "call.i script:" + std::to_string(script) + " 0\npopz.v\n";
    }
    static bool Run(const std::string& text) {
        VMTestProgram program(text);
        ScriptValue result;
        ValueSetUndefined(&result);
        const bool ran = program.Run(&result);
        ValueFree(&result);
        return ran;
    }
    static uint32_t Code(int32_t index) { return ProfileKey(PROFILE_CODE, index); }

    fixture_game::FixtureGame game;
    RuntimeErrorCapture errors;
    int32_t wait = -1;
    int32_t thrower = -1;
};

TEST_P(ScriptMarkers, EachCallIsTimedUnderItsCallerWithWhatItCalled) {
    VMTestProgram inner("call.i fx_profiled_wait 0\npopz.v\n", "fx_profiled_inner");
    const std::string callInner = Install(fixture_game::script::fx_visit, inner, 41);
    VMTestProgram outer("call.i fx_profiled_wait 0\npopz.v\n" + callInner + "push.d 1\nconv.d.v\nret.v\n",
                        "fx_profiled_outer");
    const std::string callOuter = Install(fixture_game::script::fx_shout, outer, 40);
    ProfiledFrame frame;
    EXPECT_TRUE(Run(callOuter + callOuter));
    EXPECT_EQ(frame.Calls({Code(40)}), 2);
    EXPECT_EQ(frame.Time({Code(40)}), 200) << "its own wait and its callee's, twice";
    EXPECT_EQ(frame.Calls({Code(40), ProfileKey(PROFILE_BUILTIN, wait)}), 2);
    EXPECT_EQ(frame.Calls({Code(40), Code(41)}), 2);
    EXPECT_EQ(frame.Time({Code(40), Code(41)}), 100);
    EXPECT_EQ(frame.Calls({Code(40), Code(41), ProfileKey(PROFILE_BUILTIN, wait)}), 2);
    EXPECT_EQ(frame.Calls({Code(41)}), -1) << "only reached through its caller";
    EXPECT_TRUE(Profiler.stack.empty());
}

TEST_P(ScriptMarkers, EveryWayOutOfTheCalledCodeClosesItsMarker) {
    const struct {
        const char* how;
        const char* body;
    } cases[] = {
        {"a return", "call.i fx_profiled_wait 0\npopz.v\npush.d 1\nconv.d.v\nret.v\n"},
        {"an exit", "call.i fx_profiled_wait 0\npopz.v\nexit.i\n"},
        {"running off the end", "call.i fx_profiled_wait 0\npopz.v\n"},
    };
    for (const auto& c : cases) {
        VMTestProgram callee(c.body, "fx_profiled_callee");
        const std::string call = Install(fixture_game::script::fx_visit, callee, 42);
        ProfiledFrame frame;
        EXPECT_TRUE(Run(call + "call.i fx_profiled_wait 0\npopz.v\n")) << c.how;
        EXPECT_EQ(frame.Calls({Code(42)}), 1) << c.how;
        EXPECT_EQ(frame.Time({Code(42)}), 50) << c.how << ": closed when the frame went, not at the end";
        EXPECT_EQ(frame.Calls({ProfileKey(PROFILE_BUILTIN, wait)}), 1) << c.how << ": the caller's own call";
        EXPECT_TRUE(Profiler.stack.empty()) << c.how;
    }
}

// An error two calls deep abandons both frames; their markers close and the marker the code ran in stays
// open for its own end.
TEST_P(ScriptMarkers, FramesAnErrorAbandonsCloseTheirMarkers) {
    VMTestProgram failing("call.i fx_profiled_wait 0\npopz.v\ncall.i script:4000 0\npopz.v\n",
                          "fx_profiled_failing");
    const std::string callFailing = Install(fixture_game::script::fx_visit, failing, 43);
    VMTestProgram middle(callFailing + "call.i fx_profiled_wait 0\npopz.v\n", "fx_profiled_middle");
    const std::string callMiddle = Install(fixture_game::script::fx_shout, middle, 44);
    ProfiledFrame frame;
    {
        const ProfileScope phase(PROFILE_ENGINE, PROFILE_HANDLE_STEP);
        EXPECT_FALSE(Run(callMiddle));
        EXPECT_EQ(Profiler.stack.size(), 1u) << "only the phase's marker is left open";
        g_profilerNow += 7;
    }
    EXPECT_EQ(errors.texts.size(), 1u);
    const uint32_t step = EngineMarkerKey(PROFILE_HANDLE_STEP);
    EXPECT_EQ(frame.Calls({step}), 1);
    EXPECT_EQ(frame.Time({step}), 57);
    EXPECT_EQ(frame.Calls({step, Code(44), Code(43)}), 1);
    EXPECT_EQ(frame.Time({step, Code(44)}), 50) << "the middle script's wait after the call never ran";
    EXPECT_EQ(frame.Time({step, Code(44), Code(43)}), 50);
    EXPECT_TRUE(Profiler.stack.empty());
}

// A throw raised by a built-in two calls deep and caught by the outermost code: the built-in's marker and
// both script markers close as the frames go, and the built-in's own end closes nothing more.
TEST_P(ScriptMarkers, AThrowCaughtOutsideClosesTheMarkersOfTheFramesItLeaves) {
    VMTestProgram throwing(
        "call.i fx_profiled_wait 0\npopz.v\npush.d 7\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n",
        "fx_profiled_throwing");
    const std::string callThrowing = Install(fixture_game::script::fx_visit, throwing, 45);
    VMTestProgram middle(callThrowing, "fx_profiled_middle");
    const std::string callMiddle = Install(fixture_game::script::fx_shout, middle, 46);
    const std::string tryHook =
        "push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n";
    const std::string afterCatch = "call.i @@try_unhook@@ 0\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\n"
                                   "call.i fx_profiled_wait 0\npopz.v\nret.v\n";
    ProfiledFrame frame;
    {
        const ProfileScope phase(PROFILE_ENGINE, PROFILE_HANDLE_STEP);
        EXPECT_TRUE(Run(tryHook + callMiddle + "push.d -1\nret.v\ncaught:\n" + afterCatch));
        EXPECT_EQ(Profiler.stack.size(), 1u) << "only the phase's marker is left open";
    }
    EXPECT_TRUE(errors.texts.empty());
    const uint32_t step = EngineMarkerKey(PROFILE_HANDLE_STEP);
    EXPECT_EQ(frame.Calls({step}), 1);
    EXPECT_EQ(frame.Time({step}), 100);
    EXPECT_EQ(frame.Calls({step, Code(46), Code(45), ProfileKey(PROFILE_BUILTIN, thrower)}), 1);
    EXPECT_EQ(frame.Time({step, Code(46)}), 50);
    EXPECT_EQ(frame.Calls({step, ProfileKey(PROFILE_BUILTIN, wait)}), 1) << "the catch block's call";
    EXPECT_TRUE(Profiler.stack.empty());
}

INSTANTIATE_TEST_SUITE_P(BothLoops, ScriptMarkers, testing::Values(false, true));

} // namespace
