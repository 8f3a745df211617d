// Courses played in the whole program from recorded scripts, each chosen on the title's course page, and
// the Yellow Palace reached through the first course's bonus pipe: each from its card through its room,
// past its enemies, to its goal and on to the next card.
#include "PlayThrough.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CourseWay {
    const char* name;
    int32_t position;        // on the course page
    const char* status;      // "Unlocked Courses" of the save file: the course page opens only these
    int32_t firstFrame;      // the first frame of the course room on this way in
    int32_t lastFrame;       // the script's end on this way in
    const char* song;        // the course's own
    const char* nextSong;    // the song the next course's card names
    const char* reseed = ""; // the course room, when its random numbers start again from the seed
};

// Pixels of a rectangle of the picture (screen pixels, right and bottom edges excluded): the coins' gold
// and the P switch's blue, both far from the cavern's dark purples, and the white of the display's digits.
int32_t Count(const Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom,
              bool (*colour)(uint8_t r, uint8_t g, uint8_t b)) {
    int32_t count = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
            count += colour(p[2], p[1], p[0]);
        }
    return count;
}
bool Gold(uint8_t r, uint8_t g, uint8_t b) {
    return r > 180 && g > 120 && b < 120;
}
bool Blue(uint8_t r, uint8_t, uint8_t b) {
    return b > 200 && r < 120;
}
bool White(uint8_t r, uint8_t g, uint8_t b) {
    return r > 230 && g > 230 && b > 230;
}

class CourseTwoAndFivePlay : public RecordedPlay {
  protected:
    // One run: the course chosen on the course page, then the course's script.
    PlayOutcome PlayCourse(const CourseWay& way) const {
        const std::string course = PlayScriptText(std::string(way.name) + ".txt");
        PlayRun run;
        run.name = way.name;
        run.script = ScriptChoosingCourse(way.position) + ScriptFromFrame(course, way.firstFrame);
        run.saveFile = SaveFileWithCourses(way.status);
        run.lastFrame = way.lastFrame;
        run.reseedRooms = way.reseed;
        TempFolder home;
        return Play(run, work.Path(), home.Path());
    }

    void ExpectPlayedToTheNextCard(const CourseWay& way) const {
        const PlayOutcome outcome = PlayCourse(way);
        ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
        const std::string song = std::string("Song name: ") + way.song + "\n";
        EXPECT_TRUE(InOrder(outcome.log, {song, "Lost its persistence!\n", "Fade off is true!\n",
                                          std::string("Song name: ") + way.nextSong + "\n"}))
            << "the course's card, its room, then the next card";
        // A death brings the course's card back, and with it the course's song.
        EXPECT_EQ(outcome.log.find(song, outcome.log.find(song) + song.size()), std::string::npos)
            << "she lost a life on the way";
        // The arrow writes the status with the course's flag set; the course page chose the course, so the
        // flag was set already.
        const std::string status = std::string("[Unlocked Courses]\r\nstatus=\"") + way.status + "\"\r\n";
        EXPECT_NE(outcome.save.find(status), std::string::npos) << outcome.save;
    }

    TempFolder work;
};

TEST_F(CourseTwoAndFivePlay, MysteriousCavernIsPlayedPastItsSpookiesWalkersAndPitsToThePrincessCard) {
    ExpectPlayedToTheNextCard({"course2", 1, "110000", 818, 818 - 1 + 2400, "Culvert", "Course 3 PH"});
}

