/*
 * Starts a built program as a child process and gathers its output, with helpers that prepare its
 * input files and environment and read back what it leaves. RunBrisella forks; the child half,
 * RunChild, sets up its surroundings and becomes the program, while the parent drains both pipes
 * until they close or the deadline passes, then reaps the child. The package helpers write a file
 * first and go through RunBrisella, so a file must be complete before the launch. Nothing is
 * shared between runs except the folders the caller names.
 */
#include "ProgramRun.h"
#include "tools/playback/PlaybackScript.h"

#include <filesystem>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A leading slash marks a full path, which is returned as given; other names are looked up in the
// build folder compiled in as VEL_TEST_BIN_DIR.
std::string ProgramPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return std::string(VEL_TEST_BIN_DIR) + "/" + name;
}

namespace {

// Takes at most one buffer per call, so the caller's poll loop can serve both pipes in turn. A
// read of 0 means every write end is closed and ends the stream; an interrupted read leaves it
// open for another try.
void ReadInto(int fd, std::string& text, bool& open) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        text.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
        open = false;
}

[[noreturn]] void RunChild(const ProgramRun& run, const std::string& program, int outFd, int errFd) {
    // A test ended by ctest's timeout takes its program with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The pipes take the place of standard output and error before the exec, which keeps
    // descriptors 1 and 2 open for the new program.
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    // The folder changes before the exec, so relative names in the arguments are resolved from it.
    // A failure ends the child with 127, which the parent sees as the exit code.
    if (!run.folder.empty() && chdir(run.folder.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : run.env)
        setenv(name.c_str(), value.c_str(), 1);
    // Removal comes after the additions, so a name listed in both env and unset ends up absent.
    for (const std::string& name : run.unset)
        unsetenv(name.c_str());
    // The pointers borrow the strings of run and program, which outlive the exec. The cast is
    // needed only for execv's signature, and the list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers copied
    // from the test by fork, which would otherwise run or print twice.
    _exit(127);
}

} // namespace

ProgramResult RunBrisella(const ProgramRun& run) {
    ProgramResult result;
    std::string program = ProgramPath(run.program);
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
    pid_t child = fork();
    if (child == 0) RunChild(run, program, outPipe[1], errPipe[1]);
    // The parent must drop its copies of the write ends, or the reads would never report the end
    // of output after the program exits.
    close(outPipe[1]);
    close(errPipe[1]);
    if (run.onStart) run.onStart(child);
    bool outOpen = true, errOpen = true, timedOut = false;
    // One deadline covers the whole run, however often output arrives; the steady clock keeps it
    // unaffected by changes of the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd fds[2] = {{outPipe[0], outOpen ? short(POLLIN) : short(0), 0},
                         {errPipe[0], errOpen ? short(POLLIN) : short(0), 0}};
        // An interrupted poll leaves revents at the 0 set above, so nothing is read and the loop
        // works out the remaining time again.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        if (outOpen && fds[0].revents) ReadInto(outPipe[0], result.out, outOpen);
        if (errOpen && fds[1].revents) ReadInto(errPipe[0], result.err, errOpen);
        if (run.onOutput) run.onOutput(result.out, result.err);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and reports its own usage in the same call; Linux gives ru_maxrss in
    // kilobytes, hence the factor.
    if (wait4(child, &status, 0, &usage) == child) result.peakResidentBytes = int64_t(usage.ru_maxrss) * 1024;
    // A program killed by a signal or by the deadline keeps the exit code -1, which tells a crash
    // from an ordinary failure code.
    if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

size_t PackageChunkData(const std::vector<uint8_t>& package, const char* tag) {
    auto word = [&](size_t at) {
        uint32_t value;
        std::memcpy(&value, &package[at], 4);
        return value;
    };
    // Chunks follow the first 8 bytes, each a 4-byte tag, a 4-byte length and data padded to a
    // multiple of 4. A length of 5 takes 8 bytes of data, so a chunk at 8 is followed by one at
    // 24. A found offset is at least 16, which leaves 0 free to mean none.
    for (size_t at = 8; at + 8 <= package.size(); at += 8 + ((word(at + 4) + 3) & ~3u))
        if (std::memcmp(&package[at], tag, 4) == 0) return at + 8;
    return 0;
}

void WritePackageFile(const std::string& path, const std::vector<uint8_t>& package) {
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before a program is started on the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
}

std::vector<std::pair<std::string, std::string>> RepeatableRunSettings(const std::string& home, int lastFrame,
                                                                       const std::string& captureFolder,
                                                                       const std::string& captureFrames,
                                                                       const std::string& reseedRooms) {
    std::vector<std::pair<std::string, std::string>> settings = {
        {"VEL_DISPLAY", "none"},
        {"XDG_DATA_HOME", home},
        {"VEL_TEST", "1"},
        {"VEL_TEST_CLOCK", "virtual"},
        {"VEL_TEST_SEED", "7"},
        {"VEL_TEST_FRAMES", std::to_string(lastFrame)},
        {"VEL_TEST_DRAW", "captured"}};
    // Without a capture folder the list of frames is ignored.
    if (!captureFolder.empty()) {
        settings.emplace_back("VEL_TEST_CAPTURE", captureFolder);
        settings.emplace_back("VEL_TEST_CAPTURE_FRAMES", captureFrames);
    }
    if (!reseedRooms.empty()) settings.emplace_back("VEL_TEST_RESEED_ROOMS", reseedRooms);
    return settings;
}

std::vector<TracePoint> TracedPoints(const std::string& err) {
    std::vector<TracePoint> points;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        TracePoint point;
        // A line counts only if all six words parse and the first is "trace": "trace 12 rm_a obj_b
        // 3 4.5" gives frame 12 at (3, 4.5). Other output on standard error is passed over.
        if (words >> tag >> point.frame >> point.room >> point.object >> point.x >> point.y && tag == "trace")
            points.push_back(point);
    }
    return points;
}

ProgramRun HeadlessPlayRun(const std::string& package, const std::string& log, const std::string& folder) {
    ProgramRun run;
    run.program = "brisella_fixture_play";
    run.args = {"-headless", "-game", package, "-output", log, "-debugoutput", log};
    run.folder = folder;
    return run;
}

ProgramResult RunFixturePackage(const std::string& work, const std::string& home,
                                const std::vector<uint8_t>& package,
                                const std::vector<std::pair<std::string, std::string>>& settings) {
    WritePackageFile(work + "/game.pkg", package);
    ProgramRun run;
    run.program = "brisella_fixture";
    run.args = {"-game", "game.pkg", "-debugoutput", "debug.txt"};
    run.folder = work;
    run.env = {{"VEL_DISPLAY", "none"}, {"XDG_DATA_HOME", home}, {"VEL_TEST", "1"}, {"VEL_AUDIO", "none"}};
    // The caller's settings come last and RunChild sets them in order, so they override the
    // defaults above.
    run.env.insert(run.env.end(), settings.begin(), settings.end());
    return RunBrisella(run);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WritePlaybackScript(const std::string& text, const std::string& name, const std::string& path) {
    playback::Script script;
    std::string error;
    // An empty result means success, so a failure without a message of its own gets a stand-by
    // text.
    if (!playback::ParseScript(text, name, script, error)) return error.empty() ? "unreadable script" : error;
    if (!playback::WritePlaybackFile(script, path, error)) return error.empty() ? "not written" : error;
    return "";
}

std::string FindFile(const std::string& folder, const std::string& name) {
    // The order of the walk is unspecified, so with several files of that name any of them may be
    // returned. The folder must exist, or the iterator throws.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == name) return entry.path().string();
    return "";
}
