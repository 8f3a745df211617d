// The primitive drawing layer: the vertices each shape hands the batch, the colour state and user
// primitives.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "host/gpu/Gpu.h"

#include <cmath>
#include <cstring>

namespace gpu = host::gpu;

namespace {

// Checks what the shape functions hand to the batch, by reading back the draws a recording device
// has logged. A test sets colour, alpha or circle precision, draws, then calls Drawn(), which
// flushes the batch and decodes the raw vertex bytes of the draws not yet handed out, or
// OnlyDraw() where a single draw is expected. Drawing state is global, so SetUp puts it back to
// known values before each test. Neighbouring lists of one kind can join into a single draw, so
// some tests count vertices across several calls.
struct Vertex {
    float x, y;
    uint32_t colour;
    float u = 0, v = 0;
};

// primitiveCount is the device's own figure, kept beside the decoded vertices so that a test can
// compare the two.
struct Draw {
    uint32_t type, primitiveCount;
    std::vector<Vertex> vertices;
};

class PrimitiveDraw : public RendererTest {
  protected:
    // Alpha, colour and circle precision outlive a test. With alpha 1 and colour 0, a shape drawn
    // without further setup comes out as 0xFF000000.
    void SetUp() override {
        RendererTest::SetUp();
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0);
        Draw_ResetCirclePrecision();
        ErrorLast.clear();
        CommandLine.headless = true;
    }
    // The test of illegal textures ends with the abort flag raised, so it is lowered here before
    // the next test runs.
    void TearDown() override {
        ErrorReport_ClearAborting();
        RendererTest::TearDown();
    }
    // What the batch drew since the last call, vertex by vertex.
    std::vector<Draw> Drawn() {
        // Shapes wait in the batch until a flush, so without this the latest ones would be absent
        // from the device's log.
        GraphicsFlush();
        std::vector<Draw> draws;
        for (size_t i = seen; i < device->Draws().size(); ++i) {
            const gpu::RecordedDraw& recorded = device->Draws()[i];
            Draw draw{recorded.type, recorded.primitiveCount, {}};
            // A vertex is read only if its whole stride lies within the recorded bytes. Position
            // is at 0 and 4 and colour at 12; bytes 8 to 11 are skipped. The copies go through
            // memcpy because a byte buffer promises no alignment for floats.
            for (size_t at = 0; at + recorded.stride <= recorded.vertices.size(); at += recorded.stride) {
                const uint8_t* bytes = recorded.vertices.data() + at;
                Vertex vertex;
                memcpy(&vertex.x, bytes, 4);
                memcpy(&vertex.y, bytes + 4, 4);
                memcpy(&vertex.colour, bytes + 12, 4);
                // Texture coordinates take bytes 16 to 23, so a shorter vertex has none and keeps
                // the zeros of its initialisers.
                if (recorded.stride >= 24) {
                    memcpy(&vertex.u, bytes + 16, 4);
                    memcpy(&vertex.v, bytes + 20, 4);
                }
                draw.vertices.push_back(vertex);
            }
            draws.push_back(draw);
        }
        // Moves the mark past everything returned, so a later call in the same test sees only
        // newer draws.
        seen = device->Draws().size();
        return draws;
    }
    // Takes the draws out of the log as Drawn() does, so calling it twice for one shape fails. It
    // returns an empty Draw when nothing was drawn, which lets the caller's vertex count check
    // fail instead of indexing an empty vector.
    Draw OnlyDraw() {
        std::vector<Draw> draws = Drawn();
        EXPECT_EQ(draws.size(), 1u);
        return draws.empty() ? Draw{} : draws[0];
    }
    // Index in the device's log of the first draw not yet returned by Drawn().
    size_t seen = 0;
};

TEST_F(PrimitiveDraw, AlphaIsClampedAndTruncatedAndTheColourKeepsIt) {
    const struct {
        float alpha;
        uint32_t stored;
    } cases[] = {{0.5f, 127}, {1.5f, 255}, {-1.0f, 0}, {0.999f, 254}, {NAN, 0}};
    for (const auto& c : cases) {
        Draw_SetColour(0x123456);
        Draw_SetAlpha(c.alpha);
        EXPECT_EQ(Draw_GetColour(), (c.stored << 24) | 0x123456u) << c.alpha;
        // Reading alpha back gives the stored byte over 255, so 0.5 returns as 127 / 255, about
        // 0.498.
        EXPECT_FLOAT_EQ(Draw_GetAlpha(), float(c.stored) / 255.0f) << c.alpha;
        // Device order: red and blue trade places.
        EXPECT_EQ(Draw_GetColourARGB(), (c.stored << 24) | 0x563412u) << c.alpha;
    }
}

