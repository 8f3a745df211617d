// Objects that the first rooms place before their own code is written: each has an empty Create event,
// filled at its index by its subsystem.
#include "game_code.h"

// The falling leaves of course 5.
VEL_EVENT(obj_particle_emitter, Create, 0) {
    vel::Frame f(__func__, self, other);
}
