/*
 * Decides which cell of a tile set shows a terrain, and paints that set from a few colour ramps
 * and repeatable noise. TileSetPainter asks the same lookup functions where to paint, so a layout
 * change in TileFor, TileUnder or StripRow moves the lookup and the picture together.
 * TileSetFrames finds the theme by name and paints one image for each frame asked for. Within an
 * image, the colour functions give a shade for a pixel and Put tints it for the frame and writes
 * it. Cells that build on or copy other painting come after it, so the order of the steps in Paint
 * matters.
 */
#include "tools/packer/TileSets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace packer {

// Relies on the order of the enum: the slopes have to be its last values.
bool IsSlope(Terrain terrain) {
    return terrain >= Terrain::Up1;
}

// Ice slopes have to follow the plain ones at the end of the enum, or this comparison picks the
// wrong ones.
bool IsIcy(Terrain terrain) {
    return terrain == Terrain::Ice || terrain == Terrain::IcePlatform || terrain >= Terrain::Up1Ice;
}

bool IsPlatform(Terrain terrain) {
    return terrain == Terrain::Platform || terrain == Terrain::IcePlatform;
}

namespace {

// The slopes in layout order, plain then ice.
constexpr Terrain kSlopes[] = {Terrain::Up1,    Terrain::Down1,    Terrain::Up2,    Terrain::Down2,
                               Terrain::Up3,    Terrain::Down3,    Terrain::Up1Ice, Terrain::Down1Ice,
                               Terrain::Up2Ice, Terrain::Down2Ice, Terrain::Up3Ice, Terrain::Down3Ice};
// Names and objects repeat for ice, so both tables hold six items and are read with the slope's
// order modulo 6.
const char* const kSlopeNames[] = {"up1", "down1", "up2", "down2", "up3", "down3"};
const char* const kSlopeObjects[] = {"obj_uphill_1",   "obj_downhill_1", "obj_uphill_2",
                                     "obj_downhill_2", "obj_uphill_3",   "obj_downhill_3"};

// The index in kSlopes, or -1 for a terrain that is no slope. Modulo 6 it gives the shape, and
// from 6 on the slope is ice: Down2Ice has 9, so shape 3 with ice.
int SlopeOrder(Terrain terrain) {
    for (int i = 0; i < 12; ++i)
        if (kSlopes[i] == terrain) return i;
    return -1;
}

} // namespace

std::string SlopeName(Terrain terrain) {
    const int order = SlopeOrder(terrain);
    return order < 0 ? "" : kSlopeNames[order % 6];
}

std::string TerrainObject(Terrain terrain) {
    switch (terrain) {
    case Terrain::Ground:
        return "obj_solid";
    case Terrain::Ice:
        return "obj_ice";
    case Terrain::Platform:
        return "obj_plat";
    case Terrain::IcePlatform:
        return "obj_ice_plat";
    case Terrain::None:
        return "";
    default:
        break;
    }
    // The cases above have dealt with the flat terrains and None, so only a slope may get here;
    // its order is used as an index unchecked.
    const int order = SlopeOrder(terrain);
    return std::string(kSlopeObjects[order % 6]) + (order >= 6 ? "_ice" : "");
}

// Ground fills rows 0 and 1, ice rows 2 and 3, platforms row 4, plain slopes row 5 and ice slopes
// row 6. With exposedSides 10, ground is at column 2 of row 1 and ice at column 2 of row 3.
TileCell TileFor(Terrain terrain, int exposedSides) {
    exposedSides &= 15;
    if (terrain == Terrain::Ground) return {exposedSides % 8, exposedSides / 8};
    if (terrain == Terrain::Ice) return {exposedSides % 8, 2 + exposedSides / 8};
    if (IsPlatform(terrain)) {
        const bool left = exposedSides & kSideLeft, right = exposedSides & kSideRight;
        // A lone platform is piece 0, a left end 1, a middle 2 and a right end 3; ice pieces
        // follow at columns 4 to 7. Exposed top and bottom make no difference.
        const int piece = left && right ? 0 : left ? 1 : right ? 3 : 2;
        return {piece + (terrain == Terrain::IcePlatform ? 4 : 0), 4};
    }
    // From here the terrain must be a slope, as the order -1 would give a column outside the set.
    const int order = SlopeOrder(terrain);
    return {order % 6, 5 + order / 6};
}

