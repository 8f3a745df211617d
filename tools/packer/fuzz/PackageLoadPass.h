#pragma once
// One pass of the runner over a package, as the program makes it up to the first frame, and its
// clean-up as the program does it: the fuzz target runs this for every input and the tests for the
// writer's packages, so both see what a real pass leaks or reads out of bounds. The fuzz target's pass
// leaves the graphics device out: starting it costs far more than reading a package, and no check of
// the reader needs it (textures are made on first draw).

#include "Code/Code_Main.h"
#include "Base/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Prepare.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Runner/VellmarkM.h"
#include "host/fs/Fs.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

// The consoles in use before a load, put back when it ends.
inline tagIConsole** PackageLoadSavedConsoles() {
    static tagIConsole* saved[3] = {};
    return saved;
}

enum class PackageLoadDevice { Started, Left };

// The program's load of the package file at `path` up to its first frame, with the consoles silenced
// until EndPackageLoad. Answers whether the game was loaded and prepared.
inline bool BeginPackageLoad(const std::string& path, PackageLoadDevice device = PackageLoadDevice::Started) {
    static DummyConsole silent;
    tagIConsole** saved = PackageLoadSavedConsoles();
    saved[0] = DebugConsole;
    saved[1] = ErrorConsole;
    saved[2] = StartupLog;
    CommandLine_ResetAll();
    ParseCommandLine({"-headless", "-game", path}, GamePackagePath);
    DebugConsole = ErrorConsole = StartupLog = &silent;
    InitRunnerGlobals();
    RunnerLoadGame();
    Code_Load(PackageStart, PackageSize);
    return (device == PackageLoadDevice::Left || InitGraphics()) && LoadGameData() && PrepareGame();
}

// Input and sound are not started, so the load ends with the pass end (the process keeps its window
// state and settings); the consoles come back.
inline void EndPackageLoad() {
    Runner_FreePass();
    CommandLine_ResetAll();
    tagIConsole** saved = PackageLoadSavedConsoles();
    DebugConsole = saved[0];
    ErrorConsole = saved[1];
    StartupLog = saved[2];
}

// The package is read from a file as the program reads it: "-game" names a file in a folder of this
// process. Answers whether the game was loaded and prepared.
inline bool RunPackageLoadPass(const uint8_t* data, size_t size,
                               PackageLoadDevice device = PackageLoadDevice::Started) {
    const std::string folder = host::TempDirectory() + "/vel_load_pass_" + std::to_string(getpid());
    host::MakeDirectory(folder.c_str());
    const std::string path = folder + "/game.vmk";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const bool loaded = BeginPackageLoad(path, device);
    EndPackageLoad();
    host::RemoveTree(folder.c_str());
    return loaded;
}
