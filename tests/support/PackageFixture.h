#pragma once
// Loading writer-made packages the way the runner does, and capturing what the loader prints.

#include "Code/Code_Main.h"
#include "Code/VM_GC.h"
#include "Graphics/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Runner/Runner_Form.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Little-endian words of package bytes, for tests that inspect or damage them.
inline uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return Package_ReadU32(bytes.data() + at);
}
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// A console that keeps everything written to it.
class CaptureConsole final : public tagIConsole {
  public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        char buffer[4096];
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    // The lines that begin with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at + 1);
            if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    std::string text;
};

// Routes the three consoles to captures for the scope.
class ConsoleCapture {
  public:
    ConsoleCapture() : debug_(DebugConsole), error_(ErrorConsole), startup_(StartupLog) { Install(); }
    // Routes the consoles here again (after something that resets them, such as CommandLine_ResetAll).
    void Install() {
        DebugConsole = &debug;
        ErrorConsole = &error;
        StartupLog = &startup;
    }
    ~ConsoleCapture() {
        DebugConsole = debug_;
        ErrorConsole = error_;
        StartupLog = startup_;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    CaptureConsole debug, error, startup;

  private:
    tagIConsole *debug_, *error_, *startup_;
};

struct PackageLoadResult {
    bool firstPass;
    bool secondPass;
};

// Both passes over a fresh writable copy of the bytes, as one pass of the restart loop makes them.
// The objects of the last package's script library go with it, as at the end of a pass: a later test that
// empties the object registry would otherwise orphan them.
inline void FreePackage() {
    Objects_DestroyAll();
    FreeGameData();
}

inline PackageLoadResult LoadPackageBytes(const std::vector<uint8_t>& bytes) {
    FreePackage();
    PackageSize = static_cast<uint32_t>(bytes.size());
    PackageStart = static_cast<uint8_t*>(VEL_ALLOC(PackageSize, false));
    if (PackageStart) memcpy(PackageStart, bytes.data(), bytes.size());
    bool first = Code_Load(PackageStart, PackageSize);
    bool second = LoadGameData();
    return {first, second};
}

// Fresh command line, captured consoles and an empty texture table around each test; the package
// and its tables are freed afterwards.
class PackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CommandLine_ResetAll();
        consoles.Install();
        Texture_ResetTable();
    }
    void TearDown() override {
        FreePackage();
        Texture_ResetTable();
        CommandLine_ResetAll();
    }
    ConsoleCapture consoles;
};
