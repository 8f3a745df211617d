#pragma once
// Pictures drawn from ASCII grids (assets/grids/<name>.grid) in the colours of the game's palette
// (assets/grids/palette.txt: "<ramp> <darkest> ... <lightest>" or "<name> <colour>" a line).
//
// A grid file holds, before or between its frames:
//   legend <c>=<colour> ...          RRGGBB[AA], a palette colour ("red2", "ink") or a region ("@red")
//                                    that the packer shades itself, lit from the upper left
//   swap <variant> <c>=<colour> ...  the legend with some letters changed, for the token "/<variant>"
//   sequence <name> <token> ...      the frames a sprite shows, chosen by gen=grid:<grid>,<name>
//   outline                          rims the scaled picture with each region's darkest shade
//   crop <w>x<h>                     cuts the scaled picture to that size from its top-left corner
// then frames of rows separated by blank lines; "." is transparent. A token is a frame number followed
// by "m" (mirrored), "v" (upside down), "r" (a quarter turn clockwise), "@<dx>,<dy>" (moved, in grid
// cells) and "/<variant>", in that order; without a sequence a sprite shows the frames in order.

#include "tools/packer/Pictures.h"

#include <map>
#include <string>
#include <vector>

namespace packer {

struct Palette {
    std::vector<std::vector<uint32_t>> ramps; // 0xRRGGBBAA, darkest first
    struct Colour {
        int ramp, shade;
    };
    std::map<std::string, Colour> names; // "red2", "ink"; a ramp's name alone is its darkest shade
    std::map<std::string, int> rampNames;
    uint32_t Rgba(Colour colour) const { return ramps[size_t(colour.ramp)][size_t(colour.shade)]; }
};

// The palette of the asset folder; false with a message naming the file and line on a fault.
bool ReadPalette(const std::string& assetFolder, Palette& palette, std::string& error);

// The frames of gen=grid:<name>[,<sequence>].
bool GridFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                std::string& error);

// The colour a fraction t (0 to 1) of the way from a to b, each channel and alpha alike.
uint32_t Mix(uint32_t a, uint32_t b, double t);

} // namespace packer