// The precision is held between 4 and 64 and rounded down to a multiple of 4, so 30 gives 28,
// while 3 and -5 give 4.
TEST_F(PrimitiveDraw, CirclePrecisionIsClampedToAMultipleOfFour) {
    const struct { int32_t asked, segments; } cases[] = {{30, 28}, {3, 4}, {100, 64}, {24, 24}, {-5, 4}};
    for (const auto& c : cases) {
        Draw_SetCirclePrecision(c.asked);
        Draw_Circle(50, 50, 10, 1);
        Draw outline = OnlyDraw();
        EXPECT_EQ(outline.type, uint32_t(PRIMITIVE_LINE_STRIP)) << c.asked;
        // A strip has to repeat its first point to close, so 28 segments take 29 vertices.
        EXPECT_EQ(outline.vertices.size(), size_t(c.segments + 1)) << c.asked;
        Draw_Circle(50, 50, 10, 0);
        // The filled circle is a list with one triangle per segment and no shared vertices: 28
        // segments make 84.
        EXPECT_EQ(OnlyDraw().vertices.size(), size_t(3 * c.segments)) << c.asked;
    }
}

// The centre is moved by one in x and y, so a circle asked for at (20, 30) lies around (21, 31).
// The closing point is compared with a tolerance because it may come from a separate sine and
// cosine.
TEST_F(PrimitiveDraw, CircleOutlineClosesOnItsRadiusAroundTheOffsetCentre) {
    Draw_SetCirclePrecision(8);
    Draw_Circle(20, 30, 10, 1);
    const Draw outline = OnlyDraw();
    ASSERT_EQ(outline.vertices.size(), 9u);
    for (const Vertex& v : outline.vertices)
        EXPECT_NEAR(std::hypot(v.x - 21.0f, v.y - 31.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(outline.vertices.front().x, outline.vertices.back().x, 1e-4f);
    EXPECT_NEAR(outline.vertices.front().y, outline.vertices.back().y, 1e-4f);
}

TEST_F(PrimitiveDraw, FilledRectangleCoversItsLastColumnAndRowAndTheOutlineLightsItsCorners) {
    Draw_Rectangle(10, 10, 0, 0, 0); // corners in either order
    const Draw filled = OnlyDraw();
    EXPECT_EQ(filled.type, uint32_t(PRIMITIVE_TRIANGLE_LIST));
    ASSERT_EQ(filled.vertices.size(), 6u);
    // Starts from extremes beyond the coordinates used, so the first vertex replaces all four
    // bounds.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const Vertex& v : filled.vertices) {
        left = std::min(left, v.x), right = std::max(right, v.x);
        top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        EXPECT_EQ(v.colour, 0xFF000000u);
    }
    // The far edges lie at 10 + 1 = 11, which makes pixel 10 part of the rectangle. Giving the
    // corners in reverse must not change that.
    EXPECT_EQ((std::vector<float>{left, top, right, bottom}), (std::vector<float>{0, 0, 11, 11}));

    Draw_Rectangle(0, 0, 10, 10, 2); // any non-zero value is an outline
    // The outline takes two draws: a closed strip of five vertices, moved by one like the circle,
    // and four separate points for the corners, which line rasterisation may leave unlit.
    const std::vector<Draw> outline = Drawn();
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].type, uint32_t(PRIMITIVE_LINE_STRIP));
    ASSERT_EQ(outline[0].vertices.size(), 5u);
    EXPECT_EQ(outline[0].vertices[0].x, 1.0f);
    EXPECT_EQ(outline[0].vertices[0].y, 1.0f);
    EXPECT_EQ(outline[0].vertices[2].x, 11.0f);
    EXPECT_EQ(outline[0].vertices[2].y, 11.0f);
    EXPECT_EQ(outline[1].type, uint32_t(PRIMITIVE_POINT_LIST));
    EXPECT_EQ(outline[1].vertices.size(), 4u);
}

