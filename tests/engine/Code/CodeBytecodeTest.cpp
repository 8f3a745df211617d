// Binding a package's bytecode names: the variable and function chunks patch every instruction of a
// name's chain, and a chain or record that does not fit the code fails the load without a write.
#include "Code/CCode.h"
#include "Code/Code_Bytecode.h"
#include "Code/Code_Variable.h"
#include "Code/Code_Function.h"
#include "Run/Run_Command.h"
#include "Runner/GameSwitch.h"
#include "Runner/Runner_Startup.h"
#include "Base/ErrorReport.h"
#include "tests/support/BytecodePackage.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int32_t kIndex = 1000; // past the compiled code of the test program

// Offset of the data of the first chunk with the tag.
size_t ChunkData(const std::vector<uint8_t>& bytes, const char* tag) {
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
        if (memcmp(&bytes[at], tag, 4) == 0) return at + 8;
    ADD_FAILURE() << "no chunk " << tag;
    return 0;
}

std::vector<uint8_t> NamedPackage(uint8_t format, const AssembledCode& code,
                                  const std::vector<packer::VariableRecord>& variables) {
    EXPECT_EQ(code.error, "");
    packer::PackageContents contents = packer::SampleContents();
    contents.header.formatVersion = format;
    contents.code.resize(kIndex + 1);
    contents.code[kIndex] = BytecodeEntry("gml_Script_named", code);
    contents.names.globalCount = 1;
    contents.names.instanceCount = 3;
    contents.names.variables = variables;
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, BytecodeChunkOrder(), package, error)) << error;
    return package;
}

// Where the entry's bytecode begins in the package.
size_t BytecodeOffset(const std::vector<uint8_t>& package, uint8_t format) {
    const size_t entry = U32(package, ChunkData(package, "CODE") + 4 + 4 * kIndex);
    return entry + (format >= 15 ? 20 : 8);
}

class BytecodeBinding : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        InitVELFunctions();
        savedHeader = PackageHeader;
    }
    void TearDown() override {
        PackageHeader = savedHeader; // the code layout names variables for the tests after these
        BuiltinFunction_FreeAll();
        RunnerLaunchedGame = false;
        ErrorReport_ClearAborting();
        PackageTest::TearDown();
    }
    bool Load(const std::vector<uint8_t>& bytes) {
        consoles.error.text.clear();
        ErrorReport_ClearAborting();
        PackageLoadResult result = LoadPackageBytes(bytes);
        Texture_ResetTable();
        return result.firstPass && result.secondPass;
    }
    uint32_t Loaded(size_t at) const { return Package_ReadU32(PackageStart + at); }
    GameHeader savedHeader;
};

const char kThreeUses[] = "push.v self $x\npopz.v\npush.v self $x\npopz.v\npush.v self $x\npopz.v\n"
                          "call.i $string 0\npopz.v\ncall.i $string 0\npopz.v\n";

// The bits above the id are flags of the instruction: every use keeps them, whatever chain distance the
// low bits held. The older layout's distances take one bit more, so it keeps three.
TEST_F(BytecodeBinding, EveryUseOfAChainIsPatchedAndKeepsItsTopBits) {
    struct Case {
        uint8_t format;
        uint32_t kept;
    };
    for (const Case& c : {Case{kNewerCodeFormat, 0xF0000000u}, Case{kOlderCodeFormat, 0xE0000000u}}) {
        AssembledCode code = VM_Assemble(kThreeUses);
        for (const AssembledNameUse& use : code.variableUses)
            PutU32(code.bytes, use.offset + 4, 0xF0000000u);
        const std::vector<uint8_t> package = NamedPackage(c.format, code, {{"x", -1, 2}});
        ASSERT_TRUE(Load(package)) << consoles.error.text;
        const size_t bytecode = BytecodeOffset(package, c.format);
        const int32_t id = c.format >= 15 ? 100002 : Variable_FindId("x");
        for (const AssembledNameUse& use : code.variableUses)
            EXPECT_EQ(Loaded(bytecode + use.offset + 4), c.kept | uint32_t(id))
                << int(c.format) << use.offset;
        int32_t string;
        ASSERT_TRUE(BuiltinFunction_Find("string", &string));
        for (const AssembledNameUse& use : code.functionUses)
            EXPECT_EQ(Loaded(bytecode + use.offset + 4), uint32_t(string)) << int(c.format);
    }
}

