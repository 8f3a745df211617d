#pragma once
// Drawn shapes too large for grids, in the palette's colours:
//   gen=panel:<ramp>,<rim>   a rounded box for texts: a dark fill of the ramp, a rim of the named colour
//                            and a glint that crosses the box over the frames
//   gen=arrow                the end-of-course arrow pointing right, swaying and shining over the frames

#include "tools/packer/Pictures.h"

#include <string>
#include <vector>

namespace packer {

// A text box over the whole image: `ramp` darkest first, a rim and an ink edge; the glint sits where frame
// `frame` of `frames` puts it.
void DrawPanel(Image& image, const std::vector<uint32_t>& ramp, uint32_t rim, uint32_t ink, int frame,
               int frames);

bool PanelFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                 std::string& error);
bool ArrowFrames(const PictureRequest& request, std::vector<Image>& frames, std::string& error);

} // namespace packer
