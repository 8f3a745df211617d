// The save file "save_data.ini": read once into the globals at start-up, and written one entry at a time
// when that entry changes. Every script opens the file, does its work and closes it (closing writes it).
#include "SaveSystem.h"

#include <string>

VEL_SCRIPT(save_system) {
    vel::Frame f(__func__, self, other, result);
}

namespace {

struct SaveFileInMemory {
    bool used = false;
    bool exists = false;
    bool open = false; // an INI opened from the copy is open
    std::string text;
};
SaveFileInMemory s_SaveFileInMemory;

void CloseSaveFile(vel::Frame& f);

// Opening an INI closes the one open before: a script that opens the file while another has it open
// (the loader's signals save the settings) writes that one first, in memory as on disk.
void OpenSaveFile(vel::Frame& f) {
    if (!s_SaveFileInMemory.used) {
        f.call(fn::ini_open, "save_data.ini");
        return;
    }
    if (s_SaveFileInMemory.open) CloseSaveFile(f);
    f.call(fn::ini_open_from_string, s_SaveFileInMemory.text.c_str());
    s_SaveFileInMemory.open = true;
}

// Closing writes the file when it changed; in memory the copy takes the text, and comes to exist as a
// file on disk would: once it holds anything. A close with nothing open changes nothing.
void CloseSaveFile(vel::Frame& f) {
    vel::Value text = f.call(fn::ini_close);
    if (!s_SaveFileInMemory.used || !s_SaveFileInMemory.open) return;
    s_SaveFileInMemory.open = false;
    s_SaveFileInMemory.text = text.Text() ? text.Text() : "";
    s_SaveFileInMemory.exists = s_SaveFileInMemory.exists || !s_SaveFileInMemory.text.empty();
}

void DeleteSaveFile(vel::Frame& f) {
    if (!s_SaveFileInMemory.used) {
        f.call(fn::file_delete, "save_data.ini");
        return;
    }
    s_SaveFileInMemory.exists = false;
    s_SaveFileInMemory.text.clear();
}

// The seven digit strings in the order the loader reads them: the book they belong to (-1: the course
// list), the section, the key and the string an absent key reads as, whose length is the table's.
struct DigitString {
    vel::Slot global;
    int book;
    const char* section;
    const char* key;
    const char* absent;
};
const DigitString kDigitStrings[] = {
    {global::unlocked_courses, -1, "Unlocked Courses", "status", "000000"},
    {global::page_unlocked, 0, "Library", "LandUnlocked", "0000000"},
    {global::page_read, 0, "Library", "LandRead", "0000000"},
    {global::page_unlocked, 1, "Library", "CreaturesUnlocked", "0000000000"},
    {global::page_read, 1, "Library", "CreaturesRead", "0000000000"},
    {global::page_unlocked, 2, "Library", "PalacesUnlocked", "000000"},
    {global::page_read, 2, "Library", "PalacesRead", "000000"},
};

// No table of the game is longer; a longer string would only size a huge array.
constexpr int32_t kMostDigits = 64;

// The flags of one stored digit string, at least as many as its table has: a string too short for the
// table reads as "not yet" for the rest, so that every later lookup by course or page stays inside.
vel::Value ReadDigitString(vel::Frame& f, const DigitString& entry) {
    vel::Value digits = f.call(fn::ini_read_string, entry.section, entry.key, entry.absent);
    vel::Value flags =
        f.run(vel_Script_save_system_string_to_bool_array, f.call(fn::string_copy, digits, 1, kMostDigits));
    for (vel::Real i = f.call(fn::array_length_1d, flags); i < f.call(fn::string_length, entry.absent); ++i)
        flags[i] = 0;
    return flags;
}

// Marks a page of a book in the flags global and writes that book's string under its key.
void MarkPage(vel::Frame& f, vel::Slot flags, const char* kind, const vel::Value& book,
              const vel::Value& page) {
    OpenSaveFile(f);
    f.run(vel_Script_set, f.global(flags), book, page, 1);
    vel::Value key;
    if (book == 0) key = vel::Value("Land") + kind;
    if (book == 1) key = vel::Value("Creatures") + kind;
    if (book == 2) key = vel::Value("Palaces") + kind;
    f.call(fn::ini_write_string, "Library", key,
           f.run(vel_Script_save_system_bool_array_to_string, f.global(flags)[book]));
    CloseSaveFile(f);
}

} // namespace

void SaveSystem_UseFileInMemory(bool inMemory) {
    s_SaveFileInMemory = SaveFileInMemory{inMemory, false, false, {}};
}

bool SaveSystem_FileExists(vel::Frame& f) {
    if (s_SaveFileInMemory.used) return s_SaveFileInMemory.exists;
    return vel::Or(f.call(fn::file_exists, "save_data.ini"));
}

