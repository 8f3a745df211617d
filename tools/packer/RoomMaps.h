#pragma once
// A room drawn as a map: a character grid of 32-px cells, read beside the room's list of fixed instances
// (RoomContents.h). The room line of the manifest names it: map=rooms/<room>.map.
//
//   # comments, before the grid only
//   tiles <background>      the tile set that shows the ground (TileSets.h), e.g. tiles tl_grass
//   grid                    every line after this one is a row of cells, the first row at the room's top;
//                           a row may be shorter than the room (the rest is empty), never longer
//
// One legend serves every room. Terrain (the ground is drawn by tiles chosen from each cell's neighbours):
//   .  or blank   empty                   #   ground (obj_solid)           ~   ice (obj_ice)
//   =  one-way platform (obj_plat)        -   ice platform (obj_ice_plat)
//   /  steep rise, \  steep fall          (obj_uphill_1, obj_downhill_1: 32 px over one cell)
//   [] gentle rise over two cells         ([ obj_uphill_3, the low half; ] obj_uphill_2, the high half)
//   {} gentle fall over two cells         ({ obj_downhill_2, the high half; } obj_downhill_3, the low half)
//   ice slopes:  ' steep rise, ` steep fall, () gentle rise, <> gentle fall (the _ice twins)
// Things, each standing on its cell's floor, centred on the cell:
//   o coin          p P coin         e walker (obj_enemy)  r red walker       f fairy         q red fairy
//   z zoo bat       s spooky         t tanooki             a araikuma         k throwing araikuma
//   g grass man     h grasser spawner m mage clown         c ice clown        w owl           b bunny
//   i ice servant   B block          M mushroom block      L 1-up block       X experience block
//   F fire crown block               I ice crown block     S special block    T flip block    P P switch
//   Y yellow block  R red block      U blue block          G green block      H mushroom      E experience
//   1 1-up mushroom
//
// The packer turns runs of ground (and of ice) into single scaled instances, rectangles where rows of the
// same run lie on each other, platforms into scaled runs and slopes into one instance a cell; terrain is
// created before the list's instances, things after them. Tiles lie at depth kTerrainTileDepth, behind
// every instance. Anything that has a creation code or a pinned id stays in the list, and no map cell may
// lie over the middle of an instance of the list (mark it "buried" in the list if it belongs there).

#include "tools/packer/RoomContents.h"
#include "tools/packer/TileSets.h"

#include <string>
#include <vector>

namespace packer {

constexpr int kTerrainTileDepth = 1000000;

// Terrain in 32-px cells from a corner of the room; a map's grid starts at the room's top left, terrain of
// the list that lies off the map's cells gets a grid of its own.
struct TerrainGrid {
    int originX = 0, originY = 0;
    int columns = 0, rows = 0;
    std::vector<Terrain> cells;
    int firstLine = 0; // the file line of row 0 when the grid is a map's; 0 otherwise

    TerrainGrid() = default;
    TerrainGrid(int x, int y, int c, int r)
        : originX(x), originY(y), columns(c), rows(r), cells(size_t(c * r)) {}
    bool Inside(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns && row < rows;
    }
    Terrain At(int column, int row) const {
        return Inside(column, row) ? cells[size_t(row * columns + column)] : Terrain::None;
    }
    void Set(int column, int row, Terrain terrain) {
        if (Inside(column, row)) cells[size_t(row * columns + column)] = terrain;
    }
};

// A thing of the map: its object and its cell.
struct MapThing {
    int objectIndex = -1;
    std::string objectName;
    int column = 0, row = 0;
    int line = 0;
};

struct RoomMap {
    std::string file; // as named in messages
    std::string tileSetName;
    int tileSet = -1; // background index; -1 with no tiles line
    int tilesLine = 0;
    TerrainGrid grid;
    std::vector<MapThing> things;
};

// A rectangle of one kind of terrain, in cells, that one scaled instance covers.
struct TerrainPiece {
    Terrain terrain = Terrain::None;
    int column = 0, row = 0, width = 1, height = 1;
};

// Reads a map for a room of that size; false with "<file>:<line>:<column>: ..." on the first fault.
bool ParseRoomMap(const std::string& text, const std::string& file, int roomWidth, int roomHeight,
                  const AssetIndexLookup& lookup, RoomMap& out, std::string& error);
bool ReadRoomMap(const std::string& path, int roomWidth, int roomHeight, const AssetIndexLookup& lookup,
                 RoomMap& out, std::string& error);

// The character of the legend for a piece of terrain ('#', '/', ...).
char TerrainCharacter(Terrain terrain);

// The tile set's cell for the terrain at that cell, from its neighbours.
TileCell ChooseTile(const TerrainGrid& grid, int column, int row);

// The grid's terrain as scaled pieces, in reading order of their top-left cells.
std::vector<TerrainPiece> MergeTerrain(const TerrainGrid& grid);

// Whether the terrain at that cell can be stood on: nothing solid lies on it.
bool StandsOpen(const TerrainGrid& grid, int column, int row);

} // namespace packer