TileCell TileUnder(Terrain slope, Terrain terrain, int exposedSides) {
    // The slopes whose low end reaches the cell's bottom, in the order of their cells in row 7.
    constexpr Terrain kRunningOn[] = {Terrain::Up1,    Terrain::Down1,    Terrain::Up3,    Terrain::Down3,
                                      Terrain::Up1Ice, Terrain::Down1Ice, Terrain::Up3Ice, Terrain::Down3Ice};
    // The special cell is used only if the block is of the slope's own material and has no exposed
    // side; otherwise its usual cell has to show.
    const bool matches = terrain == (IsIcy(slope) ? Terrain::Ice : Terrain::Ground);
    for (int i = 0; i < 8 && matches && (exposedSides & 15) == 0; ++i)
        if (kRunningOn[i] == slope) return {i, 7};
    return TileFor(terrain, exposedSides);
}

// Only two ground cells have a strip row: the one with just its top exposed and the one with no
// side exposed. For other cells the answer is -1.
int StripRow(TileCell cell) {
    if (cell == TileFor(Terrain::Ground, kSideTop)) return 8;
    if (cell == TileFor(Terrain::Ground, 0)) return 9;
    return -1;
}

namespace {

enum class TopStyle { Grass, Snow, Stone, Cloud };
enum class FillStyle { Soil, Rock, Bricks, Masonry, Cloud };

// Ramps run from dark to light, each shade shifted a little in hue.
struct Theme {
    const char* name;
    // top[0] also draws the side outline of the surface edge in Block. A shade here can't be
    // 0x000000, because TopColour returns 0 for "no edge at this pixel".
    uint32_t top[5];
    // fill[0] serves as the seams between stones and as the outline of ground blocks.
    uint32_t fill[4];
    uint32_t plank[4];
    TopStyle topStyle;
    FillStyle fillStyle;
    bool snowCapOnPlanks;
};

// The themes list these shades one by one, since an array can't initialise an array member.
constexpr uint32_t kWood[4] = {0x3A2212, 0x6B4022, 0x9A6632, 0xC9944E};

// The palaces use the first four top shades for their planks, so platforms match the block edges.
// A name added here also belongs in the error text of TileSetFrames, which lists them by hand.
const Theme kThemes[] = {
    {"grass",
     {0x1B3A2A, 0x2E6B34, 0x4C9A3A, 0x86C64A, 0xC6E87A},
     {0x3B2417, 0x5E3A22, 0x7D5230, 0x9C6D42},
     {kWood[0], kWood[1], kWood[2], kWood[3]},
     TopStyle::Grass,
     FillStyle::Soil,
     false},
    {"autumn",
     {0x4A1E16, 0x8A3A1C, 0xC4622A, 0xE8993C, 0xF6D27A},
     {0x33201A, 0x553222, 0x74472E, 0x93603C},
     {kWood[0], kWood[1], kWood[2], kWood[3]},
     TopStyle::Grass,
     FillStyle::Soil,
     false},
    {"cave",
     {0x1E2F33, 0x2F5450, 0x4A7E6C, 0x78AE8A, 0xB4D8A8},
     {0x1A1626, 0x2C2840, 0x433C5C, 0x615880},
     {0x262236, 0x4A4462, 0x6E6690, 0x9C94BC},
     TopStyle::Grass,
     FillStyle::Rock,
     false},
    {"sky",
     {0x8FA6D6, 0xB9CBEE, 0xDCE6FA, 0xF4F8FF, 0xFFFFFF},
     {0xA9BDE6, 0xC6D5F2, 0xE0E9FA, 0xF2F6FE},
     {0x9AB0DE, 0xC8D6F4, 0xE6EEFC, 0xFFFFFF},
     TopStyle::Cloud,
     FillStyle::Cloud,
     false},
    {"town",
     {0x2A2A3E, 0x4A4A66, 0x707094, 0x9C9CBC, 0xCACAE0},
     {0x1C1830, 0x2E2748, 0x45395F, 0x5E4C78},
     {0x2A1E1A, 0x4C362A, 0x72523A, 0x9A744E},
     TopStyle::Stone,
     FillStyle::Bricks,
     false},
    {"snow",
     {0x5C6E9A, 0x8EA6D2, 0xBCD0EE, 0xE4EEFC, 0xFFFFFF},
     {0x28304A, 0x3A4668, 0x546490, 0x7486B4},
     {kWood[0], kWood[1], kWood[2], kWood[3]},
     TopStyle::Snow,
     FillStyle::Rock,
     true},
    {"palace_yellow",
     {0x5A3E0E, 0x8E6616, 0xC49A22, 0xE8C84A, 0xFFF0A0},
     {0x4A3410, 0x7A5A1C, 0xA88230, 0xD0A848},
     {0x5A3E0E, 0x8E6616, 0xC49A22, 0xE8C84A},
     TopStyle::Stone,
     FillStyle::Masonry,
     false},
    {"palace_red",
     {0x4A0E14, 0x7E1C1E, 0xB43A2A, 0xE06A44, 0xF8A882},
     {0x3A0C12, 0x62181C, 0x8C2C28, 0xB4463A},
     {0x4A0E14, 0x7E1C1E, 0xB43A2A, 0xE06A44},
     TopStyle::Stone,
     FillStyle::Masonry,
     false},
    {"palace_blue",
     {0x0E1A4A, 0x1C2E7E, 0x2E52B4, 0x4E84E2, 0xA6CAFF},
     {0x0C1438, 0x16245E, 0x24408E, 0x3A60B8},
     {0x0E1A4A, 0x1C2E7E, 0x2E52B4, 0x4E84E2},
     TopStyle::Stone,
     FillStyle::Masonry,
     false},
};

// Ice looks the same in every theme.
constexpr uint32_t kIce[5] = {0x1E4E9A, 0x3A7CCB, 0x6CB4EE, 0xA8E0FF, 0xE8FAFF};

// Noise that repeats every cell, so neighbouring cells join without a seam.
uint32_t Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x & 31) * 374761393u + uint32_t(y & 31) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint32_t FillColour(const Theme& theme, int x, int y) {
    const uint32_t* f = theme.fill;
    switch (theme.fillStyle) {
    case FillStyle::Soil: {
        // Pebbles, each lit on top with a shadow below, one in some of the 8-px squares.
        const uint32_t pebble = Hash(x >> 3, y >> 3, 2);
        // px is 1 to 5 and py 1 to 4, so a pebble 2 wide and 3 high ends at 6 at most and stays
        // inside its 8-px square.
        const int px = 1 + int(pebble % 5), py = 1 + int(pebble / 8 % 4);
        const int dx = (x & 7) - px, dy = (y & 7) - py;
        if (pebble % 3 == 0 && dx >= 0 && dx <= 1 && dy >= 0 && dy <= 2) return dy == 2 ? f[0] : f[2];
        if (Hash(x, y, 1) % 31 == 0) return f[3];
        return Hash(x, y, 12) % 41 == 0 ? f[0] : f[1];
    }
    case FillStyle::Rock: {
        // Cobbles 8 px across, shifted every other row, with a dark seam and a lit upper left.
        const int shift = ((y >> 3) & 1) * 4;
        const int cx = (x + shift) & 7, cy = y & 7;
        if (cx == 7 || cy == 7) return f[0];
        // The hash takes the cobble's own coordinates, so its whole lit rim gets one shade.
        if (cx == 0 || cy == 0) return Hash((x + shift) >> 3, y >> 3, 3) % 3 ? f[2] : f[3];
        return Hash((x + shift) >> 3, y >> 3, 4) % 4 == 0 ? f[2] : f[1];
    }
    case FillStyle::Bricks: {
        // Every other course is moved by half a brick: at y 1 the joints are at x 15 and 31, at y
        // 9 at x 7 and 23.
        const int shift = ((y >> 3) & 1) * 8;
        const int bx = (x + shift) & 15, by = y & 7;
        if (by == 7 || bx == 15) return f[0];
        if (by == 0) return f[3];
        return Hash((x + shift) >> 4, y >> 3, 5) % 3 == 0 ? f[1] : f[2];
    }
    case FillStyle::Masonry: {
        const int shift = ((y >> 4) & 1) * 16;
        const int bx = (x + shift) & 31, by = y & 15;
        // The seam is tested first, so it runs unbroken through the corners; the lit top and left
        // sides come next, and then the shaded line just inside the lower and right seams.
        if (by == 15 || bx == 31) return f[0];
        if (by == 0 || bx == 0) return f[3];
        if (by == 14 || bx == 30) return f[1];
        return Hash(x, y, 6) % 23 == 0 ? f[1] : f[2];
    }
    case FillStyle::Cloud: {
        // Soft puffs: rings around a few fixed centres.
        static const int centres[][3] = {{6, 8, 7}, {22, 4, 6}, {14, 22, 8}, {29, 24, 5}};
        for (const auto& c : centres) {
            // The shortest way round a 32-px cell, from -16 to 15, so a puff near one side goes on
            // at the other: for x 1 and centre 29 this gives 4, not -28.
            const int dx = ((x - c[0] + 16) % 32 + 32) % 32 - 16;
            const int dy = ((y - c[1] + 16) % 32 + 32) % 32 - 16;
            const int d2 = dx * dx + dy * dy, r = c[2];
            // Each puff is lit from above and shaded along its lower rim.
            if (d2 <= r * r && d2 > (r - 2) * (r - 2)) return dy > 0 ? f[1] : f[3];
            if (d2 <= (r - 2) * (r - 2)) return dy < 0 ? f[3] : f[2];
        }
        return f[2];
    }
    }
    return f[1];
}

