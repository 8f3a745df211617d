// The key-name maps of the input library.
#include "game_code.h"

// Fills keyboard_key_to_name and keyboard_name_to_key; the maps come with the input library.
VEL_SCRIPT(key_to_string_init) {
    vel::Frame f(__func__, self, other, result);
}
