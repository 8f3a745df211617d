/*
 * Splits a text command into words and sends it on by its second word: to the drive without a
 * disc, to a new MP3 player for an open, or to the player already open under that alias. The music
 * functions build the same kind of text and go through the same entry, with g_mediaNumber naming
 * their alias. g_files owns the players, so removing an entry ends its sound. MCI_Tick has to run
 * regularly, because it refills the players' buffers.
 */
#include "Sound/Mci.h"

#include "Base/Console.h"
#include "Base/Process.h"
#include "Sound/Mp3Player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Error codes must differ from 0, which means success, and each needs its own case in
// MCI_ErrorText or it reads as an unknown error.
constexpr uint32_t kUnknownCommand = 261;
constexpr uint32_t kUnknownDevice = 263;
constexpr uint32_t kNotReady = 276;
constexpr uint32_t kCannotDecode = 286;
constexpr uint32_t kMissingParameter = 273;
constexpr uint32_t kFileNotFound = 275;
constexpr uint32_t kAliasInUse = 289;
constexpr uint32_t kBadParameter = 274;
constexpr uint32_t kNoSound = 296;

// Number in the alias of the music file, 0 when there is none. MCI_StopMP3 sets it to 0 before
// each new play counts up, so the alias in use is MediaFile1.
int32_t g_mediaNumber = 0;

// The files the "mpegvideo" device has open, by alias (compared without case, as MCI does).
struct OpenFile {
    // Kept for the messages when playing fails later.
    std::string path;
    std::unique_ptr<CMp3Player> player;
};
// Keys are stored in lower case, so every lookup has to pass through Lower first.
std::map<std::string, OpenFile> g_files;

