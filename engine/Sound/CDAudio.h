#pragma once
// CD audio through the media command interpreter. Its drive never holds a disc, so the queries answer
// 0 and the commands that need a disc do nothing; the command texts are still the ones a drive takes.

#include <cstdint>

void CDAudio_Init();
bool CDAudio_Present();
int32_t CDAudio_TrackCount();
bool CDAudio_IsPlaying();
bool CDAudio_IsPaused();
int32_t CDAudio_CurrentTrack();
int32_t CDAudio_Length();
int32_t CDAudio_TrackLength(int32_t track);
int32_t CDAudio_Position();
int32_t CDAudio_TrackPosition();
void CDAudio_Play(int32_t firstTrack, int32_t lastTrack);
void CDAudio_Stop();
void CDAudio_Pause();
void CDAudio_Resume();
void CDAudio_SetPosition(int32_t milliseconds);
void CDAudio_SetTrackPosition(int32_t milliseconds);
void CDAudio_OpenDoor();
void CDAudio_CloseDoor();
// Milliseconds of a "tt:mm:ss:ff" position answer (minutes and seconds only).
int32_t CDAudio_TrackPositionOf(const char* answer);
