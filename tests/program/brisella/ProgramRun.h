#pragma once
// Runs the built brisella program as a child process and collects what it printed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    int exitCode = -1; // -1 when the program did not end by itself in time
    std::string out;   // standard output
    std::string err;   // standard error
    // The most memory the program held resident at once (counting the test's own pages it began with
    // before it became the program, so never less than the truth); -1 when unknown.
    int64_t peakResidentBytes = -1;
};

struct ProgramRun {
    std::string program = "brisella"; // or "brisella_fixture" (no embedded package), or a full path
    std::vector<std::string> args;    // without the program path
    std::vector<std::pair<std::string, std::string>> env; // added to (or replacing) the test's own
    std::vector<std::string> unset;                       // taken out of the test's own
    std::string folder;                                   // working folder; empty: the test's own
    // A run still going after this is taken for a hang and killed; far above any run's length, since a
    // loaded machine runs several times slower (ctest's timeout still bounds the whole test).
    int timeoutSeconds = 120;
    // Sees the output gathered so far each time more arrives (on the thread that runs the program).
    std::function<void(const std::string& out, const std::string& err)> onOutput;
    // Told the program's process id once it runs, before any output is seen (to send it a signal).
    std::function<void(int pid)> onStart;
};

// A headless run of brisella_fixture_play on a package file in the folder, its output and debug output
// both going to the log.
ProgramRun HeadlessPlayRun(const std::string& package, const std::string& log, const std::string& folder);

// The path of a built program in the build folder.
std::string ProgramPath(const std::string& name);
ProgramResult RunBrisella(const ProgramRun& run);

// The path of the first file of that name under the folder (the save area's game folder is named by
// the package), "" when there is none.
std::string FindFile(const std::string& folder, const std::string& name);

// The whole content of a file (a log, a save file, a script), "" when it cannot be read.
std::string ReadText(const std::string& path);

// Writes the playback file of an input script's text for a run with "-playback": "" when written, else
// what was wrong with the script or the file.
std::string WritePlaybackScript(const std::string& text, const std::string& name, const std::string& path);

// Writes package bytes to a file, for a run with "-game".
void WritePackageFile(const std::string& path, const std::vector<uint8_t>& package);

// The settings of a repeatable headless run: no window, the save area under the home folder, the virtual
// clock, seed 7, the game ended after the last frame, and the listed frames ("30,120") captured into the
// folder when one is given; only the start, the first frame and the captured frames are drawn. The rooms
// named in reseedRooms ("rm_course6") restart the random state from the seed each time they start.
std::vector<std::pair<std::string, std::string>> RepeatableRunSettings(const std::string& home, int lastFrame,
                                                                       const std::string& captureFolder = "",
                                                                       const std::string& captureFrames = "",
                                                                       const std::string& reseedRooms = "");

// One line of the trace switch's output: where an instance of a traced object stood after a frame's step.
struct TracePoint {
    long long frame = 0;
    std::string room, object;
    double x = 0, y = 0;
};
// The trace lines of a run's standard error, in their order.
std::vector<TracePoint> TracedPoints(const std::string& err);

// The data offset of the first chunk with the tag in package bytes, 0 when there is none.
size_t PackageChunkData(const std::vector<uint8_t>& package, const char* tag);
// Writes the package as game.pkg into the work folder and runs brisella_fixture on it headless and
// silent, with the save area under the home folder and any further settings.
ProgramResult RunFixturePackage(const std::string& work, const std::string& home,
                                const std::vector<uint8_t>& package,
                                const std::vector<std::pair<std::string, std::string>>& settings = {});

// The save file a first start of the game leaves: the start writes the version and the three settings,
// and the self-test's Save System module loads and rewrites it once more after putting it back, which
// turns the INI facility's order of sections and keys round.
inline const char kSaveFileAfterFirstStart[] = "[Config]\r\n"
                                               "Scale=\"1.000000\"\r\n"
                                               "Music Volume=\"100.000000\"\r\n"
                                               "Fullscreen Mode=\"0.000000\"\r\n"
                                               "[Misc]\r\n"
                                               "Version=\"beta2\"\r\n";
