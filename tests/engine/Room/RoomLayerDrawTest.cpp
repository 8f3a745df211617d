// Layer drawing on the recording device: the element walk's order, colour backgrounds, stretching,
// the visible cells of a tilemap, forced depths, and draw events over layers.
#include "tests/support/RendererFixture.h"
#include "tests/support/RoomGame.h"

#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_DrawLayers.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Room.h"
#include "Base/Runner_Package.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace room_game;

// The layout is fixed at 16 bytes, three floats and then a 32-bit colour, because the bytes of a
// recorded vertex are copied straight over it. Adding or reordering a field here misreads each
// draw.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// The position and colour of each vertex of a recorded draw.
std::vector<Vertex> VerticesOf(const host::gpu::RecordedDraw& draw) {
    std::vector<Vertex> out;
    // The stride test keeps the copy inside one vertex and stops a stride of 0 from looping for
    // ever. A cut-off vertex at the end is dropped: 60 bytes at a stride of 24 give two vertices,
    // since a third would need 72.
    for (size_t at = 0; draw.stride >= 16 && at + draw.stride <= draw.vertices.size(); at += draw.stride) {
        Vertex v;
        memcpy(&v, draw.vertices.data() + at, sizeof v);
        out.push_back(v);
    }
    return out;
}

// Each test runs inside an open frame with the version-2 flag set. It then calls Start, adds
// layers to the running room, draws, and reads the vertices back from the device's log.
class LayerDraw : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        PackageIsVersion2 = true;
    }
    void TearDown() override {
        // The run is ended while the frame, the device and the version-2 flag still stand. The
        // flags below are globals, so they are reset here too: a failed ASSERT in the forced-depth
        // test returns before its own reset.
        Run_Finish();
        End_Frame(false);
        PackageIsVersion2 = false;
        g_LayerForceDrawDepth = false;
        Actions.clear();
        RendererTest::TearDown();
    }
    // A room of 640 x 480 with a tile set of four 16 x 16 tiles (frame table 0, 1, 0, 3: index 2 shows
    // nothing) and a 64 x 64 sprite; objects 0 log the codes.
    void Start(std::vector<Code> codes = {}) {
        packer::PackageContents contents;
        contents.header.majorVersion = 2;
        // The 32 x 32 page holds 2 x 2 tiles of 16 pixels, the four tiles of the set.
        const int tiles = packer::AddTexturePage(contents, packer::SolidPng(32, 32, 0xFF0000FF), 32);
        const int image = packer::AddTexturePage(contents, packer::SolidPng(64, 64, 0x00FF00FF), 64);
        packer::BackgroundRecord tileSet;
        tileSet.name = "bg_tiles";
        tileSet.entry = tiles;
        tileSet.hasTileSet = true;
        tileSet.tileSet = {16, 16, 0, 0, 2, 1, 4, 0, {0, 1, 0, 3}};
        contents.backgrounds = {tileSet};
        packer::SpriteRecord sprite;
        sprite.name = "spr_wide";
        sprite.width = 64, sprite.height = 64;
        sprite.frameCount = 1;
        sprite.frameEntries = {image};
        contents.sprites = {sprite};
        contents.objects = {LoggingObject("obj_log", std::move(codes))};
        contents.rooms = {RoomWith("rm_layers", {InstanceOf(0, 100001)})};
        contents.rooms[0].width = 640, contents.rooms[0].height = 480;
        contents.rooms[0].flags = packer::kRoomLayerFormat2;
        packer::RoomLayerRecord layer;
        layer.name = "Main";
        layer.id = 1;
        layer.kind = packer::kLayerInstances;
        // The layer refers to the instance by id, so this must match the id given to InstanceOf
        // above.
        layer.instanceIds = {100001};
        contents.rooms[0].layers = {layer};
        ASSERT_TRUE(
            game.Load(contents, {"GEN8", "SPRT", "BGND", "TMLN", "OBJT", "ROOM", "TPAG", "STRG", "TXTR"}))
            << consoles.error.text;
        Run_Restart();
        // Loading and restarting may log events and draws of their own. Both logs are emptied so
        // that a test sees only what it causes.
        game.TakeLog();
        device->ClearLog();
    }
    CLayer* NewLayer(int32_t depth) { return Layer_Create(Run_Room, depth, nullptr); }
    // Shows sprite 0, the 64 x 64 one, so its quad spans x to x + 64. The returned element belongs
    // to the layer once it is added.
    CLayerElement* AddSprite(CLayer* layer, float x) {
        CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_SPRITE);
        element->sprite = 0;
        element->x = x;
        Layer_AddElement(Run_Room, layer, element, true);
        return element;
    }
    // Makes a map one row high with the same value in each cell. With 16-pixel tiles it covers x
    // from 0 to width * 16 and y from 0 to 16.
    CLayerElement* AddTilemap(CLayer* layer, int32_t width, uint32_t cell) {
        CLayerElement* map = ElementPool_Take(LAYER_ELEMENT_TILEMAP);
        map->tileSet = 0;
        Tilemap_AllocateCells(map, width, 1);
        std::fill(map->cells, map->cells + width, cell);
        Layer_AddElement(Run_Room, layer, map, true);
        return map;
    }
    std::vector<Vertex> DrawnVertices() {
        // Draws are batched, so the device's log is complete only after a flush. The result covers
        // everything since the last ClearLog, in draw order.
        GraphicsFlush();
        std::vector<Vertex> all;
        for (const auto& draw : device->Draws())
            for (const Vertex& v : VerticesOf(draw))
                all.push_back(v);
        return all;
    }
    RoomGame game;
};