// A whole-numbered right or bottom edge gets 1.01 added, so 10 becomes 11.01, while a fractional
// one gets just 1, so 10.5 becomes 11.5.
TEST_F(PrimitiveDraw, ColouredRectangleMovesWholeRightAndBottomEdgesPastTheirPixel) {
    Draw_SetAlpha(0.5f);
    Draw_RectangleColour(0, 0, 10, 10, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0);
    const Draw fan = OnlyDraw();
    EXPECT_EQ(fan.type, uint32_t(PRIMITIVE_TRIANGLE_FAN));
    ASSERT_EQ(fan.vertices.size(), 5u);
    EXPECT_EQ(fan.vertices[1].x, 11.01f);
    EXPECT_EQ(fan.vertices[2].y, 11.01f);
    EXPECT_EQ(fan.vertices[0].x, 0.0f);
    // The four colours go round from the top left: top right, bottom right, bottom left. Each
    // carries alpha 0.5 as 0x7F and has red and blue exchanged, so 0x0000FF arrives as 0x7FFF0000.
    const uint32_t corners[4] = {fan.vertices[0].colour, fan.vertices[1].colour, fan.vertices[2].colour,
                                 fan.vertices[3].colour};
    EXPECT_EQ(corners[0], 0x7FFF0000u);
    EXPECT_EQ(corners[1], 0x7F00FF00u);
    EXPECT_EQ(corners[2], 0x7F0000FFu);
    EXPECT_EQ(corners[3], 0x7FFFFFFFu);

    Draw_RectangleColour(0, 0, 10.5f, 10.5f, 0, 0, 0, 0, 1);
    const Draw outline = OnlyDraw();
    EXPECT_EQ(outline.type, uint32_t(PRIMITIVE_LINE_STRIP));
    EXPECT_EQ(outline.vertices[2].x, 11.5f);
}

TEST_F(PrimitiveDraw, WideLineIsAQuadAcrossTheLineAndAZeroLengthLineDrawsNothing) {
    Draw_LineWidth(0, 0, 10, 0, 4);
    const Draw quad = OnlyDraw();
    EXPECT_EQ(quad.type, uint32_t(PRIMITIVE_TRIANGLE_FAN));
    ASSERT_EQ(quad.vertices.size(), 4u);
    // Both ends move by one, to (1, 1) and (11, 1), and half the width of 4 goes to each side: y =
    // 1 + 2 = 3 and 1 - 2 = -1.
    const float expected[4][2] = {{1, 3}, {11, 3}, {11, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.vertices[size_t(i)].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.vertices[size_t(i)].y, expected[i][1]) << i;
    }
    // With both ends equal there is no direction to lay the width or the arrow head across, so
    // neither call may emit a vertex.
    Draw_LineWidth(5, 5, 5, 5, 4);
    Draw_Arrow(5, 5, 5, 5, 3);
    EXPECT_TRUE(Drawn().empty());
}

