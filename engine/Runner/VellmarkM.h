#pragma once
// Process entry services: the message pump and the quit request.

// Pumps pending window and system messages; returns at once on any thread but the main one.
void ProcessMessages();
// Asks the main loop to end (the WM_QUIT of the message pump).
void PostQuit();
