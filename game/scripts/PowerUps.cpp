// The heroine's power-up forms: the three form records, the colour-index sprites every form draws
// through its palette, and the switch between forms.
#include <algorithm>
#include <vector>
#include "game_assets.h"
#include "game_code.h"

namespace {

// Where a sprite's frames lie on the surface they are drawn to: frame i at (x + 96 * i, y).
struct IndexStrip {
    double x = 0, y = 0;
};

// Draws every frame of the sprite through shader_basecolor onto the target surface, frame i at 96 * i
// from the strip's start: each pixel's colour becomes the grey of its palette index.
void DrawIndexFrames(vel::Frame& f, const vel::Value& sprite, const IndexStrip& strip) {
    vel::Real n = f.call(fn::sprite_get_number, sprite);
    for (vel::Real i = 0; i < n; i += 1)
        f.call(fn::draw_sprite, sprite, i, strip.x + 48 + 96 * i, strip.y + 80);
}

// The frames drawn in the strip made a new sprite.
vel::Value TakeIndexFrames(vel::Frame& f, const vel::Value& sprite, const vel::Value& surf,
                           const IndexStrip& strip) {
    vel::Real w = f.call(fn::sprite_get_width, sprite);
    vel::Real h = f.call(fn::sprite_get_height, sprite);
    vel::Real n = f.call(fn::sprite_get_number, sprite);
    vel::Value created = f.call(fn::sprite_create_from_surface, surf, strip.x, strip.y, w, h, 0, 0, 48, 80);
    for (vel::Real i = 1; i < n; i += 1)
        f.call(fn::sprite_add_from_surface, created, surf, strip.x + 96 * i, strip.y, w, h, 0, 0);
    return created;
}

// The sprites' strips side by side in rows of 80 as wide as the longest strip, each in the first row with
// room left: the driver clears and keeps the whole surface in memory, and one row per sprite would be
// mostly empty. A strip reaches w columns past its last frame's start.
std::vector<IndexStrip> PlaceIndexStrips(vel::Frame& f, vel::Value& list, vel::Real count, double& width,
                                         double& height) {
    std::vector<double> reach;
    width = 0;
    for (vel::Real k = 0; k < count; k += 1) {
        const double frames = f.call(fn::sprite_get_number, list[k]).Real();
        reach.push_back(96 * (frames - 1) + f.call(fn::sprite_get_width, list[k]).Real());
        width = std::max(width, reach.back());
    }
    std::vector<double> rowEnds;
    std::vector<IndexStrip> strips;
    for (double length : reach) {
        size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] + length > width)
            ++row;
        if (row == rowEnds.size()) rowEnds.push_back(0);
        strips.push_back(IndexStrip{rowEnds[row], 80.0 * double(row)});
        rowEnds[row] += length;
    }
    height = 80.0 * double(rowEnds.size());
    return strips;
}

void BeginIndexDrawing(vel::Frame& f, const vel::Value& surf, const vel::Value& palette) {
    f.call(fn::surface_set_target, surf);
    f.call(fn::draw_clear_alpha, 0, 0);
    f.call(fn::shader_set, game_assets::shader_basecolor);
    f.call(fn::texture_set_stage,
           f.call(fn::shader_get_sampler_index, game_assets::shader_basecolor, "texColmap"),
           f.call(fn::sprite_get_texture, palette, 0));
}

void EndIndexDrawing(vel::Frame& f) {
    f.call(fn::shader_reset);
    f.call(fn::surface_reset_target);
}

} // namespace