// The middle colour sits at 50, and each half blends towards its end colour: 75 is halfway from
// middle to maximum, 25 halfway from minimum to middle. The right edge is the amount's share of
// the width plus 1.01, so 75 of 100 ends at 76.01.
TEST_F(PrimitiveDraw, HealthBarColourFollowsTheAmountBetweenItsThreeColours) {
    const uint32_t minColour = 0x0000FF, midColour = 0x00FF00, maxColour = 0xFF0000;
    const struct {
        float amount;
        uint32_t colour; // script order
        float right;
    } cases[] = {
        {50, midColour, 51.01f},
        {75, uint32_t(Colour_Merge(int32_t(midColour), int32_t(maxColour), 0.5f)), 76.01f},
        {100, maxColour, 101.01f},
        {150, maxColour, 101.01f}, // clamped
        {25, uint32_t(Colour_Merge(int32_t(minColour), int32_t(midColour), 0.5f)), 26.01f},
    };
    for (const auto& c : cases) {
        // The last two arguments leave out the back and the border, so the bar itself is the only
        // draw.
        Draw_Healthbar(0, 0, 100, 10, c.amount, 0x808080, minColour, midColour, maxColour, 0, false, false);
        const Draw bar = OnlyDraw();
        ASSERT_EQ(bar.vertices.size(), 5u) << c.amount;
        EXPECT_EQ(bar.vertices[0].colour, Colour_WithAlpha(int32_t(c.colour), 255)) << c.amount;
        EXPECT_FLOAT_EQ(bar.vertices[1].x, c.right) << c.amount;
    }
    // Pins the blend by value, since the table above takes its expected colours from the same
    // function: half of 255 comes out as 0x80 in both channels.
    EXPECT_EQ(Colour_Merge(int32_t(midColour), int32_t(maxColour), 0.5f), 0x808000);

    // At 0 only the back and its border.
    Draw_Healthbar(0, 0, 100, 10, 0, 0x808080, minColour, midColour, maxColour, 0, true, true);
    // An amount of 0 emits no bar at all, leaving the fan of the back and the black strip of the
    // border.
    const std::vector<Draw> empty = Drawn();
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].type, uint32_t(PRIMITIVE_TRIANGLE_FAN));
    EXPECT_EQ(empty[1].type, uint32_t(PRIMITIVE_LINE_STRIP));
    EXPECT_EQ(empty[1].vertices[0].colour, 0xFF000000u);
}

// A quarter of the 100 x 40 box is 25 across or 10 down. Direction 1 keeps the right edge and
// starts at 110 - 25 = 85; direction 3 keeps the bottom and starts at 60 - 10 = 50. An unknown
// direction such as 9 acts as 0.
TEST_F(PrimitiveDraw, HealthBarGrowsFromTheSideItsDirectionNames) {
    const struct {
        int32_t direction;
        float left, top, right, bottom;
    } cases[] = {
        {0, 10, 20, 36.01f, 61.01f}, // from the left: right = 10 + 100 x 0.25 + offset, past its pixel
        {1, 85, 20, 111.01f, 61.01f}, {2, 10, 20, 111.01f, 31.01f},
        {3, 10, 50, 111.01f, 61.01f}, {9, 10, 20, 36.01f, 61.01f},
    };
    for (const auto& c : cases) {
        Draw_Healthbar(10, 20, 110, 60, 25, 0, 0, 0, 0, c.direction, false, false);
        const Draw bar = OnlyDraw();
        ASSERT_EQ(bar.vertices.size(), 5u);
        EXPECT_FLOAT_EQ(bar.vertices[0].x, c.left) << c.direction;
        EXPECT_FLOAT_EQ(bar.vertices[0].y, c.top) << c.direction;
        EXPECT_FLOAT_EQ(bar.vertices[2].x, c.right) << c.direction;
        EXPECT_FLOAT_EQ(bar.vertices[2].y, c.bottom) << c.direction;
    }
}

// Left-over vertices are dropped: five in a triangle list leave three, three in a line list leave
// two. Strips and fans need their minimum before anything is drawn, and kinds 0 and 7 draw
// nothing.
TEST_F(PrimitiveDraw, UserPrimitiveHandsOnlyWholePrimitivesToTheBatch) {
    const struct {
        int32_t kind, vertices, drawn;
    } cases[] = {
        {PRIMITIVE_TRIANGLE_LIST, 5, 3},
        {PRIMITIVE_LINE_LIST, 3, 2},
        {PRIMITIVE_LINE_STRIP, 1, 0},
        {PRIMITIVE_TRIANGLE_FAN, 2, 0},
        {PRIMITIVE_TRIANGLE_STRIP, 4, 4},
        {PRIMITIVE_POINT_LIST, 1, 1},
        {0, 6, 0},
        {7, 6, 0},
    };
    for (const auto& c : cases) {
        Prim_Begin(c.kind, -1);
        for (int32_t i = 0; i < c.vertices; ++i)
            Prim_Vertex(float(i), float(i));
        Prim_End();
        const std::vector<Draw> draws = Drawn();
        // When no vertex was handed over there may be no draw at all, which counts as zero
        // vertices.
        const size_t drawn = draws.empty() ? 0 : draws[0].vertices.size();
        EXPECT_EQ(drawn, size_t(c.drawn)) << c.kind << " with " << c.vertices;
    }
    // A triangle list after a part-made one starts at its own first vertex.
    Prim_Begin(PRIMITIVE_TRIANGLE_LIST, -1);
    // Five vertices make one triangle and two left over. Were those two passed on, the next list
    // would begin inside a mixed triangle.
    for (int i = 0; i < 5; ++i)
        Prim_Vertex(0, 0);
    Prim_End();
    Prim_Begin(PRIMITIVE_TRIANGLE_LIST, -1);
    Prim_VertexColour(7, 8, 0x0000FF, 1.0f);
    Prim_Vertex(9, 8);
    Prim_Vertex(9, 9);
    Prim_End();
    // Both lists join into one draw of 3 + 3 vertices, so the second list's first vertex is at
    // index 3. Its position stays at 7, without the offset of one that the shape functions add.
    const Draw joined = OnlyDraw();
    ASSERT_EQ(joined.vertices.size(), 6u);
    EXPECT_EQ(joined.primitiveCount, 2u);
    EXPECT_EQ(joined.vertices[3].x, 7.0f);
    EXPECT_EQ(joined.vertices[3].colour, 0xFFFF0000u);
}

