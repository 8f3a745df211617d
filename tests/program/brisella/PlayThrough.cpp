#include "PlayThrough.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

std::string PlayScriptText(const std::string& name) {
    return ReadText(VEL_TEST_DATA_DIR "/play/" + name);
}

namespace {

// "<frame> rest" or "end <frame>" with the frame moved; any other line (a comment, a blank) as it was.
std::string MovedLine(const std::string& line, int32_t by) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    const bool isEnd = first == "end";
    std::string number = first;
    if (isEnd) words >> number;
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return line;
    std::string rest;
    std::getline(words, rest);
    const std::string moved = std::to_string(std::stoll(number) + by);
    return isEnd ? "end " + moved + rest : moved + rest;
}

} // namespace

std::string ScriptFromFrame(const std::string& text, int32_t first) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line))
        out += MovedLine(line, first - 1) + "\n";
    return out;
}

std::string SaveFileWithCourses(const std::string& status) {
    return "[Unlocked Courses]\r\nstatus=\"" + status +
           "\"\r\n[Misc]\r\nFP=\"1.000000\"\r\nVersion=\"beta2\"\r\n[Config]\r\nFullscreen "
           "Mode=\"0.000000\"\r\n"
           "Music Volume=\"100.000000\"\r\nScale=\"1.000000\"\r\n";
}

std::string WritePlay(const PlayRun& run, const std::string& work) {
    return WritePlaybackScript(run.script, run.name + ".txt", work + "/" + run.name + ".play");
}

PlayOutcome RunPlay(const PlayRun& run, const std::string& work, const std::string& home) {
    PlayOutcome outcome;
    const std::string saveFolder = home + "/Brisella";
    if (!run.saveFile.empty()) {
        std::filesystem::create_directories(saveFolder);
        std::ofstream(saveFolder + "/save_data.ini", std::ios::binary) << run.saveFile;
    }
    ProgramRun program;
    program.args = {"-headless", "-playback", run.name + ".play", "-debugoutput", run.name + ".log"};
    program.folder = work;
    program.env = RepeatableRunSettings(home, run.lastFrame,
                                        run.captureFrames.empty() ? "" : work + "/shots/" + run.name,
                                        run.captureFrames, run.reseedRooms);
    if (!run.room.empty()) program.env.emplace_back("VEL_TEST_ROOM", run.room);
    if (!run.traceObjects.empty()) program.env.emplace_back("VEL_TEST_TRACE", run.traceObjects);
    program.timeoutSeconds = run.timeoutSeconds;
    outcome.program = RunBrisella(program);
    outcome.log = ReadText(work + "/" + run.name + ".log");
    outcome.save = ReadText(saveFolder + "/save_data.ini");
    return outcome;
}

PlayOutcome Play(const PlayRun& run, const std::string& work, const std::string& home) {
    const std::string problem = WritePlay(run, work);
    if (problem.empty()) return RunPlay(run, work, home);
    PlayOutcome outcome;
    outcome.program.err = problem;
    return outcome;
}

std::string ScriptChoosingCourse(int32_t position) {
    // The course page is ready about frame 460; each slide to the next course takes 57 frames.
    std::string script = "350 key down enter\n352 key up enter\n380 key down s\n381 key up s\n"
                         "420 key down x\n421 key up x\n";
    int32_t frame = 480;
    for (int32_t press = 0; press < position; ++press, frame += 80)
        script += std::to_string(frame) + " key down d\n" + std::to_string(frame + 1) + " key up d\n";
    return script + std::to_string(frame) + " key down x\n" + std::to_string(frame + 1) + " key up x\n";
}

std::string ScriptBeforeFrame(const std::string& text, int32_t frame) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "end") continue;
        const bool event = !first.empty() && first.find_first_not_of("0123456789") == std::string::npos;
        if (event && std::stoll(first) >= frame) continue;
        out += line + "\n";
    }
    return out;
}

std::string NewGameScript() {
    return "350 key down enter\n352 key up enter\n420 key down x\n421 key up x\n";
}

PlayRun RedPalaceByTheNightCoursesPipe(const std::string& name) {
    // The sky course's room starts on the first frame, the night course's after the sky course's card
    // on the second, the palace's after the pipe on the third.
    constexpr int32_t kSkyFirstFrame = 898, kNightFirstFrame = 6613, kPalaceFirstFrame = kRedPalaceFirstFrame;
    // From the second ledge of the column by the gatekeeper's wall, where the arrow's way jumps on up: a
    // running jump that floats over the risen pipe, a drop onto its middle, and a crouch that takes her
    // down it.
    constexpr int32_t kPipeWayFrame = 4840;
    const char* const pipeWay = "4840 key down d\n4840 key down x\n4901 key up x\n4904 key up d\n"
                                "4929 key down s\n4939 key up s\n";
    PlayRun run;
    run.name = name;
    run.script =
        ScriptChoosingCourse(2) +
        ScriptBeforeFrame(ScriptFromFrame(PlayScriptText("course3.txt"), kSkyFirstFrame), kNightFirstFrame) +
        ScriptFromFrame(ScriptBeforeFrame(PlayScriptText("course4.txt"), kPipeWayFrame) + pipeWay,
                        kNightFirstFrame) +
        ScriptFromFrame(PlayScriptText("red_palace.txt"), kPalaceFirstFrame);
    run.lastFrame = kPalaceFirstFrame - 1 + 1850;
    run.saveFile = SaveFileWithCourses("111000");
    // The sky course's throwing araikuma flings its missiles at random speeds: the play meets the same
    // ones whatever came before the course.
    run.reseedRooms = "rm_course3";
    run.timeoutSeconds = 400;
    return run;
}

