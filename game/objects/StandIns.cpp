// Objects that the first rooms place before their own code is written: each has an empty Create event,
// filled at its index by its subsystem.
#include "game_code.h"

// The game's built-in self-checks.
VEL_EVENT(obj_tester, Create, 0) {
    vel::Frame f(__func__, self, other);
}

// The debug overlay.
VEL_EVENT(obj_debug, Create, 0) {
    vel::Frame f(__func__, self, other);
}

// The live-coding hook.
VEL_EVENT(obj_hotloom, Create, 0) {
    vel::Frame f(__func__, self, other);
}

// The falling leaves of course 5.
VEL_EVENT(obj_particle_emitter, Create, 0) {
    vel::Frame f(__func__, self, other);
}
