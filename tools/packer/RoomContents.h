#pragma once
// What a room holds, read from its text file under assets/rooms/ (the room line's contents=<file>):
// placed instances in creation order and tiles, one a line; '#' starts a comment.
//
//   <object> <x> <y> [id=<n>] [code=<n>] [scale=<sx>,<sy>] [outside] [buried]
//       an instance; id pins its id (the others get free ids from 100000 up), code is the code index of
//       its creation code, scale stretches it (terrain runs: one obj_solid scaled over the whole run),
//       outside lets it stand outside the room on purpose, buried lets it lie inside the map's terrain
//       on purpose (a pipe that rises out of the ground)
//   tile <background> <left>,<top>,<width>,<height> <x>,<y> [depth=<n>]
//       a tile: that rectangle of the background drawn at x, y

#include "tools/packer/RoomRecords.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace packer {

struct RoomMap; // RoomMaps.h

struct PlacedInstance {
    RoomInstanceRecord record; // id 0 until ids are given out
    int pinnedId = -1;
    bool outside = false;
    bool buried = false;
    int line = 0;
};

struct PlacedTile {
    RoomTileRecord record; // id 0 until ids are given out
    int line = 0;
};

struct RoomContents {
    std::string file; // as named in messages
    std::vector<PlacedInstance> instances;
    std::vector<PlacedTile> tiles;
    std::shared_ptr<const RoomMap> map; // the room's map, when it has one
};

// Finds an asset's index by kind ("object", "background") and name; -1 when there is none.
using AssetIndexLookup = std::function<int(const std::string& kind, const std::string& name)>;

// False with "<file>:<line>: ..." on the first fault.
bool ReadRoomContents(const std::string& path, const AssetIndexLookup& lookup, RoomContents& out,
                      std::string& error);
bool ParseRoomContents(const std::string& text, const std::string& file, const AssetIndexLookup& lookup,
                       RoomContents& out, std::string& error);

} // namespace packer
