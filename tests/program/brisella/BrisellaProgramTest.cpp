// The brisella program run as a process: start-up log, exit codes, restart passes, file tidy-up.
#include "ProgramRun.h"
#include "tests/support/TextChecks.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Manifest.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Samples.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class BrisellaProgram : public ::testing::Test {
  protected:
    TempFolder home;
    TempFolder work;

    ProgramRun Run(std::vector<std::string> args) const {
        ProgramRun run;
        run.args = std::move(args);
        run.folder = work.Path();
        // The game's first room runs until the frame limit ends the program.
        run.env = {{"VEL_DISPLAY", "none"},
                   {"XDG_DATA_HOME", home.Path()},
                   {"VEL_TEST", "1"},
                   {"VEL_TEST_FRAMES", "3"}};
        return run;
    }
};

const std::vector<std::string> StartupSteps = {
    "Create Error Form\n",
    "\n***************************************\n*     Quoll Games Runner v1.0(999)[r32908]    *\n"
    "***************************************\t \n",
    "RunnerLoadGame: ",
    "IFF wad found\n",
    "Get Resolution\n",
    "Create Window\n",
    "Init Graphics\n",
    "GR_D3D_Init()\n",
    "Background_InitTextures()\n",
    "Sprite_InitTextures()\n",
    "Font_InitTextures()\n",
    "IO Init\n",
    "Process Messages\n",
    "Splash!\n",
    "Start Frame\n",
    "Part Create Textures\n",
    "Debug Init Remote Interface\n",
    "VM Init\n",
    "Create Score Form\n",
    "Create Load Form\n",
    "Do The Work\n",
    "Process Chunk: GEN8",
    "Process Chunk: ROOM",
    "PrepareGame()\n",
    "Extension_Prepare() \n",
    "Code_Constant_Prepare() \n",
    "Script_Prepare() \n",
    "TimeLine_Prepare() \n",
    "Object_Prepare() \n",
    "Room_Prepare() \n",
    "Sound_Prepare() \n",
    "InitGraphics() \n",
    "Finished PrepareGame() \n",
    "Run_Start\n",
    "Entering main loop.\n",
};

