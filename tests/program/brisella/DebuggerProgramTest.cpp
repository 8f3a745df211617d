// The program with its debug server switched on: a debugger on loopback logs in, lets the waiting start
// go on, pauses the game, reads its instances, sets a breakpoint on an object's bytecode step event,
// resumes, finds the game stopped at the breakpoint, and gets an answer to a watch that never ends.
#include "ProgramRun.h"
#include "tests/support/DebugClient.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VMAssembler.h"

#include "Value/ScriptValue.h"
#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "Runner/Runner_Startup.h"
#include "tools/packer/Samples.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <cstring>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace {

// A code index beyond the play program's compiled code, so that the index has only bytecode.
constexpr uint32_t kStepCode = 1000;
constexpr uint32_t kProbeObject = 2;
constexpr uint32_t kProbeId = 100003;

std::vector<uint8_t> PackageWithBytecodeStep() {
    InitVELFunctions();
    AssembledCode code = VM_Assemble("push.d 6\npush.d 7\nmul.d.d\nconv.d.v\npopz.v\n");
    EXPECT_EQ(code.error, "");
    packer::PackageContents contents = PlayFixtureContents();
    packer::ObjectRecord stepper;
    stepper.name = "obj_bytecode_step";
    stepper.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {int32_t(kStepCode)}}};
    contents.objects.push_back(stepper);
    packer::RoomInstanceRecord instance;
    instance.objectIndex = int32_t(kProbeObject);
    instance.id = int32_t(kProbeId);
    contents.rooms[0].instances.push_back(instance);
    contents.header.lastInstanceId = kProbeId;
    contents.code.resize(kStepCode + 1);
    contents.code[kStepCode] = {"gml_Object_obj_bytecode_step_Step_0", code.bytes, 0, 0, {}, {}};
    std::vector<std::string> order = packer::GameChunkOrder();
    order.insert(order.begin() + 1, "CODE");
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, order, package, error)) << error;
    return package;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        DebugClient::Put(bytes, word);
    return bytes;
}