// Words of a command; a double-quoted part is one word without its quotes.
std::vector<std::string> Words(const char* command) {
    // The line open "a b.mp3" alias X gives four words: open, a b.mp3, alias, X. A quote counts
    // only at the start of a word, and one that is not closed takes the rest of the line.
    std::vector<std::string> words;
    const char* c = command;
    while (*c) {
        while (*c == ' ' || *c == '\t')
            ++c;
        // Blanks at the end of the command would otherwise add an empty word.
        if (!*c) break;
        std::string word;
        if (*c == '"') {
            for (++c; *c && *c != '"'; ++c)
                word += *c;
            // Steps over the closing quote, but not over the terminating zero, which would run
            // past the text.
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
    // tolower is undefined for negative values, so bytes above 127 are made unsigned first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void Answer(const char* text, char* answer, int32_t answerSize) {
    // A size of 0 would make answerSize - 1 negative and, as size_t, a huge copy limit.
    if (!answer || answerSize <= 0) return;
    const size_t length = std::min(std::strlen(text), size_t(answerSize - 1));
    std::memcpy(answer, text, length);
    answer[length] = 0;
}

// The CD drive: there, but never with a disc in it.
uint32_t CdCommand(const std::vector<std::string>& words, char* answer, int32_t answerSize) {
    // MCI_SendString has already made sure of two words, so the verb and the device exist here.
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
        // Other items, such as the track count or position, fail and leave the answer empty, which
        // the CD functions read as 0.
        return kNotReady;
    }
    if (Same(verb, "play") || Same(verb, "stop") || Same(verb, "pause") || Same(verb, "seek") ||
        Same(verb, "resume"))
        return kNotReady;
    return kUnknownCommand;
}

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    // A directory exists for stat as well, so the type is checked too.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "open <file> type mpegvideo alias <name>": the file is checked to be an MP3 before the alias is made.
uint32_t OpenMp3(const std::vector<std::string>& words) {
    std::string alias;
    // Starts after the file name, so a file called "alias" is not taken for the keyword. The bound
    // leaves room for the value: a closing "alias" without a name counts as missing.
    for (size_t i = 2; i + 1 < words.size(); ++i)
        if (Same(words[i], "alias")) alias = Lower(words[i + 1]);
    if (alias.empty()) return kMissingParameter;
    // Checked before anything is opened; storing over the entry would destroy a player that may
    // still be sounding.
    if (g_files.count(alias)) return kAliasInUse;
    if (!IsRegularFile(words[1])) return kFileNotFound;
    std::string error;
    std::unique_ptr<CMp3Player> player = CMp3Player::Open(words[1], error);
    if (!player) {
        DebugConsole->Output("%s: %s\n", words[1].c_str(), error.c_str());
        return kCannotDecode;
    }
    // Stored last, so a failed open leaves no entry behind.
    g_files[alias] = OpenFile{words[1], std::move(player)};
    return 0;
}

// Commands to an open MP3 file: play [repeat], pause, resume, stop, seek <alias> to start, close,
// set (time format, seek exactly), setaudio <alias> volume to <n>, status <alias> mode | position.
uint32_t Mp3FileCommand(const std::vector<std::string>& words, char* answer, int32_t answerSize) {
    const auto found = g_files.find(Lower(words[1]));
    if (found == g_files.end()) return kUnknownDevice;
    OpenFile& file = found->second;
    CMp3Player& player = *file.player;
    const std::string& verb = words[0];
    if (Same(verb, "play")) {
        std::string error;
        // Repeat is recognized directly after the alias and nowhere else.
        const bool repeat = words.size() > 2 && Same(words[2], "repeat");
        if (player.Play(repeat, error)) return 0;
        DebugConsole->Output("%s: %s\n", file.path.c_str(), error.c_str());
        return kNoSound;
    }
    if (Same(verb, "pause")) {
        player.Pause();
        return 0;
    }
    if (Same(verb, "resume")) {
        player.Resume();
        return 0;
    }
    if (Same(verb, "stop")) {
        player.Stop();
        return 0;
    }
    if (Same(verb, "close")) {
        // Destroys the player, so file and player refer to nothing from here on; the return must
        // follow at once.
        g_files.erase(found);
        return 0;
    }
    if (Same(verb, "seek")) {
        if (words.size() < 4 || !Same(words[2], "to") || !Same(words[3], "start")) return kBadParameter;
        player.SeekToStart();
        return 0;
    }
    // Accepted without effect: the position is reported in milliseconds whatever format is set.
    if (Same(verb, "set")) return words.size() > 2 ? 0 : kMissingParameter;
    if (Same(verb, "setaudio")) {
        if (words.size() < 5 || !Same(words[2], "volume") || !Same(words[3], "to")) return kBadParameter;
        // Text that is not a number becomes 0, which is silence; SetVolume limits the rest to its
        // range.
        player.SetVolume(std::atoi(words[4].c_str()));
        return 0;
    }
    if (Same(verb, "status")) {
        if (words.size() < 3) return kMissingParameter;
        if (Same(words[2], "mode")) {
            Answer(player.Mode(), answer, answerSize);
            return 0;
        }
        if (Same(words[2], "position")) {
            Answer(std::to_string(player.PositionMilliseconds()).c_str(), answer, answerSize);
            return 0;
        }
        return kBadParameter;
    }
    return kUnknownCommand;
}

// The format takes one %d for the alias number, and the failure text two %s: the path, then the
// reason. An error is printed and not returned, so the caller goes on with its next step.
void Mp3Command(const char* format, const char* failure, const char* path) {
    char command[1024];
    std::snprintf(command, sizeof command, format, g_mediaNumber);
    if (const uint32_t code = MCI_SendString(command, nullptr, 0))
        DebugConsole->Output(failure, path, MCI_ErrorText(code).c_str());
}

} // namespace

uint32_t MCI_SendString(const char* command, char* answer, int32_t answerSize) {
    // Emptied before anything can fail, so a caller never reads the answer of an earlier command.
    Answer("", answer, answerSize);
    const std::vector<std::string> words = Words(command ? command : "");
    if (words.empty()) return kUnknownCommand;
    if (words.size() < 2) return kUnknownCommand;
    // Tested before "open", so that "open cdaudio" reaches the drive and is not refused for
    // lacking a type.
    if (Same(words[1], "cdaudio")) return CdCommand(words, answer, answerSize);
    if (Same(words[0], "open")) {
        for (size_t i = 2; i + 1 < words.size(); ++i)
            if (Same(words[i], "type") && Same(words[i + 1], "mpegvideo")) return OpenMp3(words);
        return kUnknownDevice;
    }
    return Mp3FileCommand(words, answer, answerSize);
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
        return "The file is not an MP3 file or is damaged.";
    case kFileNotFound:
        return "Cannot find the specified file.";
    case kAliasInUse:
        return "The specified alias is already being used.";
    case kBadParameter:
        return "The parameter is out of range for the specified command.";
    case kNoSound:
        return "The file is damaged and cannot be played.";
    case kMissingParameter:
        return "The command needs a parameter.";
    default:
        return "Unknown media error.";
    }
}