// Vertices past the limit are dropped and do not wrap round, so the last one kept has x = limit -
// 1. Prim_End leaves the buffer as it is, and a second call draws the same points again.
TEST_F(PrimitiveDraw, UserPrimitiveKeepsAtMostItsLimitAndItsVerticesAfterEnd) {
    Prim_Begin(PRIMITIVE_POINT_LIST, -1);
    for (int32_t i = 0; i < PRIMITIVE_VERTEX_LIMIT + 5; ++i)
        Prim_Vertex(float(i), 0);
    Prim_End();
    const Draw points = OnlyDraw();
    ASSERT_EQ(points.vertices.size(), size_t(PRIMITIVE_VERTEX_LIMIT));
    EXPECT_EQ(points.vertices.back().x, float(PRIMITIVE_VERTEX_LIMIT - 1));
    // Without a new begin the vertices are still there.
    Prim_End();
    EXPECT_EQ(OnlyDraw().vertices.size(), size_t(PRIMITIVE_VERTEX_LIMIT));
}

TEST_F(PrimitiveDraw, PrimitiveOnAPageEntryAddressesTheEntrysImage) {
    const int32_t page = Texture_CreateSurface(256, 128, false, false, 0);
    ASSERT_TRUE(Texture_Exists(page));
    // The entry is a 16 x 8 area at (64, 32) on the 256 x 128 page. Coordinates from 0 to 1 span
    // that area, so u = 1 maps to (64 + 16) / 256 and v = 1 to (32 + 8) / 128.
    TexturePageEntry entry{64, 32, 16, 8, 0, 0, 16, 8, 16, 8, int16_t(page)};
    const int32_t handle = TextureHandle_OfEntry(&entry);
    // Handles for entries start at this value, which keeps them apart from plain texture ids
    // passed through the same parameter.
    ASSERT_GE(handle, TEXTURE_HANDLE_FIRST);
    Prim_Begin(PRIMITIVE_TRIANGLE_LIST, handle);
    Prim_VertexTexture(0, 0, 0, 0);
    Prim_VertexTextureColour(10, 0, 1, 0, 0xFFFFFF, 0.5f);
    Prim_VertexTexture(10, 10, 1, 1);
    Prim_End();
    const Draw textured = OnlyDraw();
    ASSERT_EQ(textured.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(textured.vertices[0].u, 64.0f / 256.0f);
    EXPECT_FLOAT_EQ(textured.vertices[0].v, 32.0f / 128.0f);
    EXPECT_FLOAT_EQ(textured.vertices[2].u, 80.0f / 256.0f);
    EXPECT_FLOAT_EQ(textured.vertices[2].v, 40.0f / 128.0f);
    EXPECT_EQ(textured.vertices[1].colour, 0x7FFFFFFFu);
    EXPECT_TRUE(ErrorLast.empty());
    // A texture id in use takes the coordinates as given.
    Prim_Begin(PRIMITIVE_POINT_LIST, page);
    Prim_VertexTexture(0, 0, 0.5f, 0.25f);
    Prim_End();
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[0].u, 0.5f);
    // The handle was made from the address of a local entry, so it is forgotten before that entry
    // goes out of scope. Afterwards it must no longer resolve.
    TextureHandle_Forget(&entry);
    EXPECT_FALSE(TextureHandle_Entry(handle, entry));
}

