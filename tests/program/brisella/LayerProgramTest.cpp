// The whole program drawing a version-2 room through its layers: a colour background, a tilemap whose
// cells are mirrored, flipped and rotated, sprite and tile elements, and instances on layers at
// interleaved depths; checked by a captured frame.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <gtest/gtest.h>

namespace {

// Builds a room package in memory, runs it for two frames in the fixture program and checks the
// second frame. TileSetPng paints the one visible tile, Layer fills the fields common to all
// layers, and LayeredRoom joins textures, sprites, objects, instances and layers by index or id,
// so the order in which records are added matters. The test writes that package, runs it and reads
// the capture back. Its pixel coordinates are worked out from the positions in LayeredRoom, so a
// moved element needs new coordinates there and a new golden image.
constexpr int32_t kWidth = 128, kHeight = 80;

// Four 16 x 16 tiles on a 32 x 32 image. Tile 1 is asymmetric: a yellow top edge and a red block
// below its left end on grey, so mirroring, flipping and turning each show.
std::vector<uint8_t> TileSetPng() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Tiles are numbered along the rows, two to a row, so tile 1 is the top right quarter.
            // Pixel (20, 5) gives tile 1 with tx 4 and ty 5, which is red.
            const int tile = (y / 16) * 2 + x / 16, tx = x % 16, ty = y % 16;
            // Colours are written as 0xRRGGBBAA. The yellow test comes before the red one, so the
            // top two rows stay yellow across the full width and red shows only in rows 2 to 7.
            uint32_t colour = 0x404040FF;
            if (tile == 1 && ty < 2)
                colour = 0xFFFF00FF;
            else if (tile == 1 && tx < 6 && ty < 8)
                colour = 0xFF0000FF;
            else if (tile != 1)
                colour = 0x00000000; // the other tiles are see-through
            // Takes the highest byte first, so each pixel is appended as red, green, blue, alpha.
            for (int shift : {24, 16, 8, 0})
                rgba.push_back(uint8_t(colour >> shift));
        }
    return packer::EncodePng(32, 32, rgba);
}

// Sets only what every layer needs; the caller fills in the fields of its kind, and the rest keep
// the record's defaults.
packer::RoomLayerRecord Layer(const char* name, int32_t id, int32_t kind, int32_t depth) {
    packer::RoomLayerRecord layer;
    layer.name = name;
    layer.id = id;
    layer.kind = kind;
    layer.depth = depth;
    return layer;
}

packer::PackageContents LayeredRoom() {
    packer::PackageContents contents = packer::SampleContents();
    contents.header.majorVersion = 2;
    contents.header.windowWidth = kWidth, contents.header.windowHeight = kHeight;
    const int tiles = packer::AddTexturePage(contents, TileSetPng(), 32);
    const int green = packer::AddTexturePage(contents, packer::SolidPng(16, 16, 0x00C000FF), 16);
    const int red = packer::AddTexturePage(contents, packer::SolidPng(16, 16, 0xE00000FF), 16);
    const int white = packer::AddTexturePage(contents, packer::SolidPng(16, 16, 0xFFFFFFFF), 16);
    packer::BackgroundRecord tileSet;
    tileSet.name = "bg_tiles";
    tileSet.entry = tiles;
    tileSet.hasTileSet = true;
    tileSet.tileSet = {16, 16, 0, 0, 2, 1, 4, 0, {0, 1, 2, 3}};
    contents.backgrounds = {tileSet};
    // Sprites are referred to below by their place in this list: 0 is green, 1 red and 2 white.
    // Reordering the loop would change what the objects and the asset layer draw.
    for (int entry : {green, red, white}) {
        packer::SpriteRecord sprite;
        sprite.name = "spr_" + std::to_string(entry);
        sprite.width = sprite.height = 16;
        sprite.frameCount = 1;
        sprite.frameEntries = {entry};
        contents.sprites.push_back(sprite);
    }
    packer::ObjectRecord deep, near;
    deep.name = "obj_red", deep.spriteWord = 1;
    near.name = "obj_white", near.spriteWord = 2;
    contents.objects = {deep, near};

    packer::RoomRecord room;
    room.name = "rm_layers";
    room.width = kWidth, room.height = kHeight;
    room.flags = packer::kRoomLayerFormat2;
    // Each entry gives x, y, object index and instance id. The 16 x 16 red square covers x 52 to
    // 67 and y 36 to 51, the white one x 60 to 75 and y 44 to 59, so they share the corner from
    // (60, 44) to (67, 51), where the depths of their layers decide.
    room.instances = {{52, 36, 0, 100001}, {60, 44, 1, 100002}};
    packer::RoomLayerRecord background = Layer("Background", 1, packer::kLayerBackground, 1000);
    background.colour = 0xFF203060; // opaque, red 0x20, green 0x30, blue 0x60
    packer::RoomLayerRecord map = Layer("Tiles", 2, packer::kLayerTiles, 500);
    map.tileSet = 0, map.width = 6, map.height = 1;
    map.y = 8; // the layer's offset moves the whole map
    // The low bits pick tile 1 and the high bits turn it: 0x10000000 mirrors, 0x20000000 flips,
    // 0x40000000 rotates clockwise, and 0x50000000 mirrors and then rotates. Cell n starts at x =
    // 16 n, so the rotated one spans x 48 to 63 and its yellow top edge lands on x 62 and 63.
    map.cells = {1, 1 | 0x10000000, 1 | 0x20000000, 1 | 0x40000000, 1 | 0x50000000, 0};
    packer::RoomLayerRecord behind = Layer("Behind", 3, packer::kLayerInstances, 200);
    // An instance is tied to its layer by id, so this must match the id in the room's instance
    // list.
    behind.instanceIds = {100001};
    packer::RoomLayerRecord assets = Layer("Assets", 4, packer::kLayerAssets, 100);
    packer::RoomLayerSpriteRecord sprite;
    sprite.sprite = 0;
    // The green square covers x 44 to 59 and y 28 to 43, overlapping the red instance from (52,
    // 36) on.
    sprite.x = 44, sprite.y = 28;
    assets.sprites = {sprite};
    // A tile of a layer cuts its rectangle from a sprite's image: here 8 x 8 of the white sprite.
    packer::RoomTileRecord tile{100, 40, 2, 0, 0, 8, 8};
    assets.tiles = {tile};
    packer::RoomLayerRecord front = Layer("Front", 5, packer::kLayerInstances, 50);
    front.instanceIds = {100002};
    // Listed from the nearest layer to the deepest; a greater depth lies further behind.
    room.layers = {front, assets, behind, map, background};
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    // The highest id given to an instance above.
    contents.header.lastInstanceId = 100002;
    return contents;
}

