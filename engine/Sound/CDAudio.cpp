/*
 * Puts each CD request into a text command for MCI_SendString and reads the reply back as text
 * through one shared buffer. Queries check for a disc before they trust a number, so without one
 * they give 0 or false. The unit of a position or length depends on the time format set last, so
 * the format is set before the query or move, and functions that switch to milliseconds set tmsf
 * again afterwards.
 */
#include "Sound/CDAudio.h"

#include "Sound/Mci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Overwritten by each Send, also by commands without an answer. It holds 19 characters and the
// closing zero; longer answers are cut.
char g_answer[20];

void Send(const char* command) {
    MCI_SendString(command, g_answer, sizeof g_answer);
}

// Returns a copy, so a later Send cannot change text the caller still holds.
std::string Ask(const char* command) {
    Send(command);
    return g_answer;
}

// A failed status leaves the answer empty, which atoi turns into 0.
int32_t Number(const char* command) {
    return std::atoi(Ask(command).c_str());
}

// Gives 0 when the text ends before both digits: "03:01:25:10" at 3 gives 1, while "03" at 3 gives
// 0.
int32_t TwoDigits(const std::string& text, size_t at) {
    if (text.size() < at + 2) return 0;
    return std::atoi(text.substr(at, 2).c_str());
}

} // namespace

void CDAudio_Init() {
    Send("close cdaudio");
    Send("open cdaudio");
}

bool CDAudio_Present() {
    Send("open cdaudio");
    return Ask("status cdaudio media present") == "true";
}

int32_t CDAudio_TrackCount() {
    Send("open cdaudio");
    if (!CDAudio_Present()) return 0;
    return Number("status cdaudio number of tracks");
}

bool CDAudio_IsPlaying() {
    Send("open cdaudio");
    return CDAudio_Present() && Ask("status cdaudio mode") == "playing";
}

bool CDAudio_IsPaused() {
    Send("open cdaudio");
    if (!CDAudio_Present()) return false;
    const std::string mode = Ask("status cdaudio mode");
    // A stopped disc counts as paused too; "not ready" does not.
    return mode == "paused" || mode == "stopped";
}

int32_t CDAudio_CurrentTrack() {
    Send("open cdaudio");
    // In tmsf the position begins with the track, which is what the first two digits are read as
    // below.
    Send("set cdaudio time format tmsf wait");
    if (!CDAudio_Present()) return 0;
    return TwoDigits(Ask("status cdaudio position"), 0);
}

int32_t CDAudio_Length() {
    Send("open cdaudio");
    Send("set cdaudio time format ms wait");
    int32_t length = 0;
    if (CDAudio_Present()) length = Number("status cdaudio length wait");
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CDAudio_TrackLength(int32_t track) {
    Send("open cdaudio");
    // Without a disc the count is 0, so this turns away every track number.
    if (track < 1 || track > CDAudio_TrackCount()) return 0;
    Send("set cdaudio time format milliseconds wait");
    int32_t length = 0;
    if (CDAudio_Present()) {
        char command[256];
        std::snprintf(command, sizeof command, "status cdaudio length track %d", track);
        length = Number(command);
    }
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CDAudio_Position() {
    Send("open cdaudio");
    Send("set cdaudio time format milliseconds wait");
    int32_t position = 0;
    if (CDAudio_Present()) position = Number("status cdaudio position");
    Send("set cdaudio time format tmsf wait");
    return position;
}

int32_t CDAudio_TrackPositionOf(const char* answer) {
    const std::string text = answer ? answer : "";
    // The lengths make sure a field is complete: "03:01:25:10" gives 1 minute and 25 seconds, so
    // 85000.
    const int32_t minutes = text.size() >= 5 ? TwoDigits(text, 3) : 0;
    const int32_t seconds = text.size() >= 8 ? TwoDigits(text, 6) : 0;
    return (minutes * 60 + seconds) * 1000;
}

int32_t CDAudio_TrackPosition() {
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CDAudio_Present()) return 0;
    return CDAudio_TrackPositionOf(Ask("status cdaudio position").c_str());
}

void CDAudio_Play(int32_t firstTrack, int32_t lastTrack) {
    if (!CDAudio_Present()) return;
    Send("set cdaudio time format tmsf wait");
    if (lastTrack < firstTrack) return;
    if (firstTrack < 1) firstTrack = 1;
    char command[256];
    // The end of a range is where playing stops, so it names the track after the last: 2 to 4 of
    // 10 sends "from 2 to 5". Past the final track there is none to name, and the disc plays out.
    if (lastTrack >= CDAudio_TrackCount())
        std::snprintf(command, sizeof command, "play cdaudio from %d", firstTrack);
    else
        std::snprintf(command, sizeof command, "play cdaudio from %d to %d", firstTrack, lastTrack + 1);
    Send(command);
}

void CDAudio_Stop() {
    if (CDAudio_Present()) Send("stop cdaudio");
}

void CDAudio_Pause() {
    if (CDAudio_Present()) Send("pause cdaudio");
}

void CDAudio_Resume() {
    if (CDAudio_Present()) Send("play cdaudio");
}

void CDAudio_SetPosition(int32_t milliseconds) {
    if (!CDAudio_Present()) return;
    Send("set cdaudio time format milliseconds wait");
    char command[256];
    // A playing disc goes on from the new place; otherwise the head just moves and stays silent.
    std::snprintf(command, sizeof command,
                  CDAudio_IsPlaying() ? "play cdaudio from %d" : "seek cdaudio to %d", milliseconds);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void CDAudio_SetTrackPosition(int32_t milliseconds) {
    if (!CDAudio_Present()) return;
    const int32_t track = CDAudio_CurrentTrack();
    if (track <= 0) return;
    char target[64];
    // Track, minute and second in tmsf order: 83500 in track 4 becomes "4:1:23", and the half
    // second is dropped.
    std::snprintf(target, sizeof target, "%d:%d:%d", track, milliseconds / 60000,
                  (milliseconds % 60000) / 1000);
    Send("set cdaudio time format tmsf wait");
    const std::string command =
        std::string(CDAudio_IsPlaying() ? "play cdaudio from " : "seek cdaudio to ") + target;
    Send(command.c_str());
    Send("set cdaudio time format tmsf");
}

void CDAudio_OpenDoor() {
    Send("open cdaudio");
    Send("set cdaudio door open");
}

void CDAudio_CloseDoor() {
    Send("open cdaudio");
    Send("set cdaudio door closed");
}
