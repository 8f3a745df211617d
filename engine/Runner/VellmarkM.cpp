#include "Runner/VellmarkM.h"

#include "Code/ScriptTraceFrame.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Vellmark.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"
#include "host/fs/Fs.h"
#include "host/window/Window.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::vector<std::string> CommandLineTokens;
std::string GamePackagePath;
bool RestartRequested = false;
bool FirstPass = true;
bool QuitReceived = false;

namespace {

// Static initialisation runs on the main thread; Runner_Main records it again to be sure.
std::thread::id s_MainThread = std::this_thread::get_id();
std::string s_ExecutablePath;
std::string s_GameDirectory;
bool s_GameDirectoryKnown = false;

} // namespace

// ---- Message pump ----

bool IsMainThread() {
    return std::this_thread::get_id() == s_MainThread;
}

void ProcessMessages() {
    if (!IsMainThread()) return;
    host::WindowMessage message;
    while (host::Window_PeekMessage(message)) {
        if (message.message == host::WM_QUIT) {
            // Messages behind the quit stay queued for the next pump.
            Run_Running = false;
            QuitReceived = true;
            return;
        }
        Window_Procedure(message.message, message.wParam, message.lParam);
    }
}

void PostQuit() {
    host::Window_PostQuit();
}

void Win32_Init() {
    host::Events_Init();
    std::memset(&PlatformInputBlock, 0, sizeof PlatformInputBlock);
}

void Win32_Shutdown() {}

// ---- Paths ----

const char* GetExecutablePath() {
    if (s_ExecutablePath.empty()) {
        char path[4096];
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length > 0) s_ExecutablePath.assign(path, static_cast<size_t>(length));
    }
    return s_ExecutablePath.c_str();
}

const char* GetGameDirectory() {
    if (!s_GameDirectoryKnown) {
        size_t cut = GamePackagePath.rfind('/');
        if (cut == std::string::npos) cut = GamePackagePath.rfind('\\');
        s_GameDirectory = (cut == std::string::npos ? std::string() : GamePackagePath.substr(0, cut)) + "/";
        s_GameDirectoryKnown = true;
    }
    return s_GameDirectory.c_str();
}

void GameDirectory_Forget() {
    s_GameDirectory.clear();
    s_GameDirectoryKnown = false;
}

namespace {

// The path made absolute against the current folder, "." and ".." resolved by text alone.
std::string MakeAbsolutePath(const std::string& path) {
    std::filesystem::path full(path);
    if (!full.is_absolute()) full = std::filesystem::path(host::CurrentDirectory()) / full;
    return full.lexically_normal().string();
}

// "data.vmk" beside the program, when it can be opened.
void TakeDefaultPackage() {
    std::string exe = GetExecutablePath();
    size_t cut = exe.rfind('/');
    std::string candidate = (cut == std::string::npos ? std::string() : exe.substr(0, cut + 1)) + "data.vmk";
    if (FILE* file = std::fopen(candidate.c_str(), "rb")) {
        std::fclose(file);
        GamePackagePath = candidate;
    }
}

} // namespace

// ---- "@"-named files ----

