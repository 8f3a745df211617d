// The game's one particle type, a snow flake, and the system that holds and draws the snow, made once
// per run and kept in two globals.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_SCRIPT(particle_init_all) {
    vel::Frame f(__func__, self, other, result);
    vel::Real type = f.call(fn::part_type_create);
    f.at(1), f.call(fn::part_type_sprite, type, game_assets::spr_snow_flake5, 0, 0, 1);
    f.at(2), f.call(fn::part_type_color_mix, type, c_white, 13672608);
    f.at(3), f.call(fn::part_type_direction, type, 200, 250, 0, 2);
    f.at(4), f.call(fn::part_type_speed, type, 1, 1, 0, 0.1);
    f.at(5), f.call(fn::part_type_life, type, 1200, 1200);
    f.at(6), f.call(fn::part_type_scale, type, 1, 1);
    f.at(7), f.call(fn::part_type_alpha3, type, 1, 1, 1);
    f.at(8), f.global(global::snow_particle) = type;
    f.at(9);
    vel::Real system = f.call(fn::part_system_create);
    f.at(10), f.call(fn::part_system_depth, system, -7);
    f.at(11), f.global(global::snow_particle_system) = system;
}
