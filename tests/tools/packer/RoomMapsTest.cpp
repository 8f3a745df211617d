// Rooms drawn as maps: the legend's terrain and things become instances beside the list's, every terrain
// cell gets the tile its neighbours choose, and the checker walks the maps; faults name file, line and
// column.
#include "tests/support/TempFolder.h"
#include "tools/packer/AssetRecords.h"
#include "tools/packer/RoomMaps.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using packer::Terrain;
using packer::TileCell;
using packer::TileFor;

// A course room 1280x320 (40x10 cells) with the terrain objects, a coin, a walker standing on its feet,
// the course furniture and a tile set.
const char* const MapGame = "code_table 4 vel_RoomCC_=0-3\n"
                            "code 0 vel_RoomCC_rm_a_0_Create\n"
                            "sprite spr_cell size=32x32 gen=fill:FF0000\n"
                            "sprite spr_walker size=32x48 origin=16,48 gen=fill:00FF00\n"
                            "sprite spr_spawn size=96x80 origin=48,80 gen=fill:00FF00\n"
                            "sprite spr_arrow size=152x144 gen=fill:0000FF\n"
                            "sprite spr_up1 size=32x32 mask=precise gen=slope:up1\n"
                            "object obj_solid sprite=spr_cell\n"
                            "object obj_plat sprite=spr_cell\n"
                            "object obj_uphill_1 parent=obj_solid sprite=spr_up1\n"
                            "object obj_coin sprite=spr_cell\n"
                            "object obj_enemy sprite=spr_walker\n"
                            "object obj_block parent=obj_solid sprite=spr_cell\n"
                            "object obj_spawn_point sprite=spr_spawn\n"
                            "object obj_end_course_arrow sprite=spr_arrow\n"
                            "background tl_test size=256x320 gen=tiles:grass transparent=1\n"
                            "background bg_small size=64x64 gen=fill:000000\n"
                            "room rm_a size=1280x320 speed=60 contents=a.room map=a.map\n";

// The spawn point on the left, the arrow on the right, both on the floor at y 288.
const char* const Furniture = "obj_block 0 0 code=0\nobj_spawn_point 64 288\nobj_end_course_arrow 1088 144\n";

