/*
 * Drives the step that reads a game package into memory, together with what is picked up beside
 * the package: settings in options.ini and a debug information file. The shared fixture puts a
 * sample package in a temporary folder, makes that folder current and points GamePackagePath at
 * it. A test then adds files or changes globals, calls RunnerLoadGame and checks the globals and
 * console text left behind, so whatever the load should see must be in place before that call.
 * Smaller tests call the image copy, the debug file naming and the options.ini section readers
 * directly, and the death tests expect an exit with code 1.
 */
#include "Base/IniFile.h"
#include "Code/Code_Constant.h"
#include "Graphics/Graphics_Texture.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Runner/Runner_Form.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_Various.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Samples.h"
#include "host/dialogs/Dialogs.h"
#include "host/dl/Dl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdlib>
#include <fstream>

namespace {

// Binary mode keeps line ends as given, so the size on disk is bytes.size(). The stream closes
// when the function returns, so a caller can have the file read straight afterwards.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Read-only bytes of this program over several pages, standing for a package linked into the game's
// program.
constexpr std::array<uint8_t, 3 * 4096 + 100> ProgramBytes() {
    // Three pages of 4096 bytes and 100 more, so the length is not a whole number of pages.
    std::array<uint8_t, 3 * 4096 + 100> bytes{};
    // i * 7 alone repeats every 256 bytes and would make the pages identical; i / 251 tells them
    // apart. Byte 0 is 0, while byte 4096 is 16, so a copy mapped from the wrong page fails the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}
// The initialiser is a constant expression, so the bytes are part of the program's image instead
// of being filled in at run time.
const std::array<uint8_t, 3 * 4096 + 100> kProgramBytes = ProgramBytes();

// The embedded package is worked on in a copy mapped from the program's file: the copy holds the same
// bytes, what a pass patches stays in its copy, and bytes that are not the program's get no copy.
TEST(EmbeddedPackageCopy, ACopyHoldsTheProgramsBytesAndKeepsItsPatchesToItself) {
    // The offsets start the copy at different places within a page, and 4093 puts a page's length
    // boundary three bytes into the copy. The array itself need not begin on a page boundary.
    for (size_t offset : {size_t(0), size_t(4096 - 3), size_t(100)}) {
        const size_t size = kProgramBytes.size() - offset;
        // The second pass maps the same range after the first copy was patched and released; it
        // would differ if a patch had reached the source.
        for (int pass = 0; pass < 2; ++pass) {
            auto* copy = static_cast<uint8_t*>(host::ImageCopy_Map(kProgramBytes.data() + offset, size));
            ASSERT_NE(copy, nullptr) << offset;
            EXPECT_EQ(std::memcmp(copy, kProgramBytes.data() + offset, size), 0) << offset << " " << pass;
            // The first and last bytes are patched because they are the ones nearest to whatever
            // else shares their pages.
            copy[0] ^= 0xFF;
            copy[size - 1] ^= 0xFF;
            EXPECT_EQ(kProgramBytes[offset], ProgramBytes()[offset]);
            host::ImageCopy_Release(copy, size);
        }
    }
    // The heap block holds equal bytes, so the refusal below must come from where they lie and not
    // from what they contain.
    const std::vector<uint8_t> heap(kProgramBytes.begin(), kProgramBytes.end());
    EXPECT_EQ(host::ImageCopy_Map(heap.data(), heap.size()), nullptr);
    // A length of 2 to the power 40 runs far past the array, so a start address inside the program
    // is not enough; the whole range must fit.
    EXPECT_EQ(host::ImageCopy_Map(kProgramBytes.data(), size_t(1) << 40), nullptr);
    EXPECT_EQ(host::ImageCopy_Map(nullptr, 16), nullptr);
    EXPECT_EQ(host::ImageCopy_Map(kProgramBytes.data(), 0), nullptr);
}

// Puts the globals that RunnerLoadGame reads into a known state around each test, with a real
// package file on disk.
class RunnerLoadGameTest : public PackageTest {
  protected:
    void SetUp() override {
        // Set ahead of the base class's set-up, so that a lookup of the data folder made there
        // already finds the temporary one.
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        PackageTest::SetUp();
        LoadSave_SetWorkingDirectory("");
        GameDirectory_Forget();
        RunnerLaunchedGame = false;
        // MissingOptionsIniIsNoError relies on this 10 still being there after a load without the
        // file.
        SleepMargin = 10;
        GamePackagePath = folder / "game.vmk";
        // The first game of the process is noted once; each test is a process of its own here.
        FirstGamePath.clear();
        WriteFile(GamePackagePath, packer::SamplePackage());
    }
    void TearDown() override {
        PackageTest::TearDown();
        GamePackagePath.clear();
        GameDirectory_Forget();
        LoadSave_SetWorkingDirectory("");
    }

    // The order of these two matters: inFolder is built from folder's path, and being destroyed
    // first it ends while folder still exists.
    TempFolder folder;
    ScopedCurrentDirectory inFolder{folder.Path()};
};

TEST_F(RunnerLoadGameTest, GamePathIsReadIntoAFreshBlock) {
    RunnerLoadGame();
    ASSERT_NE(PackageStart, nullptr);
    EXPECT_EQ(PackageSize, packer::SamplePackage().size());
    EXPECT_NE(consoles.startup.text.find("IFF wad found\n"), std::string::npos);
    EXPECT_NE(consoles.startup.text.find("Loaded File " + GamePackagePath), std::string::npos);
    // The block left in PackageStart must be usable by the later load stages as it stands.
    EXPECT_TRUE(Code_Load(PackageStart, PackageSize));
    EXPECT_TRUE(LoadGameData());
    EXPECT_EQ(FirstGamePath, GamePackagePath);
}

// Loaders patch package bytes; a second pass of the restart loop must start from the original bytes.
TEST_F(RunnerLoadGameTest, EveryPassFixesUpPristineBytes) {
    for (int pass = 0; pass < 2; ++pass) {
        // Emptying the texture table and adding one device texture gives both passes the same
        // starting point, so the package's textures get ids 1 and 2 each time.
        Texture_ResetTable();
        Texture_AddDevice(nullptr, 1, 1);
        RunnerLoadGame();
        ASSERT_TRUE(Code_Load(PackageStart, PackageSize));
        ASSERT_TRUE(LoadGameData());
        EXPECT_EQ(PackageTextureIds, (std::vector<int32_t>{1, 2})) << pass;
        // The console text is not cleared between passes: one such line after the first pass, two
        // after the second.
        EXPECT_EQ(consoles.debug.Lines("what!!!!").size(), size_t(pass + 1));
        FreeGameData();
        EXPECT_EQ(PackageStart, nullptr);
    }
}

// Started from another folder, the game still reads its files from the package's folder.
TEST_F(RunnerLoadGameTest, ReadsComeFromThePackagesFolderWhateverTheCurrentFolder) {
    TempFolder elsewhere;
    WriteText(folder / "x.txt", "beside the package");
    WriteText(elsewhere / "x.txt", "current folder");
    ScopedCurrentDirectory inElsewhere{elsewhere.Path()};
    RunnerLoadGame();
    EXPECT_EQ(LoadSave_CurrentRoots().gameDirectory, folder.Path() + "/");
    // The length comes back through size, and the string below is built from it without relying on
    // a terminating zero.
    int size = 0;
    char* bytes = static_cast<char*>(LoadSave_ReadBundleFile("x.txt", &size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size_t(size)), "beside the package");
    MemoryManager_Free(bytes);
    // Once the package is forgotten, the game folder falls back to the current one, which is now
    // elsewhere.
    Runner_FreeGlobals();
    EXPECT_EQ(LoadSave_CurrentRoots().gameDirectory, elsewhere.Path() + "/");
}

TEST_F(RunnerLoadGameTest, OptionsIniSleepMarginIsNeverNegative) {
    // The key's -5 is raised to 0, the lowest margin the load leaves.
    WriteText(folder / "options.ini", "[Windows]\nSleepMargin=-5\n");
    RunnerLoadGame();
    EXPECT_EQ(SleepMargin, 0);
    EXPECT_NE(consoles.startup.text.find("INIFile " + (folder / "options.ini") + " Exists, loading....\n"),
              std::string::npos);
}

TEST_F(RunnerLoadGameTest, SleepMarginOptionWinsOverTheIniKey) {
    WriteText(folder / "options.ini", "[Windows]\nSleepMargin=7\n");
    // The given flag marks the value as chosen on the command line, so 3 stays and the file's 7 is
    // passed over.
    CommandLine.sleepMarginGiven = true;
    CommandLine.sleepMargin = 3;
    RunnerLoadGame();
    EXPECT_EQ(SleepMargin, 3);
}

TEST_F(RunnerLoadGameTest, MissingOptionsIniIsNoError) {
    RunnerLoadGame();
    EXPECT_EQ(SleepMargin, 10);
    EXPECT_NE(consoles.startup.text.find("Checking if INIFile exists at " + (folder / "options.ini")),
              std::string::npos);
    EXPECT_EQ(consoles.error.text, "");
}

// Two buttons of options.ini are virtual keys once the package is located, and input start-up keeps
// them.
TEST_F(RunnerLoadGameTest, OptionsIniButtonsBecomeVirtualKeys) {
    WriteText(folder / "options.ini", "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n"
                                      "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nKEY=VK_LEFT\n"
                                      "[IO_BUTTON_1]\nX=100\nY=0\nW=16\nH=16\nKEY=MB_LEFT\nBUTTON=MB_LEFT\n");
    // The key names in the file are constants, so they are registered before the load that has to
    // turn them into numbers.
    RegisterBuiltinConstants();
    IO_FreeVirtualKeys();
    RunnerLoadGame();
    IO_Init();
    ASSERT_NE(IO_VirtualKeyTable, nullptr);
    const VirtualKey& left = IO_VirtualKeyTable[0];
    const VirtualKey& mouse = IO_VirtualKeyTable[1];
    // Width and height are stored as right and bottom edges: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ((std::array<int32_t, 5>{left.x, left.y, left.right, left.bottom, left.key}),
              (std::array<int32_t, 5>{10, 20, 40, 60, 37}));
    EXPECT_EQ((std::array<int32_t, 4>{mouse.x, mouse.right, mouse.key, mouse.button}),
              (std::array<int32_t, 4>{100, 116, 0, 1}));
    EXPECT_EQ(left.flags, VIRTUAL_KEY_ACTIVE);
    // The entry after the two configured buttons is unused, which shows that NUM_BUTTONS bounds
    // what is filled in.
    EXPECT_EQ(IO_VirtualKeyTable[2].flags, 0);
    IO_Shutdown();
    Constant_FreeAll();
}

// Without a package, the player is asked for one; the chosen file is the game.
TEST_F(RunnerLoadGameTest, WithoutAPackageTheOpenFileDialogChoosesOne) {
    const std::string chosen = folder / "game.vmk";
    GamePackagePath.clear();
    host::SetNonInteractive(true);
    host::Dialogs_ResetScript();
    // The answer is queued before the load, because the dialog is asked for inside RunnerLoadGame.
    host::Dialogs_QueueAnswer({true, chosen, ""});
    RunnerLoadGame();
    ASSERT_EQ(host::Dialogs_Asked().size(), 1u);
    EXPECT_EQ(host::Dialogs_Asked()[0].kind, host::DialogKind::OpenFile);
    EXPECT_EQ(host::Dialogs_Asked()[0].filter, "All Files (*.*)|*.*");
    EXPECT_EQ(GamePackagePath, chosen);
    ASSERT_NE(PackageStart, nullptr);
    EXPECT_EQ(PackageSize, packer::SamplePackage().size());
    host::Dialogs_ResetScript();
}

// Builds a small debug file in the package's chunk format; the distinct values 11, 22 and 33 show
// which chunk a pointer leads to.
std::vector<uint8_t> DebugInfoFile(bool rightLength) {
    packer::PackageWriter writer;
    writer.AddChunk("DBGI").U32(11);
    writer.AddChunk("SCPT").U32(22);
    packer::ChunkData& instances = writer.AddChunk("INST");
    // The first word is the instance count and the names follow it, so instanceNames must point at
    // the 33.
    instances.U32(2);
    instances.U32(33);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writer.Write(bytes, error));
    // Byte 4 follows the four-byte tag that opens the file and belongs to the stored length, so
    // flipping one bit makes it disagree with the real size.
    if (!rightLength) bytes[4] ^= 1;
    return bytes;
}

