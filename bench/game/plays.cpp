// bench_game_plays <folder> [frames]: writes the input scripts (<play>.txt) and starting save files
// (<play>.ini) of the recorded plays bench/game.sh times, and prints its plan on standard output:
//     play <play> <last frame> <rooms reseeded, or ->
//     span <play> <first frame> <last frame> <room its second frame is in, or -> <name>
// Without frames, the whole game, in spans from card to card; with them, each course's first that many
// frames, played from the title on its own.
#include "tests/program/brisella/PlayThrough.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string g_folder;

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (out.good()) return true;
    std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return false;
}

bool WritePlayFiles(const PlayRun& run) {
    if (!WriteFile(g_folder + "/" + run.name + ".txt", run.script)) return false;
    if (!run.saveFile.empty() && !WriteFile(g_folder + "/" + run.name + ".ini", run.saveFile)) return false;
    std::printf("play %s %d %s\n", run.name.c_str(), run.lastFrame,
                run.reseedRooms.empty() ? "-" : run.reseedRooms.c_str());
    return true;
}

void PrintSpan(const std::string& play, int32_t first, int32_t last, const std::string& room,
               const std::string& name) {
    std::printf("span %s %d %d %s %s\n", play.c_str(), first, last, room.empty() ? "-" : room.c_str(),
                name.c_str());
}

std::string CourseRoom(int32_t course) {
    return "rm_course" + std::to_string(course);
}

int WholeGamePlan() {
    const std::string missing = MissingWholeGameCourses();
    if (!missing.empty()) {
        std::fprintf(stderr, "the whole game lacks course scripts or first frames:%s\n", missing.c_str());
        return 1;
    }
    const WholeGame game = AssembleWholeGame("game");
    if (!WritePlayFiles(game.run)) return 1;
    PrintSpan("game", 1, game.courseFirstFrames[0] - 1, "", "title and first card");
    for (int32_t course = 1; course <= kCourseCount; ++course) {
        const int32_t next = course < kCourseCount ? game.courseFirstFrames[course] : game.endingFirstFrame;
        PrintSpan("game", game.courseFirstFrames[course - 1], next - 1, CourseRoom(course),
                  "course " + std::to_string(course));
    }
    PrintSpan("game", game.endingFirstFrame, game.titleAgain - 1, "", "ending");
    PrintSpan("game", game.titleAgain, game.run.lastFrame, "", "title again");
    PrintSpan("game", 1, game.run.lastFrame, "", "whole game");
    return 0;
}

int CourseWindowsPlan(int32_t frames) {
    for (int32_t course = 1; course <= kCourseCount; ++course) {
        const CoursePlay play = CourseFromTheTitle(course, frames, "course" + std::to_string(course));
        if (!WritePlayFiles(play.run)) return 1;
        PrintSpan(play.run.name, play.firstFrame, play.run.lastFrame, CourseRoom(course),
                  "course " + std::to_string(course));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_game_plays <folder> [frames of each course]\n");
        return 2;
    }
    g_folder = argv[1];
    if (argc == 2) return WholeGamePlan();
    const int frames = std::atoi(argv[2]);
    if (frames < 2) {
        std::fprintf(stderr, "a course's window needs at least 2 frames, not \"%s\"\n", argv[2]);
        return 2;
    }
    return CourseWindowsPlan(frames);
}
