// A puff of smoke that plays its animation once.
#include "game_code.h"

VEL_EVENT(obj_poof, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.3;
}

// Animation End.
VEL_EVENT(obj_poof, Other, 7) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}