void MCI_PlayMP3(const char* fileName, bool loop, float volume) {
    // Whatever the last play left open, ended or broken off, is closed first: its alias is never reused
    // while it is open, and no file stays open behind the music.
    MCI_StopMP3();
    const std::string name = fileName ? fileName : "";
    // A path from the root is taken as it is. Any other name is put straight behind the game
    // directory, with no separator added between them.
    const std::string path = !name.empty() && (name[0] == '/' || name[0] == '\\')
                                 ? name
                                 : std::string(GetGameDirectory() ? GetGameDirectory() : "") + name;
    ++g_mediaNumber;
    char open[1024];
    // The quotes keep a path with spaces together as one word.
    std::snprintf(open, sizeof open, "open \"%s\" type mpegvideo alias MediaFile%d", path.c_str(),
                  g_mediaNumber);
    if (const uint32_t code = MCI_SendString(open, nullptr, 0)) {
        DebugConsole->Output("error opening mp3 file %s - %s\n", path.c_str(), MCI_ErrorText(code).c_str());
        // Nothing opened: nothing is played, and no alias is left to act on.
        g_mediaNumber = 0;
        return;
    }
    Mp3Command("set MediaFile%d time format milliseconds", "error opening set file time format for %s - %s\n",
               path.c_str());
    Mp3Command("set MediaFile%d seek exactly on", "error opening set file seek exactly for %s - %s\n",
               path.c_str());
    Mp3Command(loop ? "play MediaFile%d repeat" : "play MediaFile%d", "error playing file for %s - %s\n",
               path.c_str());
    // Each play opens a new player with its own source, so the volume has to be given again every
    // time.
    MCI_SetMP3Volume(volume);
}

void MCI_SetMP3Volume(float volume) {
    if (g_mediaNumber == 0) return;
    // The command takes thousandths: 0.5 becomes 500. Values outside 0 to 1000 are limited by the
    // player.
    const int32_t level = static_cast<int32_t>(volume * 1000.0f);
    char command[1024];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_mediaNumber, level);
    if (const uint32_t code = MCI_SendString(command, nullptr, 0))
        DebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), level,
                             MCI_ErrorText(code).c_str());
}

namespace {
// When the status fails the answer stays empty, which counts as neither playing nor paused.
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
    // A paused file still holds its queued sound, so MCI_StopMP3 must seek and stop it as well.
    return mode == "playing" || mode == "paused";
}

bool MCI_IsMP3Playing() {
    return Mp3Mode() == "playing";
}

// A file that ended on its own, or stopped on damage, is closed as well: only a file still sounding
// needs the seek and the stop first.
void MCI_StopMP3() {
    if (g_mediaNumber == 0) return;
    char command[1024];
    const char* steps[][2] = {{"seek MediaFile%d to start", "error stopping mp3 file seeking - %s\n"},
                              {"stop MediaFile%d", "error stopping mp3 - %s\n"},
                              {"close MediaFile%d", "error closing mp3 - %s\n"}};
    // Step 2 is the close alone. The stop must come after the seek, because seeking a playing file
    // starts it again from the beginning. A failed step is reported and the loop goes on, so the
    // close is still tried.
    for (size_t step = MCI_IsMP3Active() ? 0 : 2; step < std::size(steps); ++step) {
        std::snprintf(command, sizeof command, steps[step][0], g_mediaNumber);
        if (const uint32_t code = MCI_SendString(command, nullptr, 0))
            DebugConsole->Output(steps[step][1], MCI_ErrorText(code).c_str());
    }
    g_mediaNumber = 0;
}

int32_t MCI_MediaNumber() {
    return g_mediaNumber;
}

void MCI_Tick() {
    for (auto& [alias, file] : g_files) {
        // Fresh for each file, so one file's failure is not reported for the next. A failed file
        // is stopped but keeps its entry until it is closed.
        std::string failure;
        file.player->Cycle(failure);
        if (!failure.empty())
            DebugConsole->Output("error playing file for %s - %s\n", file.path.c_str(), failure.c_str());
    }
}

void MCI_Reset() {
    // Destroys the players, which still make sound library calls while they go.
    g_files.clear();
    // Without this a later stop would address an alias that is gone.
    g_mediaNumber = 0;
}
