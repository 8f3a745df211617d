#pragma once
// CD audio. This platform has no CD drive the runner can reach: every query finds no disc, and the
// commands, which need one, do nothing.

#include <cstdint>

bool CDAudio_Present();
bool CDAudio_IsPlaying();
void CDAudio_Play(int32_t firstTrack, int32_t lastTrack);
void CDAudio_Stop();
void CDAudio_Pause();
void CDAudio_Resume();
