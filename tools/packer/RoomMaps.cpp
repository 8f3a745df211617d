/*
 * Reads a room drawn in characters into a terrain grid and a list of things, and works out from a
 * grid which tile a cell shows and which rectangles cover its terrain. Parsing is one pass that
 * stops at the first fault, with names resolved through the caller's lookup. The functions that
 * take a grid work on any TerrainGrid, parsed or not, and lean on At giving None outside it, so
 * they need no special case at the edges.
 */
#include "tools/packer/RoomMaps.h"

#include "tools/packer/Manifest.h"

#include <fstream>
#include <sstream>

namespace packer {

namespace {

struct TerrainSymbol {
    char symbol;
    Terrain terrain;
};

// Searched in both directions, by symbol when parsing and by terrain in TerrainCharacter, with the
// first match winning. Keep symbols and terrains unique, and keep symbols apart from kThingLegend,
// which is only asked when this table has no match.
constexpr TerrainSymbol kTerrainLegend[] = {
    {'#', Terrain::Ground}, {'~', Terrain::Ice},    {'=', Terrain::Platform}, {'-', Terrain::IcePlatform},
    {'/', Terrain::Up1},    {'\\', Terrain::Down1}, {'[', Terrain::Up3},      {']', Terrain::Up2},
    {'{', Terrain::Down2},  {'}', Terrain::Down3},  {'\'', Terrain::Up1Ice},  {'`', Terrain::Down1Ice},
    {'(', Terrain::Up3Ice}, {')', Terrain::Up2Ice}, {'<', Terrain::Down2Ice}, {'>', Terrain::Down3Ice},
};

struct ThingSymbol {
    char symbol;
    const char* object;
};

constexpr ThingSymbol kThingLegend[] = {
    {'o', "obj_coin"},
    {'p', "obj_p_coin"},
    {'e', "obj_enemy"},
    {'r', "obj_red_enemy"},
    {'f', "obj_fairy"},
    {'q', "obj_red_fairy"},
    {'z', "obj_zoobat"},
    {'s', "obj_spooky"},
    {'t', "obj_tanooki"},
    {'a', "obj_araikuma"},
    {'k', "obj_offensive_araikuma"},
    {'g', "obj_grass_man"},
    {'h', "obj_grasser_spawner"},
    {'m', "obj_mage_clown"},
    {'c', "obj_ice_clown"},
    {'w', "obj_owl_enemy"},
    {'b', "obj_bunny"},
    {'i', "obj_ice_servant"},
    {'B', "obj_block"},
    {'M', "obj_mushroom_block"},
    {'L', "obj_1up_block"},
    {'X', "obj_exp_block"},
    {'F', "obj_firecrown_block"},
    {'I', "obj_icecrown_block"},
    {'S', "obj_special_block"},
    {'T', "obj_flip_block"},
    {'P', "obj_basic_p"},
    {'Y', "obj_yellow_block"},
    {'R', "obj_red_block"},
    {'U', "obj_blue_block"},
    {'G', "obj_green_block"},
    {'H', "obj_mushroom"},
    {'E', "obj_exp_mushroom"},
    {'1', "obj_1up_mushroom"},
};

bool TerrainOf(char symbol, Terrain& out) {
    for (const TerrainSymbol& entry : kTerrainLegend)
        if (entry.symbol == symbol) {
            out = entry.terrain;
            return true;
        }
    return false;
}

const char* ThingOf(char symbol) {
    for (const ThingSymbol& entry : kThingLegend)
        if (entry.symbol == symbol) return entry.object;
    return nullptr;
}

// Holds references to the caller's arguments, so it must not outlive the call that made it.
class MapParser {
  public:
    MapParser(const std::string& file, int roomWidth, int roomHeight, const AssetIndexLookup& lookup,
              RoomMap& out, std::string& error)
        : file_(file), width_(roomWidth), height_(roomHeight), lookup_(lookup), out_(out), error_(error) {}

