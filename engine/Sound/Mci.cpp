#include "Sound/Mci.h"

#include "Runner/Console.h"
#include "Runner/VellmarkM.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kUnknownCommand = 261;
constexpr uint32_t kUnknownDevice = 263;
constexpr uint32_t kNotReady = 276;
constexpr uint32_t kCannotDecode = 286;
constexpr uint32_t kMissingParameter = 273;

int32_t g_mediaNumber = 0;

// Words of a command; a double-quoted part is one word without its quotes.
std::vector<std::string> Words(const char* command) {
    std::vector<std::string> words;
    const char* c = command;
    while (*c) {
        while (*c == ' ' || *c == '\t')
            ++c;
        if (!*c) break;
        std::string word;
        if (*c == '"') {
            for (++c; *c && *c != '"'; ++c)
                word += *c;
            if (*c) ++c;
        } else {
            for (; *c && *c != ' ' && *c != '\t'; ++c)
                word += *c;
        }
        words.push_back(word);
    }
    return words;
}

bool Same(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void Answer(const char* text, char* answer, int32_t answerSize) {
    if (!answer || answerSize <= 0) return;
    const size_t length = std::min(std::strlen(text), size_t(answerSize - 1));
    std::memcpy(answer, text, length);
    answer[length] = 0;
}

// The CD drive: there, but never with a disc in it.
uint32_t CdCommand(const std::vector<std::string>& words, char* answer, int32_t answerSize) {
    const std::string& verb = words[0];
    if (Same(verb, "open") || Same(verb, "close") || Same(verb, "set")) return 0;
    if (Same(verb, "status")) {
        if (words.size() < 3) return kMissingParameter;
        if (Same(words[2], "media")) {
            Answer("false", answer, answerSize);
            return 0;
        }
        if (Same(words[2], "mode")) {
            Answer("not ready", answer, answerSize);
            return 0;
        }
        return kNotReady;
    }
    if (Same(verb, "play") || Same(verb, "stop") || Same(verb, "pause") || Same(verb, "seek") ||
        Same(verb, "resume"))
        return kNotReady;
    return kUnknownCommand;
}

void Mp3Command(const char* format, const char* failure, const char* path) {
    char command[1024];
    std::snprintf(command, sizeof command, format, g_mediaNumber);
    if (const uint32_t code = MCI_SendString(command, nullptr, 0))
        DebugConsole->Output(failure, path, MCI_ErrorText(code).c_str());
}

} // namespace

uint32_t MCI_SendString(const char* command, char* answer, int32_t answerSize) {
    Answer("", answer, answerSize);
    const std::vector<std::string> words = Words(command ? command : "");
    if (words.empty()) return kUnknownCommand;
    if (Same(words[0], "open") && words.size() >= 2) {
        // "open <file> type mpegvideo alias X": this build has no MP3 decoder, so no file is opened.
        for (size_t i = 1; i + 1 < words.size(); ++i)
            if (Same(words[i], "type") && Same(words[i + 1], "mpegvideo")) return kCannotDecode;
    }
    if (words.size() < 2) return kUnknownCommand;
    if (Same(words[1], "cdaudio")) return CdCommand(words, answer, answerSize);
    return kUnknownDevice;
}

std::string MCI_ErrorText(uint32_t code) {
    switch (code) {
    case 0:
        return "";
    case kUnknownCommand:
        return "The specified command is not recognized.";
    case kUnknownDevice:
        return "The specified device is not open or is not recognized.";
    case kNotReady:
        return "The device is not ready: there is no disc in the drive.";
    case kCannotDecode:
        return "This build cannot play MP3 files.";
    case kMissingParameter:
        return "The command needs a parameter.";
    default:
        return "Unknown media error.";
    }
}

void MCI_PlayMP3(const char* fileName, bool loop, float volume) {
    const std::string name = fileName ? fileName : "";
    const std::string path = !name.empty() && (name[0] == '/' || name[0] == '\\')
                                 ? name
                                 : std::string(GetGameDirectory() ? GetGameDirectory() : "") + name;
    ++g_mediaNumber;
    char open[1024];
    std::snprintf(open, sizeof open, "open \"%s\" type mpegvideo alias MediaFile%d", path.c_str(),
                  g_mediaNumber);
    if (const uint32_t code = MCI_SendString(open, nullptr, 0))
        DebugConsole->Output("error opening mp3 file %s - %s\n", path.c_str(), MCI_ErrorText(code).c_str());
    Mp3Command("set MediaFile%d time format milliseconds", "error opening set file time format for %s - %s\n",
               path.c_str());
    Mp3Command("set MediaFile%d seek exactly on", "error opening set file seek exactly for %s - %s\n",
               path.c_str());
    Mp3Command(loop ? "play MediaFile%d repeat" : "play MediaFile%d", "error playing file for %s - %s\n",
               path.c_str());
    MCI_SetMP3Volume(volume);
}

void MCI_SetMP3Volume(float volume) {
    if (g_mediaNumber == 0) return;
    const int32_t level = static_cast<int32_t>(volume * 1000.0f);
    char command[1024];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_mediaNumber, level);
    if (const uint32_t code = MCI_SendString(command, nullptr, 0))
        DebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), level,
                             MCI_ErrorText(code).c_str());
}

namespace {
std::string Mp3Mode() {
    char command[1024];
    char answer[1024] = {};
    std::snprintf(command, sizeof command, "status MediaFile%d mode", g_mediaNumber);
    if (const uint32_t code = MCI_SendString(command, answer, sizeof answer))
        DebugConsole->Output("error getting mp3 status - %s\n", MCI_ErrorText(code).c_str());
    return answer;
}
} // namespace

bool MCI_IsMP3Active() {
    const std::string mode = Mp3Mode();
    return mode == "playing" || mode == "paused";
}

bool MCI_IsMP3Playing() {
    return Mp3Mode() == "playing";
}

void MCI_StopMP3() {
    if (g_mediaNumber == 0 || !MCI_IsMP3Active()) return;
    char command[1024];
    const char* steps[][2] = {{"seek MediaFile%d to start", "error stopping mp3 file seeking - %s\n"},
                              {"stop MediaFile%d", "error stopping mp3 - %s\n"},
                              {"close MediaFile%d", "error closing mp3 - %s\n"}};
    for (const auto& step : steps) {
        std::snprintf(command, sizeof command, step[0], g_mediaNumber);
        if (const uint32_t code = MCI_SendString(command, nullptr, 0))
            DebugConsole->Output(step[1], MCI_ErrorText(code).c_str());
    }
    g_mediaNumber = 0;
}

int32_t MCI_MediaNumber() {
    return g_mediaNumber;
}

void MCI_Reset() {
    g_mediaNumber = 0;
}
