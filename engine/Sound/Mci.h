#pragma once
// The media command interpreter behind MCI_command, the CD functions and the legacy MP3 music. Commands
// are parsed here, never handed to a shell or another program. Two devices exist: "cdaudio", a drive
// that never holds a disc, and "mpegvideo", which plays MP3 files opened under an alias.

#include <cstdint>
#include <string>

// Runs one command; 0 on success, else an error code whose text MCI_ErrorText gives. The answer (cut to
// answerSize - 1 characters, zero-terminated) is written when `answer` is given.
uint32_t MCI_SendString(const char* command, char* answer, int32_t answerSize);
std::string MCI_ErrorText(uint32_t code);

// ---- The legacy MP3 music player ----
// One file at a time: a play closes whatever the last one left open, and a file that fails to open
// plays nothing.
void MCI_PlayMP3(const char* fileName, bool loop, float volume);
// Stops and closes the file of the last play, also one that ended or broke off by itself.
void MCI_StopMP3();
void MCI_SetMP3Volume(float volume);
bool MCI_IsMP3Active();
bool MCI_IsMP3Playing();
// The number of the alias of the last opened file (0: none open).
int32_t MCI_MediaNumber();
// Keeps every playing MP3 file fed (once per audio tick); a file found damaged stops with a message.
void MCI_Tick();
// Closes every open file.
void MCI_Reset();
