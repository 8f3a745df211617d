// playback <script> <file>: writes the playback file of a text script (see PlaybackScript.h).
#include "tools/playback/PlaybackScript.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: playback <script> <file>\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // A folder opens as a stream but reads as nothing, which would pass for an empty script.
    if (!in || std::filesystem::is_directory(argv[1])) {
        std::fprintf(stderr, "%s: cannot read the script\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    playback::Script script;
    std::string error;
    if (!playback::ParseScript(text.str(), argv[1], script, error) ||
        !playback::WritePlaybackFile(script, argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
