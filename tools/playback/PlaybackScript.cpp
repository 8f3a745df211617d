/*
 * Turns a text script into a recorded input file in two stages. Parsing splits each line into
 * words, checks them and builds a list of events sorted by frame, stopping at the first bad line
 * with its number. Writing then starts the engine's input with recording switched on and, for each
 * frame, queues that frame's events as SDL events, pumps the messages and updates the input once.
 * The pointer position is carried from line to line during parsing, so button and wheel events
 * know where they happen. The finished file is accepted only if its size matches the number of
 * frames.
 */
#include "tools/playback/PlaybackScript.h"

#include "IO/IO_Main.h"
#include "Base/CommandLine.h"
#include "Base/Process.h"
#include "host/window/Window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace playback {

namespace {

// An hour of frames at 60 a second: a typing slip in a frame number must not fill the disk.
constexpr int32_t kMaxFrame = 216000;

// One script line cut into words, with its number counted from 1 for error messages. An empty word
// list means a blank or comment line.
struct Line {
    int32_t number = 0;
    std::vector<std::string> words;
    std::string rest; // the line after the third word's start, for text
};

// The whole word must be a decimal number that fits 32 bits: "12x", "+5" and an empty word all
// fail, because from_chars takes no plus sign and must stop exactly at the word's end.
bool ParseInt(const std::string& word, int32_t& value) {
    const char* end = word.data() + word.size();
    auto [at, failure] = std::from_chars(word.data(), end, value);
    return failure == std::errc() && at == end;
}

// The key code a US layout gives a key: letters by their character, every other key by its position.
SDL_Keycode UsKeycode(SDL_Scancode scancode) {
    // Works because SDL numbers both the letter positions and the letter key codes in alphabetical
    // order: SDL_SCANCODE_C is two after A, which gives 'c'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return SDLK_a + (scancode - SDL_SCANCODE_A);
    return SDL_SCANCODE_TO_KEYCODE(scancode);
}

// The first key whose event the window layer turns into this virtual-key code; -1 when none does.
int32_t ScancodeFor(uint32_t virtualKey) {
    // Inverts the window layer's mapping by trying each position from 1, as 0 is SDL's unknown
    // key. The lowest match wins, and the key code tried here is the one QueueEvent later sends.
    for (int32_t scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const auto code = static_cast<SDL_Scancode>(scancode);
        if (host::VirtualKeyFor(scancode, UsKeycode(code), false).code == virtualKey) return scancode;
    }
    return -1;
}

// A key name or code as its virtual-key code; -1 for a word that is neither.
int32_t VirtualKeyOf(const std::string& word) {
    static const std::pair<const char*, int32_t> names[] = {
        {"left", 37},  {"right", 39},  {"up", 38},    {"down", 40},    {"enter", 13},
        {"space", 32}, {"escape", 27}, {"shift", 16}, {"control", 17}, {"alt", 18},
    };
    for (const auto& [name, code] : names)
        if (word == name) return code;
    // Letters give the code of their capital: "c" is 'A' + 2 = 67. Capital letters in the script
    // are not accepted.
    if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'z') return 'A' + (word[0] - 'a');
    // A single digit means the digit key, not a code: "5" gives 53. Code 5 itself has to be
    // written with a leading zero, as "05", to reach the numeric case below.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') return word[0];
    int32_t number = 0;
    // F1 to F12 follow each other from 112, so "f5" gives 116. A lone "f" was already taken as a
    // letter above.
    if (word.size() >= 2 && word[0] == 'f' && ParseInt(word.substr(1), number) && number >= 1 && number <= 12)
        return 111 + number;
    if (ParseInt(word, number) && number >= 0 && number <= 255) return number;
    return -1;
}

// 0 stands for an unknown word, which is unambiguous because SDL numbers its buttons from 1.
int32_t ButtonOf(const std::string& word) {
    if (word == "left") return SDL_BUTTON_LEFT;
    if (word == "right") return SDL_BUTTON_RIGHT;
    if (word == "middle") return SDL_BUTTON_MIDDLE;
    return 0;
}

Line SplitLine(const std::string& text, int32_t number) {
    Line line;
    line.number = number;
    std::string body = text;
    // getline removes only the newline, so a script with Windows line endings would otherwise keep
    // a carriage return in its last word or typed text.
    if (!body.empty() && body.back() == '\r') body.pop_back();
    size_t at = 0;
    while (at < body.size()) {
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t'))
            ++at;
        if (at >= body.size()) break;
        // Typed text is taken whole, '#' included; elsewhere '#' starts a comment.
        if (line.words.size() == 2 && line.words[1] == "text") {
            // Blanks before the text are skipped, but those inside and after it are kept: "5 text
            // # hi" types "# hi".
            line.rest = body.substr(at);
            return line;
        }
        // Only a '#' at the start of a word begins a comment; one inside a word, as in "a#b",
        // stays part of it.
        if (body[at] == '#') break;
        size_t end = at;
        while (end < body.size() && body[end] != ' ' && body[end] != '\t')
            ++end;
        line.words.push_back(body.substr(at, end - at));
        at = end;
    }
    return line;
}

