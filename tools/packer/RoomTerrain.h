#pragma once
// A room's terrain laid out: the map's cells and things turned into instances, the list's terrain joined
// to them on grids of 32-px cells, and a tile chosen for every terrain cell. The room checker walks the
// grids.

#include "tools/packer/Manifest.h"
#include "tools/packer/RoomContents.h"
#include "tools/packer/RoomMaps.h"

#include <string>
#include <vector>

namespace packer {

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle an instance covers, from its mask or sprite and its scale; false with no sprite.
bool InstanceCover(const PackageContents& package, const RoomInstanceRecord& instance, Rect& out);

struct LaidTerrain {
    // grids[0] lies at the room's corner and holds the map's cells; terrain of the list joins the grid
    // whose cells it fills, one grid for each offset from the room's corner.
    std::vector<TerrainGrid> grids;
    // Per grid and cell: the list line that placed its terrain, 0 for a cell of the map.
    std::vector<std::vector<int>> listLines;
    std::vector<PlacedInstance> terrain; // the map's terrain, created before the list
    std::vector<PlacedInstance> things;  // the map's things, created after it
    std::vector<RoomTileRecord> tiles;
    std::vector<bool> onGrid; // per list instance: its terrain lies on a grid
};

// False with "<file>:<line>:<column>: ..." (or "<file>:<line>: ..." for the list) on the first fault: a map
// cell over an instance of the list, terrain without a tile.
bool LayOutTerrain(const Manifest& manifest, const PackageContents& package, const RoomContents& room,
                   const RoomRecord& record, LaidTerrain& out, std::string& error);

// "<file>:<line>:<column>: " for a cell of a grid (a list cell names its list line).
std::string CellPlace(const RoomContents& room, const LaidTerrain& laid, size_t grid, int column, int row);

} // namespace packer