    bool Parse(const std::string& text) {
        out_ = RoomMap();
        out_.file = file_;
        // Rounds up, so a room 650 wide gets (650 + 31) / 32 = 21 columns. The last one would end
        // at 672, past the room, and Row refuses any symbol in it.
        const int columns = (width_ + kTileSize - 1) / kTileSize,
                  rows = (height_ + kTileSize - 1) / kTileSize;
        out_.grid = TerrainGrid(0, 0, columns, rows);
        std::istringstream lines(text);
        std::string line;
        bool inGrid = false;
        // The line number is a member because Row and Fail need it too.
        for (line_ = 1; std::getline(lines, line); ++line_) {
            // Files are read in binary, so a CRLF file leaves a carriage return here, which Row
            // would reject as an unknown symbol.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Tested before comments are stripped: inside the grid '#' is ground, and a blank line
            // is an empty row that still counts.
            if (inGrid) {
                if (!Row(line)) return false;
                continue;
            }
            std::vector<std::string> words = SplitWords(line.substr(0, line.find('#')));
            if (words.empty()) continue;
            if (words[0] == "grid" && words.size() == 1) {
                inGrid = true;
                out_.grid.firstLine = line_ + 1;
            } else if (words[0] == "tiles" && words.size() == 2) {
                out_.tileSetName = words[1];
                out_.tileSet = lookup_("background", words[1]);
                out_.tilesLine = line_;
                if (out_.tileSet < 0) return Fail(1, "no background is named \"" + words[1] + "\"");
            } else {
                // Also reached by "grid" or "tiles" with the wrong number of words.
                return Fail(1, "a map has \"tiles <background>\", then \"grid\" and the rows of cells");
            }
        }
        if (!inGrid) return Fail(1, "the map has no \"grid\" line");
        return true;
    }

  private:
    bool Fail(int column, const std::string& message) {
        error_ = file_ + ":" + std::to_string(line_) + ":" + std::to_string(column) + ": " + message;
        return false;
    }

    bool Row(const std::string& text) {
        const int row = line_ - out_.grid.firstLine;
        for (size_t i = 0; i < text.size(); ++i) {
            const char symbol = text[i];
            // Skipped before the bounds test, so trailing dots and blanks may run past the room
            // without a fault.
            if (symbol == '.' || symbol == ' ') continue;
            const int column = int(i);
            // The two pixel tests refuse a cell that is only partly inside the room.
            if (row >= out_.grid.rows || (column + 1) * kTileSize > width_ || (row + 1) * kTileSize > height_)
                return Fail(column + 1, "this cell lies outside the room (" + std::to_string(width_) + "x" +
                                            std::to_string(height_) + ")");
            Terrain terrain;
            if (TerrainOf(symbol, terrain)) {
                out_.grid.Set(column, row, terrain);
                continue;
            }
            const char* object = ThingOf(symbol);
            if (!object) return Fail(column + 1, "\"" + std::string(1, symbol) + "\" is not in the legend");
            MapThing thing;
            thing.objectName = object;
            // Looked up only when the symbol occurs, so a legend object the package lacks matters
            // only to maps that use it.
            thing.objectIndex = lookup_("object", object);
            if (thing.objectIndex < 0)
                return Fail(column + 1, "no object is named \"" + thing.objectName + "\"");
            thing.column = column;
            thing.row = row;
            thing.line = line_;
            // One character fills one cell, so a cell holds either terrain or one thing. Things
            // end up in reading order.
            out_.things.push_back(thing);
        }
        return true;
    }

    const std::string& file_;
    int width_, height_;
    const AssetIndexLookup& lookup_;
    RoomMap& out_;
    std::string& error_;
    int line_ = 0;
};

bool IsBlock(Terrain terrain) {
    return terrain == Terrain::Ground || terrain == Terrain::Ice;
}

// Whether a neighbour on `side` of a cell fills that side of it. Slopes fill the cell under them and a
// side where their surface reaches the top of the cell.
bool Covers(Terrain neighbour, int side) {
    if (IsBlock(neighbour)) return true;
    if (!IsSlope(neighbour)) return false;
    const std::string slope = SlopeName(neighbour);
    if (side == kSideTop) return true;
    // A left neighbour touches the cell along its own last pixel column, a right neighbour along
    // its column 0. Surface row 0 there means the slope has its full height at the shared edge.
    if (side == kSideLeft) return SlopeSurfaceRow(slope, kTileSize - 1) == 0;
    if (side == kSideRight) return SlopeSurfaceRow(slope, 0) == 0;
    // A slope below leaves the bottom of the cell exposed.
    return false;
}

} // namespace

// Clears the result first; after a failure it holds whatever was read up to the fault.
bool ParseRoomMap(const std::string& text, const std::string& file, int roomWidth, int roomHeight,
                  const AssetIndexLookup& lookup, RoomMap& out, std::string& error) {
    return MapParser(file, roomWidth, roomHeight, lookup, out, error).Parse(text);
}

bool ReadRoomMap(const std::string& path, int roomWidth, int roomHeight, const AssetIndexLookup& lookup,
                 RoomMap& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the room map " + path;
        return false;
    }
    std::stringstream text;
    // An empty file gives empty text, which the parser then refuses for its missing "grid" line.
    text << file.rdbuf();
    return ParseRoomMap(text.str(), path, roomWidth, roomHeight, lookup, out, error);
}

