// Scripts that other parts of the game call before their own code is written: each does nothing yet and
// is filled at its index by its subsystem.
#include "game_code.h"

// Particles and ambient effects.
VEL_SCRIPT(particle_init_all) {
    vel::Frame f(__func__, self, other, result);
}

// Damage and death of the heroine.
VEL_SCRIPT(brisella_die) {
    vel::Frame f(__func__, self, other, result);
}

// Experience.
VEL_SCRIPT(draw_exp_bar) {
    vel::Frame f(__func__, self, other, result);
}

// The crowns' skills and jump actions: the power-up form records hold their indices.
VEL_SCRIPT(base_crown_init) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(base_crown_handle_skill) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(base_crown_handle_jump) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(fire_crown_init) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(fire_crown_handle_skill) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(fire_crown_handle_jump) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(ice_crown_init) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(ice_crown_handle_skill) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(ice_crown_handle_jump) {
    vel::Frame f(__func__, self, other, result);
}
