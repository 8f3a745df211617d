#pragma once
// One pass of the runner over a package, as the program makes it up to the first frame, and its
// clean-up as the program does it: the fuzz target runs this for every input and the tests for the
// writer's packages, so both see what a real pass leaks or reads out of bounds.

#include "Code/Code_Main.h"
#include "Runner/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Prepare.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Vellmark.h"
#include "Runner/VellmarkM.h"
#include "host/fs/Fs.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

// The package is read from a file as the program reads it: "-game" names a file in a folder of this
// process. Answers whether the game was loaded and prepared.
inline bool RunPackageLoadPass(const uint8_t* data, size_t size) {
    static DummyConsole silent;
    const std::string folder = host::TempDirectory() + "/vel_load_pass_" + std::to_string(getpid());
    host::MakeDirectory(folder.c_str());
    const std::string path = folder + "/game.vmk";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    tagIConsole* consoles[] = {DebugConsole, ErrorConsole, StartupLog};
    CommandLine_ResetAll();
    ParseCommandLine({"-headless", "-game", path}, GamePackagePath);
    DebugConsole = ErrorConsole = StartupLog = &silent;
    InitRunnerGlobals();
    RunnerLoadGame();
    Code_Load(PackageStart, PackageSize);
    // Input and sound are not started, so the pass ends with the shutdown steps.
    const bool loaded = InitGraphics() && LoadGameData() && PrepareGame();
    Runner_Shutdown();
    Runner_FreeGlobals();
    host::RemoveTree(folder.c_str());
    CommandLine_ResetAll();
    DebugConsole = consoles[0];
    ErrorConsole = consoles[1];
    StartupLog = consoles[2];
    return loaded;
}
