// The JSON, zip and CSV built-ins.
#include <string>
#include "Function/Function_File_Builtins.h"
#include "Run/Run_Command.h"
#include "Support/Support_Various.h"

VEL_BUILTIN(F_ZipUnzip) {
    const char* archive = GivenString(args, argc, 0);
    const std::string archivePath = File_ExistingLocation(archive, true);
    const std::string folder = File_SaveLocation(GivenString(args, argc, 1));
    if (folder.empty()) {
        File_SetNumber(result, 0);
        return;
    }
    File_SetNumber(result, Command_ZipUnzip(archivePath.c_str(), folder.c_str(), 0, 0, nullptr));
}

VEL_BUILTIN(F_LoadCSV) {
    if (argc < 1 || ValueKind(&args[0]) != VALUE_STRING) {
        File_Report("load_csv - parameter should be a filename");
        File_SetNumber(result, -1);
        return;
    }
    File_SetNumber(result, LoadCSV(GivenString(args, argc, 0)));
}
