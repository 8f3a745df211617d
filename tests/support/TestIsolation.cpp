// Every test starts as if no earlier test in the program had ended the game: an aborting error leaves a
// room change that ends the run and posts a quit, and a game switch stays requested, either of which
// would end the next test's run at its first frame or message pump.
#include "Run/Run_Command.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Vellmark.h"
#include "host/window/Window.h"

#include <gtest/gtest.h>

namespace {

class ForgetEarlierEndings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        host::WindowMessage stale;
        while (host::Window_PeekMessage(stale)) {
        }
        PendingRoomChange = -1;
        ErrorAborting = false;
        GameSwitch = GameSwitchRequest{};
    }
};

const bool s_Registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetEarlierEndings);
    return true;
}();

} // namespace
