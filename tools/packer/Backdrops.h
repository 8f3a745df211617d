#pragma once
// The game's scenery, drawn by the packer with fixed seeds in the colours of the palette: skies with sun,
// moon or stars, clouds, mountains, hills, trees, caves, a night town and snowfields. Every picture
// repeats sideways without a seam, as the rooms tile them.
//
//   gen=scene:<name>[,<variant>]   <name> is one of SceneNames(); the variant picks a frame's look
//                                  (the lit windows of the night town)

#include "tools/packer/Pictures.h"

#include <string>
#include <vector>

namespace packer {

const std::vector<std::string>& SceneNames();

// The frames of gen=scene:<name>; frame f of a multi-frame scene draws variant f.
bool SceneFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                 std::string& error);

// One scene drawn at the given size.
bool DrawScene(const std::string& assetFolder, const std::string& name, int variant, Image& image,
               std::string& error);

// A course's backdrop layers stacked as the course shows them from the bottom of its room ("course1" to
// "course6"), into a 960x540 picture: what a course's picture shows behind its room (CourseShots.h).
bool DrawView(const std::string& assetFolder, const std::string& name, Image& view, std::string& error);

} // namespace packer