// The top edge's depth in column x, and the colour `depth` rows below the surface there (0 when the
// fill shows).
int TopDepth(const Theme& theme, int x) {
    // Grass varies by column from 6 to 8. The waves of snow (4 to 8) and cloud (5 to 7) repeat
    // every 16 px, so they meet at the cell borders.
    switch (theme.topStyle) {
    case TopStyle::Grass:
        return 6 + int(Hash(x, 0, 7) % 3);
    case TopStyle::Snow:
        return 6 + int(std::lround(2 * std::sin(2 * 3.14159265358979 * (x & 31) / 16.0)));
    case TopStyle::Stone:
        return 7;
    case TopStyle::Cloud:
        return 5 + int(std::lround(2 * std::fabs(std::sin(3.14159265358979 * (x & 31) / 16.0))));
    }
    return 6;
}

uint32_t TopColour(const Theme& theme, int x, int depth, int frame) {
    const uint32_t* t = theme.top;
    const int bottom = TopDepth(theme, x);
    // `bottom` is itself the last row of the edge, so an edge of depth 7 covers 8 rows.
    if (depth > bottom) return 0;
    switch (theme.topStyle) {
    case TopStyle::Grass:
        if (depth == 0) return Hash(x, 1, 8) % 4 == 0 ? t[2] : t[1];
        if (depth == 1) return t[4];
        if (depth == bottom) return t[0];
        return depth <= 3 ? t[3] : t[2];
    case TopStyle::Snow:
        if (depth == 0) return t[2];
        if (depth == bottom) return t[1];
        return depth <= 2 ? t[4] : t[3];
    case TopStyle::Stone:
        if (depth == 0) return t[4];
        if (depth == bottom) return t[0];
        if (depth == bottom - 1) return t[1];
        // A dark joint every 16 columns splits the edge into slabs; the lit first row and the two
        // dark last rows run across it.
        return (x & 15) == 15 ? t[1] : depth == 1 ? t[3] : t[2];
    case TopStyle::Cloud: {
        if (depth == 0) return t[2];
        if (depth == bottom) return t[1];
        // The shimmer that the animated frames move along the cloud tops.
        const bool shimmer = depth <= 2 && ((x + 8 * frame) & 31) < 5;
        // The shimmer is 5 px wide and moves 8 px to the left each frame: columns 0 to 4 in frame
        // 0, 24 to 28 in frame 1, and back at the start in frame 4.
        return shimmer ? t[4] : depth <= 2 ? t[3] : t[4];
    }
    }
    return t[2];
}

