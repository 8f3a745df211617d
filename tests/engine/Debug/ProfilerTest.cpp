// The profiler on an injected clock: the marker tree and totals that the status reply carries, the
// sample words of older packages, and the dump file's report.
#include "Buffer/IBuffer.h"
#include "Code/Code_Function.h"
#include "Debug/DebugWire.h"
#include "Debug/Profiler.h"
#include "Runner/Runner_Form.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_Various.h"
#include "tests/support/FixtureGame.h"
#include "tests/support/ProfiledFrame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VMAssembler.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

int64_t g_now = 0;
int64_t Clock() {
    return g_now;
}

struct ProfilerTest : testing::Test {
    void SetUp() override {
        g_now = 1000;
        Timing_SetClock(Clock, nullptr);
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
        g_now += 100;
        Profiler.Push(category, id);
        g_now += inside;
        Profiler.Pop();
        g_now += length - inside - 100;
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
    g_now += 1000;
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
        g_now += 2000;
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
        g_now += 1000;
        Profiler.Pop();
        Profiler.Pop();
    }
    Profiler.Push(PROFILE_CODE, 99999);
    g_now += 10;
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
        g_now += 400000;
        Profiler.FrameEnd();
    }
    EXPECT_TRUE(DumpFile().empty()); // 0.8 seconds since the first frame's end
    Profiler.FrameBegin();
    g_now += 400000;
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

} // namespace
