#include "IO/IO_Main.h"

#include <cstring>

PlatformInput PlatformInputBlock{};
PlatformInput IOState{};

void IO_Init() {
    IO_Clear();
}

void IO_Shutdown() {
    IO_Clear();
}

void IO_Clear() {
    std::memset(&PlatformInputBlock, 0, sizeof PlatformInputBlock);
    std::memset(&IOState, 0, sizeof IOState);
}

void IO_TakePlatformInput() {
    std::memcpy(&IOState, &PlatformInputBlock, sizeof IOState);
}

void IO_DrawVirtualKeys() {}

void Gestures_Shutdown() {}
