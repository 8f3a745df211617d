// The program on a package whose room creation code is bytecode: the room's code record takes the
// package's code entry and the interpreter runs it when the room starts.
#include "ProgramRun.h"
#include "tests/support/BytecodePackage.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VMAssembler.h"

#include "Runner/Runner_Startup.h"
#include "tools/packer/Samples.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A code index beyond the fixture program's compiled code, so that the index has only bytecode.
constexpr int32_t kBytecodeIndex = 1000;

// Runs the program on a package whose first room's creation code is the bytecode; what it printed.
std::string RunRoomBytecode(const std::string& text, ProgramResult* ran, uint32_t extraInfoFlags = 0) {
    InitVELFunctions(); // the runner's function ids, which the bytecode calls by
    AssembledCode code = VM_Assemble(text);
    EXPECT_EQ(code.error, "");
    packer::PackageContents contents = packer::SampleContents();
    contents.code.resize(kBytecodeIndex + 1);
    contents.code[kBytecodeIndex] = {"gml_RoomCC_rm_first_Create", code.bytes, 0, 0, {}, {}};
    contents.rooms[0].creationCode = kBytecodeIndex;
    contents.header.roomOrder = {0};
    contents.header.infoFlags |= extraInfoFlags;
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

// A fatal error once text has been drawn with the debug font, whose own page the font table frees: the
// program prints the error and ends with its code at once, running nothing more of the game and
// destroying no table (a sanitizer would report the texture table read after its end).
TEST(BytecodeProgram, AFatalErrorAfterTextWasDrawnEndsWithItsReportAndCodeAlone) {
    const std::string drawText = "push.i -1\nconv.i.v\ncall.i draw_set_font 1\npopz.v\n"
                                 "push.i 42\nconv.i.v\npush.i 0\nconv.i.v\npush.i 0\nconv.i.v\n"
                                 "call.i draw_text 3\npopz.v\n";
    const std::string after = "push.d 99\nconv.d.v\ncall.i show_debug_message 1\npopz.v\n";
    struct Case {
        const char* error;
        const char* message;
        int exitCode;
    };
    const Case cases[] = {
        {"push.i 0\nconv.i.v\npush.i 0\nconv.i.v\ncall.i surface_create 2\npopz.v\n",
         "Can't create a surface with either a width or height of 0", 1},
        {"push.v self 100000\npopz.v\n", "Push :: Execution Error - Variable Get", 255},
    };
    for (const Case& c : cases) {
        ProgramResult ran;
        const std::string printed = RunRoomBytecode(drawText + c.error + after, &ran);
        EXPECT_EQ(ran.exitCode, c.exitCode) << c.message << ran.out << ran.err;
        EXPECT_NE(ran.out.find("ERROR!!! :: "), std::string::npos) << c.message << ran.out;
        EXPECT_NE(ran.out.find(c.message), std::string::npos) << ran.out;
        EXPECT_EQ(printed.find("99\n"), std::string::npos) << c.message << printed;
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_EQ(ran.err.find(report), std::string::npos) << c.message << ran.err;
    }
}

// With the object-style flag the library is set up: a TypeError thrown by `new` of a number, uncaught, is
// reported with the Error kind's own text.
TEST(BytecodeProgram, AnObjectStylePackageReportsAnUncaughtLibraryErrorByItsText) {
    ProgramResult ran;
    constexpr uint32_t kObjectStyle = 0x8000;
    const std::string printed =
        RunRoomBytecode("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.i @@NewArray@@ 2\npopz.v\n"
                        "push.d 5\nconv.d.v\ncall.i @@new@@ 1\npopz.v\n"
                        "push.d 99\nconv.d.v\ncall.i show_debug_message 1\npopz.v\n",
                        &ran, kObjectStyle);
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_EQ(printed.find("99\n"), std::string::npos);
    EXPECT_NE(
        (ran.out + ran.err + printed)
            .find("Unable to find a handler for exception TypeError: Trying to construct something which "
                  "isn't an object\n"),
        std::string::npos)
        << ran.out << ran.err << printed;
}

// A package that names its variables and functions: the runner binds them when it loads the package.
struct NamedRun {
    ProgramResult ran;
    std::string printed; // the debug output file
};

std::vector<uint8_t> NamedPackage(uint8_t formatVersion, const std::string& text,
                                  const std::vector<packer::VariableRecord>& variables) {
    AssembledCode code = VM_Assemble(text);
    EXPECT_EQ(code.error, "");
    packer::PackageContents contents = packer::SampleContents();
    contents.header.formatVersion = formatVersion;
    contents.code.resize(kBytecodeIndex + 1);
    contents.code[kBytecodeIndex] = BytecodeEntry("gml_RoomCC_rm_first_Create", code);
    contents.names.instanceCount = 1;
    contents.names.variables = variables;
    contents.rooms[0].creationCode = kBytecodeIndex;
    contents.header.roomOrder = {0};
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, BytecodeChunkOrder(), package, error)) << error;
    return package;
}

