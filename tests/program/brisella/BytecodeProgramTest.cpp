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

TEST(BytecodeProgram, RoomCreationCodeComputesAndPrintsThroughTheInterpreter) {
    InitVELFunctions(); // the runner's function ids, which the bytecode calls by
    AssembledCode code = VM_Assemble("push.d 6\npush.i 7000\nmul.i.d\npush.i 17\nadd.i.d\nconv.d.v\n"
                                     "call.i show_debug_message 1\npopz.v\n");
    ASSERT_EQ(code.error, "");
    packer::PackageContents contents = packer::SampleContents();
    contents.code.resize(kBytecodeIndex + 1);
    contents.code[kBytecodeIndex] = {"gml_RoomCC_rm_first_Create", code.bytes, 0, 0};
    contents.rooms[0].creationCode = kBytecodeIndex;
    contents.header.roomOrder = {0};
    std::vector<std::string> order = packer::GameChunkOrder();
    order.insert(order.begin() + 1, "CODE");
    std::vector<uint8_t> package;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, order, package, error)) << error;

    TempFolder work, home;
    ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), package, {{"VEL_TEST_FRAMES", "2"}});
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    std::ifstream debug(work.Path() + "/debug.txt");
    std::stringstream printed;
    printed << debug.rdbuf();
    EXPECT_NE(printed.str().find("42017\n"), std::string::npos) << printed.str() << ran.out;
}

} // namespace