// A spans x 300 to 364 and B spans 100 to 164. The two ranges do not meet, so any vertex left of
// 300 must be B's.
TEST_F(LayerDraw, ElementsAddedLaterStandNearerTheHeadAndDrawFirst) {
    Start();
    CLayer* layer = NewLayer(10);
    AddSprite(layer, 100); // B, added first
    AddSprite(layer, 300); // A, added last
    Room_DrawLayers(ViewBounds{0, 0, 640, 480});
    const std::vector<Vertex> drawn = DrawnVertices();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn.front().x, 300); // A first: B ends on top
    EXPECT_EQ(drawn.back().x < 300, true);
}

TEST_F(LayerDraw, AColourBackgroundFillsTheTargetAndAStretchedOneScalesToTheRoom) {
    Start();
    // The initialiser below is positional, so it depends on the field order of
    // LayerBackgroundData. Its third value, the sprite, is -1 here, which leaves a plain colour to
    // draw.
    CLayerElement* fill = ElementPool_Take(LAYER_ELEMENT_BACKGROUND);
    fill->data = std::make_unique<LayerBackgroundData>();
    *fill->data = {true, false, -1, false, false, 1, 1, false, 0xFF0000, 0.5f, 0, 0, 0};
    Layer_AddElement(Run_Room, NewLayer(20), fill, true);
    Room_DrawLayers(ViewBounds{0, 0, 640, 480});
    GraphicsFlush();
    ASSERT_EQ(device->Draws().size(), 1u);
    const auto& draw = device->Draws()[0];
    EXPECT_EQ(draw.type, 5u); // a strip over clip space
    const std::vector<Vertex> corners = VerticesOf(draw);
    ASSERT_EQ(corners.size(), 4u);
    // Alpha 0.5 becomes 127, or 0x7F, in the top byte. The blend 0xFF0000 arrives as 0x0000FF
    // because red and blue change places on the way to the vertex.
    EXPECT_EQ(corners[0].colour, 0x7F0000FFu);
    // The corners run from -1 to 1 whatever the view is, so the colour covers the whole target and
    // not just the room's rectangle.
    EXPECT_EQ(corners[0].x, -1);
    EXPECT_EQ(corners[3].x, 1);

    // The colour layer goes first, so that the next draw holds the stretched background alone.
    Layer_Destroy(Run_Room, fill->layer->id);
    device->ClearLog();
    CLayerElement* stretched = ElementPool_Take(LAYER_ELEMENT_BACKGROUND);
    stretched->data = std::make_unique<LayerBackgroundData>();
    *stretched->data = {true, false, 0, false, false, 1, 1, true, 0xFFFFFF, 1, 0, 0, 0};
    Layer_AddElement(Run_Room, NewLayer(20), stretched, true);
    Room_DrawLayers(ViewBounds{0, 0, 640, 480});
    // The sprite is 64 x 64 and the room 640 x 480, so reaching both far edges takes scales of 10
    // across and 7.5 down. The largest x and y drawn show them.
    float right = 0, bottom = 0;
    for (const Vertex& v : DrawnVertices())
        right = std::max(right, v.x), bottom = std::max(bottom, v.y);
    EXPECT_EQ(right, 640);  // 64 x 10
    EXPECT_EQ(bottom, 480); // 32 x 15
}