TEST_F(BytecodeBinding, TheNewerLayoutRegistersItsNamesAndLogsItsCounts) {
    const AssembledCode code =
        VM_Assemble("push.v self $arguments\npopz.v\npush.v global $score_total\npopz.v\n"
                    "push.v self $x\npopz.v\n");
    const std::vector<uint8_t> package =
        NamedPackage(kNewerCodeFormat, code, {{"arguments", -6, -6}, {"score_total", -5, 0}, {"x", -1, 1}});
    ASSERT_TRUE(Load(package)) << consoles.error.text;
    const size_t bytecode = BytecodeOffset(package, kNewerCodeFormat);
    EXPECT_EQ(Loaded(bytecode + code.variableUses[0].offset + 4) & 0x0FFFFFFF,
              uint32_t(VARIABLE_ID_ARGUMENTS));
    EXPECT_EQ(Variable_FindGlobalName("score_total"), 0);
    EXPECT_EQ(Variable_FindInstanceName("x"), 1);
    EXPECT_NE(consoles.startup.text.find("got 1 global variables\ngot 3 instance variables\ngot 0 local "
                                         "variables\n"),
              std::string::npos)
        << consoles.startup.text;
}

// The code tables point into the package: once it is freed, a look-up finds no bytecode rather than
// reading the freed bytes (the sanitizer build checks the reads).
TEST_F(BytecodeBinding, AFreedPackageLeavesNoBytecodeToFind) {
    const std::vector<uint8_t> package = NamedPackage(kNewerCodeFormat, VM_Assemble("popz.v\n"), {});
    ASSERT_TRUE(Load(package)) << consoles.error.text;
    EXPECT_TRUE(Code_IndexHasCode(kIndex));
    FreeGameData();
    EXPECT_FALSE(Code_IndexHasCode(kIndex));
}

// The variable chunk read on its own: a chunk shorter than 32 bytes is passed over, and an instance count
// of 0 stands for 2.
TEST_F(BytecodeBinding, AShortVariableChunkIsIgnoredAndNoInstanceCountMeansTwo) {
    PackageHeader.newerCodeLayout = true;
    std::vector<uint8_t> file(8 + 32, 0);
    PutU32(file, 8, 4);  // globals
    PutU32(file, 12, 0); // instances
    PutU32(file, 16, 1); // locals
    Variable_InitTables(5, 5);
    EXPECT_FALSE(VARI_Load(PackageChunk(file.data(), uint32_t(file.size()), 8, 28, Package_Tag("VARI"))));
    EXPECT_EQ(VariableInstanceNames.length, 5) << "the short chunk changed the tables";
    EXPECT_EQ(consoles.startup.text.find("got"), std::string::npos);
    EXPECT_TRUE(VARI_Load(PackageChunk(file.data(), uint32_t(file.size()), 8, 32, Package_Tag("VARI"))));
    EXPECT_EQ(VariableInstanceNames.length, 2);
    EXPECT_EQ(VariableGlobalNames.length, 4);
    EXPECT_NE(consoles.startup.text.find("got 2 instance variables\n"), std::string::npos);
}

