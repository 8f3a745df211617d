#pragma once
// Boots a game package in this process as the program does (the same start-up, frame loop and shutdown,
// with "-game <package>" and the options given) on the virtual clock, and steps its frames one at a time:
// tests set input, step, and read the state between frames.

#include <cstdint>
#include <string>
#include <vector>

class PlayHarness {
  public:
    enum ClockKind { VirtualClock, RealClock };
    // Starts the pass: options as on the command line after the program, e.g. {"-game", path}. The
    // other test switches are as TestSwitches holds them.
    explicit PlayHarness(std::vector<std::string> options, ClockKind clock = VirtualClock);
    // Ends the pass as the program does when the loop has ended.
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Whether start-up reached the frame loop.
    bool Started() const { return started_; }
    // Runs up to `frames` frames; false once the loop has ended (the frame that ended it counts).
    bool Step(int64_t frames = 1);
    // Frames run so far.
    int64_t Frames() const { return frames_; }
    // Runs frames until the loop ends, at most `limit`; the frames run.
    int64_t RunToEnd(int64_t limit);

  private:
    bool started_ = false;
    int64_t frames_ = 0;
};