// Mysterious Cavern's P switch, pressed: the course's play up to the switch, where she stops, hops and
// comes down on it in frame 1545; then she runs on to the edge of the next pit (taking the arc's first
// coin on the way) and waits. The P coins over the pit show from the press for 15 seconds; the flattened
// switch is gone after 3.
TEST_F(CourseTwoAndFivePlay, MysteriousCavernsPSwitchShowsThePCoinsOverThePitForFifteenSeconds) {
    const std::string press = "680 key up d\n690 key down x\n700 key up x\n705 key down d\n712 key up d\n"
                              "760 key down d\n850 key up d\nend 1633\n";
    PlayRun run;
    run.name = "p_switch";
    run.script = ScriptChoosingCourse(1) +
                 ScriptFromFrame(ScriptBeforeFrame(PlayScriptText("course2.txt"), 680) + press, 818);
    run.saveFile = SaveFileWithCourses("110000");
    run.lastFrame = 818 - 1 + 1633;
    run.captureFrames = "1544,1545,1724,1725,2444,2445";
    TempFolder home;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    std::map<int32_t, Image> frames;
    for (int32_t frame : {1544, 1545, 1724, 1725, 2444, 2445})
        ASSERT_TRUE(ReadPng(work / ("shots/p_switch/frame_" + std::to_string(frame) + ".png"), frames[frame]))
            << frame;
    // On the switch, the arc's left half lies at the right of the view; from the pit's edge, the arc's top
    // row and right end lie right of her and the switch at the view's left.
    auto arcFromTheSwitch = [&](int32_t frame) { return Count(frames[frame], 848, 348, 960, 412, Gold); };
    auto arcFromTheEdge = [&](int32_t frame) { return Count(frames[frame], 500, 348, 652, 412, Gold); };
    auto pressedSwitch = [&](int32_t frame) { return Count(frames[frame], 100, 400, 150, 446, Blue); };
    EXPECT_EQ(arcFromTheSwitch(1544), 0) << "hidden before the press";
    EXPECT_GT(arcFromTheSwitch(1545), 100) << "shown at the press";
    EXPECT_GT(pressedSwitch(1724), 20) << "the pressed switch";
    EXPECT_EQ(pressedSwitch(1725), 0) << "gone 180 steps after the press";
    EXPECT_GT(arcFromTheEdge(1724), 100);
    // The coin counter's white digits (the head-up display's "X 22") change once she has taken the arc's
    // first coin on the way to the edge.
    int32_t digitsChanged = 0;
    for (int32_t y = 20; y < 52; ++y)
        for (int32_t x = 236; x < 310; ++x)
            digitsChanged += Count(frames[1544], x, y, x + 1, y + 1, White) !=
                             Count(frames[1724], x, y, x + 1, y + 1, White);
    EXPECT_GT(digitsChanged, 0) << "a P coin taken";
    EXPECT_GT(arcFromTheEdge(2444), 100) << "still shown 899 steps after the press";
    EXPECT_EQ(arcFromTheEdge(2445), 0) << "hidden again 900 steps after it";
}

// The throwing araikumas' missiles fly at random speeds: the room starts its random numbers again from
// the seed, as it does in the whole game, so both plays meet the same missiles.
TEST_F(CourseTwoAndFivePlay,
       TheFragranceOfBlackCoffeeIsPlayedPastItsRaccoonsAndGrassMenToTheFrostParadeCard) {
    ExpectPlayedToTheNextCard(
        {"course5", 4, "111110", 1058, 1057 + 7998, "Amber Forest", "Snowy Cottage - Day", "rm_course5"});
}

// The fifth course's recorded play up to the first thrower's mound, where she lets go of the keys and
// stands on the route in front of it: within ten seconds one of its missiles comes down on her and knocks
// her back (her x falls while she holds nothing).
TEST_F(CourseTwoAndFivePlay, StandingStillInFrontOfTheFirstThrowerSheIsHitWithinTenSeconds) {
    // Frame 1200 of the course: she has just landed on the mound, about 120 px in front of it.
    constexpr int32_t kStop = 1200, kWait = 600, kFirst = 1058;
    PlayRun run;
    run.name = "thrower";
    run.script = ScriptChoosingCourse(4) +
                 ScriptFromFrame(ScriptBeforeFrame(PlayScriptText("course5.txt"), kStop) +
                                     std::to_string(kStop) + " key up d\n" + std::to_string(kStop) +
                                     " key up z\nend " + std::to_string(kStop + kWait) + "\n",
                                 kFirst);
    run.saveFile = SaveFileWithCourses("111110");
    run.lastFrame = kFirst - 1 + kStop + kWait;
    run.reseedRooms = "rm_course5";
    run.traceObjects = "obj_brisella,obj_offensive_araikuma,obj_sheer_heart_attack";
    TempFolder home;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;

    // Her place frame by frame once she has stopped, the first thrower, and the missiles by frame.
    const long long settled = kFirst - 1 + kStop + 30;
    std::map<long long, double> her;
    std::map<long long, std::vector<std::pair<double, double>>> missiles;
    double thrower = 1e9, herY = 0;
    for (const TracePoint& point : TracedPoints(outcome.program.err)) {
        if (point.room != "rm_course5" || point.frame < settled) continue;
        if (point.object == "obj_brisella") her[point.frame] = point.x, herY = point.y;
        if (point.object == "obj_offensive_araikuma") thrower = std::min(thrower, point.x);
        if (point.object == "obj_sheer_heart_attack") missiles[point.frame].push_back({point.x, point.y});
    }
    ASSERT_FALSE(her.empty());
    const double standing = her.begin()->second;
    EXPECT_GT(thrower - standing, 0) << "it stands ahead of her";
    EXPECT_LT(thrower - standing, 320) << "on the screen with her";
    long long knocked = 0;
    for (const auto& [frame, x] : her)
        if (x < standing - 1) {
            knocked = frame;
            break;
        }
    ASSERT_NE(knocked, 0) << "not hit in ten seconds";
    EXPECT_LE(knocked, kFirst - 1 + kStop + kWait);
    bool missileOnHer = false;
    for (long long frame : {knocked - 2, knocked - 1, knocked})
        for (const auto& [x, y] : missiles[frame])
            missileOnHer = missileOnHer ||
                           (her.count(frame) && std::abs(x - her.at(frame)) < 48 && std::abs(y - herY) < 96);
    EXPECT_TRUE(missileOnHer) << "a missile, not a walker, hit her at frame " << knocked;
}

