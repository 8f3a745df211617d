#include "Sound/CDAudio.h"

bool CDAudio_Present() {
    return false;
}

bool CDAudio_IsPlaying() {
    return false;
}

void CDAudio_Play(int32_t, int32_t) {}

void CDAudio_Stop() {}

void CDAudio_Pause() {}

void CDAudio_Resume() {}
