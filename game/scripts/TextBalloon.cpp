// The speech balloon's page turn: the next page, or the end of the balloon after its last.
#include "game_code.h"

VEL_SCRIPT(text_balloon_new_line) {
    vel::Frame f(__func__, self, other, result);
    if (f[slot::current_line] < f[slot::total_lines] - 1) {
        f.at(1), f[slot::current_line] += 1;
        f.at(2), f[slot::cutoff] = 0;
        f.at(3), f[slot::timer] = 0;
    } else {
        f.at(5), f[slot::kill] = 1;
    }
}
