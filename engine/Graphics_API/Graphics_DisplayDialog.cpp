#include "Graphics_API/Graphics_DisplayDialog.h"

#include "Graphics_API/Graphics_DisplayM.h"
#include "host/window/Window.h"

void Display_LeaveFullscreenForDialog() {
    // The window is only ever made windowed, so bringing it forward is all a dialog needs.
    if (Window_Exists()) host::Window_Raise();
}
