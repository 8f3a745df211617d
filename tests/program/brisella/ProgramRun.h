#pragma once
// Runs the built brisella program as a child process and collects what it printed.

#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    int exitCode = -1; // -1 when the program did not end by itself in time
    std::string out;   // standard output
    std::string err;   // standard error
};

struct ProgramRun {
    std::vector<std::string> args;                        // without the program path
    std::vector<std::pair<std::string, std::string>> env; // added to (or replacing) the test's own
    std::string folder;                                   // working folder; empty: the test's own
    int timeoutSeconds = 30;
};

// The path of the built program (VEL_TEST_BIN/brisella).
std::string BrisellaPath();
ProgramResult RunBrisella(const ProgramRun& run);