// Puts three lines before the first row: a comment, the tile set and "grid". Row r, counted from
// 0, is therefore line r + 4 of a.map, or r + 3 when the tiles argument is empty, and the line
// numbers in the expected messages depend on it.
std::string Grid(const std::vector<std::string>& rows, const std::string& tiles = "tiles tl_test\n") {
    std::string text = "# a test map\n" + tiles + "grid\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

// Nine empty rows over a floor of the room's width.
std::vector<std::string> Floor(const std::string& lastRow = std::string(40, '#')) {
    // An empty string is a row of air, and a row may end before the room does. Nine of them put
    // the floor in row 9, at y 9 * 32 = 288, where Furniture has the spawn point stand.
    std::vector<std::string> rows(9, "");
    rows.push_back(lastRow);
    return rows;
}

// Outcome of one build. Room() needs a manifest that was parsed, since the rooms come from it, and
// hands out a reference into this object, so the object must outlive what is read through it.
struct MapBuilt {
    bool ok = false;
    std::string error;
    packer::PackageContents contents;
    const packer::RoomRecord& Room() const { return contents.rooms[0]; }
};

// Writes the list and the map where the manifest's room line looks for them, then parses MapGame
// and builds the records. The streams are temporaries, closed at the end of their statements, so
// both files are complete before anything reads them.
MapBuilt MapBuild(const std::string& map, const std::string& list = Furniture) {
    TempFolder folder;
    std::ofstream(folder / "a.room") << list;
    std::ofstream(folder / "a.map") << map;
    MapBuilt built;
    packer::Manifest manifest;
    if (!packer::ParseManifest(MapGame, folder / "game.manifest", manifest, built.error)) return built;
    // The manifest is still needed by the build, so its contents are copied, not moved out.
    built.contents = manifest.contents;
    built.ok = packer::BuildAssetRecords(manifest, built.contents, built.error);
    // Messages carry the folder's path, which would defeat comparison with fixed texts. Every
    // occurrence is cut together with its slash, leaving for example "a.map:5:8: ...".
    for (size_t at; (at = built.error.find(folder.Path() + "/")) != std::string::npos;)
        built.error.erase(at, folder.Path().size() + 1);
    return built;
}

// Instances refer to objects by their position in the contents, so names are looked up here; a
// name that is not there gives -1.
int ObjectIndex(const MapBuilt& built, const std::string& name) {
    for (size_t i = 0; i < built.contents.objects.size(); ++i)
        if (built.contents.objects[i].name == name) return int(i);
    return -1;
}

TEST(RoomMaps, TheMapsTerrainAndThingsJoinTheListTerrainFirstThingsLast) {
    // A stair with a block of ground two cells deep beside it, a platform run, a slope, a coin and a walker.
    std::vector<std::string> rows(6, "");
    // A character's place gives its position: the platform run starts at column 10 of row 6, so at
    // (320,192), and is three cells long.
    rows.push_back("..........===....o");
    rows.push_back("..............##....##.e");
    rows.push_back("............./####..##");
    rows.push_back(std::string(40, '#'));
    MapBuilt built = MapBuild(Grid(rows));
    ASSERT_TRUE(built.ok) << built.error;
    // Terrain comes in the order of its top row, then from left to right. Runs of equal columns in
    // successive rows merge, as the 2x2 block at (640,224) does; the two cells at (448,224) stay
    // apart from the four beneath them. The scale is the size in cells, because the objects'
    // sprite is one cell large.
    struct Expected {
        const char* object;
        int x, y;
        float xscale, yscale;
    } expected[] = {
        {"obj_plat", 320, 192, 3, 1},
        {"obj_solid", 448, 224, 2, 1},
        {"obj_solid", 640, 224, 2, 2},
        {"obj_uphill_1", 416, 256, 1, 1},
        {"obj_solid", 448, 256, 4, 1},
        {"obj_solid", 0, 288, 40, 1},
        {"obj_block", 0, 0, 1, 1},
        {"obj_spawn_point", 64, 288, 1, 1},
        {"obj_end_course_arrow", 1088, 144, 1, 1},
        {"obj_coin", 544, 192, 1, 1},
        {"obj_enemy", 752, 256, 1, 1}, // on its cell's floor, centred on the cell
    };
    const auto& instances = built.Room().instances;
    // Stops here on a wrong count, as the loop below indexes both lists with the same number.
    ASSERT_EQ(instances.size(), std::size(expected));
    for (size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(expected[i].object);
        EXPECT_EQ(instances[i].objectIndex, ObjectIndex(built, expected[i].object));
        EXPECT_EQ(instances[i].x, expected[i].x);
        EXPECT_EQ(instances[i].y, expected[i].y);
        EXPECT_EQ(instances[i].xscale, expected[i].xscale);
        EXPECT_EQ(instances[i].yscale, expected[i].yscale);
    }
}

TEST(RoomMaps, EveryTerrainCellGetsItsTileBehindTheInstancesLongRunsAStripOfUpToEight) {
    // Four cells of ground, a pit of four, 28 cells of ground and four of platform: 40 in all, the
    // room's width.
    MapBuilt built = MapBuild(Grid(Floor("####....############################====")));
    ASSERT_TRUE(built.ok) << built.error;
    // Cells 9 to 34 show only their top, 26 in a row, and are covered by strips of 8 + 8 + 8 + 2:
    // widths 256, 256, 256 and 64. The end cells at 256 and 1120 show a side as well and keep
    // tiles of their own, and the platform's cells are placed singly.
    struct Expected {
        int x, width;
        TileCell source; // the cell of the tile set, or the strip's first
    } expected[] = {
        // The floor's left end at the room's edge shows only its top; the pit's edges their sides.
        {0, 96, {0, 8}},
        {96, 32, TileFor(Terrain::Ground, packer::kSideTop | packer::kSideRight)},
        {256, 32, TileFor(Terrain::Ground, packer::kSideTop | packer::kSideLeft)},
        {288, 256, {0, 8}},
        {544, 256, {0, 8}},
        {800, 256, {0, 8}},
        {1056, 64, {0, 8}},
        {1120, 32, TileFor(Terrain::Ground, packer::kSideTop | packer::kSideRight)}, // a platform beside it
        // Platforms join the ground they touch and run on past the room's edge.
        {1152, 32, TileFor(Terrain::Platform, 0)},
        {1184, 32, TileFor(Terrain::Platform, 0)},
        {1216, 32, TileFor(Terrain::Platform, 0)},
        {1248, 32, TileFor(Terrain::Platform, 0)},
    };
    const auto& tiles = built.Room().tiles;
    ASSERT_EQ(tiles.size(), std::size(expected));
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(expected[i].x);
        EXPECT_EQ(tiles[i].x, expected[i].x);
        EXPECT_EQ(tiles[i].y, 288);
        EXPECT_EQ(tiles[i].width, expected[i].width);
        EXPECT_EQ(tiles[i].height, 32);
        // A tile's left and top are pixels in the background, so dividing by 32 gives the cell.
        // The outer parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ((TileCell{tiles[i].left / 32, tiles[i].top / 32}), expected[i].source);
        EXPECT_EQ(tiles[i].depth, packer::kTerrainTileDepth);
    }
}

