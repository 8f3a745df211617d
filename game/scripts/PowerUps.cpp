// The heroine's power-up forms: the three form records, the colour-index sprites every form draws
// through its palette, and the switch between forms.
#include "game_assets.h"
#include "game_code.h"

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
    for (vel::Real k = 0; k < f.call(fn::array_length_1d, list); k += 1)
        f.at(4), f.global(global::brisella_sprite)[k] =
                     f.run(vel_Script_powerup_generate_sprite, list[k], game_assets::spr_palette_normal);
    f.at(5), f.global(global::power_up)[0] = f.call(fn::array_create, 5);
    f.at(6), f.run(vel_Script_set, f.global(global::power_up)[0], 0, "Basic Brisella");
    f.at(7), f.run(vel_Script_set, f.global(global::power_up)[0], 1, game_assets::spr_palette_normal);
    f.at(8), f.run(vel_Script_set, f.global(global::power_up)[0], 2, game_assets::base_crown_init);
    f.at(9), f.run(vel_Script_set, f.global(global::power_up)[0], 3, game_assets::base_crown_handle_skill);
    f.at(10), f.run(vel_Script_set, f.global(global::power_up)[0], 4, game_assets::base_crown_handle_jump);
    f.at(11), f.global(global::power_up)[1] = f.call(fn::array_create, 5);
    f.at(12), f.run(vel_Script_set, f.global(global::power_up)[1], 0, "Fire Brisella");
    f.at(13), f.run(vel_Script_set, f.global(global::power_up)[1], 1, game_assets::spr_palette_fire);
    f.at(14), f.run(vel_Script_set, f.global(global::power_up)[1], 2, game_assets::fire_crown_init);
    f.at(15), f.run(vel_Script_set, f.global(global::power_up)[1], 3, game_assets::fire_crown_handle_skill);
    f.at(16), f.run(vel_Script_set, f.global(global::power_up)[1], 4, game_assets::fire_crown_handle_jump);
    f.at(17), f.global(global::power_up)[2] = f.call(fn::array_create, 5);
    f.at(18), f.run(vel_Script_set, f.global(global::power_up)[2], 0, "Ice Brisella");
    f.at(19), f.run(vel_Script_set, f.global(global::power_up)[2], 1, game_assets::spr_palette_ice);
    f.at(20), f.run(vel_Script_set, f.global(global::power_up)[2], 2, game_assets::ice_crown_init);
    f.at(21), f.run(vel_Script_set, f.global(global::power_up)[2], 3, game_assets::ice_crown_handle_skill);
    f.at(22), f.run(vel_Script_set, f.global(global::power_up)[2], 4, game_assets::ice_crown_handle_jump);
    f.at(23), f.global(global::current_power_up) = f.global(global::power_up)[0];
    f.at(24), f.global(global::brisella_surface) = f.call(fn::surface_create, 96, 80);
}

// Draws every frame of the sprite through shader_basecolor onto one surface, frame i at 96 * i, and
// makes the frames a new sprite: each pixel's colour becomes the grey of its palette index.
VEL_SCRIPT(powerup_generate_sprite) {
    vel::Frame f(__func__, self, other, result);
    vel::Value sprite = vel::Arg(argc, args, 0);
    vel::Value palette = vel::Arg(argc, args, 1);
    vel::Real w = f.call(fn::sprite_get_width, sprite);
    f.at(1);
    vel::Real h = f.call(fn::sprite_get_height, sprite);
    f.at(2);
    vel::Real n = f.call(fn::sprite_get_number, sprite);
    f.at(3);
    vel::Value surf = f.call(fn::surface_create, w * n, h);
    f.at(4), f.call(fn::surface_set_target, surf);
    f.at(5), f.call(fn::draw_clear_alpha, 0, 0);
    f.at(6), f.call(fn::shader_set, game_assets::shader_basecolor);
    f.at(7), f.call(fn::texture_set_stage,
                    f.call(fn::shader_get_sampler_index, game_assets::shader_basecolor, "texColmap"),
                    f.call(fn::sprite_get_texture, palette, 0));
    f.at(8);
    vel::Value created;
    f.at(9);
    for (vel::Real i = 0; i < n; i += 1) {
        if (f.at(10), i == 0) {
            f.at(11), f.call(fn::draw_sprite, sprite, 0, 48, 80);
            f.at(12), created = f.call(fn::sprite_create_from_surface, surf, 0, 0, w, h, 0, 0, 48, 80);
        } else {
            f.at(14), f.call(fn::draw_sprite, sprite, i, 48 + 96 * i, 80);
            f.at(15), f.call(fn::sprite_add_from_surface, created, surf, 96 * i, 0, w, h, 0, 0);
        }
    }
    f.at(18), f.call(fn::shader_reset);
    f.at(19), f.call(fn::surface_reset_target);
    f.at(20), f.call(fn::surface_free, surf);
    f.at(21), f.call(fn::sprite_save_strip, created, "sheet.png");
    return f.at(22), f.ret(created);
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
