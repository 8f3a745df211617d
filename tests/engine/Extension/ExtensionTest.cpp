// Extension packages: the classes, the EXTN reader over writer-made chunks (damage included), and
// binding and calling their functions through the test library in the game's folder.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"
#include "tests/support/VMAssembler.h"

#include "Extension/Extension_Class.h"
#include "Extension/Extension_Load.h"
#include "Extension/Extension_Main.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_DLLM.h"
#include "tools/packer/PackageWriter.h"
#include "tools/packer/Records.h"

#include <filesystem>

namespace {

using vel::Value;

// A new function starts with an argument count of -1 and return type 2, and an argument type that
// was not set also reads as 2. Only slot 3 changes here, because the writes to 16 and -1 are
// dropped.
TEST(ExtensionClasses, ArgumentTypesOutsideTheSixteenReadAsNumbersAndAreNotStored) {
    CExtensionFunction function;
    EXPECT_EQ(function.GetArgCount(), -1);
    EXPECT_EQ(function.GetReturnType(), 2);
    function.SetArgType(3, 1);
    function.SetArgType(16, 1);
    function.SetArgType(-1, 1);
    EXPECT_EQ(function.GetArgType(3), 1);
    EXPECT_EQ(function.GetArgType(16), 2);
    EXPECT_EQ(function.GetArgType(-1), 2);
    // Slot 15 is the last one stored and the neighbour of the refused write to 16, so its default
    // of 2 shows that nothing spilled over.
    EXPECT_EQ(function.GetArgType(15), 2);
}

// Shrinking destroys the functions past the new count, and growing again does not bring them back.
// Slot 0 survives both resizes with its name and count, while slot 2 was called "dropped" before
// the shrink and afterwards has a null name and a count of -1.
TEST(ExtensionClasses, ResizingKeepsWhatStaysAndMakesFreshFunctions) {
    CExtensionFile file;
    file.SetFunctionCount(3);
    file.GetFunction(0)->SetName("kept");
    file.GetFunction(0)->SetArgCount(2);
    file.GetFunction(2)->SetName("dropped");
    file.SetFunctionCount(1);
    EXPECT_EQ(file.GetFunctionCount(), 1);
    EXPECT_STREQ(file.GetFunction(0)->GetName(), "kept");
    EXPECT_EQ(file.GetFunction(1), nullptr);
    file.SetFunctionCount(3);
    EXPECT_EQ(file.GetFunction(0)->GetArgCount(), 2);
    EXPECT_EQ(file.GetFunction(2)->GetName(), nullptr);
    EXPECT_EQ(file.GetFunction(2)->GetArgCount(), -1);
    // A negative count is taken as 0, after which even index 0 answers null.
    file.SetConstantCount(-4);
    EXPECT_EQ(file.GetConstantCount(), 0);
    EXPECT_EQ(file.GetConstant(0), nullptr);
}

// A package that was given no name makes one up: "temp" followed by a number from 0 to 998.
TEST(ExtensionClasses, LookUpsFindTheFirstOfANameAndNeverANamelessFunction) {
    CExtensionPackage package;
    const std::string name = package.GetName();
    ASSERT_EQ(name.rfind("temp", 0), 0u);
    // std::stoi throws when no digit follows the prefix, which fails the test as well.
    const int number = std::stoi(name.substr(4));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 998);
    package.SetFileCount(2);
    package.GetFile(0)->SetFunctionCount(2);
    package.GetFile(1)->SetFunctionCount(1);
    package.GetFile(0)->GetFunction(1)->SetName("f");
    package.GetFile(1)->GetFunction(0)->SetName("f");
    // Both files hold an "f", in slot 1 of file 0 and in slot 0 of file 1. Files are searched in
    // order before slots are compared, so the one in file 0 wins.
    EXPECT_EQ(package.FindFunction("f"), package.GetFile(0)->GetFunction(1));
    EXPECT_EQ(package.FindFunction("g"), nullptr);
    // Slot 0 of file 0 never got a name, so its name is null too. A null search must still not
    // match it.
    EXPECT_EQ(package.FindFunction(nullptr), nullptr);
    EXPECT_EQ(package.GetFile(-1), nullptr);
    EXPECT_EQ(package.GetFile(2), nullptr);
}

