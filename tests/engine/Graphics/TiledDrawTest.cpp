// Tiled drawing on the recording device: the tiles of ordinary views and scales where they always lay,
// and views, scales and positions far outside a game's range drawn in time and bounded by the target.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Tile {
    float left, top, right, bottom;
};

class TiledDraw : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        std::vector<uint8_t> pixels(64 * 64 * 4, 0xFF);
        texture = Texture_CreateFromPixels(pixels.data(), 64, 64);
        ASSERT_GE(texture, 0);
        entry = TexturePageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(texture)};
        // A 32 x 32 frame whose 16 x 16 trimmed area lies 4, 8 into it.
        trimmed = TexturePageEntry{0, 0, 16, 16, 4, 8, 16, 16, 32, 32, int16_t(texture)};
        Target(64, 48);
    }
    // A viewport of the size with the same view over it.
    void Target(int32_t width, int32_t height) {
        Graphics_SetViewport(0, 0, width, height);
        Graphics_SetViewRect(0, 0, float(width), float(height), 0);
    }
    int64_t Budget() const { return int64_t(64 + 8) * (48 + 8); }
    // The quads drawn since the last call: triangle lists hold six vertices a quad, fans four.
    std::vector<Tile> Drawn() {
        GraphicsFlush();
        std::vector<Tile> tiles;
        for (size_t d = drawsSeen; d < device->Draws().size(); ++d) {
            const host::gpu::RecordedDraw& draw = device->Draws()[d];
            std::vector<VertexTextured> vertices(draw.vertices.size() / sizeof(VertexTextured));
            std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(VertexTextured));
            const size_t each = draw.type == 6 ? 4 : 6;
            for (size_t at = 0; at + each <= vertices.size(); at += each)
                tiles.push_back({vertices[at].x, vertices[at].y, vertices[at + 2].x, vertices[at + 2].y});
        }
        drawsSeen = device->Draws().size();
        return tiles;
    }
    // Drawing calls whose quads are then counted against a budget: the work is bounded by what is
    // drawn, never by how long it took.
    template <typename Draw> std::vector<Tile> DrawnBy(Draw draw) {
        draw();
        return Drawn();
    }
    bool DrawEntry(float x, float y, float xScale, float yScale) {
        return Texture_DrawTiledTPE(&entry, 0, 0, x, y, xScale, yScale, true, true, 0xFFFFFF, 1);
    }
    bool DrawTrimmed(float x, float y, float scale) {
        return Texture_DrawTiledTPE(&trimmed, 0, 0, x, y, scale, scale, true, true, 0xFFFFFF, 1);
    }
    bool DrawWhole(float x, float y, float scale, float width, float height, float left = 0, float top = 0) {
        return Texture_DrawTiled(texture, 0, 0, x, y, scale, scale, true, true, left, top, width, height,
                                 0xFFFFFF, 1);
    }

    int32_t texture = -1;
    TexturePageEntry entry{}, trimmed{};
    size_t drawsSeen = 0;
};

TEST_F(TiledDraw, OrdinaryViewsAndScalesPlaceEveryTileAsBefore) {
    struct Case {
        float x, y, scale;
        size_t columns, rows;
        Tile first; // the trimmed area of the first tile
        float lastLeft, lastTop;
    } cases[] = {
        // View 64 x 48 from (0, 0): from a tile's width before the start, two tiles to spare.
        {10, 20, 1, 4, 4, {-18, -4, -2, 12}, 78, 92},
        {-5, 0, 1, 4, 4, {-33, -24, -17, -8}, 63, 72},
        {0, 0, 0.5f, 6, 5, {-14, -12, -6, -4}, 66, 52},
        // One-texel tiles (a frame of 1 x 1 at scale 1 covers the same as 32 x 32 at 1/32).
        {0, 0, 1.0f / 32, 66, 50, {-0.875f, -0.75f, -0.375f, -0.25f}, 64.125f, 48.25f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DrawTrimmed(c.x, c.y, c.scale));
        const std::vector<Tile> tiles = Drawn();
        ASSERT_EQ(tiles.size(), c.columns * c.rows) << c.x << " " << c.scale;
        EXPECT_FLOAT_EQ(tiles.front().left, c.first.left);
        EXPECT_FLOAT_EQ(tiles.front().top, c.first.top);
        EXPECT_FLOAT_EQ(tiles.front().right, c.first.right);
        EXPECT_FLOAT_EQ(tiles.front().bottom, c.first.bottom);
        EXPECT_FLOAT_EQ(tiles.back().left, c.lastLeft) << c.x << " " << c.scale;
        EXPECT_FLOAT_EQ(tiles.back().top, c.lastTop);
    }
    // The whole texture over a rectangle inside the view: columns from at or before its left edge.
    ASSERT_TRUE(DrawWhole(70, 3, 0.25f, 40, 30, 8, 0));
    const std::vector<Tile> tiles = Drawn();
    ASSERT_EQ(tiles.size(), 3u * 3u);
    EXPECT_FLOAT_EQ(tiles.front().left, 6);
    EXPECT_FLOAT_EQ(tiles.front().top, -13);
    EXPECT_FLOAT_EQ(tiles.back().left, 38);
    EXPECT_FLOAT_EQ(tiles.back().bottom, 35);
}

// Whether the tiles reach over the rectangle.
void ExpectCovered(const std::vector<Tile>& tiles, double left, double top, double right, double bottom) {
    ASSERT_FALSE(tiles.empty());
    float minLeft = tiles[0].left, minTop = tiles[0].top, maxRight = tiles[0].right,
          maxBottom = tiles[0].bottom;
    for (const Tile& tile : tiles) {
        minLeft = std::min(minLeft, tile.left), minTop = std::min(minTop, tile.top);
        maxRight = std::max(maxRight, tile.right), maxBottom = std::max(maxBottom, tile.bottom);
    }
    EXPECT_LE(minLeft, left);
    EXPECT_LE(minTop, top);
    EXPECT_GE(maxRight, right);
    EXPECT_GE(maxBottom, bottom);
}