namespace {

bool IsSafeNamePart(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

// A folder on the way: made when missing; an existing one must be a real folder, not a link.
bool EnsureRealDirectory(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

} // namespace

bool MoveAtNamedFile(const char* name) {
    if (!name || !std::strchr(name, '@')) return false;
    std::vector<std::string> parts;
    const char* start = name;
    for (const char* at = std::strchr(start, '@'); at; at = std::strchr(start, '@')) {
        parts.emplace_back(start, static_cast<size_t>(at - start));
        start = at + 1;
    }
    parts.emplace_back(start);
    for (const std::string& part : parts)
        if (!IsSafeNamePart(part)) return false;

    std::string target;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        target += parts[i];
        if (!EnsureRealDirectory(target)) return false;
        target += '/';
    }
    target += parts.back();
    return host::MoveWithoutReplacing(name, target.c_str());
}

void MoveAtNamedFiles() {
    DIR* folder = opendir(".");
    if (!folder) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' || !std::strchr(name, '@')) continue; // hidden, or nothing to move
        struct stat info;
        if (lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (!(info.st_mode & S_IWUSR)) continue; // read-only
        names.emplace_back(name);
    }
    closedir(folder);
    for (const std::string& name : names)
        MoveAtNamedFile(name.c_str());
}

// ---- Splash ----

namespace {
constexpr uint32_t kInfoBuiltInSplash = 0x10000;
void* s_SplashBytes = nullptr;
int s_SplashSize = 0;
int s_SplashFramesDrawn = 0;

// The splash image is there to draw: the built-in one needs the embedded image table.
bool SplashImageReady() {
    if (PackageHeader.infoFlags & kInfoBuiltInSplash) return EmbeddedImages_Get() != nullptr;
    if (!s_SplashBytes) s_SplashBytes = LoadSave_ReadBundleFile("splash.png", &s_SplashSize);
    return s_SplashBytes != nullptr;
}
} // namespace

bool ShouldShowSplash() {
    return (PackageHeader.infoFlags & kInfoBuiltInSplash) || LoadSave_BundleFileExists("splash.png");
}

void DrawSplash(int frame) {
    if (frame < 0) {
        MemoryManager_Free(s_SplashBytes);
        s_SplashBytes = nullptr;
        s_SplashSize = 0;
        return;
    }
    if (!SplashImageReady()) return;
    // The image itself is drawn once the renderer can make textures; the timing holds already.
    // On the runner's clock, so a test run on the virtual clock sees the two seconds without waiting.
    if (s_SplashFramesDrawn > 0) Timing_Sleep(500 * 1000);
    ++s_SplashFramesDrawn;
}

void ShowSplash() {
    if (CommandLine.headless || !ShouldShowSplash()) return;
    for (int i = 0; i < 5; ++i) {
        Start_Frame();
        DrawSplash(i);
        End_Frame(true);
        ProcessMessages();
    }
    DrawSplash(-1);
}

// ---- Headless crash handler ----

namespace {

volatile sig_atomic_t s_Crashing = 0;

void WriteOut(const char* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void PrintScriptCallStack() {
    const ScriptTraceFrame* frame = StackTraceHead ? *StackTraceHead : nullptr;
    char line[512];
    for (int depth = 0; frame && depth < 4096; ++depth, frame = frame->previous) {
        const char* name = frame->name ? frame->name : "<unknown>";
        if (frame->line < 0)
            std::snprintf(line, sizeof line, "%s\n", name);
        else
            std::snprintf(line, sizeof line, "%s:%d\n", name, frame->line + 1);
        WriteOut(line);
    }
}

void OnReportTimeout(int) {
    _exit(1);
}

void HeadlessExceptionFilter(int signal, siginfo_t* info, void*) {
    if (s_Crashing) _exit(1);
    s_Crashing = 1;
    WriteOut("\nException detected during headless!\nVEL stack frame is!\n");
    PrintScriptCallStack();
    // The report may need locks the crashed code held: give it two seconds, then go anyway.
    std::signal(SIGALRM, OnReportTimeout);
    alarm(2);
    char text[128];
    std::snprintf(text, sizeof text, "Exception happened code=%08x address=%p", static_cast<unsigned>(signal),
                  info ? info->si_addr : nullptr);
    ReportError(text, true);
    _exit(1);
}

} // namespace

void InstallHeadlessCrashHandler() {
    struct sigaction action {};
    action.sa_sigaction = HeadlessExceptionFilter;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}

// ---- Entry and restart loop ----

namespace {

// A deliberate fault for the tests of the crash handler (VEL_TEST_CRASH=1 in the environment).
void CrashWhenTestAsks() {
    const char* crash = std::getenv("VEL_TEST_CRASH");
    if (crash && std::strcmp(crash, "1") == 0) std::raise(SIGSEGV);
}

} // namespace

bool Runner_BeginPass() {
    RestartRequested = false;
    TakeDefaultPackage();
    ParseCommandLine(CommandLineTokens, GamePackagePath);
    if (CommandLine.headless) {
        InstallHeadlessCrashHandler();
        CrashWhenTestAsks();
    }
    if (!GamePackagePath.empty()) GamePackagePath = MakeAbsolutePath(GamePackagePath);
    if (!InitRunnerGlobals()) return false;
    Runner_ApplyLaunchFolders();
    Runner_Startup();
    host::Window_Raise();
    return true;
}

bool Runner_RunFrame() {
    if (!Run_Running) return false;
    IO_TakePlatformInput();
    MainLoop_Iteration();
    ProcessMessages();
    return Run_Running;
}

bool Runner_EndPass() {
    if (!Run_Running) Run_Finish();
    Runner_EndLoop();
    PostQuit();
    Runner_Shutdown();
    Runner_PrepareRestart();
    Runner_FreeGlobals();
    FirstPass = false;
    return RestartRequested;
}

bool Runner_RunPass() {
    if (!Runner_BeginPass()) return false;
    while (Runner_RunFrame()) {
    }
    return Runner_EndPass();
}

int Runner_Main(int argc, char** argv) {
    s_MainThread = std::this_thread::get_id();
    CommandLineTokens.assign(argv, argv + argc);
    TestSwitches_Read();
    MoveAtNamedFiles();
    // A pass that failed to start fails the process, even when an exit target ran well after it.
    bool anyPassFailed = false;
    for (bool again = true; again;) {
        again = Runner_RunPass();
        anyPassFailed = anyPassFailed || Runner_StartupFailed;
    }
    host::Events_Shutdown();
    return anyPassFailed ? 1 : 0;
}
