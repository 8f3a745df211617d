#pragma once
// A course as the player sees it from one place of its route, for the title's course pictures: its
// backdrop's layers as the view shows them (Backdrops.h), the room's ground in its tile set, and the coins,
// blocks and creatures of its map, each in the first frame of its sprite. What the room's list places is
// left out: a creation code may hide it or change its look in play.

#include "tools/packer/Pictures.h"

#include <string>

namespace packer {

struct Manifest;

// A course's view, and so its screen: the size its rooms' views have.
constexpr int kCourseScreenWidth = 960, kCourseScreenHeight = 540;

struct CourseShot {
    std::string view; // the backdrop's layers, "course1" to "course6" (DrawView)
    std::string room; // a room of the manifest with a map
    int viewLeft = 0, viewTop = 0;
};

// The view's screen; false with a message when the room, its map or a picture it needs is missing.
bool DrawCourseShot(const Manifest& manifest, const std::string& assetFolder, const CourseShot& shot,
                    Image& screen, std::string& error);

} // namespace packer
