// The heroine's power-up forms.
#include "game_code.h"

// Makes the three forms and the heroine's sprites; the forms come with the player's own scripts.
VEL_SCRIPT(powerup_define_all) {
    vel::Frame f(__func__, self, other, result);
}