uint32_t IceFill(int x, int y) {
    // Halving the coordinates makes each glint a 2x2 square.
    const uint32_t glint = Hash(x >> 1, y >> 1, 9) % 37;
    if (glint == 0) return kIce[3];
    if (glint == 1) return kIce[1];
    // Diagonal streaks two pixels wide, broken up because only the 8-px squares with an odd hash
    // show them.
    return ((x + y) & 31) < 2 && Hash(x >> 3, y >> 3, 10) % 2 ? kIce[3] : kIce[2];
}

// The edge is 6 rows deep in every column; from depth 6 on, 0 lets the ice fill show.
uint32_t IceTop(int depth) {
    if (depth == 0) return kIce[4];
    if (depth <= 2) return kIce[3];
    if (depth == 5) return kIce[1];
    return depth < 5 ? kIce[2] : 0;
}

class TileSetPainter {
  public:
    TileSetPainter(const Theme& theme, int frame, Image& image)
        : theme_(theme), frame_(frame), image_(image) {}

    void Paint() {
        for (int sides = 0; sides < 16; ++sides) {
            Block(TileFor(Terrain::Ground, sides), sides, false);
            Block(TileFor(Terrain::Ice, sides), sides, true);
        }
        // The piece depends on the left and right bits alone, so values that differ in other bits
        // just paint the same cell again with the same pixels.
        for (int sides = 0; sides < 16; sides += 2) {
            Platform(TileFor(Terrain::Platform, sides), sides, false);
            Platform(TileFor(Terrain::IcePlatform, sides), sides, true);
        }
        for (Terrain slope : kSlopes) {
            Slope(TileFor(slope, 0), slope, 0);
            const Terrain under = IsIcy(slope) ? Terrain::Ice : Terrain::Ground;
            const TileCell below = TileUnder(slope, under, 0);
            // TileUnder gives Up2, Down2 and their ice forms the ordinary inner cell, which is
            // painted already and must not get a slope's edge.
            if (below == TileFor(under, 0)) continue;
            // The full block goes first, because Slope then adds just the edge over it.
            Block(below, 0, IsIcy(slope));
            Slope(below, slope, 1);
        }
        // The strips copy finished pixels, so this has to follow the painting of the blocks.
        for (TileCell cell : {TileFor(Terrain::Ground, kSideTop), TileFor(Terrain::Ground, 0)})
            for (int copy = 0; copy < kLongestStrip; ++copy)
                CopyCell(cell, {copy, StripRow(cell)});
    }

