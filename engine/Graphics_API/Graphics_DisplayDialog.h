#pragma once
// Getting the display out of the way of a modal dialog or message box.

// Shows the main window so that a dialog opened next is seen above it.
void Display_LeaveFullscreenForDialog();