// Reads one event line into `event`; the reason when it is not one.
std::string ParseEvent(const Line& line, int32_t& pointerX, int32_t& pointerY, ScriptEvent& event) {
    const std::vector<std::string>& w = line.words;
    using Kind = ScriptEvent::Kind;
    // The first word can be read without a check because ParseScript skips lines that have none.
    if (!ParseInt(w[0], event.frame)) return "expected a frame number or \"end\", found \"" + w[0] + "\"";
    if (event.frame < 1 || event.frame > kMaxFrame)
        return "frame " + w[0] + " is outside 1 to " + std::to_string(kMaxFrame);
    if (w.size() < 2) return "expected an event after the frame";
    const std::string& what = w[1];
    size_t words = 0;
    if (what == "key") {
        if (w.size() < 4 || (w[2] != "down" && w[2] != "up"))
            return "expected \"key down <key>\" or \"key up <key>\"";
        const int32_t key = VirtualKeyOf(w[3]);
        if (key < 0) return "unknown key \"" + w[3] + "\"";
        // The script names a virtual key, but SDL events carry a position, so the code is traced
        // back to a key that produces it. A code that no key produces is an error here, not a
        // silent gap in the recording.
        event.scancode = ScancodeFor(static_cast<uint32_t>(key));
        if (event.scancode < 0) return "no key gives code " + std::to_string(key);
        event.kind = w[2] == "down" ? Kind::KeyDown : Kind::KeyUp;
        words = 4;
    } else if (what == "text") {
        if (line.rest.empty()) return "expected the text to type";
        event.kind = Kind::Text;
        event.text = line.rest;
        // Returns before the word count check, since typed text may hold any number of words, and
        // it needs no pointer position.
        return std::string();
    } else if (what == "mouse" && w.size() >= 3 && w[2] == "move") {
        if (w.size() < 5 || !ParseInt(w[3], event.x) || !ParseInt(w[4], event.y))
            return "expected \"mouse move <x> <y>\"";
        if (event.x < INT16_MIN || event.x > INT16_MAX || event.y < INT16_MIN || event.y > INT16_MAX)
            return "position outside -32768 to 32767";
        event.kind = Kind::MouseMove;
        // Remembered for the lines that follow: after "mouse move 40 30", a later "mouse down
        // left" line is given the position 40, 30.
        pointerX = event.x;
        pointerY = event.y;
        words = 5;
    } else if (what == "mouse") {
        // The button is assigned inside the condition, so an unknown name, which gives 0, fails
        // together with a missing or wrong direction.
        if (w.size() < 4 || (w[2] != "down" && w[2] != "up") || !(event.button = ButtonOf(w[3])))
            return "expected \"mouse move <x> <y>\" or \"mouse down|up left|right|middle\"";
        event.kind = w[2] == "down" ? Kind::MouseDown : Kind::MouseUp;
        words = 4;
    } else if (what == "wheel") {
        if (w.size() < 3 || (w[2] != "up" && w[2] != "down"))
            return "expected \"wheel up\" or \"wheel down\"";
        event.kind = w[2] == "up" ? Kind::WheelUp : Kind::WheelDown;
        words = 3;
    } else {
        return "unknown event \"" + what + "\"";
    }
    event.x = pointerX;
    event.y = pointerY;
    // words is how many words the event uses, so w[words] is the first extra one: in "5 key down a
    // b" it is 4 and "b" is reported.
    if (w.size() > words) return "unexpected \"" + w[words] + "\" after the event";
    return std::string();
}

// SDL carries at most 31 bytes of text per event; pieces end on whole characters.
std::vector<std::string> TextPieces(const std::string& text) {
    constexpr size_t kMaxBytes = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + kMaxBytes);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the
        // character's first byte. With 30 ASCII letters and a two-byte character, end goes from 31
        // to 30 and the character opens the next piece. Stopping at at + 1 keeps every piece
        // non-empty, so the loop ends even on malformed text.
        while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

// SDL copies the event into its queue, so callers may pass a local one.
void PushEvent(SDL_Event& event) {
    SDL_PushEvent(&event);
}

void QueueEvent(const ScriptEvent& scripted) {
    using Kind = ScriptEvent::Kind;
    SDL_Event event{};
    switch (scripted.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp: {
        const bool down = scripted.kind == Kind::KeyDown;
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scripted.scancode);
        event.key.keysym.sym = UsKeycode(event.key.keysym.scancode);
        break;
    }
    case Kind::Text:
        for (const std::string& piece : TextPieces(scripted.text)) {
            // A fresh zeroed event for each piece supplies the terminating null, which copy does
            // not write; pieces of at most 31 bytes leave room for it.
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            piece.copy(text.text.text, piece.size());
            PushEvent(text);
        }
        return;
    case Kind::MouseMove:
        event.type = SDL_MOUSEMOTION;
        event.motion.x = scripted.x;
        event.motion.y = scripted.y;
        break;
    case Kind::MouseDown:
    case Kind::MouseUp: {
        const bool down = scripted.kind == Kind::MouseDown;
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.button = static_cast<uint8_t>(scripted.button);
        event.button.x = scripted.x;
        event.button.y = scripted.y;
        break;
    }
    case Kind::WheelUp:
    case Kind::WheelDown:
        event.type = SDL_MOUSEWHEEL;
        // One notch per script event; a positive y is a turn away from the user, which is up.
        event.wheel.y = scripted.kind == Kind::WheelUp ? 1 : -1;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        break;
    }
    PushEvent(event);
}

} // namespace