// The first course played as its own script plays it up to the risen bonus pipe (60 coins held); from
// the jump onto the pipe she stops on its middle and crouches, and goes down into it. The palace room
// starts on frame 3056.
TEST_F(CourseTwoAndFivePlay, TheYellowPalaceIsReachedThroughTheFirstCoursesPipeAndPlayedToItsSwitch) {
    const std::string pipe = "2546 key up d\n2546 key up z\n2551 key up x\n2551 key down s\n2561 key up s\n";
    PlayRun run;
    run.name = "yellow_palace";
    const std::string courseOne = ScriptFromFrame(PlayScriptText("course1.txt"), kCourseOneFirstFrame);
    run.script = NewGameScript() + ScriptBeforeFrame(courseOne, 2546) + pipe +
                 ScriptFromFrame(PlayScriptText("yellow_palace.txt"), 3056);
    run.lastFrame = 3056 - 1 + 1720;
    TempFolder home;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    EXPECT_TRUE(InOrder(outcome.log, {"Song name: Vadir Evo Vuruverev Theme\n", "Became persistent!\n",
                                      "Song name: Yellow Palace Theme\n", "Song name: Culvert\n"}))
        << "the first course, the palace's card and palace, then the card of Mysterious Cavern";
    EXPECT_EQ(outcome.save.find("[Unlocked Courses]"), std::string::npos)
        << "neither the first course nor the palace was cleared by an arrow\n"
        << outcome.save;
}

// Running right without a jump she falls into the room's first pit: one of her five lives is lost, the
// room's card comes back and after it the room from its spawn point; nothing is cleared.
TEST_F(CourseTwoAndFivePlay, RunningIntoTheFirstPitOfTheCavernOrThePalaceCostsALife) {
    const std::string run = "1 key down d\n1 key down z\nend 1000\n";
    const std::string pipe = "2546 key up d\n2546 key up z\n2551 key up x\n2551 key down s\n2561 key up s\n";
    const std::string courseOne = ScriptFromFrame(PlayScriptText("course1.txt"), kCourseOneFirstFrame);
    struct Fall {
        const char* name;
        std::string script, saveFile;
        int32_t lastFrame;
        const char* song;     // the room's card's
        const char* nextSong; // the card that clearing the room would bring
    } falls[] = {
        {"cavern_pit", ScriptChoosingCourse(1) + ScriptFromFrame(run, 818), SaveFileWithCourses("110000"),
         818 - 1 + 1000, "Culvert", "Course 3 PH"},
        {"palace_pit",
         NewGameScript() + ScriptBeforeFrame(courseOne, 2546) + pipe + ScriptFromFrame(run, 3056), "",
         3056 - 1 + 1000, "Yellow Palace Theme", "Culvert"},
    };
    for (const Fall& fall : falls) {
        SCOPED_TRACE(fall.name);
        PlayRun play;
        play.name = fall.name;
        play.script = fall.script;
        play.saveFile = fall.saveFile;
        play.lastFrame = fall.lastFrame;
        TempFolder home;
        const PlayOutcome outcome = Play(play, work.Path(), home.Path());
        ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
        const std::string song = std::string("Song name: ") + fall.song + "\n";
        const size_t room = outcome.log.find(song);
        ASSERT_NE(room, std::string::npos) << outcome.log;
        EXPECT_TRUE(InOrder(outcome.log.substr(room + song.size()), {"Lost its persistence!\n", song}))
            << "the room, then its card again after the fall";
        EXPECT_EQ(outcome.log.find(std::string("Song name: ") + fall.nextSong), std::string::npos)
            << "nothing was cleared";
    }
}

} // namespace
