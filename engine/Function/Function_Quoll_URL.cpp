// Opening web pages, mail links and the game's own files, and the page's domain.
#include "Function/Function_Quoll.h"

#include "Function/Function_Builtin.h"
#include "Function/Function_Quoll_Rows.h"
#include "Base/LoadSave.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "host/fs/Fs.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr size_t kUrlLimit = 1024;
constexpr char kFilePrefix[] = "file:/";

double FailToOpen() {
    ReportScriptError("Could not launch openUrl", false);
    return 1.0;
}

// Two slashes in a row lose the first of them, except the pair after a scheme's colon.
std::string CollapseSlashes(std::string url) {
    size_t at = 0;
    while ((at = url.find("//", at)) != std::string::npos) {
        if (at > 0 && url[at - 1] == ':')
            ++at;
        else
            url.erase(at, 1);
    }
    return url;
}

// The opener gets the address as one argument; only web and mail addresses, or the file address
// built for a file of the game, are handed on.
double OpenThroughPlatform(const char* given, bool builtFileUrl) {
    std::string url = given;
    for (char& c : url)
        if (c == '\\') c = '/';
    url = CollapseSlashes(url);
    if (url.size() >= kUrlLimit) {
        DebugConsole->Output("OpenURL: the address is too long.\n");
        return FailToOpen();
    }
    if (!host::UrlIsOpenable(url.c_str(), builtFileUrl)) {
        DebugConsole->Output("OpenURL: only http, https and mailto addresses are opened.\n");
        return FailToOpen();
    }
    if (!host::OpenUrl(url.c_str(), builtFileUrl)) {
        DebugConsole->Output("OpenURL: no opener could be started.\n");
        return FailToOpen();
    }
    return 0.0;
}

// A plain name (no scheme, or a drive letter's colon) names a file of the save area or of the game.
bool NamesAFile(const char* url) {
    const char* colon = std::strchr(url, ':');
    return !colon || colon == url + 1;
}

// The file address of a saved or included file; empty when it is neither.
std::string FileUrl(const char* name) {
    char path[kUrlLimit - sizeof kFilePrefix + 1] = "";
    if (LoadSave_SaveFileExists(name))
        LoadSave_GetSaveFileName(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_GetBundleFileName(path, sizeof path, name);
    else
        return "";
    return std::string(kFilePrefix) + path;
}

void OpenUrlBuiltin(ScriptValue* result, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, 0);
    if (argc != 1) {
        ReportScriptError("Illegal argument count", false);
        return;
    }
    if (ValueKind(&args[0]) != VALUE_STRING) {
        ReportScriptError("Illegal argument type", false);
        return;
    }
    const char* url = GivenString(args, argc, 0);
    if (NamesAFile(url)) {
        const std::string fileUrl = FileUrl(url);
        if (fileUrl.empty()) {
            ReportScriptError(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference "
                "a saved or included file.",
                false);
            return;
        }
        if (fileUrl.size() > sizeof kFilePrefix - 1) {
            ValueSetReal(result, OpenThroughPlatform(fileUrl.c_str(), true));
            return;
        }
    }
    if (strncasecmp(url, kFilePrefix, sizeof kFilePrefix - 1) == 0) {
        ReportScriptError("file URI protocol not support.", false);
        return;
    }
    ValueSetReal(result, OpenThroughPlatform(url, false));
}

VEL_BUILTIN(F_UrlOpen) {
    OpenUrlBuiltin(result, argc, args);
}
// The target and the post data are not used: only the address counts.
VEL_BUILTIN(F_UrlOpenWithExtras) {
    OpenUrlBuiltin(result, argc >= 1 ? 1 : argc, args);
}
VEL_BUILTIN(F_UrlGetDomain) {
    ValueSetString(result, "localhost");
}

const BuiltinRow UrlBuiltins[] = {
    {"Quoll_OpenURL", F_UrlOpen, 1, 0},
    {"Quoll_OpenURL_ext", F_UrlOpenWithExtras, 2, 0},
    {"Quoll_OpenURL_full", F_UrlOpenWithExtras, 3, 0},
    {"url_open", F_UrlOpen, 1, 0},
    {"url_open_ext", F_UrlOpenWithExtras, 2, 0},
    {"url_open_full", F_UrlOpenWithExtras, 3, 0},
    {"url_get_domain", F_UrlGetDomain, 1, 0},
};

} // namespace

void Quoll_AddUrlBuiltins() {
    BuiltinRows_Add(UrlBuiltins);
}