// A record's chain or count that does not fit the code fails the load with the damage message, and no
// instruction of the chain is written.
TEST_F(BytecodeBinding, AChainThatDoesNotFitTheCodeFailsTheLoadBeforeAnyWrite) {
    const AssembledCode code = VM_Assemble(kThreeUses);
    const std::vector<uint8_t> good = NamedPackage(kNewerCodeFormat, code, {{"x", -1, 0}});
    const size_t record = ChunkData(good, "VARI") + 12, functions = ChunkData(good, "FUNC") + 4;
    const uint32_t first = U32(good, record + 16);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* chunk;
    };
    const Case cases[] = {
        {"first use outside the code", record + 16, 8, "VARI"},
        {"first use inside an instruction", record + 16, first + 4, "VARI"},
        {"first use past the package", record + 16, 0xFFFFFFF0u, "VARI"},
        {"more uses than instructions", record + 12, 1000, "VARI"},
        {"no uses, leaving them unbound", record + 12, 0, "VARI"},
        {"a slot whose id does not fit the reference", record + 8, 0x7FFFFFFF, "VARI"},
        {"a negative slot", record + 8, 0xFFFFFFF0u, "VARI"},
        {"a chain that loops", first + 4, 0xA0000000u, "VARI"},
        {"a chain that leaves the code", first + 4, 0xA0000000u | 0x07FFFFF0u, "VARI"},
        {"a chain that steps backwards into the header", first + 4, 0xA0000000u | 0x0F000000u, "VARI"},
        {"a function chain that loops", U32(good, functions + 8) + 4, 0, "FUNC"},
        {"a function count past the chunk", functions - 4, 0x10000000u, "FUNC"},
        {"a function with no calls, leaving them unbound", functions + 4, 0, "FUNC"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = good;
        PutU32(damaged, c.at, c.value);
        EXPECT_FALSE(Load(damaged)) << c.what;
        EXPECT_NE(consoles.error.text.find(std::string("Damaged game package: chunk ") + c.chunk),
                  std::string::npos)
            << c.what << consoles.error.text;
        if (std::string(c.chunk) == "VARI")
            for (const AssembledNameUse& use : code.variableUses) {
                const size_t at = BytecodeOffset(good, kNewerCodeFormat) + use.offset + 4;
                EXPECT_EQ(Loaded(at), U32(damaged, at)) << c.what << ": a use was written";
            }
    }
}

// A launched game whose package names something unknown is ended; the runner goes on.
TEST_F(BytecodeBinding, AnUnknownNameEndsALaunchedGameInsteadOfTheProcess) {
    RunnerLaunchedGame = true;
    for (const char* program :
         {"push.v self $no_such_variable\npopz.v\n", "call.i $no_such_function 0\npopz.v\n"}) {
        PendingRoomChange = -1;
        Load(NamedPackage(kNewerCodeFormat, VM_Assemble(program), {{"no_such_variable", -6, -6}}));
        EXPECT_EQ(PendingRoomChange, -100) << program;
        EXPECT_NE(consoles.error.text.find("Error on load\nUnable to find"), std::string::npos)
            << consoles.error.text;
    }
    PendingRoomChange = -1;
}

// Every cut of the bytecode chunks, and words changed at random in them, fail the load with a message or
// load; none reads or writes outside the package (the sanitizer tree shows it).
TEST_F(BytecodeBinding, CutAndDamagedBytecodeChunksNeverCrashTheLoad) {
    RunnerLaunchedGame = true; // an unknown name then ends the game, not the test
    for (uint8_t format : {kNewerCodeFormat, kOlderCodeFormat}) {
        const std::vector<uint8_t> whole = NamedPackage(format, VM_Assemble(kThreeUses), {{"x", -1, 0}});
        const size_t begin = ChunkData(whole, "CODE") - 8;
        const size_t end = ChunkData(whole, "FUNC") + U32(whole, ChunkData(whole, "FUNC") - 4);
        for (size_t size = begin; size < end; ++size) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
            PutU32(cut, 4, uint32_t(size - 8));
            if (!Load(cut)) {
                EXPECT_NE(consoles.error.text, "") << size;
            }
        }
        std::mt19937 random(format);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> damaged = whole;
            for (int change = 0; change < 3; ++change) {
                const size_t at = begin + 8 + (random() % ((end - begin - 8) / 4)) * 4;
                PutU32(damaged, at,
                       random() % 2 ? uint32_t(random()) : U32(damaged, at) ^ (1u << (random() % 32)));
            }
            PendingRoomChange = -1;
            Load(damaged);
        }
    }
    PendingRoomChange = -1;
}

} // namespace