// The package's bytes and its EXTN chunk.
struct WrittenPackage {
    // The chunk is found by walking these bytes, so Find has to run again after they are replaced
    // or patched.
    std::vector<uint8_t> bytes;
    PackageChunk chunk;
    bool Write(const std::vector<packer::ExtensionRecord>& extensions) {
        packer::PackageWriter writer;
        packer::WriteExtensions(writer, extensions);
        std::string error;
        if (!writer.Write(bytes, error)) return false;
        return Find();
    }
    // Leaves `chunk` on the EXTN chunk when it returns true. After false the member must not be
    // used as one.
    bool Find() {
        ChunkWalker walker(bytes.data(), uint32_t(bytes.size()));
        while (walker.Next(chunk))
            if (chunk.Tag() == Package_Tag("EXTN")) return true;
        return false;
    }
    // The package record's offset in the file (slot `index` of the chunk's list).
    uint32_t RecordOffset(int index) const { return Package_ReadU32(chunk.Data() + 4 + 4 * index); }
};

// One extension with one file, the base that the tests below copy and alter. Several of them
// depend on its exact ids and types.
packer::ExtensionRecord LibraryExtension() {
    packer::ExtensionRecord extension;
    extension.folderName = "Native";
    extension.name = "native_ext";
    packer::ExtensionFileRecord file{"testext.so", "", "", 1, {}};
    // Each row gives the script name, the name inside the library, the id, the kind, the return
    // type and the argument types. In types, 1 is text and 2 a number. The ids 0, 5 and 2 leave
    // gaps at 1, 3 and 4, which the call tests use as unbound ids, and "nope" is a name the
    // library does not have.
    file.functions = {
        {"ext_add", "add2", 0, 1, 2, {2, 2}},
        {"ext_echo", "echo", 5, 12, 1, {1}},
        {"ext_missing", "nope", 2, 1, 2, {}},
    };
    extension.files = {file};
    return extension;
}

struct ExtensionPackages : BuiltinFamilyTest<>, SaveAreaScope {
    CaptureConsole debug, error;
    // The saved values are member initialisers, so they are taken at construction, before SetUp
    // redirects the globals.
    tagIConsole* savedDebug = DebugConsole;
    tagIConsole* savedError = ErrorConsole;
    std::string savedPackage = GamePackagePath;
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        DebugConsole = &debug;
        ErrorConsole = &error;
        // The package path decides which folder counts as the game's, and it is the folder the
        // tests copy testext.so into. The path is set first and GameDirectory_Forget called after
        // it, in the same order as in TearDown.
        GamePackagePath = game / "game.pkg";
        GameDirectory_Forget();
    }
    // The console globals point at members of this fixture, so they have to be put back before the
    // fixture is destroyed, or later output would go through dangling pointers. The extension
    // state is reset while the capturing consoles are still in place.
    void TearDown() override {
        Extension_ResetBindings();
        Extension_Reset();
        DLL_Reset();
        DebugConsole = savedDebug;
        ErrorConsole = savedError;
        GamePackagePath = savedPackage;
        GameDirectory_Forget();
        BuiltinFamilyTest::TearDown();
    }
};

// An empty record still takes up an index: two packages are counted, and the second one answers
// null. Indices therefore match the order in which the records were written.
TEST_F(ExtensionPackages, TheReaderKeepsEveryFieldOfTheRecords) {
    packer::ExtensionRecord empty;
    empty.empty = true;
    WrittenPackage package;
    ASSERT_TRUE(package.Write({LibraryExtension(), empty}));
    ASSERT_TRUE(EXTN_Load(package.chunk)) << error.text;
    ASSERT_EQ(Extension_PackageCount(), 2);
    EXPECT_EQ(Extension_Package(1), nullptr);
    const CExtensionPackage& read = *Extension_Package(0);
    EXPECT_STREQ(read.GetText2(), "Native");
    EXPECT_STREQ(read.GetName(), "native_ext");
    EXPECT_EQ(read.GetText3(), nullptr);
    ASSERT_EQ(read.GetFileCount(), 1);
    const CExtensionFile& file = *read.GetFile(0);
    EXPECT_STREQ(file.GetFileName(), "testext.so");
    EXPECT_EQ(file.GetInitFunction(), nullptr);
    EXPECT_EQ(file.GetKind(), 1);
    ASSERT_EQ(file.GetFunctionCount(), 3);
    const CExtensionFunction& echo = *file.GetFunction(1);
    EXPECT_STREQ(echo.GetName(), "ext_echo");
    EXPECT_STREQ(echo.GetExternalName(), "echo");
    EXPECT_EQ(echo.GetId(), 5);
    EXPECT_EQ(echo.GetKind(), 12);
    EXPECT_EQ(echo.GetReturnType(), 1);
    EXPECT_EQ(echo.GetArgCount(), 1);
    EXPECT_EQ(echo.GetArgType(0), 1);
    // The record lists one argument type, so argument 1 falls back to the default of 2.
    EXPECT_EQ(echo.GetArgType(1), 2);
}