char TerrainCharacter(Terrain terrain) {
    for (const TerrainSymbol& entry : kTerrainLegend)
        if (entry.terrain == terrain) return entry.symbol;
    // None has no entry in the legend and comes out as the empty cell's character.
    return '.';
}

// Builds a mask of the sides that no neighbour fills and lets it pick the tile. Ground in the top
// left corner of the grid, with ground to its right and below, gets kSideTop alone, since the
// ground is taken to go on past the left edge.
TileCell ChooseTile(const TerrainGrid& grid, int column, int row) {
    const Terrain terrain = grid.At(column, row);
    // Beyond the grid's sides and bottom the ground goes on; above it lies open air.
    auto neighbour = [&](int dc, int dr, int side) {
        if (!grid.Inside(column + dc, row + dr)) return side != kSideTop;
        const Terrain other = grid.At(column + dc, row + dr);
        // A platform only asks whether its row is carried on by another platform or a block; a
        // slope beside it leaves that end exposed.
        if (IsPlatform(terrain)) return IsPlatform(other) || IsBlock(other);
        return Covers(other, side);
    };
    int exposed = 0;
    if (!neighbour(0, -1, kSideTop)) exposed |= kSideTop;
    if (!neighbour(-1, 0, kSideLeft)) exposed |= kSideLeft;
    if (!neighbour(1, 0, kSideRight)) exposed |= kSideRight;
    if (!neighbour(0, 1, kSideBottom)) exposed |= kSideBottom;
    // A cell under a slope takes its tile by the kind of slope as well as by its exposed sides.
    const Terrain above = grid.At(column, row - 1);
    return IsSlope(above) ? TileUnder(above, terrain, exposed) : TileFor(terrain, exposed);
}

// Greedy cover: each free cell in reading order starts a piece that grows right, then down, and
// marks its cells as taken so that pieces never overlap. Rows "###", "###", "##." give a 3x2 piece
// and a 2x1 piece. Rows "##." and "###" stay two pieces, because the lower run goes on past the
// upper one.
std::vector<TerrainPiece> MergeTerrain(const TerrainGrid& grid) {
    std::vector<bool> taken(grid.cells.size());
    auto free = [&](int column, int row, Terrain terrain) {
        // Inside has to come first, as it guards the index into taken.
        return grid.Inside(column, row) && !taken[size_t(row * grid.columns + column)] &&
               grid.At(column, row) == terrain;
    };
    std::vector<TerrainPiece> pieces;
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            const Terrain terrain = grid.At(column, row);
            if (terrain == Terrain::None || !free(column, row, terrain)) continue;
            TerrainPiece piece{terrain, column, row, 1, 1};
            // Slopes stay at one cell, since stretching one would change its angle.
            if (!IsSlope(terrain))
                while (free(column + piece.width, row, terrain))
                    ++piece.width;
            // Rows below with exactly the same run join it: their ends must not run on.
            auto sameRun = [&](int below) {
                if (free(column - 1, below, terrain) || free(column + piece.width, below, terrain))
                    return false;
                for (int c = column; c < column + piece.width; ++c)
                    if (!free(c, below, terrain)) return false;
                return true;
            };
            // Only blocks grow downwards; platforms lying on each other remain separate one-way
            // surfaces.
            if (IsBlock(terrain))
                while (sameRun(row + piece.height))
                    ++piece.height;
            for (int r = row; r < row + piece.height; ++r)
                for (int c = column; c < column + piece.width; ++c)
                    taken[size_t(r * grid.columns + c)] = true;
            pieces.push_back(piece);
        }
    return pieces;
}

// Terrain of any kind above closes the cell, platforms and slopes included. Row 0 counts as open,
// because At gives None above the grid.
bool StandsOpen(const TerrainGrid& grid, int column, int row) {
    const Terrain terrain = grid.At(column, row);
    if (terrain == Terrain::None) return false;
    return grid.At(column, row - 1) == Terrain::None;
}

} // namespace packer
