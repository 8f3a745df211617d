// The program on a package whose room creation code is bytecode: the room's code record takes the
// package's code entry and the interpreter runs it when the room starts.
#include "ProgramRun.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VMAssembler.h"

#include "Runner/Runner_Startup.h"
#include "tools/packer/Samples.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A code index beyond the fixture program's compiled code, so that the index has only bytecode.
constexpr int32_t kBytecodeIndex = 1000;

// Runs the program on a package whose first room's creation code is the bytecode; what it printed.
std::string RunRoomBytecode(const std::string& text, ProgramResult* ran) {
    InitVELFunctions(); // the runner's function ids, which the bytecode calls by
    AssembledCode code = VM_Assemble(text);
    EXPECT_EQ(code.error, "");
    packer::PackageContents contents = packer::SampleContents();
    contents.code.resize(kBytecodeIndex + 1);
    contents.code[kBytecodeIndex] = {"gml_RoomCC_rm_first_Create", code.bytes, 0, 0};
    contents.rooms[0].creationCode = kBytecodeIndex;
    contents.header.roomOrder = {0};
    std::vector<std::string> order = packer::GameChunkOrder();
    order.insert(order.begin() + 1, "CODE");
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, order, package, error)) << error;
    TempFolder work, home;
    *ran = RunFixturePackage(work.Path(), home.Path(), package, {{"VEL_TEST_FRAMES", "2"}});
    std::ifstream debug(work.Path() + "/debug.txt");
    std::stringstream printed;
    printed << debug.rdbuf();
    return printed.str();
}

TEST(BytecodeProgram, RoomCreationCodeComputesAndPrintsThroughTheInterpreter) {
    ProgramResult ran;
    const std::string printed =
        RunRoomBytecode("push.d 6\npush.i 7000\nmul.i.d\npush.i 17\nadd.i.d\nconv.d.v\n"
                        "call.i show_debug_message 1\npopz.v\n",
                        &ran);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_NE(printed.find("42017\n"), std::string::npos) << printed << ran.out;
}

// A script exception thrown in the room's code is caught by its try block and printed; the next throw has
// no handler and ends the program with the system's report, before the code after it runs.
TEST(BytecodeProgram, AThrowIsCaughtByItsTryBlockAndAnUncaughtOneEndsTheProgram) {
    ProgramResult ran;
    const std::string printed =
        RunRoomBytecode("push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
                        "push.d 41\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\nb end\n"
                        "caught:\ncall.i @@try_unhook@@ 0\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\n"
                        "call.i show_debug_message 1\npopz.v\n"
                        "push.d 7\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n"
                        "push.d 99\nconv.d.v\ncall.i show_debug_message 1\npopz.v\nend:\n",
                        &ran);
    EXPECT_NE(printed.find("41\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("99\n"), std::string::npos) << "nothing ran after the uncaught throw";
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_NE((ran.out + ran.err + printed).find("Unable to find a handler for exception 7\nNO CALLSTACK"),
              std::string::npos)
        << ran.out << ran.err << printed;
}

} // namespace