bool ParseScript(const std::string& text, const std::string& fileName, Script& script, std::string& error) {
    script = Script();
    std::istringstream in(text);
    std::string raw;
    int32_t number = 0;
    int32_t endLine = 0;
    int32_t pointerX = 0, pointerY = 0;
    // Holds the line number of the event at the same index, for errors found after the reading
    // loop. The pairing holds only until the events are sorted.
    std::vector<int32_t> eventLines;
    // Clears the script as well, so a caller never receives the events read before the bad line.
    auto fail = [&](int32_t lineNumber, const std::string& reason) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + reason;
        script = Script();
        return false;
    };
    while (std::getline(in, raw)) {
        // The number goes up for every line, blank and comment lines included, so it matches what
        // an editor shows.
        const Line line = SplitLine(raw, ++number);
        if (line.words.empty()) continue;
        if (line.words[0] == "end") {
            if (endLine)
                return fail(number,
                            "a second \"end\" (the first is on line " + std::to_string(endLine) + ")");
            if (line.words.size() != 2 || !ParseInt(line.words[1], script.lastFrame) ||
                script.lastFrame < 1 || script.lastFrame > kMaxFrame)
                return fail(number,
                            "expected \"end <frame>\" with a frame from 1 to " + std::to_string(kMaxFrame));
            endLine = number;
            continue;
        }
        ScriptEvent event;
        const std::string reason = ParseEvent(line, pointerX, pointerY, event);
        if (!reason.empty()) return fail(number, reason);
        script.events.push_back(event);
        eventLines.push_back(number);
    }
    // Checked after the whole script is read, because "end" may stand before the events it limits.
    // Without an "end", the highest event frame becomes the last frame.
    for (size_t i = 0; i < script.events.size(); ++i) {
        if (endLine && script.events[i].frame > script.lastFrame)
            return fail(eventLines[i], "frame " + std::to_string(script.events[i].frame) +
                                           " is after the end (" + std::to_string(script.lastFrame) + ")");
        if (!endLine) script.lastFrame = std::max(script.lastFrame, script.events[i].frame);
    }
    // Still 0 only when there is neither an event nor an "end"; the error then names the last line
    // read.
    if (script.lastFrame == 0) return fail(number, "no frames to play: add \"end <frame>\"");
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

void StartFromFreshInput() {
    IOState = InputState{};
    Win32InputState = PlatformInputState{};
    IO_KeyboardStringLength = 0;
}

// Scans the whole list for each frame and queues matches in list order, so events of one frame
// arrive in the order of their script lines.
void QueueFrameEvents(const Script& script, int32_t frame) {
    for (const ScriptEvent& event : script.events)
        if (event.frame == frame) QueueEvent(event);
}

bool WritePlaybackFile(const Script& script, const std::string& path, std::string& error) {
    if (!host::Events_Init()) {
        error = std::string("cannot start the event queue: ") + host::Window_LastError();
        return false;
    }
    // The recorder ignores write errors as a game must; a tool says so.
    FILE* probe = std::fopen(path.c_str(), "wb");
    if (!probe) {
        error = "cannot write " + path;
        return false;
    }
    std::fclose(probe);
    // Drops whatever the queue already holds, which would otherwise be pumped and recorded as part
    // of frame 1.
    host::Window_DiscardMessages();
    CommandLine_ResetAll();
    // The recording flag and the path are set after the reset, which would clear them, and before
    // the input starts.
    CommandLine.recordInput = true;
    CommandLine.inputFile = path;
    StartFromFreshInput();
    IO_Init();
    // The order matters: events are queued, then pumped into the input state, then taken up by the
    // update of the same frame. Frames without events run too, as each one needs its own record.
    for (int32_t frame = 1; frame <= script.lastFrame; ++frame) {
        QueueFrameEvents(script, frame);
        ProcessMessages();
        IO_Update();
    }
    IO_Shutdown();
    CommandLine_ResetAll();
    std::error_code ignored;
    // Each frame takes a fixed number of bytes, so a short file shows a write that failed during
    // the run. If the size cannot be read, file_size returns the largest value, which does not
    // match either, and the partial file is removed.
    const auto expected = static_cast<uintmax_t>(script.lastFrame) * IO_RECORD_FRAME_SIZE;
    if (std::filesystem::file_size(path, ignored) == expected) return true;
    std::filesystem::remove(path, ignored);
    error = "cannot write " + path;
    return false;
}

} // namespace playback