// None of these is a live texture id or a handle in use, and -2 shows that other negative values
// do not pass for the -1 used for no texture.
TEST_F(PrimitiveDraw, ValuesThatNameNoTextureAreIllegalAndDrawUntextured) {
    for (int32_t texture : {5000, 16385, TEXTURE_HANDLE_FIRST + 77, -2}) {
        // Cleared for each value, since the error text and flag left by the previous one would
        // satisfy the checks below.
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        Prim_Begin(PRIMITIVE_POINT_LIST, texture);
        EXPECT_NE(ErrorLast.find("Illegal texture supplied."), std::string::npos) << texture;
        EXPECT_TRUE(ErrorAborting) << texture;
        Prim_Vertex(1, 1);
        Prim_End();
        const std::vector<Draw> draws = Drawn();
        ASSERT_EQ(draws.size(), 1u);
        // The error does not cancel the primitive: its point still reaches the device, with no
        // texture bound.
        EXPECT_EQ(device->Draws().back().texture, nullptr);
    }
}

TEST_F(PrimitiveDraw, RoundRectangleArcsEndWhereTheNextBegins) {
    Draw_SetCirclePrecision(8);
    Draw_RoundRect(0, 0, 40, 20, 10, 10, 0);
    const Draw fan = OnlyDraw();
    EXPECT_EQ(fan.type, uint32_t(PRIMITIVE_TRIANGLE_FAN));
    // With precision 8, each corner arc takes two steps and so three points. Four arcs make 12,
    // and the centre and the closing point bring the fan to 14.
    ASSERT_EQ(fan.vertices.size(), 14u);                     // p + 6
    EXPECT_FLOAT_EQ(fan.vertices[0].x, (1.0f + 41.01f) / 2); // the centre
    EXPECT_EQ(fan.vertices.back().x, fan.vertices[1].x);     // closed
    // Right-most arc point: centre + dx + radius / 2 reaches the right edge.
    EXPECT_FLOAT_EQ(fan.vertices[1].x, 41.01f);
    Draw_RoundRect(0, 0, 40, 20, 10, 10, 1);
    const Draw outline = OnlyDraw();
    EXPECT_EQ(outline.type, uint32_t(PRIMITIVE_LINE_STRIP));
    EXPECT_EQ(outline.vertices[0].x, outline.vertices[1].x);
}

// White and grey change places between the first two triangles when the button is down. They take
// vertices 0 to 5, and the face's two triangles take 6 to 11.
TEST_F(PrimitiveDraw, ButtonShadesItsTrianglesByWhetherItIsUp) {
    for (bool up : {true, false}) {
        Draw_Button(0, 0, 20, 20, up);
        const std::vector<Draw> draws = Drawn();
        ASSERT_EQ(draws.size(), 1u); // three triangle lists join
        ASSERT_EQ(draws[0].vertices.size(), 12u);
        EXPECT_EQ(draws[0].vertices[0].colour, up ? 0xFFFFFFFFu : 0xFF808080u);
        EXPECT_EQ(draws[0].vertices[3].colour, up ? 0xFF808080u : 0xFFFFFFFFu);
        EXPECT_EQ(draws[0].vertices[6].x, 2.0f); // the face, inset by 2
    }
}

TEST_F(PrimitiveDraw, ClearIsOpaqueUnlessAnAlphaIsGiven) {
    ASSERT_TRUE(Start_Frame());
    // Empties the log after the frame has started, so that only the two clears below are counted.
    device->ClearLog();
    Draw_Clear(0x0000FF);
    Draw_ClearAlpha(0x0000FF, 0.5f);
    const std::vector<std::string> clears = Calls("Clear(");
    ASSERT_EQ(clears.size(), 2u);
    // Script red 0x0000FF reaches the device as 0xFFFF0000, and an alpha of 0.5 turns the top byte
    // into 0x7F.
    EXPECT_NE(clears[0].find("0xFFFF0000"), std::string::npos) << clears[0];
    EXPECT_NE(clears[1].find("0x7FFF0000"), std::string::npos) << clears[1];
    End_Frame(false);
}

} // namespace
