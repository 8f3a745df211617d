// course: one playable stage. Fields: 0 name (its key in the course map), 1 flavor texts (an array,
// shared), 2 room index, 3 song name, 4 unlocked (never written; the save data says which are).
#include "game_code.h"

// Builds courses as arrays and reads them back through small accessors. A new course starts as a
// copy of the `mq_course` template with a type record beside it, and its fields are then filled by
// fixed index, so the accessors and `course_create` must agree on those numbers. The name
// comparison and the random flavor text work on the same fields. The flat array of
// `old_course_create` is a separate layout, so the accessors' indexes are not meant for it.
VEL_SCRIPT(course_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value flavor_texts = vel::Arg(argc, args, 1);
    vel::Value room_name = vel::Arg(argc, args, 2);
    vel::Value song_name = vel::Arg(argc, args, 3);
    vel::Value course;
    // The type record goes in row 1, leaving row 0 free for the fields.
    f.at(1), course(1, 0) = f.global(global::mt_course);
    // The template copy has to come before the writes below, which it would otherwise overwrite.
    // Field 4 keeps the template's value.
    f.at(2), f.call(fn::array_copy, course, 0, f.global(global::mq_course), 0, 5);
    f.at(3), f.call(fn::array_set, course, 0, name);
    f.at(4), f.call(fn::array_set, course, 1, flavor_texts);
    // The room is given by name but stored as an asset index; GameMaker returns -1 for a name it
    // does not know.
    f.at(5), f.call(fn::array_set, course, 2, f.call(fn::asset_get_index, room_name));
    f.at(6), f.call(fn::array_set, course, 3, song_name);
    return f.at(7), f.ret(course);
}

// Appends to the course's own array of texts, which every holder of it sees.
VEL_SCRIPT(course_add_flavor_text) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    vel::Value text = vel::Arg(argc, args, 1);
    vel::Value texts = course[1];
    // The current length is the first free index: with two texts at 0 and 1, the new one goes to
    // 2.
    f.at(1), f.call(fn::array_set, texts, f.call(fn::array_length_1d, texts), text);
}

VEL_SCRIPT(course_get_random_flavor) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    vel::Value texts = course[1];
    f.at(1);
    vel::Value n = f.call(fn::array_length_1d, texts);
    // `irandom` includes its upper bound, hence `n - 1`: three texts give 0 to 2. The count is
    // checked first because an empty list has no valid index.
    if (f.at(2), n > 0) return f.at(3), f.ret(texts[f.call(fn::irandom, n - 1)]);
    return f.at(5), f.ret("");
}

VEL_SCRIPT(course_get_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    return f.ret(course[0]);
}

VEL_SCRIPT(course_get_room) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    return f.ret(course[2]);
}

VEL_SCRIPT(course_get_song_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    return f.ret(course[3]);
}

VEL_SCRIPT(course_is_unlocked) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    return f.ret(course[4]);
}

VEL_SCRIPT(course_get_course_song) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    // Returns what `game_get_song` gives for the stored song name, not the name itself.
    return f.ret(f.run(vel_Script_game_get_song, f.run(vel_Script_course_get_song_name, course)));
}

// Names compare without their surrounding blanks (space and codes 9 to 13) and case: 1 or 0.
VEL_SCRIPT(course_name_equals) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    vel::Value name = vel::Arg(argc, args, 1);
    auto blank = [&](const vel::Value& character) {
        vel::Value code = f.call(fn::ord, character);
        return code == 32 || (code >= 9 && code <= 13);
    };
    auto trimmed_upper = [&](vel::Value text) {
        // The length test comes first, so a text made of blanks alone shrinks to nothing and
        // stops. String positions start at 1.
        while (f.call(fn::string_length, text) > 0 && blank(f.call(fn::string_char_at, text, 1)))
            text = f.call(fn::string_delete, text, 1, 1);
        // The last character sits at the position equal to the length, which shrinks with each
        // deletion. Blanks inside the name are kept: " Frost parade " becomes "FROST PARADE".
        while (f.call(fn::string_length, text) > 0 &&
               blank(f.call(fn::string_char_at, text, f.call(fn::string_length, text))))
            text = f.call(fn::string_delete, text, f.call(fn::string_length, text), 1);
        return f.call(fn::string_upper, text);
    };
    f.at(1);
    vel::Value wanted = trimmed_upper(name);
    f.at(2);
    vel::Value own = trimmed_upper(course[0]);
    if (f.at(3), wanted == own) return f.ret(1);
    return f.at(4), f.ret(0);
}

// The older, flat course shape: nine elements, the ninth 0 unless given; no class record.
VEL_SCRIPT(old_course_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = f.call(fn::array_create, 9);
    f.at(1);
    for (int32_t i = 0; i < 8; ++i)
        f.at(2), course[i] = vel::Arg(argc, args, i);
    // Only the ninth argument is checked against `argc`; the loop above reads the first eight
    // regardless.
    if (f.at(3), argc > 8) f.at(4), course[8] = vel::Arg(argc, args, 8);
    return f.at(5), f.ret(course);
}
