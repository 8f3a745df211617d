#pragma once
// The heroine's poses, drawn in the eight colours of the normal palette, which every form recolours:
// 0 the outline, 1 and 2 the hair's shade and light, 3 the dress's shade and the shoes, 4 the skin,
// 5 and 6 the dress and its lit side, 7 the eyes' and hair's shine.
//
//   gen=player:<pose>[,breath]   pose: stand, walk, run, jump, fall, float, crouch, spin, hurt; breath
//                                opens her mouth as she breathes fire
//
// Every pose lies inside one box, the same for every sprite (kHeroineBox), with the feet on its bottom
// row and the origin of the sprites at the middle of that row.

#include "tools/packer/Pictures.h"

#include <string>
#include <vector>

namespace packer {

struct HeroineBox {
    int left, top, right, bottom; // from the top-left of a 96-pixel-wide frame
};
constexpr HeroineBox kHeroineBox{28, 15, 67, 79};

bool HeroineFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                   std::string& error);

} // namespace packer