// Damages one word at a time in a package that is otherwise good, and expects the same message and
// no packages left over from each attempt.
TEST_F(ExtensionPackages, ADamagedRecordFailsTheLoadWithTheDamageMessage) {
    WrittenPackage written;
    ASSERT_TRUE(written.Write({LibraryExtension()}));
    const std::vector<uint8_t> original = written.bytes;
    // The offsets are followed from record to record. In the extension record the file count is at
    // 12 and the first file reference at 16; in the file record the function count is at 16 and
    // the first function reference at 20.
    const uint32_t record = written.RecordOffset(0);
    const uint32_t fileRecord = Package_ReadU32(written.bytes.data() + record + 16);
    const uint32_t functionRecord = Package_ReadU32(written.bytes.data() + fileRecord + 20);
    // The values are large enough to defeat 32-bit arithmetic in a bounds check: 0x40000000
    // entries of 4 bytes come to 0 after wrapping, and 0xFFFFFFF0 plus 16 does as well. The reader
    // has to refuse them without relying on such sums.
    const struct {
        uint32_t at;
        uint32_t value;
    } damages[] = {
        {record + 12, 0x7FFFFFFF},         // a file count past the package
        {record + 16, 0xFFFFFFF0},         // a file reference outside it
        {fileRecord + 16, 0x40000000},     // a function count past it
        {functionRecord + 4, 0x7FFFFFFF},  // an id no table can hold
        {functionRecord + 20, 0xFFFFFFFF}, // an argument count past it
        {functionRecord, 0xFFFFFFF0},      // a name outside it
    };
    for (const auto& damage : damages) {
        // Starting from the original bytes keeps the damages from adding up, so each failure
        // belongs to its own row.
        written.bytes = original;
        PutU32(written.bytes, damage.at, damage.value);
        ASSERT_TRUE(written.Find());
        error.text.clear();
        EXPECT_FALSE(EXTN_Load(written.chunk)) << damage.at;
        EXPECT_EQ(error.text, "Damaged game package: chunk EXTN: extension record out of bounds\n")
            << damage.at;
        EXPECT_EQ(Extension_PackageCount(), 0);
    }
}