TEST_F(TiledDraw, AViewWiderThanAnyTargetDrawsAtMostATileAPixel) {
    g_ViewBounds = ViewBounds{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    Graphics_MarkViewBoundsDirty();
    std::vector<Tile> tiles = DrawnBy([&] { EXPECT_TRUE(DrawEntry(0, 0, 1, 1)); });
    EXPECT_LE(int64_t(tiles.size()), Budget());
    ExpectCovered(tiles, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);

    // Only as wide: the tiles down the view keep their height.
    g_ViewBounds = ViewBounds{0, 0, 2147479552, 48};
    tiles = DrawnBy([&] { EXPECT_TRUE(DrawEntry(0, 0, 1, 1)); });
    EXPECT_LE(int64_t(tiles.size()), Budget());
    ExpectCovered(tiles, 0, 0, 2147479552, 48);
    EXPECT_FLOAT_EQ(tiles.front().bottom - tiles.front().top, 32);

    // The whole texture over a room as wide, seen through that view.
    tiles = DrawnBy([&] { EXPECT_TRUE(DrawWhole(0, 0, 1, 2147479552.0f, 48)); });
    EXPECT_LE(int64_t(tiles.size()), Budget());
    ExpectCovered(tiles, 0, 0, 2147479552.0, 48);
}

TEST_F(TiledDraw, ARoomFarLargerThanTheViewDrawsTheTilesTheViewMeets) {
    Graphics_SetViewRect(1000000, 2000000, 64, 48, 0);
    const std::vector<Tile> tiles = DrawnBy([&] { EXPECT_TRUE(DrawWhole(0, 0, 0.5f, 1e9f, 1e9f)); });
    // 32 x 32 tiles on a 64 x 48 view: three or four a row and two or three a column, a few to spare.
    EXPECT_LE(tiles.size(), 8u * 7u);
    ExpectCovered(tiles, 1000000, 2000000, 1000064, 2000048);
    for (const Tile& tile : tiles) {
        EXPECT_FLOAT_EQ(tile.right - tile.left, 32);
        EXPECT_GE(tile.right, 1000000 - 64);
        EXPECT_LE(tile.left, 1000064 + 64);
    }
}

TEST_F(TiledDraw, TilesFarBelowAPixelCoverTheViewWithinTheTargetsPixels) {
    struct Case {
        float scale;
        int32_t width, height; // of the target and its view
    } cases[] = {{0.0001f, 64, 48}, {0.0001f, 640, 480}, {0.001f, 64, 48}};
    for (const Case& c : cases) {
        Target(c.width, c.height);
        const std::vector<Tile> tiles = DrawnBy([&] { EXPECT_TRUE(DrawEntry(3, 5, c.scale, c.scale)); });
        EXPECT_LE(int64_t(tiles.size()), int64_t(c.width + 8) * (c.height + 8)) << c.scale;
        // Tiles under a unit fall short of the far edges by less than a unit, grouped or not.
        ExpectCovered(tiles, 0, 0, c.width - 1, c.height - 1);
    }
    // A 2 x 2 texture at scale 0.5 over a view twice the target: tiles of half a pixel draw in pairs,
    // so the copies still start on whole tiles.
    Target(64, 48);
    Graphics_SetViewRect(0, 0, 128, 96, 0);
    std::vector<uint8_t> pixels(2 * 2 * 4, 0xFF);
    const int32_t small = Texture_CreateFromPixels(pixels.data(), 2, 2);
    TexturePageEntry pair{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(small)};
    EXPECT_TRUE(Texture_DrawTiledTPE(&pair, 0, 0, 0, 0, 0.5f, 0.5f, true, true, 0xFFFFFF, 1));
    const std::vector<Tile> tiles = Drawn();
    EXPECT_LE(int64_t(tiles.size()), Budget());
    ExpectCovered(tiles, 0, 0, 128, 96);
    EXPECT_FLOAT_EQ(tiles[1].top - tiles[0].top, 2);
    EXPECT_FLOAT_EQ(std::fmod(tiles[1].top, 1.0f), 0);
}

TEST_F(TiledDraw, PositionsAndScalesThatAreNotNumbersDrawWithinTheBudget) {
    struct Case {
        float x, y, scale;
        bool drawn; // what the entry form returns
    } cases[] = {
        {kNaN, 0, 1, true},  {kInf, -kInf, 1, true}, {1e30f, -1e30f, 1, true},
        {0, 0, kNaN, false}, {0, 0, kInf, false},    {0, 0, 1e38f, false},
    };
    for (const Case& c : cases) {
        std::vector<Tile> tiles = DrawnBy(
            [&] { EXPECT_EQ(DrawEntry(c.x, c.y, c.scale, c.scale), c.drawn) << c.x << " " << c.scale; });
        EXPECT_LE(int64_t(tiles.size()), Budget());
        if (!c.drawn) {
            EXPECT_TRUE(tiles.empty());
        }
        tiles = DrawnBy([&] { DrawWhole(c.x, c.y, c.scale, 64, 48); });
        EXPECT_LE(int64_t(tiles.size()), Budget()) << c.x << " " << c.scale;
    }
    // Areas that are not numbers or have no end.
    for (float extent : {kNaN, kInf, -kInf})
        EXPECT_LE(int64_t(DrawnBy([&] { DrawWhole(0, 0, 1, extent, extent); }).size()), Budget());
}

} // namespace