// A file without a version is thrown away. The display mode is kept as its index (0, 1, 2) under "Scale";
// an older file's factor (0.5, 1, 2) truncates to the same mode, and a value that is no mode reads as the
// default.
VEL_SCRIPT(save_system_load_data) {
    vel::Frame f(__func__, self, other, result);
    OpenSaveFile(f);
    f.at(1);
    vel::Value version = f.call(fn::ini_read_string, "Misc", "Version", "");
    if (f.at(2), version == "") {
        f.at(3), CloseSaveFile(f);
        f.at(4), DeleteSaveFile(f);
        f.at(5), OpenSaveFile(f);
    }
    f.at(7), f.call(fn::ini_write_string, "Misc", "Version", "beta2");
    for (const DigitString& entry : kDigitStrings) {
        f.at(8);
        vel::Value flags = ReadDigitString(f, entry);
        if (entry.book < 0)
            f.global(entry.global) = flags;
        else
            f.global(entry.global)[entry.book] = flags;
    }
    f.at(9), f.global(global::top_score) = f.call(fn::ini_read_real, "Player Info", "top_highscore", 0);
    f.at(10), f.global(global::music_volume) = f.call(fn::ini_read_real, "Config", "Music Volume", 100);
    f.at(11), f.global(global::fullscreen_mode) = f.call(fn::ini_read_real, "Config", "Fullscreen Mode", 0);
    f.at(12);
    vel::Value mode = f.call(fn::int64, f.call(fn::ini_read_real, "Config", "Scale", 1));
    if (f.at(13), !(mode >= 0 && mode <= 2)) mode = 1;
    f.at(14), f.global(global::scale_mode) = mode;
    f.at(15), f.global(global::got_first_page) = f.call(fn::ini_read_real, "Misc", "FP", 0);
    f.at(16), f.run(vel_Script_brisella_interfaces_signal, "Scale", f.global(global::scale_mode));
    f.at(17),
        f.run(vel_Script_brisella_interfaces_signal, "Fullscreen Mode", f.global(global::fullscreen_mode));
    f.at(18), CloseSaveFile(f);
}

VEL_SCRIPT(save_system_unlock_course) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    OpenSaveFile(f);
    f.at(1);
    vel::Value position = f.run(vel_Script_game_get_course_position, f.run(vel_Script_game_get_course, name));
    f.at(2), f.global(global::unlocked_courses)[position] = 1;
    f.at(3), f.call(fn::ini_write_string, "Unlocked Courses", "status",
                    f.run(vel_Script_save_system_bool_array_to_string, f.global(global::unlocked_courses)));
    f.at(4), CloseSaveFile(f);
}

VEL_SCRIPT(save_system_unlock_page) {
    vel::Frame f(__func__, self, other, result);
    MarkPage(f, global::page_unlocked, "Unlocked", vel::Arg(argc, args, 0), vel::Arg(argc, args, 1));
}

VEL_SCRIPT(save_system_read_page) {
    vel::Frame f(__func__, self, other, result);
    MarkPage(f, global::page_read, "Read", vel::Arg(argc, args, 0), vel::Arg(argc, args, 1));
}

VEL_SCRIPT(save_system_save_config) {
    vel::Frame f(__func__, self, other, result);
    OpenSaveFile(f);
    f.at(1), f.call(fn::ini_write_real, "Config", "Fullscreen Mode", f.global(global::fullscreen_mode));
    f.at(2), f.call(fn::ini_write_real, "Config", "Music Volume", f.global(global::music_volume));
    f.at(3), f.call(fn::ini_write_real, "Config", "Scale", f.global(global::scale_mode));
    f.at(4), CloseSaveFile(f);
}

VEL_SCRIPT(save_system_update_score) {
    vel::Frame f(__func__, self, other, result);
    OpenSaveFile(f);
    f.at(1), f.call(fn::ini_write_real, "Player Info", "top_highscore", f.global(global::top_score));
    f.at(2), CloseSaveFile(f);
}

VEL_SCRIPT(save_system_save_first_page) {
    vel::Frame f(__func__, self, other, result);
    OpenSaveFile(f);
    f.at(1), f.call(fn::ini_write_real, "Misc", "FP", 1);
    f.at(2), CloseSaveFile(f);
}

VEL_SCRIPT(save_system_bool_array_to_string) {
    vel::Frame f(__func__, self, other, result);
    vel::Value flags = vel::Arg(argc, args, 0);
    vel::Value text = "";
    f.at(1);
    for (vel::Real i = 0; i < f.call(fn::array_length_1d, flags); ++i) {
        if (f.at(2), vel::Value(flags[i]))
            text += "1";
        else
            f.at(3), text += "0";
    }
    return f.at(5), f.ret(text);
}

VEL_SCRIPT(save_system_string_to_bool_array) {
    vel::Frame f(__func__, self, other, result);
    vel::Value text = vel::Arg(argc, args, 0);
    vel::Value flags = f.call(fn::array_create, f.call(fn::string_length, text));
    f.at(1);
    for (vel::Real i = 0; i < f.call(fn::string_length, text); ++i)
        f.at(2), flags[i] = f.call(fn::string_byte_at, text, i + 1) == 49 ? 1 : 0;
    return f.at(3), f.ret(flags);
}