NamedRun RunNamedPackage(const std::vector<uint8_t>& package) {
    NamedRun run;
    TempFolder work, home;
    run.ran = RunFixturePackage(work.Path(), home.Path(), package, {{"VEL_TEST_FRAMES", "2"}});
    std::ifstream debug(work.Path() + "/debug.txt");
    std::stringstream printed;
    printed << debug.rdbuf();
    run.printed = printed.str();
    return run;
}

NamedRun RunNamedBytecode(uint8_t formatVersion, const std::string& text,
                          const std::vector<packer::VariableRecord>& variables) {
    return RunNamedPackage(NamedPackage(formatVersion, text, variables));
}

bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string read; std::getline(lines, read);)
        if (read == line) return true;
    return false;
}

// x = 2 + 3; show_debug_message(string(x * 7)), every name bound by the loader.
const char kComputeByName[] = "push.d 2\npush.d 3\nadd.d.d\npop.v.d self $x\n"
                              "push.d 7\npush.v self $x\nmul.v.d\ncall.i $string 1\n"
                              "call.i $show_debug_message 1\npopz.v\n";

TEST(BytecodeProgram, ANewerLayoutPackageBindsItsNamesAndRuns) {
    const NamedRun run = RunNamedBytecode(kNewerCodeFormat, kComputeByName, {{"x", -1, 0}});
    EXPECT_EQ(run.ran.exitCode, 0) << run.ran.out << run.ran.err;
    EXPECT_TRUE(HasLine(run.printed, "35")) << run.printed << run.ran.out;
    for (const char* line :
         {"got 0 global variables\n", "got 1 instance variables\n", "got 0 local variables\n"})
        EXPECT_NE(run.ran.out.find(line), std::string::npos) << line << run.ran.out;
}

TEST(BytecodeProgram, AnOlderLayoutPackageHasItsOpcodesTranslatedAndRuns) {
    const NamedRun run = RunNamedBytecode(kOlderCodeFormat, kComputeByName, {{"x", -1, 0}});
    EXPECT_EQ(run.ran.exitCode, 0) << run.ran.out << run.ran.err;
    EXPECT_TRUE(HasLine(run.printed, "35")) << run.printed << run.ran.out;
    EXPECT_EQ(run.ran.out.find("got 1 instance variables"), std::string::npos)
        << "the older layout has no counts";
}

// A name the runner does not know ends the process before the game starts.
TEST(BytecodeProgram, AnUnknownNameEndsTheProcessWithTheLoadError) {
    struct Case {
        const char* program;
        std::vector<packer::VariableRecord> variables;
        const char* message;
    };
    const Case cases[] = {
        {"push.v self $no_such_variable\npopz.v\n",
         {{"no_such_variable", -6, -6}},
         "Error on load\nUnable to find variable no_such_variable\n"},
        {"call.i $no_such_function 0\npopz.v\n",
         {},
         "Error on load\nUnable to find function no_such_function\n"},
    };
    for (uint8_t format : {kNewerCodeFormat, kOlderCodeFormat}) {
        for (const Case& c : cases) {
            if (format == kOlderCodeFormat && c.variables.size())
                continue; // older names are added, never unknown
            const NamedRun run = RunNamedBytecode(format, c.program, c.variables);
            EXPECT_EQ(run.ran.exitCode, 1) << c.message << run.ran.out << run.ran.err;
            EXPECT_NE((run.ran.out + run.ran.err + run.printed).find(c.message), std::string::npos)
                << int(format) << run.ran.out << run.ran.err;
        }
    }
}

// A record that counts none of its name's uses leaves those instructions with the chain's distances in
// place of ids: the load fails as damaged before any code runs.
TEST(BytecodeProgram, ANameThatReachesNoneOfItsUsesFailsTheLoadAsDamaged) {
    struct Case {
        uint8_t format;
        const char* chunk;
        size_t count; // of the first record, from the chunk's data
    };
    const Case cases[] = {
        {kNewerCodeFormat, "VARI", 12 + 12},
        {kOlderCodeFormat, "VARI", 4},
        {kNewerCodeFormat, "FUNC", 4 + 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> package = NamedPackage(c.format, kComputeByName, {{"x", -1, 0}});
        const uint32_t none = 0;
        std::memcpy(&package[PackageChunkData(package, c.chunk) + c.count], &none, 4);
        const NamedRun run = RunNamedPackage(package);
        EXPECT_EQ(run.ran.exitCode, 1) << c.chunk << run.ran.out << run.ran.err;
        EXPECT_NE(
            (run.ran.out + run.ran.err).find(std::string("Damaged game package: chunk ") + c.chunk + ": "),
            std::string::npos)
            << int(c.format) << run.ran.out << run.ran.err;
        EXPECT_FALSE(HasLine(run.printed, "35")) << "the code ran";
    }
}

} // namespace