  private:
    // Later frames cool every colour a little more, so the whole set glows as it animates.
    void Put(TileCell cell, int x, int y, uint32_t rgb) {
        // Red loses 6 and green 3 for each frame while blue stays: in frame 2, 0x9C6D42 becomes
        // 0x906742. Stopping at 0 keeps a negative value from spilling into the other channels.
        const uint32_t red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF;
        const uint32_t cooled = uint32_t(std::max(0, int(red) - 6 * frame_)) << 16 |
                                uint32_t(std::max(0, int(green) - 3 * frame_)) << 8 | (rgb & 0xFF);
        image_.Set(cell.column * kTileSize + x, cell.row * kTileSize + y, Opaque(cooled));
    }

    // Copies the pixels directly, as going through Put would cool them a second time.
    void CopyCell(TileCell from, TileCell to) {
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x)
                memcpy(image_.At(to.column * kTileSize + x, to.row * kTileSize + y),
                       image_.At(from.column * kTileSize + x, from.row * kTileSize + y), 4);
    }

    uint32_t Surface(int x, int depth, bool ice) const {
        return ice ? IceTop(depth) : TopColour(theme_, x, depth, frame_);
    }

    uint32_t Inside(int x, int y, bool ice) const { return ice ? IceFill(x, y) : FillColour(theme_, x, y); }

    uint32_t Outline(bool ice) const { return ice ? kIce[0] : theme_.fill[0]; }

    void Block(TileCell cell, int sides, bool ice) {
        const bool top = sides & kSideTop, left = sides & kSideLeft, right = sides & kSideRight,
                   bottom = sides & kSideBottom;
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x) {
                const bool leftEdge = left && x == 0, rightEdge = right && x == kTileSize - 1;
                const bool bottomEdge = bottom && y == kTileSize - 1;
                // Rounded outer corners.
                if ((top || bottom) && (left || right)) {
                    const bool cornerRow = (top && y == 0) || (bottom && y == kTileSize - 1);
                    // The pixel where two exposed sides meet is left unpainted, which rounds the
                    // corner.
                    if (cornerRow && (leftEdge || rightEdge)) continue;
                }
                // 0 means that the surface edge doesn't reach this pixel, either because the top
                // is covered or because the pixel lies deeper.
                const uint32_t lip = top ? Surface(x, y, ice) : 0;
                uint32_t colour = lip ? lip : Inside(x, y, ice);
                // The outline wins over the shading next to it. Beside the surface edge it takes
                // the darkest top shade, so grass isn't framed in soil colour; ice and the bottom
                // row keep the plain outline. Only the right and bottom sides get a second, shaded
                // line, so the light seems to come from the upper left.
                if (leftEdge || rightEdge || bottomEdge)
                    colour = lip && !bottomEdge && !ice ? theme_.top[0] : Outline(ice);
                else if (right && x == kTileSize - 2 && !lip)
                    colour = ice ? kIce[1] : theme_.fill[0];
                else if (bottom && y == kTileSize - 2)
                    colour = ice ? kIce[1] : theme_.fill[1];
                Put(cell, x, y, colour);
            }
    }

    void Platform(TileCell cell, int sides, bool ice) {
        const bool left = sides & kSideLeft, right = sides & kSideRight;
        // Only the top 11 rows of the cell are painted; the rest stays as the image was created.
        constexpr int kThickness = 11;
        const uint32_t* p = theme_.plank;
        for (int y = 0; y < kThickness; ++y)
            for (int x = 0; x < kTileSize; ++x) {
                const bool end = (left && x == 0) || (right && x == kTileSize - 1);
                // Skipping the first and last row at an exposed end rounds it, while middle pieces
                // run to the border and join their neighbours.
                if (end && (y == 0 || y == kThickness - 1)) continue;
                uint32_t colour;
                // The tests go from the outside in: outline, lit rows, shaded underside and plank
                // joints, then the grain. With snowCapOnPlanks the upper three rows take snow
                // shades instead of wood.
                if (ice)
                    colour = y == 0                       ? kIce[4]
                             : y == kThickness - 1 || end ? kIce[0]
                             : y <= 2                     ? kIce[3]
                                                          : IceFill(x, y);
                else if (end || y == kThickness - 1)
                    colour = p[0];
                else if (y == 0)
                    colour = theme_.snowCapOnPlanks ? theme_.top[2] : p[1];
                else if (y <= 2)
                    colour = theme_.snowCapOnPlanks ? theme_.top[4] : p[3];
                else if (y == kThickness - 2 || (x & 15) == 15)
                    colour = p[1];
                else
                    colour = Hash(x, y >> 1, 11) % 7 == 0 ? p[1] : p[2];
                Put(cell, x, y, colour);
            }
    }

    // The slope's surface follows its mask column by column; the top edge keeps its depth along it.
    // Steep slopes thin the edge seen across it, so it runs a little deeper there. `cellsBelow` 1 paints
    // the end of the edge that runs on into the ground under the slope's low end, over that cell's fill.
    void Slope(TileCell cell, Terrain slope, int cellsBelow) {
        const std::string name = SlopeName(slope);
        const bool ice = IsIcy(slope);
        // SlopeName leaves out the ice, so this holds for the steep ice slopes too.
        const bool steep = name == "up1" || name == "down1";
        for (int x = 0; x < kTileSize; ++x) {
            // For the cell below, the surface moves up by one cell and may be negative: with 32-px
            // cells, row 30 becomes -2, so y 0 starts at depth 2 and carries on the edge from
            // above.
            const int surface = SlopeSurfaceRow(name, x) - cellsBelow * kTileSize;
            // Rows above the surface are left unpainted.
            for (int y = std::max(surface, 0); y < kTileSize; ++y) {
                // On a steep slope the 6-row ice edge covers 9 rows: row 8 still gives depth 5,
                // and row 9 gives 6, where the fill starts.
                const int depth = steep ? (y - surface) * 2 / 3 : y - surface;
                const uint32_t lip = Surface(x, depth, ice);
                // With cellsBelow 1 the fill is not painted again, so what Block put there stays.
                if (lip || cellsBelow == 0) Put(cell, x, y, lip ? lip : Inside(x, y, ice));
            }
        }
    }

    const Theme& theme_;
    int frame_;
    Image& image_;
};

} // namespace

bool TileSetFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                   std::string& error) {
    const size_t comma = argument.find(',');
    const std::string name = argument.substr(0, comma);
    // The number after the comma is the first frame to paint; without a comma it is 0, and substr
    // above takes the whole argument as the name.
    const int frame = comma == std::string::npos ? 0 : std::atoi(argument.c_str() + comma + 1);
    const Theme* theme = nullptr;
    for (const Theme& t : kThemes)
        if (name == t.name) theme = &t;
    if (!theme) {
        error = "\"tiles\" is one of grass, autumn, cave, sky, town, snow, palace_yellow, palace_red, "
                "palace_blue";
        return false;
    }
    // The painter writes to fixed cells, so no other size is accepted. Both checks come before the
    // loop, so a failed call adds no frames.
    if (request.width != kTileSetWidth || request.height != kTileSetHeight) {
        error = "a tile set is 256x320";
        return false;
    }
    // Frames are added behind what the list already holds; with a first frame of 2 and three
    // frames asked for, 2, 3 and 4 are painted.
    for (int f = 0; f < request.frames; ++f) {
        Image image(kTileSetWidth, kTileSetHeight);
        TileSetPainter(*theme, frame + f, image).Paint();
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