// The table the autotiler reads: exposed sides, each number a cell of the tile set.
TEST(RoomMaps, TheAutotilingTableNamesEachCellsTileFromItsNeighbours) {
    // The doubled backslash is one character, so that row has 12 cells like the others although it
    // looks longer in the source.
    const char* rows[] = {
        "#...........",  //
        ".#....====..",  //
        "......#/#\\..", //
        "..###.####..",  //
        "..#####.##..",  //
        "..###.....=.",  //
    };
    packer::TerrainGrid grid(0, 0, 12, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 12; ++c) {
            const char symbol = rows[r][c];
            // The grid takes the column first, while the strings are indexed by row first; a swap
            // would turn the picture on its side.
            grid.Set(c, r,
                     symbol == '#'    ? Terrain::Ground
                     : symbol == '='  ? Terrain::Platform
                     : symbol == '/'  ? Terrain::Up1
                     : symbol == '\\' ? Terrain::Down1
                                      : Terrain::None);
        }
    // For ground, column + 8 * row of the expected tile is the sum of its exposed sides: 1 top, 2
    // left, 4 right, 8 bottom. The overhang's tip is open to the right and below, 4 + 8 = 12, so
    // {4, 1}. Platforms above do not cover a top, but a slope does: the ground under the rise is
    // open only below, 8, so {0, 1}. A slope's high side covers the neighbour's side and its low
    // side leaves it open.
    struct Case {
        const char* what;
        int column, row;
        TileCell tile;
    } cases[] = {
        {"a lone cell", 1, 1, {7, 1}},
        {"a cell in the room's corner: the room's side continues it, air lies above", 0, 0, {5, 1}},
        {"a run's left end", 2, 3, {3, 0}},
        {"a run's right end", 4, 3, {5, 0}},
        {"a run's inner cell", 3, 3, {1, 0}},
        {"a cell inside the ground", 3, 4, {0, 0}},
        {"an overhang's tip, air to its side and below", 6, 4, {4, 1}},
        {"flat ground meeting a rise's high side and a fall's", 8, 2, {1, 0}},
        {"flat ground meeting a rise's low side", 6, 2, {7, 0}},
        {"ground under a slope", 7, 3, {0, 1}},
        {"a steep rise", 7, 2, {0, 5}},
        {"a steep fall", 9, 2, {1, 5}},
        {"a platform run's left end", 6, 1, {1, 4}},
        {"a platform run's middle", 7, 1, {2, 4}},
        {"a platform run's right end", 9, 1, {3, 4}},
        {"a lone platform", 10, 5, {0, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packer::ChooseTile(grid, c.column, c.row), c.tile) << c.what;
    // Ice repeats the ground's numbering two rows further down, {7, 3} for {7, 1}, and ice
    // platforms sit four columns to the right of plain ones, {5, 4} for {1, 4}.
    EXPECT_EQ(TileFor(Terrain::Ice, 15), (TileCell{7, 3}));
    EXPECT_EQ(TileFor(Terrain::IcePlatform, packer::kSideLeft), (TileCell{5, 4}));
    EXPECT_EQ(TileFor(Terrain::Down3Ice, 0), (TileCell{5, 6}));
}

TEST(RoomMaps, FaultsNameTheMapsFileLineAndColumn) {
    // The block on the list's third line covers the cell in column 11 of row 6, counted from 1;
    // with Grid's three lines in front that is a.map:9:11.
    const std::string overPage = "obj_block 0 0 code=0\nobj_spawn_point 64 288\nobj_block 320 160\n"
                                 "obj_end_course_arrow 1088 144\n";
    // Messages count lines and columns from 1. In the small tile set the first cell of "##"
    // passes: the room's edge continues it, so it needs only the top tile at (32,0), which a 64x64
    // picture holds. The second is open to its right as well and needs the tile at (160,0), hence
    // column 2. The wide pit is reported at its first empty cell, column 16.
    struct Case {
        const char* what;
        std::string map;
        std::string list;
        const char* error;
    } cases[] = {
        {"a character outside the legend", Grid({"", "....#..x"}), Furniture,
         "a.map:5:8: \"x\" is not in the legend"},
        {"a cell beyond the room's right edge", Grid({std::string(41, '#')}), Furniture,
         "a.map:4:41: this cell lies outside the room (1280x320)"},
        {"a row beyond the room's bottom", Grid(std::vector<std::string>(11, "#")), Furniture,
         "a.map:14:1: this cell lies outside the room (1280x320)"},
        {"a tile set that is no background", Grid(Floor(), "tiles tl_none\n"), Furniture,
         "a.map:2:1: no background is named \"tl_none\""},
        {"no grid", "tiles tl_test\n", Furniture, "a.map:2:1: the map has no \"grid\" line"},
        {"ground without a tile set", Grid(Floor(), ""), Furniture,
         "a.map:12:1: this terrain has no tile: the map names no tile set (tiles <background>)"},
        {"ground whose tile set is too small", Grid(Floor("##"), "tiles bg_small\n"), Furniture,
         "a.map:13:2: this terrain has no tile: bg_small holds no cell at (160,0); a tile set is 256x320 "
         "(gen=tiles:<theme>)"},
        {"ground over a fixed instance",
         Grid({"", "", "", "", "", "###########", "", "", "", std::string(40, '#')}), overPage,
         "a.map:9:11: this cell lies over obj_block at (320,160) of a.room:3; leave it empty, or "
         "mark that instance \"buried\""},
        {"a thing over a fixed instance",
         Grid({"", "", "", "", "", "..........o", "", "", "", std::string(40, '#')}), overPage,
         "a.map:9:11: this cell lies over obj_block at (320,160) of a.room:3; leave it empty, or "
         "mark that instance \"buried\""},
        {"a pit wider than her jump",
         Grid(Floor(std::string(15, '#') + std::string(10, '.') + std::string(15, '#'))), Furniture,
         "a.map:13:16: the walk ends at this pit: the arrow at (1088,144) cannot be reached from "
         "the spawn point at (64,288)"},
    };
    for (const Case& c : cases) {
        MapBuilt built = MapBuild(c.map, c.list);
        EXPECT_FALSE(built.ok) << c.what;
        // Compares the whole message, so any change of wording in the packer has to be made here
        // too.
        EXPECT_EQ(built.error, c.error) << c.what;
    }
}

TEST(RoomMaps, TheWalkJumpsANarrowPitAndABuriedInstanceMayLieInTheGround) {
    // Five empty cells are a gap of 160 pixels, which the walk clears; the ten of the failing case
    // above are 320.
    EXPECT_TRUE(MapBuild(Grid(Floor(std::string(15, '#') + "....." + std::string(20, '#')))).ok);
    // A one-way platform over the wide pit is a step across it.
    std::vector<std::string> rows = Floor(std::string(15, '#') + std::string(10, '.') + std::string(15, '#'));
    // The pit spans x 480 to 800 and the platform x 544 to 736, two rows above the floor. What
    // remains is a gap of 64 pixels on either side and a step of 64 up.
    rows[7] = std::string(17, '.') + "======";
    MapBuilt bridged = MapBuild(Grid(rows));
    EXPECT_TRUE(bridged.ok) << bridged.error;
    // The block lies inside the floor's row. Without the word "buried" it would meet the fault for
    // terrain over a fixed instance.
    MapBuilt buried = MapBuild(Grid(Floor()), std::string(Furniture) + "obj_block 320 288 buried\n");
    EXPECT_TRUE(buried.ok) << buried.error;
}

} // namespace
