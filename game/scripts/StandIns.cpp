// Scripts that other parts of the game call before their own code is written: each does nothing yet and
// is filled at its index by its subsystem.
#include "game_code.h"

// Particles and ambient effects.
VEL_SCRIPT(particle_init_all) {
    vel::Frame f(__func__, self, other, result);
}
