// The playback command: a script in, a playback file out, or a message naming the bad line and no file.
#include "ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

ProgramResult RunPlaybackOn(const TempFolder& folder, const std::string& scriptFile) {
    ProgramRun run;
    run.program = "tools/playback/playback";
    run.args = {scriptFile, "out.play"};
    run.folder = folder.Path();
    return RunBrisella(run);
}

ProgramResult RunPlayback(const TempFolder& folder, const std::string& script) {
    std::ofstream(folder / "s.txt") << script;
    return RunPlaybackOn(folder, "s.txt");
}

TEST(PlaybackCommand, WritesTheFramesOfAScript) {
    TempFolder folder;
    const ProgramResult result = RunPlayback(folder, "10 key down right\n40 key up right\nend 60\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(std::filesystem::file_size(folder / "out.play"), 182040u);
}

TEST(PlaybackCommand, ABadLineEndsWithOneAndWritesNoFile) {
    TempFolder folder;
    const ProgramResult result = RunPlayback(folder, "10 key down right\n40 key up sideways\nend 60\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "s.txt:2: unknown key \"sideways\"\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.play"));
}

// A missing script and a folder in its place are both told as unreadable, not taken for an empty script.
TEST(PlaybackCommand, AScriptThatCannotBeReadEndsWithOneAndWritesNoFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder.txt");
    for (const char* script : {"missing.txt", "folder.txt"}) {
        const ProgramResult result = RunPlaybackOn(folder, script);
        EXPECT_EQ(result.exitCode, 1) << script;
        EXPECT_EQ(result.err, std::string(script) + ": cannot read the script\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.play")) << script;
    }
}

} // namespace
