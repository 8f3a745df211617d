#include "tests/support/PlayHarness.h"

#include "Run/Run_Main.h"
#include "Base/CommandLine.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_TestSwitches.h"
#include "host/window/Window.h"
#include "tools/playback/PlaybackScript.h"

#include <cstdlib>

PlayHarness::PlayHarness(std::vector<std::string> options, ClockKind clock) {
    // No window: the windowless back end, as headless runs in CI have.
    setenv("VEL_DISPLAY", "none", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    playback::StartFromFreshInput();
    CommandLine_ResetAll();
    TestSwitches.virtualClock = clock == VirtualClock;
    options.insert(options.begin(), "brisella");
    CommandLineTokens = std::move(options);
    started_ = Runner_BeginPass();
}

PlayHarness::~PlayHarness() {
    // A game still running ends as a closed window ends it: its rooms and instances go with it.
    if (started_) {
        Run_Running = false;
        Runner_EndPass();
    }
    TestSwitches = TestSwitchValues();
    TestSwitches_Apply();
    CommandLine_ResetAll();
    CommandLineTokens.clear();
    host::Window_DiscardMessages();
}

bool PlayHarness::Step(int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) {
        if (!started_ || !Run_Running) return false;
        Runner_RunFrame();
        ++frames_;
    }
    return Run_Running;
}

int64_t PlayHarness::RunToEnd(int64_t limit) {
    const int64_t first = frames_;
    while (frames_ - first < limit && Step()) {
    }
    return frames_ - first;
}