// The run lasts two frames and the second is captured. The virtual clock keeps the run independent
// of real time.
TEST(LayerProgram, ALayeredRoomDrawsEachKindInDepthOrder) {
    TempFolder work, home;
    std::vector<uint8_t> package;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(LayeredRoom(), packer::GameChunkOrder(), package, error)) << error;
    const ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), package,
                                                {{"VEL_TEST_CLOCK", "virtual"},
                                                 {"VEL_TEST_FRAMES", "2"},
                                                 {"VEL_TEST_CAPTURE", work / "shots"},
                                                 {"VEL_TEST_CAPTURE_FRAMES", "2"}});
    // Checked before the capture is read, so that a failed run reports its own output rather than
    // a missing picture.
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    Image image;
    ASSERT_TRUE(ReadPng(work / "shots/frame_2.png", image)) << ran.out;
    ASSERT_EQ(image.width, uint32_t(kWidth));
    // Each entry is x, y, the expected 0xRRGGBB and a description. For example (30, 12) is column
    // 14, row 4 of the mirrored cell, which shows column 1 of the tile, inside the red block.
    ExpectPixels(image, {
                            {120, 4, 0x203060, "the background layer's colour"},
                            {1, 8, 0xFFFF00, "plain tile: yellow along its top"},
                            {1, 12, 0xFF0000, "plain tile: red below its left end"},
                            {14, 12, 0x404040, "plain tile: grey to the right"},
                            {30, 12, 0xFF0000, "mirrored tile: red at the right"},
                            {33, 23, 0xFFFF00, "flipped tile: yellow along the bottom"},
                            {33, 17, 0xFF0000, "flipped tile: red above it"},
                            {63, 12, 0xFFFF00, "rotated tile: yellow down the right edge"},
                            {58, 9, 0xFF0000, "rotated tile: red at the top, left of it"},
                            {74, 21, 0xFF0000, "rotated mirrored tile, mirrored first: red at the bottom"},
                            {79, 12, 0xFFFF00, "rotated mirrored tile: yellow down the right edge"},
                            {88, 16, 0x203060, "an empty cell shows what lies behind"},
                            {46, 30, 0x00C000, "the sprite element over the deeper instance"},
                            {54, 38, 0x00C000, "still the sprite where both overlap"},
                            {66, 38, 0xE00000, "the deeper instance beside the sprite"},
                            {61, 45, 0xFFFFFF, "the nearer instance over the sprite"},
                            {104, 44, 0xFFFFFF, "the tile element"},
                        });
    // Compares the picture as a whole, which also covers places the list above does not name.
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/room_layers.png", image, 0, 0));
}

} // namespace