TEST_F(RunnerLoadGameTest, DebugInformationBesideThePackageIsRead) {
    WriteFile(folder / "game.qqdebug", DebugInfoFile(true));
    RunnerLoadGame();
    ASSERT_NE(DebugInfo.bytes, nullptr);
    ASSERT_NE(DebugInfo.debugRecords, nullptr);
    // Eight bytes of file header, eight of chunk header and the chunk's first word put the records
    // at offset 20.
    EXPECT_EQ(DebugInfo.debugRecords, DebugInfo.bytes + 8 + 8 + 4);
    EXPECT_NE(DebugInfo.scriptNames, nullptr);
    EXPECT_EQ(DebugInfo.instanceCount, 2u);
    EXPECT_EQ(Package_ReadU32(DebugInfo.instanceNames), 33u);
}

TEST_F(RunnerLoadGameTest, DebugInformationWithAWrongLengthIsIgnored) {
    WriteFile(folder / "game.qqdebug", DebugInfoFile(false));
    RunnerLoadGame();
    EXPECT_EQ(DebugInfo.debugRecords, nullptr);
    EXPECT_EQ(DebugInfo.instanceCount, 0u);
    // The file is turned away before its first chunk is processed, and without an error message.
    EXPECT_TRUE(consoles.startup.Lines("Process Chunk: DBGI").empty());
    EXPECT_EQ(consoles.error.text, "");
}