// Asks for the status until the game reports itself paused (bounded by a count of requests).
bool WaitUntilPaused(DebugClient& client) {
    for (uint32_t attempt = 0; attempt < 400; ++attempt) {
        if (!client.Send(1, Words({attempt, 0}))) return false;
        ReplyReader status(client.Reply(), 12);
        if (status.U32() == 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(DebuggerProgram, ADebuggerPausesReadsInstancesAndStopsAtABreakpoint) {
    const std::vector<uint8_t> package = PackageWithBytecodeStep();
    ASSERT_FALSE(package.empty());
    TempFolder work, home;
    WritePackageFile(work.Path() + "/fixture.pkg", package);

    // The frame limit is far past the session's need (it only ends a run the test failed to end): the
    // test ends the program itself once the debugger has gone.
    std::atomic<int> port{0}, processId{0};
    std::atomic<bool> debuggerGone{false}, ended{false};
    ProgramRun run;
    run.program = "brisella_fixture_play";
    run.args = {"-headless", "-game", "fixture.pkg", "-debugoutput", "debug.txt"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 2000000);
    run.env.emplace_back("VEL_AUDIO", "none");
    run.env.emplace_back("VEL_DEBUG_SERVER", "0");
    run.onStart = [&](int id) { processId = id; };
    run.onOutput = [&](const std::string& out, const std::string& err) {
        std::smatch found;
        const std::string both = out + err;
        static const std::regex listening("Debug server listening on 127\\.0\\.0\\.1:([0-9]+)");
        if (port == 0 && std::regex_search(both, found, listening)) port = std::stoi(found[1]);
        if (both.find("Debugger disconnected") != std::string::npos) debuggerGone = true;
    };
    ProgramResult result;
    std::thread program([&] {
        result = RunBrisella(run);
        ended = true;
    });
    // Waits for what the program prints, or its end (a hung program is ended by the run's time limit).
    const auto waitFor = [&](const std::function<bool()>& seen) {
        while (!seen() && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitFor([&] { return port != 0; });
    DebugClient client;
    bool tested = false;
    // The session's failures end it; the test then ends the program.
    auto session = [&] {
        if (port == 0 || !client.Connect(port) || !client.Login()) return;
        tested = true;
        // The game structure names the step event's bytecode and where it lies.
        ASSERT_TRUE(client.Send(2));
        GameStructure structure = ReadGameStructure(client.Reply(), false);
        EXPECT_TRUE(structure.complete);
        uint64_t stepAddress = 0;
        for (const GameStructure::EventCode& event : structure.eventCodes)
            if (event.object == kProbeObject && event.type == EVENT_STEP && event.codeIndex == kStepCode)
                stepAddress = event.address;
        EXPECT_NE(stepAddress, 0u);
        // The room has no creation code: its code word is 0xFFFFFFFF and its instance count follows.
        ASSERT_EQ(structure.rooms.size(), 1u);
        EXPECT_EQ(structure.rooms[0].name, "rm_play");
        EXPECT_EQ(structure.rooms[0].codeIndex, 0xFFFFFFFFu);
        EXPECT_EQ(structure.rooms[0].instanceCount, 0u);
        ASSERT_EQ(structure.codes.size(), 1u);
        EXPECT_EQ(structure.codes[0].index, kStepCode);

        // The waiting start goes on: the first room starts in the tick that answers this status request.
        ASSERT_TRUE(client.Send(4));
        ASSERT_TRUE(client.Send(1, Words({0, 0})));
        ReplyReader running(client.Reply(), 12);
        EXPECT_EQ(running.U32(), 0u);
        ASSERT_TRUE(client.Send(3)); // pause
        EXPECT_TRUE(WaitUntilPaused(client));

        // The room's instances, then the probe's own record.
        ASSERT_TRUE(client.Send(11, Words({1})));
        ReplyReader variables(client.Reply(), 8);
        EXPECT_EQ(variables.U32(), 11u);
        EXPECT_EQ(variables.U32(), 1u); // paused
        variables.U32();                // memory in use
        variables.U64();
        EXPECT_EQ(variables.U64(), ~0ull); // no interpreter running
        EXPECT_EQ(variables.U32(), 0u);    // no globals asked for
        variables.String();                // captured output
        for (int table = 0; table < 6; ++table)
            variables.U32();
        const uint32_t instances = variables.U32();
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < instances && !variables.Short(); ++i) {
            ids.push_back(variables.U32());
            variables.U32();
        }
        EXPECT_EQ(instances, 3u);
        EXPECT_NE(std::find(ids.begin(), ids.end(), kProbeId), ids.end());
        ASSERT_TRUE(client.Send(7, Words({1, kProbeId})));
        ReplyReader probe(client.Reply(), 12);
        EXPECT_EQ(probe.U32(), 1u);
        EXPECT_EQ(probe.U32(), kProbeId);
        EXPECT_EQ(probe.U32(), 1u); // found
        EXPECT_EQ(probe.U32(), kProbeId);
        EXPECT_EQ(probe.U32(), kProbeObject);

        // A breakpoint on the step event's first instruction, then resume.
        std::vector<uint8_t> breakpoints = Words({1});
        DebugClient::Put64(breakpoints, stepAddress);
        DebugClient::Put(breakpoints, 1);
        ASSERT_TRUE(client.Send(9, breakpoints));
        ASSERT_TRUE(client.Send(4));
        EXPECT_TRUE(WaitUntilPaused(client));

        // Stopped inside the step event's code.
        ASSERT_TRUE(client.Send(11, Words({0})));
        ReplyReader stopped(client.Reply(), 12);
        EXPECT_EQ(stopped.U32(), 1u);
        stopped.U32();
        stopped.U64();
        EXPECT_EQ(stopped.U64(), stepAddress);
        EXPECT_LT(stopped.U32(), 32u);

        // The breakpoint goes and the game goes on.
        std::vector<uint8_t> clear = Words({1});
        DebugClient::Put64(clear, stepAddress);
        DebugClient::Put(clear, 0);
        ASSERT_TRUE(client.Send(9, clear));
        ASSERT_TRUE(client.Send(4));

        // A watch that loops for ever answers that it cannot be evaluated; the game still runs on.
        const AssembledCode endless = VM_Assemble("again:\nb again\n");
        ASSERT_EQ(endless.error, "");
        std::vector<uint8_t> watch = Words({1, 5});
        DebugClient::PutString(watch, "watch");
        DebugClient::Put(watch, uint32_t(endless.bytes.size()));
        watch.insert(watch.end(), endless.bytes.begin(), endless.bytes.end());
        for (int emptyList = 0; emptyList < 4; ++emptyList) // variables, functions, strings, patches
            DebugClient::Put(watch, 0);
        ASSERT_TRUE(client.Send(10, watch));
        ReplyReader answer(client.Reply(), 12);
        EXPECT_EQ(answer.U32(), 1u);
        EXPECT_EQ(answer.U32(), 5u);
        EXPECT_EQ(answer.U32(), uint32_t(VALUE_STRING));
        EXPECT_EQ(answer.String(), "Unable to evaluate");
        client.Close();
    };
    session();
    client.Close();
    if (tested) waitFor([&] { return debuggerGone.load(); });
    if (!ended && processId > 0) kill(processId, SIGTERM);
    program.join();
    EXPECT_TRUE(tested) << "no debugger session\n" << result.out << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string printed = result.out + result.err;
    EXPECT_NE(printed.find("...Waiting for debugger to connect..."), std::string::npos) << printed;
    EXPECT_NE(printed.find("Debugger connected"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Debugger disconnected"), std::string::npos) << printed;
}

TEST(DebuggerProgram, WithoutTheSwitchNoServerListens) {
    TempFolder work, home;
    WritePackageFile(work.Path() + "/fixture.pkg", PlayFixturePackage());
    ProgramRun run;
    run.program = "brisella_fixture_play";
    run.args = {"-headless", "-game", "fixture.pkg"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 3);
    run.env.emplace_back("VEL_AUDIO", "none");
    run.unset = {"VEL_DEBUG_SERVER"};
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ((result.out + result.err).find("Debug server listening"), std::string::npos);
    EXPECT_EQ((result.out + result.err).find("Waiting for debugger"), std::string::npos);
}

} // namespace

namespace {

// "-profiledump" writes its report into the save area, at the end of the main loop with interval 0,
// and only for a package whose debug-disabled flag is clear.
TEST(ProfileDumpProgram, TheReportIsWrittenOnlyWhenThePackageAllowsDebugging) {
    for (const uint8_t disabled : {0, 1}) {
        SCOPED_TRACE(int(disabled));
        packer::PackageContents contents = PlayFixtureContents();
        contents.header.debugDisabled = disabled;
        TempFolder work, home;
        WritePackageFile(work.Path() + "/fixture.pkg", WriteFixturePackage(contents));
        ProgramRun run;
        run.program = "brisella_fixture_play";
        run.args = {"-headless", "-game",        "fixture.pkg", "-profiledump", "profile.txt",
                    "0",         "-debugoutput", "debug.txt",   "-output",      "debug.txt"};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 30);
        run.env.emplace_back("VEL_AUDIO", "none");
        ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        std::ifstream log(work.Path() + "/debug.txt");
        std::stringstream logged;
        logged << log.rdbuf();
        const std::string printed = result.out + result.err + logged.str();
        EXPECT_NE(printed.find("Entering main loop."), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Entering main loop."), printed.rfind("Entering main loop.")) << printed;
        const std::string report = FindFile(home.Path(), "profile.txt");
        if (disabled) {
            EXPECT_EQ(report, "") << printed;
            continue;
        }
        ASSERT_NE(report, "") << printed;
        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("Frame Count:                   30\n"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("[DoAStep]"), std::string::npos) << text.str();
        EXPECT_EQ(printed.find("Dumping profile data"), printed.rfind("Dumping profile data")) << printed;
    }
}

// A fixture package with the header's debug-disabled flag cleared, so that the profiler runs.
std::vector<uint8_t> AllowingDebugging(std::vector<uint8_t> package) {
    for (size_t at = 8; at + 8 <= package.size();) {
        uint32_t length;
        memcpy(&length, package.data() + at + 4, 4);
        if (memcmp(package.data() + at, "GEN8", 4) == 0 && length > 0) {
            package[at + 8] = 0;
            break;
        }
        at += 8 + size_t(length);
    }
    return package;
}

// The report of a run names the markers of what the game did: collision tests with their boxes in a game
// whose ball meets walls, the physics world's steps and sprite draws in a game of falling boxes, and each
// room drawing's pass.
TEST(ProfileDumpProgram, CollisionsPhysicsAndDrawingShowInTheReport) {
    const struct {
        const char* name;
        std::vector<uint8_t> package;
        std::vector<std::string> markers;
    } games[] = {
        {"actions",
         ActionFixturePackage(),
         {"[HandleCollision]", "[Collision_Instance]", "[Compute_BoundingBox]", "[DrawRoom]",
          "[DrawTheRoom]"}},
        {"physics", PhysicsFixturePackage(), {"[PhysicsWorldUpdate]", "[SpriteDrawSimple]", "[DrawTheRoom]"}},
    };
    for (const auto& game : games) {
        SCOPED_TRACE(game.name);
        ASSERT_FALSE(game.package.empty());
        TempFolder work, home;
        WritePackageFile(work.Path() + "/fixture.pkg", AllowingDebugging(game.package));
        ProgramRun run;
        run.program = "brisella_fixture_play";
        run.args = {"-headless", "-game", "fixture.pkg", "-profiledump", "profile.txt", "0"};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 60);
        run.env.emplace_back("VEL_AUDIO", "none");
        ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        const std::string report = FindFile(home.Path(), "profile.txt");
        ASSERT_NE(report, "") << result.out << result.err;
        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& marker : game.markers)
            EXPECT_NE(text.str().find("\n" + marker + " "), std::string::npos) << marker << "\n"
                                                                               << text.str();
    }
}

} // namespace
