/*
 * Flushes by hand what _Exit skips, then ends the process.
 */
#include "Base/Process.h"
#include "Base/LoadSave.h"
#include <cstdio>
#include <cstdlib>

void EndProcessNow(int exitCode) {
    fflush(nullptr);
    LoadSave_SyncWrittenFolders();
    std::_Exit(exitCode);
}