TEST_F(BrisellaProgram, DebugOutputPrintsTheStartUpStepsInOrder) {
    ProgramResult result = RunBrisella(Run({"-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, StartupSteps));
}

TEST_F(BrisellaProgram, StartUpLogIsSilentWithoutDebugOutput) {
    ProgramResult result = RunBrisella(Run({}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    for (const std::string& step : StartupSteps)
        EXPECT_EQ(result.out.find(step), std::string::npos) << step;
}

TEST_F(BrisellaProgram, HeadlessRunEndsWithoutWaitingForAnyone) {
    ProgramRun run = Run({"-headless", "-debugoutput", "d.txt"});
    // Neither test-mode answers nor the windowless back end: "-headless" alone must not block.
    run.env = {{"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "0"}, {"VEL_TEST_FRAMES", "3"}};
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "") << "the consoles print nothing when headless";
}

// Without a display the main window cannot be made: the start fails, unless the run asked for no window
// (VEL_DISPLAY=none or "-headless"). SDL's fall-back to a driver that shows nothing does not count.
TEST_F(BrisellaProgram, WithoutADisplayTheStartFailsUnlessNoWindowWasAsked) {
    TempFolder noRuntime; // no Wayland socket in it
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* display; // VEL_DISPLAY; empty: a window
        int exitCode;
    } cases[] = {
        {"a window wanted", {}, "", 1},
        {"VEL_DISPLAY=none", {}, "none", 0},
        {"-headless", {"-headless"}, "", 0},
    };
    for (const Case& c : cases) {
        ProgramRun run = Run(c.args);
        for (auto& [name, value] : run.env)
            if (name == "VEL_DISPLAY") value = c.display;
        run.env.push_back({"XDG_RUNTIME_DIR", noRuntime.Path()});
        run.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label << result.out << result.err;
        const bool told =
            (result.out + result.err).find("Failed to create mainwindow\n") != std::string::npos;
        EXPECT_EQ(told, c.exitCode == 1) << c.label << result.out << result.err;
    }
}

TEST_F(BrisellaProgram, EmbeddedPackageLoadsFromFreshBytesOnEveryPass) {
    // The program's own package wins over "-game", so the exit target's pass loads it a second time.
    ProgramResult result = RunBrisella(Run({"-exit", "other.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(CountOf(result.out, "IFF wad found\n"), 2) << result.out;
    EXPECT_EQ(CountOf(result.out, "Run_Start\n"), 2) << result.out;
    EXPECT_EQ(result.out.find("Failed to load the game"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("Damaged game package"), std::string::npos) << result.err;
}

// A named pipe with no writer holds no frames: the run starts and ends instead of waiting for one.
TEST_F(BrisellaProgram, APlaybackPipeWithoutAWriterDoesNotHoldTheStart) {
    ASSERT_EQ(mkfifo((work / "pipe.play").c_str(), 0600), 0);
    ProgramRun run = Run({"-headless", "-playback", "pipe.play"});
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

TEST_F(BrisellaProgram, CrashUnderHeadlessPrintsTheNoticeAndEndsWithOne) {
    ProgramRun run = Run({"-headless"});
    run.env.push_back({"VEL_TEST_CRASH", "1"});
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"\nException detected during headless!\n", "VEL stack frame is!\n"}));
}

TEST_F(BrisellaProgram, CrashSwitchActsOnlyUnderHeadless) {
    ProgramRun run = Run({});
    run.env.push_back({"VEL_TEST_CRASH", "1"});
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

// ---- Packages given with "-game" (the program without an embedded package) ----

const char* FixtureManifest = R"(header tag GEN8
header format_version 16
header major_version 1
header project_name Fixture
header display_name Fixture
header last_instance_id 100000
header last_tile_id 10000000
header window 320 240
options layout newer
options version 2
language header 1
chunks GEN8 OPTN LANG EXTN SOND AGRP SPRT BGND PATH SCPT GLOB SHDR FONT TMLN OBJT ROOM DAFL TPAG STRG TXTR AUDO
)";

std::vector<uint8_t> FixturePackage() {
    packer::Manifest manifest;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(packer::ParseManifest(FixtureManifest, "fixture", manifest, error)) << error;
    EXPECT_TRUE(packer::BuildPackage(manifest, bytes, error)) << error;
    return bytes;
}

// The package with a four-byte chunk no reader knows appended (the FORM length grows with it).
std::vector<uint8_t> PackageWithUnknownChunk() {
    std::vector<uint8_t> bytes = FixturePackage();
    for (char c : std::string("ZZZZ"))
        bytes.push_back(static_cast<uint8_t>(c));
    const uint8_t lengthAndData[] = {4, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), lengthAndData, lengthAndData + sizeof lengthAndData);
    uint32_t length = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WritePackageFile(path, bytes);
}

class FixtureProgram : public BrisellaProgram {
  protected:
    ProgramRun Fixture(std::vector<std::string> args) const {
        ProgramRun run = Run(std::move(args));
        run.program = "brisella_fixture";
        return run;
    }
};

TEST_F(FixtureProgram, NoPackageAtAllEndsWithExitCodeOne) {
    ProgramResult headless = RunBrisella(Fixture({"-headless"}));
    EXPECT_EQ(headless.exitCode, 1) << headless.out << headless.err;

    // "-game" without its path asks for a package in the open-file dialog; with none chosen (no dialog
    // here) the run ends with code 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-game"}, {"-game", ""}}) {
        ProgramResult none = RunBrisella(Fixture(args));
        EXPECT_EQ(none.exitCode, 1) << args.size() << none.out << none.err;
    }

    ProgramResult missing = RunBrisella(Fixture({"-game", "missing.pkg"}));
    EXPECT_EQ(missing.exitCode, 1) << missing.out << missing.err;
    EXPECT_NE((missing.out + missing.err).find("Unable to find game!!: "), std::string::npos)
        << missing.out << missing.err;
}

TEST_F(FixtureProgram, APipeGivenAsThePackageFailsWithoutWaitingForAWriter) {
    ASSERT_EQ(mkfifo((work / "pipe.pkg").c_str(), 0600), 0);
    ProgramRun run = Fixture({"-headless", "-game", "pipe.pkg"});
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find("Unable to find game!!: "), std::string::npos)
        << result.out << result.err;
}

// A load that fails is a failure to whoever started the program, not a game that ended.
TEST_F(FixtureProgram, PackageThatFailsToLoadEndsWithOneAndRunsNoFrame) {
    WriteBytes(work / "bad.pkg", PackageWithUnknownChunk());
    ProgramResult result = RunBrisella(Fixture({"-game", "bad.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"Do The Work\n", "Failed to load the game\n"}));
    EXPECT_EQ(result.out.find("Run_Start\n"), std::string::npos) << result.out;
    // Headless, the consoles are silent, but whoever started the program still learns why it failed.
    ProgramResult headless = RunBrisella(Fixture({"-headless", "-game", "bad.pkg"}));
    EXPECT_EQ(headless.exitCode, 1) << headless.out << headless.err;
    EXPECT_NE(headless.err.find("Damaged game package: chunk ZZZZ: unknown chunk\n"), std::string::npos)
        << headless.err;
}

// Damage seen by either pass over the package, or a length word that disagrees with the file, fails
// the load with the damage message.
TEST_F(FixtureProgram, DamagedOrTruncatedPackageFailsTheLoad) {
    std::vector<uint8_t> strings = FixturePackage();
    size_t at = 8;
    while (memcmp(&strings[at], "STRG", 4) != 0)
        at += 8 + (strings[at + 4] | strings[at + 5] << 8 | strings[at + 6] << 16 |
                   uint32_t(strings[at + 7]) << 24);
    strings[at + 11] = 0x40; // the string count
    std::vector<uint8_t> truncated = FixturePackage();
    truncated.resize(truncated.size() / 2);
    for (const auto& [name, bytes] :
         {std::pair{"strings.pkg", strings}, std::pair{"truncated.pkg", truncated}}) {
        WriteBytes(work / name, bytes);
        ProgramResult result = RunBrisella(Fixture({"-game", name, "-debugoutput", "d.txt"}));
        EXPECT_EQ(result.exitCode, 1) << name << result.out << result.err;
        EXPECT_NE((result.out + result.err).find("Damaged game package: "), std::string::npos) << name;
        EXPECT_TRUE(InOrder(result.out, {"Do The Work\n", "Failed to load the game\n"})) << name;
        EXPECT_EQ(result.out.find("Run_Start\n"), std::string::npos) << name << result.out;
        // Headless, standard output stays silent but the damage still reaches the caller.
        ProgramResult headless = RunBrisella(Fixture({"-headless", "-game", name}));
        EXPECT_EQ(headless.exitCode, 1) << name << headless.out << headless.err;
        EXPECT_EQ(headless.out, "") << name;
        EXPECT_NE(headless.err.find("Damaged game package: "), std::string::npos) << name << headless.err;
    }
}

// The exit target still runs after a game that failed to load, but the failure is not forgotten.
TEST_F(FixtureProgram, AGameThatFailsToLoadFailsTheProcessThoughItsExitTargetRuns) {
    std::vector<uint8_t> truncated = FixturePackage();
    truncated.resize(truncated.size() / 2);
    WriteBytes(work / "cut.pkg", truncated);
    WriteBytes(work / "B.pkg", FixturePackage());
    ProgramResult result =
        RunBrisella(Fixture({"-game", "cut.pkg", "-exit", "B.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"Failed to load the game\n",
                                     "RunnerLoadGame: " + (work / "B.pkg") + "\n", "Run_Start\n"}));
}

// A sprite whose mask count promises more masks than its record holds.
TEST_F(FixtureProgram, ASpriteMaskBeyondItsRecordFailsTheLoad) {
    packer::Manifest manifest;
    std::string error;
    ASSERT_TRUE(packer::ParseManifest(FixtureManifest, "fixture", manifest, error)) << error;
    packer::SpriteRecord sprite;
    sprite.name = "spr_damaged";
    sprite.width = sprite.height = 32;
    sprite.frameCount = 1;
    sprite.maskCount = 2;
    sprite.maskBits = packer::SolidMaskBits(sprite, 1);
    manifest.contents.sprites = {sprite};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(packer::BuildPackage(manifest, bytes, error)) << error;
    WriteBytes(work / "masks.pkg", bytes);
    ProgramResult result = RunBrisella(Fixture({"-game", "masks.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE((result.out + result.err)
                  .find("Damaged game package: chunk SPRT: sprite mask block outside the record"),
              std::string::npos)
        << result.out << result.err;
    EXPECT_EQ(result.out.find("Run_Start\n"), std::string::npos) << result.out;
}

// A sprite frame whose page-entry offset points past the end of the package.
TEST_F(FixtureProgram, ASpriteFrameEntryOutsideThePackageFailsTheLoad) {
    packer::Manifest manifest;
    std::string error;
    ASSERT_TRUE(packer::ParseManifest(FixtureManifest, "fixture", manifest, error)) << error;
    manifest.contents.textures.push_back({0, 0, packer::SolidPng(16, 16, 0xFFFFFFFF)});
    manifest.contents.texturePageEntries.push_back(
        {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(manifest.contents.textures.size() - 1)});
    packer::SpriteRecord sprite;
    sprite.name = "spr_far";
    sprite.width = sprite.height = 16;
    sprite.frameCount = 1;
    sprite.frameEntries = {int(manifest.contents.texturePageEntries.size() - 1)};
    manifest.contents.sprites = {sprite};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(packer::BuildPackage(manifest, bytes, error)) << error;
    size_t at = 8;
    while (memcmp(&bytes[at], "SPRT", 4) != 0)
        at += 8 + (bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24);
    const size_t record =
        bytes[at + 12] | bytes[at + 13] << 8 | bytes[at + 14] << 16 | size_t(bytes[at + 15]) << 24;
    const uint32_t far = uint32_t(bytes.size()) + 64;
    for (int i = 0; i < 4; ++i)
        bytes[record + 60 + size_t(i)] = uint8_t(far >> (8 * i)); // word 15: the first frame's entry
    WriteBytes(work / "entry.pkg", bytes);
    ProgramResult result = RunBrisella(Fixture({"-game", "entry.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE((result.out + result.err)
                  .find("Damaged game package: chunk SPRT: sprite frame entry outside the package"),
              std::string::npos)
        << result.out << result.err;
    EXPECT_EQ(result.out.find("Run_Start\n"), std::string::npos) << result.out;
}

// A window size no window can have is damage; one the device cannot make is a start that failed. Either
// ends the process with one and the message, after its own clean-up.
TEST_F(FixtureProgram, AWindowSizeOutOfReachFailsTheStart) {
    struct Case {
        uint32_t width, height;
        const char* message;
    };
    const Case cases[] = {
        {0x80000000u, 240, "Damaged game package: chunk GEN8: window size out of range"},
        {320, 0, "Damaged game package: chunk GEN8: window size out of range"},
        {0x7FFFFFFFu, 240, "Failed to create Direct3D Device."},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = FixturePackage();
        const size_t header = PackageChunkData(bytes, "GEN8");
        ASSERT_NE(header, 0u);
        for (int i = 0; i < 4; ++i) {
            bytes[header + 60 + size_t(i)] = uint8_t(c.width >> (8 * i)); // word 15: the window width
            bytes[header + 64 + size_t(i)] = uint8_t(c.height >> (8 * i));
        }
        WriteBytes(work / "window.pkg", bytes);
        ProgramResult result = RunBrisella(Fixture({"-headless", "-game", "window.pkg"}));
        EXPECT_EQ(result.exitCode, 1) << c.width << "x" << c.height << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
            << c.width << "x" << c.height << result.out << result.err;
    }
}

TEST_F(FixtureProgram, RelativePackagePathBecomesAbsolute) {
    WriteBytes(work / "A.pkg", FixturePackage());
    fs::create_directory(work / "sub");
    ProgramResult result = RunBrisella(Fixture({"-game", "sub/../A.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"RunnerLoadGame: " + (work / "A.pkg") + "\n", "Run_Start\n"}));
}

// The game folder is the package's folder, wherever the program was started from.
TEST_F(FixtureProgram, APackageInAnotherFolderIsFoundThere) {
    fs::create_directory(work / "games");
    WriteBytes(work / "games/A.pkg", FixturePackage());
    fs::create_directory(work / "elsewhere");
    ProgramRun run = Fixture({"-game", work / "games/A.pkg", "-debugoutput", "d.txt"});
    run.folder = work / "elsewhere";
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"Loaded File " + (work / "games/A.pkg"), "Run_Start\n"}));
}

// working_directory is noted once, from the package path, between two rules in the start-up log.
TEST_F(FixtureProgram, WorkingDirectoryIsThePackagesFolder) {
    fs::create_directory(work / "games");
    WriteBytes(work / "games/A.pkg", FixturePackage());
    ProgramResult result = RunBrisella(Fixture({"-game", work / "games/A.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string rule(73, '#');
    EXPECT_TRUE(
        InOrder(result.out,
                {rule + "\n####!!!!$$$$$$ pwd - " + (work / "games/") + "\n" + rule + "\n", "Run_Start\n"}));
    EXPECT_EQ(CountOf(result.out, "pwd - "), 1) << result.out;
}

TEST_F(FixtureProgram, DataVmkBesideTheProgramIsTheDefaultPackage) {
    fs::copy_file(ProgramPath("brisella_fixture"), work / "brisella_fixture");
    WriteBytes(work / "data.vmk", FixturePackage());
    ProgramRun run = Fixture({"-debugoutput", "d.txt"});
    run.program = work / "brisella_fixture";
    ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"RunnerLoadGame: " + (work / "data.vmk") + "\n", "Run_Start\n"}));
}

// How long the splash shows is measured on the virtual clock in process (the play harness tests); here
// the program shows it, or skips it headless, and goes on to the game.
TEST_F(FixtureProgram, SplashBesideTheGameIsShownAndTheGameRunsOn) {
    WriteBytes(work / "A.pkg", FixturePackage());
    WriteBytes(work / "splash.png", {0x89, 'P', 'N', 'G'});
    ProgramResult shown = RunBrisella(Fixture({"-game", "A.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    EXPECT_TRUE(InOrder(shown.out, {"Splash!\n", "Entering main loop.\n"}));

    ProgramResult headless = RunBrisella(Fixture({"-game", "A.pkg", "-headless"}));
    EXPECT_EQ(headless.exitCode, 0) << headless.out << headless.err;
}

TEST_F(FixtureProgram, ExitTargetRunsAfterTheGameEndsAndThenTheProcessEnds) {
    WriteBytes(work / "A.pkg", FixturePackage());
    WriteBytes(work / "B.pkg", FixturePackage());
    ProgramResult result =
        RunBrisella(Fixture({"-game", "A.pkg", "-exit", "B.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"RunnerLoadGame: " + (work / "A.pkg") + "\n", "Entering main loop.\n",
                                     "Create Error Form\n", "RunnerLoadGame: " + (work / "B.pkg") + "\n",
                                     "Entering main loop.\n"}));
    EXPECT_EQ(CountOf(result.out, "Create Error Form\n"), 2) << result.out;
}

// Under the sanitizers the program also fails when a pass leaks, so two passes over texture pages
// show that each pass frees the textures it made.
TEST_F(FixtureProgram, TwoPassesOverTexturePagesLoadAlikeAndEndCleanly) {
    WriteBytes(work / "pages.pkg", packer::SamplePackage());
    ProgramResult result =
        RunBrisella(Fixture({"-game", "pages.pkg", "-exit", "pages.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(CountOf(result.out, "Run_Start\n"), 2) << result.out;
    EXPECT_EQ(result.err.find("Damaged game package"), std::string::npos) << result.err;
}

// A package with one room of speed 60 (room creation code as given) that the program enters.
std::vector<uint8_t> PackageWithARoom(int32_t creationCode,
                                      std::vector<packer::OptionConstant> optionConstants = {}) {
    packer::PackageContents contents;
    packer::RoomRecord room;
    room.name = "rm_only";
    room.creationCode = creationCode;
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    contents.options.constants = std::move(optionConstants);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    return bytes;
}

TEST_F(FixtureProgram, GameEntersItsFirstRoomAndRunsOn) {
    WriteBytes(work / "R.pkg", PackageWithARoom(-1));
    for (bool headless : {false, true}) {
        ProgramRun run = Fixture({"-game", "R.pkg", "-debugoutput", "d.txt"});
        if (headless) run.args.push_back("-headless");
        // Sixty frames on the virtual clock: a run that stopped after its first frame, or never
        // reached the room, would not end through the frame limit with 0.
        std::erase_if(run.env, [](const auto& setting) {
            return setting.first == "VEL_TEST_FRAMES" || setting.first == "VEL_TEST_CLOCK";
        });
        run.env.push_back({"VEL_TEST_FRAMES", "60"});
        run.env.push_back({"VEL_TEST_CLOCK", "virtual"});
        ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << headless << result.out << result.err;
        if (!headless) {
            EXPECT_TRUE(InOrder(result.out, {"Run_Start\n", "Entering main loop.\n"}));
        }
    }
}

// The margin only shortens the timer's part of a frame's wait; a negative one, from the command line or
// the package, must not make each frame wait longer than the frame.
TEST_F(FixtureProgram, ANegativeSleepMarginNeverStretchesTheFrameWait) {
    struct Case {
        std::vector<packer::OptionConstant> constants;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{}, {"-sleepmargin", "-100000"}},
        {{{"@@SleepMargin", "-100000"}}, {}},
    };
    for (const Case& c : cases) {
        WriteBytes(work / "R.pkg", PackageWithARoom(-1, c.constants));
        ProgramRun run = Fixture({"-game", "R.pkg"});
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        run.timeoutSeconds = 60; // three frames of a 100-second timer wait each would end far later
        ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << c.args.size() << result.out << result.err;
    }
}

TEST_F(FixtureProgram, RoomCodeNamingNoCompiledCodeFailsTheLoad) {
    WriteBytes(work / "R.pkg", PackageWithARoom(0)); // this program has no compiled code at all
    ProgramResult result = RunBrisella(Fixture({"-game", "R.pkg", "-debugoutput", "d.txt"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("Damaged game package: chunk ROOM: code index names no compiled code"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Run_Start\n"), std::string::npos) << result.out;
}

// ---- Files named with '@' in the working folder ----

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(BrisellaProgram, AtNamedFilesMoveIntoTheFoldersTheirNamesSpell) {
    TempFolder outside;
    const std::string w = work.Path();
    WriteFile(w + "/x@y@z.dat", "moved");
    WriteFile(w + "/.hidden@a.dat", "hidden");
    WriteFile(w + "/ro@a.dat", "read-only");
    chmod((w + "/ro@a.dat").c_str(), 0444);
    WriteFile(w + "/..@escape.dat", "dots");
    WriteFile(w + "/a@@b.dat", "empty part");
    WriteFile(w + "/a@.@b.dat", "dot part");
    WriteFile(w + "/trailing@", "empty last part");
    fs::create_directory_symlink(outside.Path(), w + "/link");
    WriteFile(w + "/link@f.dat", "through a link");
    WriteFile((outside / "target.dat"), "outside");
    fs::create_symlink((outside / "target.dat"), w + "/s@l.dat");
    fs::create_directory(w + "/k");
    WriteFile(w + "/k/f.dat", "already there");
    WriteFile(w + "/k@f.dat", "newcomer");

    ProgramResult result = RunBrisella(Run({}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    EXPECT_EQ(ReadFile(w + "/x/y/z.dat"), "moved");
    EXPECT_FALSE(fs::exists(w + "/x@y@z.dat"));
    struct Stays {
        const char* name;
        const char* why;
    };
    for (const Stays& stays : {Stays{".hidden@a.dat", "hidden"}, Stays{"ro@a.dat", "read-only"},
                               Stays{"..@escape.dat", "'..' part"}, Stays{"a@@b.dat", "empty part"},
                               Stays{"a@.@b.dat", "'.' part"}, Stays{"trailing@", "empty last part"},
                               Stays{"link@f.dat", "folder is a link"}, Stays{"s@l.dat", "file is a link"},
                               Stays{"k@f.dat", "target exists"}})
        EXPECT_TRUE(fs::exists(fs::symlink_status(w + "/" + stays.name))) << stays.name << ": " << stays.why;
    EXPECT_FALSE(fs::exists(w + "/escape.dat"));
    EXPECT_FALSE(fs::exists(fs::path(w).parent_path() / "escape.dat"));
    EXPECT_FALSE(fs::exists((outside / "f.dat")));
    EXPECT_EQ(ReadFile(w + "/k/f.dat"), "already there");
    EXPECT_EQ(ReadFile((outside / "target.dat")), "outside");
}

} // namespace
