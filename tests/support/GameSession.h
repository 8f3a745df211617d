#pragma once
// The shipped game started in process on the virtual clock and run to its first frame, with its save
// area in a fresh temporary folder: tests call the game's scripts as an instance of the first room and
// read and write the save area's files. One session serves a whole test suite (starting is slow).

#include "Base/LoadSave.h"
#include "Object/QQObjectBase.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Support/Support_TestSwitches.h"
#include "Code/Code_Function.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include "game_assets.h"
#include "game_code.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class GameSession {
  public:
    // The shipped package, or its test variant whose test rooms follow the game's own rooms.
    enum class Package { Game, TestVariant };
    // Which frames colour pixels: the start, the first frame and the captured ones (tests that read only
    // the game's state, or pictures that a captured frame draws whole), or every frame (tests that read
    // what an earlier frame drew, such as the pause screen's picture of the game).
    enum class Drawing { CapturedFrames, EveryFrame };

    // Options as on the command line, e.g. {"-playback", file} to play recorded input.
    explicit GameSession(std::vector<std::string> options = {}, Package package = Package::Game,
                         Drawing drawing = Drawing::CapturedFrames) {
        if (const char* home = getenv("XDG_DATA_HOME")) previousHome_ = home;
        setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
        SavePrePend_Reset();
        if (package == Package::TestVariant) TestSwitches.package = VEL_GAME_TEST_VARIANT;
        TestSwitches.drawOnlyCaptured = drawing == Drawing::CapturedFrames;
        game_ = std::make_unique<PlayHarness>(std::move(options));
        consoles.Install();
        ready_ = game_->Started() && game_->Step() && Self() != nullptr;
    }
    ~GameSession() {
        game_.reset();
        if (previousHome_)
            setenv("XDG_DATA_HOME", previousHome_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SavePrePend_Reset();
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Whether the game reached its first frame.
    bool Ready() const { return ready_; }
    // The instance scripts run as: the controller, looked up at each call, since a room change moves the
    // persistent controller to a new instance and frees the old one.
    static CInstance* Self() {
        return Command_FindInstance(nullptr, nullptr, game_assets::obj_controller, 0);
    }
    // Runs frames of the game; false once it has ended.
    bool Step(int64_t frames = 1) { return game_->Step(frames); }

    template <typename... Args> vel::Value Run(vel::ScriptFunction script, const Args&... args) const {
        CInstance* self = Self();
        return vel::Run(self, self, script, args...);
    }
    template <typename... Args>
    vel::Value RunAs(CInstance* self, vel::ScriptFunction script, const Args&... args) const {
        return vel::Run(self, self, script, args...);
    }
    // A built-in the game's code may not call, bound by name for the test.
    template <typename... Args> vel::Value Call(const char* name, const Args&... args) const {
        CompiledNameReference function{name, -1};
        EXPECT_TRUE(BuiltinFunction_Find(name, &function.id)) << name;
        CInstance* self = Self();
        return vel::Call(self, self, function, args...);
    }

    // Goes to a room by name (the test variant's rooms have no constants) at the end of the next frame;
    // false when the package has no such room or the game did not arrive there.
    bool GoToRoom(const char* name) {
        const double index = Call("asset_get_index", vel::Value(name)).Real();
        if (index < 0) return false;
        Call("room_goto", index);
        return Step() && Run_RoomIndex == int32_t(index);
    }

    // A file of the save area: its bytes, or nothing when it does not exist.
    std::string SavePath(const std::string& name) const { return home_.Path() + "/Brisella/" + name; }
    std::optional<std::string> ReadSaveFile(const std::string& name) const {
        std::ifstream file(SavePath(name), std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    void WriteSaveFile(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(home_.Path() + "/Brisella");
        std::ofstream(SavePath(name), std::ios::binary) << bytes;
    }
    void RemoveSaveFile(const std::string& name) const {
        std::error_code ignored;
        std::filesystem::remove(SavePath(name), ignored);
    }

    // The debug lines written since the last look, without their line ends.
    std::vector<std::string> TakeDebugLines() {
        std::vector<std::string> lines;
        for (std::string line : consoles.debug.Lines("")) {
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        consoles.debug.text.clear();
        return lines;
    }

    ConsoleCapture consoles;

  private:
    TempFolder home_;
    std::optional<std::string> previousHome_;
    std::unique_ptr<PlayHarness> game_;
    bool ready_ = false;
};

// The options that play a script of recorded input (the text tools/playback reads), its playback file
// written into the folder.
inline std::vector<std::string> PlaybackOptions(const std::string& script, const TempFolder& folder) {
    playback::Script parsed;
    std::string error;
    EXPECT_TRUE(playback::ParseScript(script, "script.txt", parsed, error)) << error;
    EXPECT_TRUE(playback::WritePlaybackFile(parsed, folder / "input.play", error)) << error;
    return {"-playback", folder / "input.play"};
}

// A test suite that shares one session among its tests; each test starts with empty consoles.
class GameSessionSuite : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = new GameSession; }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(session->Ready());
        session->consoles.debug.text.clear();
        session->consoles.error.text.clear();
    }
    static inline GameSession* session = nullptr;
};

// The save file a first start leaves: the version and the three settings, nothing else.
inline const std::string kFreshSaveFile = "[Misc]\r\n"
                                          "Version=\"beta2\"\r\n"
                                          "[Config]\r\n"
                                          "Fullscreen Mode=\"0.000000\"\r\n"
                                          "Music Volume=\"100.000000\"\r\n"
                                          "Scale=\"1.000000\"\r\n";

// The numbers of an engine array, for comparing with a list.
inline std::vector<double> Numbers(const vel::Value& array) {
    std::vector<double> numbers;
    if (array.Kind() != VALUE_ARRAY) return numbers;
    CInstance* global = static_cast<CInstance*>(GlobalObject);
    vel::Value copy = array;
    const double length = vel::Call(global, global, fn::array_length_1d, copy).Real();
    for (int32_t i = 0; i < length; ++i)
        numbers.push_back(vel::Value(copy[i]).Real());
    return numbers;
}