// The hidden function has id 1, which the second package does not use. When the first package is
// dropped, that id must end up unbound, as the loop at the end of the test checks.
TEST_F(ExtensionPackages, PreparedFunctionsAreFoundAndCalledByTheirIds) {
    std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, game / "testext.so");
    packer::ExtensionRecord hidden = LibraryExtension();
    hidden.folderName = "QuollGames";
    hidden.files[0].functions = {{"hidden", "add2", 1, 1, 2, {2, 2}}};
    WrittenPackage package;
    ASSERT_TRUE(package.Write({hidden, LibraryExtension()}));
    ASSERT_TRUE(EXTN_Load(package.chunk));
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_Package(0), nullptr) << "the QuollGames package is dropped";
    EXPECT_EQ(Extension_FindFunction("hidden"), -1);
    // Extension_FindFunction answers the bare id, while the built-in table answers the id plus
    // FUNCTION_ID_EXTENSION_BASE. That is why ext_add, whose id is 0, is found at exactly the
    // base.
    EXPECT_EQ(Extension_FindFunction("ext_echo"), 5);
    EXPECT_EQ(Extension_FindFunction("nothing"), -1);
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_Find("ext_add", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE);

    Value two = 2, three = 3;
    std::vector<ScriptValue*> sum = {&two, &three};
    Value result;
    CallBuiltinByIndex(nullptr, nullptr, &result, 2, FUNCTION_ID_EXTENSION_BASE, sum.data());
    EXPECT_EQ(result.Real(), 5);
    // The last two bytes are one character in UTF-8, so the echo also shows that text beyond ASCII
    // goes through the library unchanged.
    Value text = "h\xC3\xA9";
    std::vector<ScriptValue*> echo = {&text};
    CallBuiltinByIndex(nullptr, nullptr, &result, 1, FUNCTION_ID_EXTENSION_BASE + 5, echo.data());
    EXPECT_EQ(TextOf(result), "h\xC3\xA9");

    // Ids 1, 3 and 4 are unbound; 2 is bound to a name the library lacks and answers 0.
    for (int32_t unbound : {1, 3, 4, 6, -1})
        EXPECT_FALSE(Extension_CallFunction(unbound, 0, nullptr, &result)) << unbound;
    EXPECT_TRUE(Extension_CallFunction(2, 0, nullptr, &result));
    EXPECT_EQ(result.Real(), 0);
}

TEST_F(ExtensionPackages, BytecodeCallsExtensionFunctionsByTheirIds) {
    std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, game / "testext.so");
    packer::ExtensionRecord extension = LibraryExtension();
    // Mixes a text and a number argument, so swapped arguments would show. For "abc" and 10 the
    // answer is 3 + 10 = 13.
    extension.files[0].functions.push_back({"ext_length_plus", "text_length_plus", 7, 1, 2, {1, 2}});
    WrittenPackage package;
    ASSERT_TRUE(package.Write({extension}));
    ASSERT_TRUE(EXTN_Load(package.chunk));
    ASSERT_TRUE(Extension_Prepare());
    RuntimeErrorCapture errors;
    // -999 stands for a program that did not run to its end, so no successful call here may return
    // that number.
    auto run = [](const std::string& text) {
        VMTestProgram program(text);
        Value result;
        return program.Run(&result) ? result.Real() : -999.0;
    };
    // Argument 0 is on top; id 500000 is the first extension function, not a script.
    EXPECT_EQ(run("push.d 10\nconv.d.v\npush.s \"abc\"\nconv.s.v\ncall.i ext_length_plus 2\nret.v\n"), 13);
    EXPECT_EQ(run("push.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall.i 500000 2\nret.v\n"), 5);
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
    // 500001 is the base plus id 1, which no record in this package uses. The interpreter stops
    // with an error instead of answering 0.
    EXPECT_EQ(run("push.d 2\nconv.d.v\ncall.i 500001 1\nret.v\n"), -999.0) << "unbound";
    EXPECT_EQ(errors.Text(), "Unable to find function index 500001");
    errors.texts.clear();
    // Without a conv the 2 stays a raw integer on the stack. Arguments must be converted to values
    // before the call, and this error is raised although function 500000 exists.
    EXPECT_EQ(run("push.i 2\ncall.i 500000 1\nret.v\n"), -999.0) << "an argument that is no value";
    EXPECT_NE(errors.Text().find("call argument is not a value"), std::string::npos) << errors.Text();
}

TEST_F(ExtensionPackages, AMissingInitialisationFunctionIsReportedAndStopsTheWalk) {
    packer::ExtensionRecord extension = LibraryExtension();
    extension.files[0].initFunction = "no_such_init";
    extension.files[0].finalFunction = "";
    WrittenPackage package;
    ASSERT_TRUE(package.Write({extension}));
    ASSERT_TRUE(EXTN_Load(package.chunk));
    // This test copies no library into the game folder, and preparing succeeds all the same. The
    // missing function is reported only when the initialisation functions are run.
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_TRUE(Extension_RunFinalFunctions()) << "an empty name runs nothing";
    EXPECT_FALSE(Extension_RunInitFunctions());
    EXPECT_NE(error.text.find("Could not locate initialization function no_such_init"), std::string::npos)
        << error.text;
}

} // namespace
