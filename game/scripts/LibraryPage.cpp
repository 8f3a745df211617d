// library_page: a page of a library book. Fields: 0 title, 1 text, 2 asset (the picture's sprite),
// 3 unlocked, 4 seen; the game keeps the player's progress in the save data, not in 3 and 4.
#include "game_code.h"

// A picture name that names no asset gives the placeholder picture, with a warning.
VEL_SCRIPT(library_page_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value title = vel::Arg(argc, args, 0);
    vel::Value text = vel::Arg(argc, args, 1);
    vel::Value asset_name = vel::Arg(argc, args, 2);
    vel::Value page;
    f.at(1), page(1, 0) = f.global(global::mt_library_page);
    f.at(2), f.call(fn::array_copy, page, 0, f.global(global::mq_library_page), 0, 5);
    f.at(3), f.call(fn::array_set, page, 0, title);
    f.at(4), f.call(fn::array_set, page, 1, text);
    f.at(5);
    vel::Value asset = f.call(fn::asset_get_index, asset_name);
    if (f.at(6), asset == -1) {
        f.at(7);
        vel::Value shown = "";
        if (f.call(fn::is_string, title)) shown = title;
        f.at(8), f.run(vel_Script_trace, "src/library/Page:56:",
                       "Warning: asset for page with title \"" + shown +
                           "\" not found. Using placeholder instead.");
        f.at(9), asset = f.call(fn::asset_get_index, "spr_1up_mushroom");
    }
    f.at(11), f.call(fn::array_set, page, 2, asset);
    f.at(12), f.call(fn::array_set, page, 3, 0);
    f.at(13), f.call(fn::array_set, page, 4, 0);
    return f.at(14), f.ret(page);
}

VEL_SCRIPT(library_page_get_title) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    return f.ret(page[0]);
}

VEL_SCRIPT(library_page_get_text) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    return f.ret(page[1]);
}

VEL_SCRIPT(library_page_get_asset) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    return f.ret(page[2]);
}

VEL_SCRIPT(library_page_get_unlocked) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    return f.ret(page[3]);
}

VEL_SCRIPT(library_page_get_seen) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    return f.ret(page[4]);
}

// The two setters store nothing (no part of the game calls them): whether the field already holds the
// value given.
VEL_SCRIPT(library_page_set_unlocked) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    vel::Value value = vel::Arg(argc, args, 1);
    return f.ret(vel::Value(page[3]) == value);
}

VEL_SCRIPT(library_page_set_seen) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    vel::Value value = vel::Arg(argc, args, 1);
    return f.ret(vel::Value(page[4]) == value);
}
