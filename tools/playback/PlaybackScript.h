#pragma once
// Playback files from short text scripts. One event a line, '#' starts a comment:
//   <frame> key down|up <key>        a key code (0 to 255) or a name: left, right, up, down, enter, space,
//                                    escape, shift, control, alt, a-z, 0-9, f1-f12
//   <frame> text <text>              typed text
//   <frame> mouse move <x> <y>       the pointer, in window client coordinates
//   <frame> mouse down|up left|right|middle
//   <frame> wheel up|down
//   end <frame>                      the last frame (else the frame of the last event)
// Frames count from 1, the first frame step; the events of frame n arrive before its input update. The
// events go through the engine's own window procedure, input update and recorder, so a file made here
// is the recording of a run that got the same events at the same frames.

#include <cstdint>
#include <string>
#include <vector>

namespace playback {

struct ScriptEvent {
    enum class Kind { KeyDown, KeyUp, Text, MouseMove, MouseDown, MouseUp, WheelUp, WheelDown };
    int32_t frame = 0;
    Kind kind = Kind::KeyDown;
    int32_t scancode = 0; // the key's position, for key events
    std::string text;     // for text
    int32_t x = 0, y = 0; // the pointer's position, for mouse events
    int32_t button = 0;   // SDL's button number, for mouse down and up
};

struct Script {
    std::vector<ScriptEvent> events; // in frame order, the order of the lines within a frame
    int32_t lastFrame = 0;
};

// Reads a script; on failure `error` is "<file>:<line>: <reason>".
bool ParseScript(const std::string& text, const std::string& fileName, Script& script, std::string& error);

// Puts both input states back as a fresh process has them (a recording holds even what lies past the
// keyboard string's end, and the platform state takes over the frame state once, at its first change).
void StartFromFreshInput();

// Puts the script's events of one frame into the window's event queue, for the next message pump.
void QueueFrameEvents(const Script& script, int32_t frame);

// Writes the playback file of a script by running the engine's input over its frames; false (and no
// file) when the file cannot be written.
bool WritePlaybackFile(const Script& script, const std::string& path, std::string& error);

} // namespace playback
