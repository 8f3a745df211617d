// The fonts made once at start-up and the three display modes: 270p, 540p (the window the game starts
// with) and 1080p. The GUI width picks the fonts, the screen size and the drawing scale.
#include "game_assets.h"
#include "game_code.h"

VEL_SCRIPT(create_all_fonts) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::pelwick_24) = f.call(fn::font_add, "pelwick.ttf", 24, 1, 0, 32, 128);
    f.at(1), f.global(global::pelwick_48) = f.call(fn::font_add, "pelwick.ttf", 48, 1, 0, 32, 128);
    f.at(2), f.global(global::pelwick_18i) = f.call(fn::font_add, "pelwick.ttf", 18, 1, 1, 32, 128);
    f.at(3), f.global(global::pelwick_24i) = f.call(fn::font_add, "pelwick.ttf", 24, 1, 1, 32, 128);
    f.at(4), f.global(global::pelwick_12) = f.call(fn::font_add, "pelwick.ttf", 12, 1, 0, 32, 128);
    f.at(5), f.global(global::pelwick_12i) = f.call(fn::font_add, "pelwick.ttf", 12, 1, 1, 32, 128);
    // The sprite fonts' glyphs: the characters 33 to 126 without the lower-case letters.
    f.at(6);
    vel::Value map = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`{|}~";
    f.at(7), f.global(global::ui_font)[0] =
                 f.call(fn::font_add_sprite_ext, game_assets::spr_font_small, map, 0, 0);
    f.at(8),
        f.global(global::ui_font)[2] = f.call(fn::font_add_sprite_ext, game_assets::spr_font_big, map, 0, 0);
    f.at(9), f.global(global::ui_font)[1] = f.call(fn::font_add_sprite_ext, game_assets::spr_font, map, 0, 0);
}

namespace {

// One display mode: its number, window and GUI size, drawing scale, large font and small italic font.
struct DisplayMode {
    int number;
    int width;
    int height;
    double scale;
    vel::Slot large;
    vel::Slot italic;
    const char* message;
};
const DisplayMode kDisplayModes[] = {
    {0, 480, 270, 0.5, global::pelwick_12, global::pelwick_12i, "Switching to 270p."},
    {1, 960, 540, 1, global::pelwick_24, global::pelwick_18i, "Switching to 540p."},
    {2, 1920, 1080, 2, global::pelwick_48, global::pelwick_24i, "Switching to 1080p."},
};
// The mode the game starts in; its row also serves a GUI width that is none of the three.
const DisplayMode& kStartMode = kDisplayModes[1];

} // namespace

// Another mode number changes no size and only refreshes the fonts.
VEL_SCRIPT(update_resolution) {
    vel::Frame f(__func__, self, other, result);
    vel::Value number = f.call(fn::int64, vel::Arg(argc, args, 0));
    for (const DisplayMode& mode : kDisplayModes) {
        if (f.at(1), number != mode.number) continue;
        f.at(2), f.call(fn::window_set_size, mode.width, mode.height);
        f.at(3), f.call(fn::display_set_gui_size, mode.width, mode.height);
        f.at(4), f.call(fn::show_debug_message, mode.message);
    }
    f.at(6), f.run(vel_Script_update_font_size);
    return f.at(7), f.ret(0);
}

// A GUI width that is none of the three modes' (a window started at another size) takes the start
// mode's row, so that the fonts and the screen size are always set.
VEL_SCRIPT(update_font_size) {
    vel::Frame f(__func__, self, other, result);
    vel::Value width = f.call(fn::int64, f.call(fn::display_get_gui_width));
    const DisplayMode* chosen = &kStartMode;
    for (const DisplayMode& mode : kDisplayModes)
        if (f.at(1), width == mode.width) chosen = &mode;
    f.at(2), f.global(global::scale) = chosen->scale;
    f.at(3), f.global(global::font_course_name) = f.global(chosen->large);
    f.at(4), f.global(global::font_flavor) = f.global(chosen->italic);
    f.at(5), f.global(global::font_textbox) = f.global(chosen->large);
    f.at(6), f.global(global::screen_width) = chosen->width;
    f.at(7), f.global(global::screen_height) = chosen->height;
    return f.at(8), f.ret(0);
}
