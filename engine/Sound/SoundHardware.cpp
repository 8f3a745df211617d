#include "Sound/SoundHardware.h"

void SoundHardware::Quit() {}