TEST_F(LayerDraw, ATilemapDrawsOnlyTheCellsTheViewShows) {
    Start();
    CLayer* layer = NewLayer(30);
    // Ten cells of tile 1, a visible tile, span x 0 to 160.
    CLayerElement* map = AddTilemap(layer, 10, 1);
    struct Case {
        ViewBounds view;
        size_t quads;
    };
    // View bounds are left, top, right, bottom. Column 3 starts at 48, column 5 covers 80 to 95
    // and column 6 covers 96 to 111, so a right edge of 95 ends at column 5 and one of 100 takes
    // in column 6.
    const Case cases[] = {
        {{48, 0, 95, 15}, 3},  // columns 3 to 5
        {{48, 0, 100, 15}, 4}, // and the one cut by the right edge
        {{-500, 0, -100, 15}, 0},
    };
    for (const Case& c : cases) {
        device->ClearLog();
        Room_DrawLayers(c.view);
        const std::vector<Vertex> drawn = DrawnVertices();
        // Each visible cell is two triangles, so three cells give 18 vertices.
        EXPECT_EQ(drawn.size(), c.quads * 6) << c.view.right;
        if (!drawn.empty()) {
            EXPECT_EQ(drawn.front().x, 48) << c.view.right;
        }
    }
    // The empty tile and a frame-table entry of 0 draw nothing.
    for (uint32_t cell : {0u, 2u}) {
        // The view now takes in the whole map, so an empty result comes from the cell values and
        // not from clipping.
        std::fill(map->cells, map->cells + 10, cell);
        device->ClearLog();
        Room_DrawLayers(ViewBounds{0, 0, 640, 480});
        EXPECT_TRUE(DrawnVertices().empty()) << cell;
    }
}

TEST_F(LayerDraw, AForcedDepthDrawsEveryLayerAtIt) {
    Start();
    // Two maps of two cells at six vertices each make the 24 vertices expected below. Tiles 1 and
    // 3 both have a non-zero frame entry, so none is skipped.
    AddTilemap(NewLayer(30), 2, 1);
    AddTilemap(NewLayer(70), 2, 3);
    // The flag replaces the depth of each layer at draw time. The layers keep their own depths, as
    // the second pass shows once it is off.
    g_LayerForceDrawDepth = true;
    g_LayerForcedDepth = 5;
    Room_DrawLayers(ViewBounds{0, 0, 640, 480});
    const std::vector<Vertex> forced = DrawnVertices();
    ASSERT_EQ(forced.size(), 24u);
    for (const Vertex& v : forced)
        EXPECT_EQ(v.z, 5);
    g_LayerForceDrawDepth = false;
    device->ClearLog();
    Room_DrawLayers(ViewBounds{0, 0, 640, 480});
    const std::vector<Vertex> own = DrawnVertices();
    ASSERT_EQ(own.size(), 24u);
    EXPECT_EQ(own.front().z, 70); // the deeper layer first
    EXPECT_EQ(own.back().z, 30);
}

TEST_F(LayerDraw, AnInstanceOnAHiddenLayerGetsNoDrawEvents) {
    // The codes are given in a different order from the expected log, so the log shows the order
    // of the draw pass and not that of the list.
    Start({kDraw, kDrawBegin, kGui});
    DrawRoom();
    EXPECT_EQ(game.TakeLog(), (std::vector<std::string>{"draw begin 100001", "draw 100001", "GUI 100001"}));
    // Layer 1 is the one holding the instance. Hiding it also stops the GUI event, and since
    // TakeLog empties the log, the second check sees only the second DrawRoom.
    Layer_FindById(Run_Room, 1)->visible = false;
    DrawRoom();
    EXPECT_TRUE(game.TakeLog().empty());
}

} // namespace