namespace {

// Each course's script with the save status that opens it on the course page, the position it is offered
// at there, and the frame its room starts on when chosen from the title (the first by NEW GAME).
struct CourseOnItsPage {
    const char* script;
    const char* status;
    int32_t position;
    int32_t firstFrame;
};
const CourseOnItsPage kCoursesOnTheirPage[kCourseCount] = {{"course1.txt", "", 0, kCourseOneFirstFrame},
                                                           {"course2.txt", "110000", 1, 818},
                                                           {"course3.txt", "111000", 2, 898},
                                                           {"course4.txt", "111100", 3, 978},
                                                           {"course5.txt", "111110", 4, 1058},
                                                           {"course6.txt", "111111", 5, 1139}};

// The courses whose creatures take random numbers start the random state again as their rooms start: each
// meets the same numbers whatever was played before it.
constexpr const char* kReseededCourseRooms = "rm_course3,rm_course5,rm_course6";

// Each course's script and the frame its room starts on in the whole game, which the scripts before it
// decide (0 while it is not yet known).
struct CourseInGame {
    const char* script;
    int32_t firstFrame;
};
const CourseInGame kCoursesInGame[kCourseCount] = {{"course1.txt", kCourseOneFirstFrame},
                                                   {"course2.txt", 3387},
                                                   {"course3.txt", 5857},
                                                   {"course4.txt", 11573},
                                                   {"course5.txt", 17636},
                                                   {"course6.txt", 25609}};

// From the last course's first frame: the ending's room starts on its frame 7666; the closing message
// takes Enter from the ending's 4920th step; the fade reaches the title within 100 steps.
constexpr int32_t kEndingAfterCourseSix = 7666 - 1;
constexpr int32_t kEnterAfterEnding = 4950;
constexpr int32_t kTitleAfterEnter = 100;
// The second NEW GAME's card plays the first course's song 594 frames after the title starts.
constexpr int32_t kSecondCardAfterTitle = 600;

// A script's events without its end, to be followed by more.
std::string WithoutEnd(const std::string& text) {
    return ScriptBeforeFrame(text, std::numeric_limits<int32_t>::max());
}

// NEW GAME on the title that starts on `titleFrame`.
std::string NewGameFrom(int32_t titleFrame) {
    return WithoutEnd(ScriptFromFrame(NewGameScript(), titleFrame));
}

} // namespace

CoursePlay CourseFromTheTitle(int32_t course, int32_t frames, const std::string& name) {
    const CourseOnItsPage& page = kCoursesOnTheirPage[course - 1];
    CoursePlay play;
    play.firstFrame = page.firstFrame;
    play.run.name = name;
    const std::string way = course == 1 ? NewGameScript() : ScriptChoosingCourse(page.position);
    play.run.script = way + WithoutEnd(ScriptFromFrame(PlayScriptText(page.script), page.firstFrame));
    if (*page.status) play.run.saveFile = SaveFileWithCourses(page.status);
    play.run.lastFrame = page.firstFrame - 1 + frames;
    play.run.reseedRooms = kReseededCourseRooms;
    return play;
}

std::string MissingWholeGameCourses() {
    std::string missing;
    for (const CourseInGame& course : kCoursesInGame)
        if (course.firstFrame == 0 ||
            !std::filesystem::exists(std::string(VEL_TEST_DATA_DIR "/play/") + course.script))
            missing += std::string(" ") + course.script;
    return missing;
}

WholeGame AssembleWholeGame(const std::string& name) {
    WholeGame game;
    PlayRun& run = game.run;
    run.name = name;
    run.script = NewGameFrom(1);
    for (int32_t course = 0; course < kCourseCount; ++course) {
        const CourseInGame& played = kCoursesInGame[course];
        game.courseFirstFrames[course] = played.firstFrame;
        run.script += WithoutEnd(ScriptFromFrame(PlayScriptText(played.script), played.firstFrame));
    }
    const int32_t courseSix = kCoursesInGame[kCourseCount - 1].firstFrame;
    game.endingFirstFrame = courseSix + kEndingAfterCourseSix;
    const int32_t enter = game.endingFirstFrame + kEnterAfterEnding;
    run.script += std::to_string(enter) + " key down enter\n" + std::to_string(enter + 2) + " key up enter\n";
    game.titleAgain = enter + kTitleAfterEnter;
    run.script += NewGameFrom(game.titleAgain);
    run.lastFrame = game.titleAgain + kSecondCardAfterTitle;
    // Night in the last course, the credits rolling, the title's banner again.
    run.captureFrames = std::to_string(courseSix + 5300) + "," +
                        std::to_string(game.endingFirstFrame + 1500) + "," +
                        std::to_string(game.titleAgain + 150);
    run.reseedRooms = kReseededCourseRooms;
    run.timeoutSeconds = 900;
    return game;
}
