// The game started on a save area that is full: it plays on, the error console names each file it could
// not write and the reason once, and the player's save file stays as it was, byte for byte.
#include "ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The save area is a 64 KiB file system of the run's own (a private mount in a user namespace, made
// by util-linux's unshare), filled up after the player's save file was put in; the save file is copied
// out when the game has ended, since the mount ends with the run.
TEST(FullSaveAreaProgram, TheStartSaysWhyItCannotSaveAndKeepsTheOldSave) {
    if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare program";
    TempFolder work, home, out;
    const std::string old = "[Misc]\r\nVersion=\"beta2\"\r\n[Unlocked Courses]\r\nstatus=\"110000\"\r\n"
                            "[Config]\r\nScale=\"2\"\r\n";
    std::ofstream(work / "old.ini", std::ios::binary) << old;
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs \"$XDG_DATA_HOME\" || exit 77\n"
        "mkdir \"$XDG_DATA_HOME/Brisella\" && cp old.ini \"$XDG_DATA_HOME/Brisella/save_data.ini\"\n"
        "dd if=/dev/zero of=\"$XDG_DATA_HOME/filler\" bs=4096 2>/dev/null\n"
        "\"$0\" -headless -output errors.log -debugoutput debug.log\n"
        "code=$?\n"
        "cp \"$XDG_DATA_HOME/Brisella/save_data.ini\" \"$1/save_data.ini\"\n"
        "ls \"$XDG_DATA_HOME/Brisella\" > \"$1/entries.txt\"\n"
        "exit $code\n";
    ProgramRun run;
    run.program = "/usr/bin/unshare";
    run.args = {"--user", "--map-root-user",       "--mount", "--", "/bin/sh", "-c",
                script,   ProgramPath("brisella"), out.Path()};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 30);
    const ProgramResult result = RunBrisella(run);
    if (result.exitCode == 77 || (result.exitCode != 0 && result.err.find("unshare") != std::string::npos))
        GTEST_SKIP() << "this system lets no test mount a small file system: " << result.err;
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string errors = ReadText(work / "errors.log");
    EXPECT_EQ(Occurrences(errors, "Could not write save_data.ini: No space left on device\n"), 1u) << errors;
    // Each file the game failed to write is told once, with the reason (the start also saves a sprite
    // strip, "sheet.png").
    std::istringstream lines(errors);
    std::set<std::string> told;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Could not write ", 0) != 0) continue;
        EXPECT_TRUE(told.insert(line).second) << line;
        EXPECT_NE(line.find(": No space left on device"), std::string::npos) << line;
    }
    EXPECT_EQ(ReadText(out / "save_data.ini"), old);
    EXPECT_EQ(ReadText(out / "entries.txt"), "save_data.ini\n") << "no temporary or test file left";
}

} // namespace
