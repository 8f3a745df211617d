#pragma once
// The ground's tile sets: one 256x320 picture per theme, drawn here as 32-px cells, and the layout that
// says which cell shows which piece of terrain. RoomMaps.h chooses a cell for each terrain cell of a map.
//
//   gen=tiles:<theme>[,<frame>]   themes: grass, autumn, cave, sky, town, snow, palace_yellow, palace_red,
//                                 palace_blue; <frame> 0-3 moves the sky's shimmer (its animated frames)
//
// Layout, in cells (column, row):
//   rows 0-1   ground; cell number = the exposed sides (top 1, left 2, right 4, bottom 8)
//   rows 2-3   ice, numbered as the ground
//   row 4      one-way platform: lone, left end, middle, right end; then the ice platform the same
//   row 5      slopes: up1, down1, up2, down2, up3, down3
//   row 6      the ice slopes in the same order
//   row 7      inner ground under the low end of up1, down1, up3, down3, then inner ice under their ice
//              twins: the slope's top edge runs on into the cell below it
//   rows 8-9   eight cells of the ground's top in a row, then eight of its inside: a run of either takes
//              one tile of up to eight cells, so a long floor costs few tiles

#include "tools/packer/Pictures.h"

#include <string>
#include <vector>

namespace packer {

constexpr int kTileSize = 32;
constexpr int kTileSetWidth = 256, kTileSetHeight = 320;
constexpr int kLongestStrip = 8; // cells

enum class Terrain : unsigned char {
    None,
    Ground,
    Ice,
    Platform,
    IcePlatform,
    Up1,
    Down1,
    Up2,
    Down2,
    Up3,
    Down3,
    Up1Ice,
    Down1Ice,
    Up2Ice,
    Down2Ice,
    Up3Ice,
    Down3Ice,
};

// Sides of a cell, as bits of a set of exposed sides.
enum TileSide : int { kSideTop = 1, kSideLeft = 2, kSideRight = 4, kSideBottom = 8 };

struct TileCell {
    int column = 0, row = 0;
    bool operator==(const TileCell&) const = default;
};

bool IsSlope(Terrain terrain);
bool IsIcy(Terrain terrain);
bool IsPlatform(Terrain terrain);
// "up1" ... "down3" for a slope (plain or ice), empty otherwise.
std::string SlopeName(Terrain terrain);
// The object that stands for one cell of the terrain ("obj_solid", "obj_uphill_2_ice", ...).
std::string TerrainObject(Terrain terrain);

// The cell of the tile set that shows `terrain` with those sides exposed (platforms read only the left
// and right sides, slopes none).
TileCell TileFor(Terrain terrain, int exposedSides);

// The cell for `terrain` with those sides exposed when `slope` lies on it: the slope's top edge runs on
// into inner ground (ice under an ice slope) where the slope ends low in its cell.
TileCell TileUnder(Terrain slope, Terrain terrain, int exposedSides);

// The row of the strip that repeats that cell (rows 8 and 9), or -1 when none does.
int StripRow(TileCell cell);

// The frames of a tile set for gen=tiles:<theme>[,<frame>]; false with a message for an unknown theme or
// a size other than 256x320.
bool TileSetFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                   std::string& error);

} // namespace packer