TEST(DebugInfoFileName, ReplacesTheExtensionOfTheLastComponentOnly) {
    // A dot counts as an extension only after the last slash or backslash, so my.games stays
    // whole; of tar.gz only .gz is replaced.
    struct Case {
        const char* package;
        const char* debug;
    } cases[] = {
        {"/games/brisella/data.vmk", "/games/brisella/data.qqdebug"},
        {"/opt/my.games/brisella", "/opt/my.games/brisella.qqdebug"},
        {"brisella", "brisella.qqdebug"},
        {"/a/b.c/archive.tar.gz", "/a/b.c/archive.tar.qqdebug"},
        {"C:\\my.games\\run", "C:\\my.games\\run.qqdebug"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugInfo_FileName(c.package), c.debug) << c.package;
}

TEST(OptionsIni, DefaultSectionKeys) {
    CommandLine_ResetAll();
    struct Case {
        const char* value;
        bool allowed;
    } cases[] = {{"True", true}, {"False", false}, {"2", true}, {"0", false}, {"yes", false}};
    for (const Case& c : cases) {
        std::string text = std::string("[DEFAULT]\nOrientPortrait=") + c.value + "\n";
        IniFile* ini = IniFile_OpenFromText(text.c_str());
        // Starting from the opposite value makes a reader that leaves the entry untouched fail.
        // True and non-zero numbers allow the orientation; other words, such as yes, do not.
        OrientationAllowed[1] = !c.allowed;
        Options_ReadDefaultSection(ini);
        EXPECT_EQ(OrientationAllowed[1], c.allowed) << c.value;
        IniFile_Delete(ini);
    }
    IniFile* ini = IniFile_OpenFromText("[DEFAULT]\nDebug=1\nTrace=1\n");
    Options_ReadDefaultSection(ini);
    EXPECT_EQ(CommandLine.debugOverlayFlags, 2);
    EXPECT_TRUE(CommandLine.trace);
    IniFile_Delete(ini);
    // A null ini, as when there is no file, must be accepted.
    Options_ReadDefaultSection(nullptr);
    CommandLine_ResetAll();
}

TEST(OptionsIni, VertexBufferMethodUnlessTheCommandLineChoseOne) {
    // Method 3 gives the same flags as 0. In the last row the command line has already chosen, so
    // the file's 2 does not set noVertexBuffer.
    struct Case {
        const char* method;
        bool given;
        bool single;
        bool none;
    } cases[] = {{"0", false, true, false},
                 {"1", false, false, false},
                 {"2", false, false, true},
                 {"3", false, true, false},
                 {"2", true, true, false}};
    for (const Case& c : cases) {
        CommandLine_ResetAll();
        CommandLine.vertexBufferMethodGiven = c.given;
        std::string text = std::string("[Windows]\nVertexBufferMethod=") + c.method + "\n";
        IniFile* ini = IniFile_OpenFromText(text.c_str());
        Options_ReadWindowsSection(ini);
        EXPECT_EQ(CommandLine.singleVertexBuffer, c.single) << c.method << c.given;
        EXPECT_EQ(CommandLine.noVertexBuffer, c.none) << c.method << c.given;
        IniFile_Delete(ini);
    }
    CommandLine_ResetAll();
}

class RunnerLoadGameDeath : public RunnerLoadGameTest {};

TEST_F(RunnerLoadGameDeath, HeadlessWithoutAPackageEndsWithCode1AndNoDialog) {
    // The threadsafe style starts the test program anew for the child, which runs this test from
    // its set-up instead of continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GamePackagePath.clear();
    CommandLine.headless = true;
    // The pattern matches only empty standard error, so a message printed there would fail the
    // test.
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "^$");
}

// A cancelled dialog ends the process with code 1, without the missing-package message.
TEST_F(RunnerLoadGameDeath, ACancelledOpenFileDialogEndsWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GamePackagePath.clear();
    host::SetNonInteractive(true);
    // With no answer queued, the dialog comes back as cancelled.
    host::Dialogs_ResetScript();
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "^$");
}

// Prints on standard error, where the death test reads what the child said.
class StderrConsole final : public tagIConsole {
  public:
    // The attribute counts the hidden this as argument 1, so format is 2 and the variable
    // arguments start at 3.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        vfprintf(stderr, format, args);
        va_end(args);
    }
};

TEST_F(RunnerLoadGameDeath, MissingGameFileIsReportedThenEndsWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GamePackagePath = folder / "missing.pkg";
    // Static, because ErrorConsole still holds its address when the test body has ended.
    static StderrConsole toStderr;
    ErrorConsole = &toStderr;
    // Both messages must appear, the failed read before the missing game.
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1),
                "FAILED to load File .*missing\\.pkg\n.*Unable to find game!!: .*missing\\.pkg");
}

} // namespace
