#pragma once
// Puts the rooms' contents into their records and checks them against the game's code and rules: ids
// (pinned ones kept, the rest from 100000 up), creation codes (each one placed once, in its own room),
// positions inside the room, the creation orders the game's objects rely on, the maps' terrain, things
// and tiles (RoomTerrain.h), and a coarse walk over the ground from each course's spawn point to its end
// arrow with the heroine's jump.

#include "tools/packer/Manifest.h"
#include "tools/packer/RoomContents.h"

#include <map>
#include <string>

namespace packer {

// The first id given to an instance without a pinned one.
constexpr int kFirstFreeInstanceId = 100000;

// `contents` by room index. False with "<file>:<line>: ..." on the first fault.
bool PlaceRoomContents(const Manifest& manifest, const std::map<int, RoomContents>& contents,
                       PackageContents& package, std::string& error);

} // namespace packer