// Every sprite of the list is drawn into one surface before any is read back: the drawing is waited for
// once rather than once a frame.
VEL_SCRIPT(powerup_define_all) {
    vel::Frame f(__func__, self, other, result);
    vel::Value list =
        f.run(vel_Script_pack, game_assets::spr_brisella, game_assets::spr_brisella_walking,
              game_assets::spr_brisella_running, game_assets::spr_brisella_jumping,
              game_assets::spr_brisella_falling, game_assets::spr_brisella_floating,
              game_assets::spr_brisella_crunch, game_assets::spr_brisella_breathfire,
              game_assets::spr_brisella_walking_breathfire, game_assets::spr_brisella_running_breathfire,
              game_assets::spr_brisella_jumping_breathfire, game_assets::spr_brisella_falling_breathfire,
              game_assets::spr_brisella_floating_breathfire, game_assets::spr_brisella_crunch_breathfire);
    f.at(1), list[f.call(fn::array_length_1d, list)] = game_assets::spr_brisella_damaged;
    f.at(2), list[f.call(fn::array_length_1d, list)] = game_assets::spr_brisella_spinning;
    f.at(3);
    vel::Real count = f.call(fn::array_length_1d, list);
    double width = 0, height = 0;
    const std::vector<IndexStrip> strips = PlaceIndexStrips(f, list, count, width, height);
    vel::Value surf = f.call(fn::surface_create, width, height);
    BeginIndexDrawing(f, surf, game_assets::spr_palette_normal);
    for (int k = 0; k < int(strips.size()); ++k)
        DrawIndexFrames(f, list[k], strips[size_t(k)]);
    for (int k = 0; k < int(strips.size()); ++k)
        f.at(4), f.global(global::brisella_sprite)[k] = TakeIndexFrames(f, list[k], surf, strips[size_t(k)]);
    EndIndexDrawing(f);
    f.call(fn::surface_free, surf);
    // The save area keeps the last strip made; writing each one over the one before only wastes time.
    f.at(5), f.call(fn::sprite_save_strip, f.global(global::brisella_sprite)[count - 1], "sheet.png");
    f.at(6), f.global(global::power_up)[0] = f.call(fn::array_create, 5);
    f.at(7), f.run(vel_Script_set, f.global(global::power_up)[0], 0, "Basic Brisella");
    f.at(8), f.run(vel_Script_set, f.global(global::power_up)[0], 1, game_assets::spr_palette_normal);
    f.at(9), f.run(vel_Script_set, f.global(global::power_up)[0], 2, game_assets::base_crown_init);
    f.at(10), f.run(vel_Script_set, f.global(global::power_up)[0], 3, game_assets::base_crown_handle_skill);
    f.at(11), f.run(vel_Script_set, f.global(global::power_up)[0], 4, game_assets::base_crown_handle_jump);
    f.at(12), f.global(global::power_up)[1] = f.call(fn::array_create, 5);
    f.at(13), f.run(vel_Script_set, f.global(global::power_up)[1], 0, "Fire Brisella");
    f.at(14), f.run(vel_Script_set, f.global(global::power_up)[1], 1, game_assets::spr_palette_fire);
    f.at(15), f.run(vel_Script_set, f.global(global::power_up)[1], 2, game_assets::fire_crown_init);
    f.at(16), f.run(vel_Script_set, f.global(global::power_up)[1], 3, game_assets::fire_crown_handle_skill);
    f.at(17), f.run(vel_Script_set, f.global(global::power_up)[1], 4, game_assets::fire_crown_handle_jump);
    f.at(18), f.global(global::power_up)[2] = f.call(fn::array_create, 5);
    f.at(19), f.run(vel_Script_set, f.global(global::power_up)[2], 0, "Ice Brisella");
    f.at(20), f.run(vel_Script_set, f.global(global::power_up)[2], 1, game_assets::spr_palette_ice);
    f.at(21), f.run(vel_Script_set, f.global(global::power_up)[2], 2, game_assets::ice_crown_init);
    f.at(22), f.run(vel_Script_set, f.global(global::power_up)[2], 3, game_assets::ice_crown_handle_skill);
    f.at(23), f.run(vel_Script_set, f.global(global::power_up)[2], 4, game_assets::ice_crown_handle_jump);
    f.at(24), f.global(global::current_power_up) = f.global(global::power_up)[0];
    f.at(25), f.global(global::brisella_surface) = f.call(fn::surface_create, 96, 80);
}

// The index sprite of one sprite, drawn and read back on a surface of its own.
VEL_SCRIPT(powerup_generate_sprite) {
    vel::Frame f(__func__, self, other, result);
    vel::Value sprite = vel::Arg(argc, args, 0);
    vel::Value palette = vel::Arg(argc, args, 1);
    f.at(3);
    vel::Value surf = f.call(fn::surface_create,
                             f.call(fn::sprite_get_width, sprite) * f.call(fn::sprite_get_number, sprite),
                             f.call(fn::sprite_get_height, sprite));
    f.at(4), BeginIndexDrawing(f, surf, palette);
    f.at(11), DrawIndexFrames(f, sprite, IndexStrip{});
    f.at(12);
    vel::Value created = TakeIndexFrames(f, sprite, surf, IndexStrip{});
    f.at(18), EndIndexDrawing(f);
    f.at(20), f.call(fn::surface_free, surf);
    return f.at(21), f.ret(created);
}

VEL_SCRIPT(powerup_switch) {
    vel::Frame f(__func__, self, other, result);
    vel::Value form = vel::Arg(argc, args, 0);
    f.global(global::current_power_up) = form;
    f.at(1), f.execute(form[2]);
    f.at(2), f.call(fn::instance_create, 0, 0, game_assets::obj_brisella_transformation);
}

VEL_SCRIPT(powerup_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value palette = vel::Arg(argc, args, 1);
    vel::Value skill = vel::Arg(argc, args, 2);
    vel::Value jump = vel::Arg(argc, args, 3);
    return f.ret(f.run(vel_Script_pack, name, palette, skill, jump));
}
