// The main thread's message pump and the paths the process entry keeps.
#include "Graphics_API/Graphics_DisplayM.h"
#include "Run/Run_Main.h"
#include "Runner/VellmarkM.h"
#include "host/window/Window.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// Exercises the main thread's message pump and the cached game directory. The pump tests post a
// quit or a window close, run ProcessMessages and read the result from Run_Running and
// QuitReceived. Those flags and the message queue are shared by the whole process, so the fixture
// resets them before and after each test.
class MessagePump : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host::Events_Init());
        host::Window_DiscardMessages();
        Run_Running = true;
        QuitReceived = false;
    }
    void TearDown() override {
        host::Window_DiscardMessages();
        Run_Running = false;
        QuitReceived = false;
    }
};

TEST_F(MessagePump, QuitEndsTheRunAndLeavesLaterMessagesQueued) {
    PostQuit();
    PostQuit();
    ProcessMessages();
    EXPECT_FALSE(Run_Running);
    EXPECT_TRUE(QuitReceived);
    // Of the two quits posted, the pump takes one and stops; the other must still be there to
    // peek.
    host::WindowMessage next;
    ASSERT_TRUE(host::Window_PeekMessage(next));
    EXPECT_EQ(next.message, host::WM_QUIT);
}

TEST_F(MessagePump, DoesNothingOnAnotherThread) {
    PostQuit();
    // Joining first means the other thread's call is over before the flags are read. The quit
    // stays queued for the call below.
    std::thread([] { ProcessMessages(); }).join();
    EXPECT_TRUE(Run_Running);
    EXPECT_FALSE(QuitReceived);
    ProcessMessages();
    EXPECT_FALSE(Run_Running);
}

TEST_F(MessagePump, ClosingTheWindowOnlyAsksForTheQuit) {
    Window_Procedure(host::WM_CLOSE, 0, 0);
    EXPECT_TRUE(Run_Running);
    ProcessMessages();
    EXPECT_FALSE(Run_Running);
    EXPECT_TRUE(QuitReceived);
}

TEST(GameDirectory, IsThePackageFolderWithATrailingSeparator) {
    struct Case {
        const char* package;
        const char* folder;
    };
    // The cut falls at the last '/', even with a backslash after it: "/a\b/c\d.vmk" gives "/a\b/".
    // A backslash counts only where there is no '/', and a bare file name gives "/".
    for (const Case& c : {Case{"/games/brisella/data.vmk", "/games/brisella/"}, Case{"data.vmk", "/"},
                          Case{"C:\\games\\data.vmk", "C:\\games/"}, Case{"/a\\b/c\\d.vmk", "/a\\b/"}}) {
        GamePackagePath = c.package;
        GameDirectory_Forget();
        EXPECT_STREQ(GetGameDirectory(), c.folder) << c.package;
    }
    // Cached until forgotten.
    GamePackagePath = "/elsewhere/x.vmk";
    EXPECT_STREQ(GetGameDirectory(), "/a\\b/");
    GameDirectory_Forget();
    GamePackagePath.clear();
}

} // namespace
