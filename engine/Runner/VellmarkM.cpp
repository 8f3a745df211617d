#include "Runner/VellmarkM.h"

#include "Value/ScriptTraceFrame.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Function/Function_Quoll.h"
#include "Network/Network.h"
#include "Run/Run_Main.h"
#include "Run/Run_Step.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_TestSwitches.h"
#include "Steam/Steam_Bridge.h"
#include "Store/IAP_Store.h"
#include "Support/Support_Various.h"
#include "host/fs/Fs.h"
#include "host/gpu/Gpu.h"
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
constexpr int32_t kBuiltInSplashImage = 17;
void* s_SplashBytes = nullptr;
int s_SplashSize = 0;
int s_SplashFramesDrawn = 0;
// Made once per splash and freed after it: a texture kept past the pass would outlive the device that a
// restart makes again.
CNativeTexture* s_SplashTexture = nullptr;

struct SplashImage {
    CNativeTexture* texture = nullptr;
    int32_t width = 0, height = 0; // the image's own size; its texture may be rounded up
};

SplashImage BuiltInSplash() {
    SplashImage image;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!EmbeddedImages_Entry(kBuiltInSplashImage, &bytes, &size)) return image;
    if (!s_SplashTexture) s_SplashTexture = NativeTexture_LoadEmbedded(kBuiltInSplashImage);
    if (!PNG_ReadSize(bytes, size, &image.width, &image.height, false)) return image;
    image.texture = s_SplashTexture;
    return image;
}

SplashImage FileSplash() {
    SplashImage image;
    if (!s_SplashBytes) s_SplashBytes = LoadSave_ReadBundleFile("splash.png", &s_SplashSize);
    if (!s_SplashBytes) return image;
    TextureInfo info;
    if (!s_SplashTexture) {
        s_SplashTexture = NativeTexture_LoadFromMemory(static_cast<uint8_t*>(s_SplashBytes), s_SplashSize,
                                                       &info, TEXTURE_FORMAT_FROM_IMAGE, 0);
    }
    if (!PNG_ReadSize(static_cast<const uint8_t*>(s_SplashBytes), uint32_t(s_SplashSize), &image.width,
                      &image.height, false))
        return image;
    image.texture = s_SplashTexture;
    return image;
}

// The quad's rectangle: the image's aspect kept, centred, filling the window along one side.
void FitSplash(float windowWidth, float windowHeight, float imageWidth, float imageHeight, float& left,
               float& top, float& right, float& bottom) {
    left = 0, top = 0, right = windowWidth, bottom = windowHeight;
    if (imageHeight == 0 || windowHeight == 0) return;
    const float imageAspect = imageWidth / imageHeight, windowAspect = windowWidth / windowHeight;
    if (windowAspect > imageAspect) {
        const float margin = (1.0f - imageAspect / windowAspect) / 2.0f;
        left = windowWidth * margin, right = windowWidth * (1.0f - margin);
    } else if (imageAspect > windowAspect) {
        const float margin = (1.0f - windowAspect / imageAspect) / 2.0f;
        top = windowHeight * margin, bottom = windowHeight * (1.0f - margin);
    }
}

void DrawSplashQuad(const SplashImage& image) {
    const float windowWidth = float(DisplayState.backBufferWidth);
    const float windowHeight = float(DisplayState.backBufferHeight);
    float left, top, right, bottom;
    FitSplash(windowWidth, windowHeight, float(image.width), float(image.height), left, top, right, bottom);
    float identity[16];
    Matrix_Identity(identity);
    Graphics_SetMatrix(MATRIX_WORLD, identity);
    Graphics_SetViewport(0, 0, DisplayState.backBufferWidth, DisplayState.backBufferHeight);
    Graphics_SetupView2D(0.0f, 0.0f, windowWidth, windowHeight, 0.0f);
    // An image whose texture was rounded up to a power of two lies in its top-left corner.
    const float u = image.texture->width > 0 ? float(image.width) / float(image.texture->width) : 1.0f;
    const float v = image.texture->height > 0 ? float(image.height) / float(image.texture->height) : 1.0f;
    auto* vertices = static_cast<VertexTextured*>(
        Graphics_AllocVerts(host::gpu::PT_TRIANGLEFAN, image.texture, VERTEX_SIZE_TEXTURED, 4));
    if (!vertices) return;
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    vertices[0] = {left, top, 1.0f, kWhite, 0.0f, 0.0f};
    vertices[1] = {right, top, 1.0f, kWhite, u, 0.0f};
    vertices[2] = {right, bottom, 1.0f, kWhite, u, v};
    vertices[3] = {left, bottom, 1.0f, kWhite, 0.0f, v};
}

// The texture goes before the bytes it may have been made from.
void ReleaseSplash() {
    if (s_SplashTexture) {
        NativeTexture_Free(s_SplashTexture);
        s_SplashTexture = nullptr;
    }
    MemoryManager_Free(s_SplashBytes);
    s_SplashBytes = nullptr;
    s_SplashSize = 0;
}
} // namespace

bool ShouldShowSplash() {
    return (PackageHeader.infoFlags & kInfoBuiltInSplash) || LoadSave_BundleFileExists("splash.png");
}

void DrawSplash(int frame) {
    if (frame < 0) {
        ReleaseSplash();
        return;
    }
    const bool builtIn = (PackageHeader.infoFlags & kInfoBuiltInSplash) != 0;
    if (builtIn && !EmbeddedImages_Get()) return;
    const SplashImage image = builtIn ? BuiltInSplash() : FileSplash();
    if (!builtIn && !s_SplashBytes) return;
    // A file that is there but is no image still holds the splash's time, on black.
    if (image.texture) DrawSplashQuad(image);
    // On the runner's clock, so a test run on the virtual clock sees the two seconds without waiting.
    if (s_SplashFramesDrawn > 0) Timing_Sleep(500 * 1000);
    ++s_SplashFramesDrawn;
}

void ShowSplash() {
    if (CommandLine.headless || !ShouldShowSplash()) return;
    const int interpolation = GPU_GetTexInterpolation();
    GPU_SetTexInterpolationAll(true);
    for (int i = 0; i < 5; ++i) {
        Start_Frame();
        Graphics_Clear(0xFF000000, 1.0f, 0, 1 | 2);
        DrawSplash(i);
        Display_CaptureAtFrameEnd(TestSwitches_SplashCapturePath(i));
        End_Frame(true);
        ProcessMessages();
    }
    GPU_SetTexInterpolationAll(interpolation != 0);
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

void TickNetworkAndSteam() {
    Network_Process();
    Steam_Update();
}

// The services the loop's frame steps tick, each where the step has always ticked it: installed as the
// program starts, before any step.
const bool StepServicesInstalled = [] {
    Run_SetStepServices({Function_Quoll_Tick, TickNetworkAndSteam, IAPEvents_Drain});
    return true;
}();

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
