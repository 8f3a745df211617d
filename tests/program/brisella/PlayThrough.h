#pragma once
// Recorded plays of the whole game: an input script run headless on the virtual clock from a save area
// the test prepares, with its debug output, its save file and its captured frames gathered afterwards.

#include "ProgramRun.h"
#include "tests/support/TextChecks.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

// The text of the play script tests/data/play/<name>.
std::string PlayScriptText(const std::string& name);

// An input script written from a frame of its own: every event (and the end) of the text moves to count
// from `first`, so a course's keys can follow whatever came before that course's first frame.
std::string ScriptFromFrame(const std::string& text, int32_t first);

// A save file as the game writes it, with the "Unlocked Courses" status ("111000": the first three
// courses cleared; the course page offers only cleared courses, so the third is the last it offers).
std::string SaveFileWithCourses(const std::string& status);

// The fixture of tests that play whole courses. They run in the optimised tree only: under the sanitizers
// their thousands of frames cost several times more, and the game code they run is checked there by the
// in-process game tests.
class RecordedPlay : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(VEL_SANITIZED_TREE)
        GTEST_SKIP() << "whole courses are played in the optimised tree";
#endif
    }
};

struct PlayRun {
    std::string name;     // names the run's playback file, log and captures folder
    std::string script;   // the whole run's input script
    std::string saveFile; // put in the save area before the start; "" starts from none
    int32_t lastFrame = 0;
    std::string captureFrames; // "300,900" into <work>/shots/<name>/frame_<n>.png, or ""
    int timeoutSeconds = 280;
    std::string room; // a room to go to straight after the first frame, or ""
    // Rooms that restart the random state from the seed as they start ("rm_course6"), so that a course's
    // recorded play meets the same random numbers whatever was played before it; or "".
    std::string reseedRooms;
    std::string traceObjects; // objects whose instances are traced frame by frame ("obj_brisella"), or ""
};

struct PlayOutcome {
    ProgramResult program;
    std::string log;  // the debug output
    std::string save; // the save file at the end, "" when there is none
};

// Runs the embedded game on the script with its save area under `home` and its files under `work`.
PlayOutcome Play(const PlayRun& run, const std::string& work, const std::string& home);
// Play in two steps, for runs side by side: the playback file is written on the test's main thread (the
// writer records through the engine's input recorder and event queue, which belong to it); the program
// may then run on any thread. WritePlay returns "" or what went wrong.
std::string WritePlay(const PlayRun& run, const std::string& work);
PlayOutcome RunPlay(const PlayRun& run, const std::string& work, const std::string& home);

// The way into a course from the title screen with a save file that opens it: Enter, "SELECT COURSE",
// right pressed `position` times on the course page (the first course is position 0), X. Its last event
// is the choice; the course room follows as the course's card leaves.
std::string ScriptChoosingCourse(int32_t position);

// The events of a script before a frame, without its end: the start of a recorded play that goes another
// way from that frame on.
std::string ScriptBeforeFrame(const std::string& text, int32_t frame);

// The way from the title into the first course: Enter at 350, NEW GAME with X at 420. The course room
// starts on kCourseOneFirstFrame.
std::string NewGameScript();
constexpr int32_t kCourseOneFirstFrame = 679;

// The courses in their order, each from the title's course page (the first by NEW GAME) as a save file
// with the courses before it cleared offers it: its recorded play's first `frames` frames.
constexpr int32_t kCourseCount = 6;
struct CoursePlay {
    PlayRun run;
    int32_t firstFrame = 0; // the frame the course's room starts on
};
// `course` counts from 1.
CoursePlay CourseFromTheTitle(int32_t course, int32_t frames, const std::string& name);

// One whole game as a player has it: NEW GAME on the title, the six courses played one after another by
// their recorded scripts, the ending watched to its closing message, Enter back to the title and NEW GAME
// once more, from an empty save area.
struct WholeGame {
    PlayRun run;
    int32_t courseFirstFrames[kCourseCount] = {}; // the frames the course rooms start on
    int32_t endingFirstFrame = 0;
    int32_t titleAgain = 0; // the frame the title starts on after the ending
};
WholeGame AssembleWholeGame(const std::string& name);
// Empty while every course has its script and first frame in the whole game, else what is missing.
std::string MissingWholeGameCourses();

// The red palace reached by play: the sky course chosen on the course page with the first three courses
// cleared, its recorded play to its arrow, the night course's play until the way to the pipe leaves it,
// down the pipe, then the palace's own play to its end.
PlayRun RedPalaceByTheNightCoursesPipe(const std::string& name);
constexpr int32_t kRedPalaceFirstFrame = 12038; // the palace room's first frame in that play
