// Every test suite starts from the state a new pass starts from: the engine's own pass end, which the
// runner calls between passes, runs after each suite, so a leftover one suite sees is a gap in that pass
// end. Every test starts as if no earlier test had ended the game: an aborting error leaves a room
// change that ends the run and posts a quit, and a game switch stays requested, either of which would
// end the next test's run at its first frame or message pump. No test program writes into the user's
// own save area: games run by a test (in process or as a child program) save under a folder of the test
// program's own unless the test names another. llvmpipe rasterises in the calling thread unless the run
// chose a count: tests run side by side, where more threads spend more than they save.
#include "Run/Run_Command.h"
#include "Runner/Runner_Startup.h"
#include "Base/ErrorReport.h"
#include "host/window/Window.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ForgetEarlierEndings : public testing::EmptyTestEventListener {
    void OnTestSuiteEnd(const testing::TestSuite&) override { Runner_FreePass(); }
    void OnTestStart(const testing::TestInfo&) override {
        host::WindowMessage stale;
        while (host::Window_PeekMessage(stale)) {
        }
        PendingRoomChange = -1;
        ErrorAborting = false;
        GameSwitch = GameSwitchRequest{};
    }
};

TempFolder s_SaveArea;

const bool s_Registered = [] {
    if (!s_SaveArea.Path().empty()) setenv("XDG_DATA_HOME", s_SaveArea.Path().c_str(), 1);
    setenv("LP_NUM_THREADS", "0", 0);
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetEarlierEndings);
    return true;
}();

} // namespace
