// Pixels drawn by the GL device match what Direct3D 9 draws for the same calls.
#include "GpuTestDevice.h"

#include "host/gpu/GpuCommon.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;

// A quad's corners: top left, top right, bottom left, bottom right.
using QuadCorners = std::array<TexturedVertex, 4>;

// Colours are passed as alpha, red, green, blue in one number, but PixelAt returns blue, green,
// red, alpha: a clear to 0xFF204080 reads back as {0x80, 0x40, 0x20, 0xFF}. Tests that list their
// expected values as red, green, blue swap the channels first.
class DrawTest : public GpuTest {
  protected:
    // Textured quads over a target cleared to one colour, drawn each alone as a strip or together as one
    // list.
    Image DrawQuads(const std::vector<QuadCorners>& quads, uint32_t width, uint32_t height, bool asList) {
        // MakeTarget also makes the new surface the one drawn to, so every call starts on a fresh
        // target and its result does not depend on earlier calls.
        Ref<Surface> target = MakeTarget(width, height);
        // No channel of this colour is nought or full, so wrongly blended red, green, blue or
        // alpha shows in the comparison.
        device->Clear(CLEAR_TARGET, 0x80406080, 1, 0);
        device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        if (!asList) {
            for (const QuadCorners& quad : quads)
                EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedVertex)),
                          OK);
            return Read(target.Get());
        }
        std::vector<TexturedVertex> list;
        // The second triangle is 1, 3, 2 and not 1, 2, 3, which is how Direct3D orders the second
        // triangle of a strip. Both ways of drawing thus share the diagonal, the winding and the
        // first vertex of each triangle, without which the pixels need not be equal.
        for (const QuadCorners& quad : quads)
            list.insert(list.end(), {quad[0], quad[1], quad[2], quad[1], quad[3], quad[2]});
        // Six vertices a quad, so two quads give 12 / 3 = 4 triangles.
        EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(list.size() / 3),
                                          list.data(), sizeof(TexturedVertex)),
                  OK);
        return Read(target.Get());
    }
};

TEST_F(DrawTest, QuadAndPointCoverExactlyTheirPixelsWithRowZeroAtTheTop) {
    Ref<Surface> target = MakeTarget(8, 8);
    DrawQuad(0, 0, 4, 4, WHITE);
    ColourVertex point{6, 6, 0, WHITE};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_POINTLIST, 1, &point, sizeof point), OK);

    // Built row by row, the order in which LitPixels lists what it finds. The quad from 0 to 4
    // lights columns and rows 0 to 3; its right and bottom edges belong to the next pixels.
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            expected.emplace_back(x, y);
    // The half-pixel offset puts the point on the corner of four pixels: the top-left one lights.
    expected.emplace_back(5, 5);
    EXPECT_EQ(LitPixels(Read(target.Get())), expected);
}

TEST_F(DrawTest, ColouredTrianglesMatchTheirGoldenImage) {
    Ref<Surface> target = MakeTarget(64, 64);
    DrawColourTriangle({2, 2, 60, 8, 10, 40}, 0xFFFF0000);
    DrawColourTriangle({62, 20, 40, 62, 20, 50}, 0xFF00FF00);
    // Blending is turned on after the two solid triangles, so they overwrite the target while this
    // one mixes with what they left. Its blue corner is half transparent, so it fades towards that
    // corner.
    ColourVertex shaded[3] = {{30, 5, 0, 0xFFFF0000}, {58, 58, 0, 0xFF00FF00}, {5, 58, 0, 0x800000FF}};
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, shaded, sizeof(ColourVertex)), OK);
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/gpu_triangles.png", Read(target.Get()), 1, 0));
}

TEST_F(DrawTest, ClearFillsTheViewportOnlyWhateverTheColourMask) {
    Ref<Surface> target = MakeTarget(8, 8);
    // The first clear runs with the viewport over the whole target, to give a background that the
    // smaller clear must leave alone.
    ASSERT_EQ(device->Clear(CLEAR_TARGET, 0xFF00FF00, 1.0f, 0), OK);
    EXPECT_EQ(PixelAt(Read(target.Get()), 5, 5), (std::array<int, 4>{0x00, 0xFF, 0x00, 0xFF}));

    // With no channel writable a draw would leave no colour, but a clear does not obey the mask.
    device->SetRenderState(RS_COLORWRITEENABLE, 0);
    // Starts at column 2, row 1 and is 3 wide and 2 high, so columns 2 to 4 and rows 1 to 2 turn
    // red: 6 of the 64 pixels.
    ASSERT_EQ(device->SetViewport(Viewport{2, 1, 3, 2, 0, 1}), OK);
    ASSERT_EQ(device->Clear(CLEAR_TARGET, 0xFFFF0000, 1.0f, 0), OK);
    Image image = Read(target.Get());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 2;
            auto expected =
                inside ? std::array<int, 4>{0, 0, 0xFF, 0xFF} : std::array<int, 4>{0, 0xFF, 0, 0xFF};
            EXPECT_EQ(PixelAt(image, x, y), expected) << x << "," << y;
        }
}

TEST_F(DrawTest, BlendFactorsCombineSourceAndDestination) {
    struct Case {
        uint32_t source, destination;
        std::array<int, 4> rgba;
    };
    // The source is alpha 128, red 200, green 50, blue 0 over grey 100 with alpha 255. In the
    // first row red is 200 * 128/255 + 100 * 127/255 = 150 and alpha is 64 + 127 = 191. In the
    // second, alpha 64 + 255 is held at 255. In the last only the target counts: red is 100 *
    // 55/255 = 22.
    const Case cases[] = {{BLEND_SRCALPHA, BLEND_INVSRCALPHA, {150, 75, 50, 191}},
                          {BLEND_SRCALPHA, BLEND_ONE, {200, 125, 100, 255}},
                          {BLEND_SRCALPHA, BLEND_INVSRCCOLOR, {122, 105, 100, 191}},
                          {BLEND_ZERO, BLEND_INVSRCCOLOR, {22, 80, 100, 127}}};
    Ref<Surface> target = MakeTarget(4, 4);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    for (const Case& c : cases) {
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        // Back to the same grey for each case; otherwise the result of one pair of factors would
        // be the destination of the next.
        device->Clear(CLEAR_TARGET, 0xFF646464, 1.0f, 0);
        device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device->SetRenderState(RS_SRCBLEND, c.source);
        device->SetRenderState(RS_DESTBLEND, c.destination);
        DrawQuad(0, 0, 4, 4, 0x80C83200);
        auto p = PixelAt(Read(target.Get()), 1, 1);
        // Put into red, green, blue, alpha order to match the table. The comparison allows a
        // difference of 1 for rounding.
        std::array<int, 4> rgba{p[2], p[1], p[0], p[3]};
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(rgba[channel], c.rgba[channel], 1)
                << c.source << "," << c.destination << " channel " << channel;
    }
}

TEST_F(DrawTest, SamplersFilterAndAddressLikeTheStageStates) {
    struct Case {
        uint32_t filter, address;
        float u1;
        std::array<int, 4> grey;
    };
    // With u up to 1 the four pixel centres fall at 0.25, 0.75, 1.25 and 1.75 texels, and the
    // texel centres lie at 0.5 and 1.5. Linear filtering at 0.75 takes a quarter of the white
    // texel, 64. At 0.25 clamping stays black, while wrapping mixes in a quarter of the white
    // texel from the other end. With u up to 2 the centres fall at 0.5, 1.5, 2.5 and 3.5, so
    // clamping repeats white and wrapping starts over with black.
    const Case cases[] = {{TEXF_POINT, TADDRESS_CLAMP, 1, {0, 0, 255, 255}},
                          {TEXF_LINEAR, TADDRESS_CLAMP, 1, {0, 64, 191, 255}},
                          {TEXF_LINEAR, TADDRESS_WRAP, 1, {64, 64, 191, 191}},
                          {TEXF_POINT, TADDRESS_CLAMP, 2, {0, 255, 255, 255}},
                          {TEXF_POINT, TADDRESS_WRAP, 2, {0, 255, 0, 255}}};
    Ref<Surface> target = MakeTarget(4, 1);
    Ref<Texture> texture = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device->SetTexture(0, texture.Get());
    for (const Case& c : cases) {
        device->SetSamplerState(0, SAMP_MAGFILTER, c.filter);
        device->SetSamplerState(0, SAMP_MINFILTER, c.filter);
        // Both directions are set, although the texture is one texel high and only u is varied by
        // the cases.
        device->SetSamplerState(0, SAMP_ADDRESSU, c.address);
        device->SetSamplerState(0, SAMP_ADDRESSV, c.address);
        DrawQuad(0, 0, 4, 1, WHITE, c.u1, 1);
        Image image = Read(target.Get());
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_NEAR(PixelAt(image, x, 0)[1], c.grey[x], 1)
                << "filter " << c.filter << " address " << c.address << " u to " << c.u1 << " pixel " << x;
    }
}

TEST_F(DrawTest, TargetCopiedIntoItsTextureSamplesTopLeftFirst) {
    Ref<Texture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, texture.Out()),
              OK);
    Ref<Surface> target = MakeTarget(4, 4);
    // One red pixel in the top-left corner makes the image lopsided: flipped or mirrored on its
    // way through the copy, the red would leave pixel (0, 0).
    DrawQuad(0, 0, 1, 1, 0xFFFF0000);
    Ref<Surface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), OK);
    // Null rectangles take the whole of both surfaces. They are the same size, so the linear
    // filter has nothing to blend.
    ASSERT_EQ(device->StretchRect(target.Get(), nullptr, level.Get(), nullptr, TEXF_LINEAR), OK);

    Ref<Surface> shown = MakeTarget(4, 4);
    device->SetTexture(0, texture.Get());
    // Four texels over four pixels each way, so each pixel shows one texel of the copy.
    DrawQuad(0, 0, 4, 4, WHITE);
    Image image = Read(shown.Get());
    EXPECT_EQ(PixelAt(image, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, 3, 3), (std::array<int, 4>{0, 0, 0, 255}));

    Ref<Surface> backBuffer;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
    // A small viewport is set on purpose: changing the render target must replace it with one that
    // covers the new target, here the 64 x 48 back buffer.
    device->SetViewport(Viewport{1, 1, 2, 2, 0, 1});
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer.Get()), OK);
    Viewport viewport;
    device->GetViewport(viewport);
    EXPECT_EQ(viewport.width, 64u);
    EXPECT_EQ(viewport.height, 48u);
    // Both are unsigned, so a sum of nought checks the two at once.
    EXPECT_EQ(viewport.x + viewport.y, 0u);
}

// A draw reaching past every edge of a viewport smaller than its target lights the viewport's pixels
// only, whether the viewport's sides are even or odd, and a wider viewport after it, depth-tested or
// not, is not cut to the narrower one; a clear after them still reaches the whole target.
TEST_F(DrawTest, DrawsStayInsideTheViewportAndLaterClearsDoNot) {
    // Sets the viewport and a projection of the same size, so that coordinates are pixels counted
    // from the viewport's corner. The quad from -5 to 9 then passes all four edges, even those of
    // the 8 x 8 viewport. A failed ASSERT_EQ leaves this lambda alone, not the test.
    const auto drawOver = [&](const Viewport& viewport) {
        ASSERT_EQ(device->SetViewport(viewport), OK);
        std::array<float, 16> projection = PixelProjection(viewport.width, viewport.height);
        device->SetTransform(TS_PROJECTION, projection.data());
        DrawQuad(-5, -5, 9, 9, WHITE);
    };
    // Lists the viewport's pixels row by row in target coordinates, to be compared with LitPixels
    // directly.
    const auto pixelsOf = [](const Viewport& viewport) {
        std::vector<std::pair<uint32_t, uint32_t>> pixels;
        for (uint32_t y = viewport.y; y < viewport.y + viewport.height; ++y)
            for (uint32_t x = viewport.x; x < viewport.x + viewport.width; ++x)
                pixels.emplace_back(x, y);
        return pixels;
    };
    // The even viewport lights columns 2 to 5 of rows 2 and 3, 8 pixels; the odd one lights
    // columns 1 to 3 of rows 2 to 6, 15 pixels.
    for (const Viewport& viewport : {Viewport{2, 2, 4, 2, 0, 1}, Viewport{1, 2, 3, 5, 0, 1}}) {
        Ref<Surface> target = MakeTarget(8, 8);
        drawOver(viewport);
        EXPECT_EQ(LitPixels(Read(target.Get())), pixelsOf(viewport))
            << viewport.width << "x" << viewport.height;

        const Viewport wider{0, 0, 8, 8, 0, 1};
        for (uint32_t depthTest : {1u, 0u}) {
            device->SetRenderState(RS_ZENABLE, depthTest);
            drawOver(wider);
            EXPECT_EQ(LitPixels(Read(target.Get())), pixelsOf(wider)) << "depth test " << depthTest;
            // Depth testing goes off again before the narrow draw, so in both rounds the setting
            // applies to the wide draw alone.
            device->SetRenderState(RS_ZENABLE, 0);
            // The wide viewport is still set here, so the clear wipes the whole target. The narrow
            // draw after it makes the next wide draw, or the last clear, follow a narrow viewport
            // once more.
            ASSERT_EQ(device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), OK);
            drawOver(viewport);
        }

        // A clear keeps to the viewport, so it has to be widened first for all 8 * 8 = 64 pixels
        // to turn white.
        ASSERT_EQ(device->SetViewport(Viewport{0, 0, 8, 8, 0, 1}), OK);
        ASSERT_EQ(device->Clear(CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), OK);
        EXPECT_EQ(LitPixels(Read(target.Get())).size(), 64u);
    }
}

// Without a window, the back buffer's whole clear waits for what comes next, and lies under it all the same.
TEST_F(DrawTest, WindowlessBackBufferClearLiesUnderWhatFollows) {
    Ref<Surface> backBuffer;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
    // The back buffer does not come from MakeTarget, so the target and a projection for its 64 x
    // 48 pixels are set by hand.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer.Get()), OK);
    std::array<float, 16> projection = PixelProjection(64, 48);
    device->SetTransform(TS_PROJECTION, projection.data());
    const uint32_t everything = CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL;
    ASSERT_EQ(device->Clear(everything, 0xFF204080, 1, 0), OK);
    // Nothing was drawn after this clear, so reading must itself bring the waiting colour out. The
    // pixel looked at is the last one of the buffer.
    EXPECT_EQ(PixelAt(Read(backBuffer.Get()), 63, 47), (std::array<int, 4>{0x80, 0x40, 0x20, 0xFF}));

    // This time a draw follows the clear. The triangle covers pixel (1, 1) but not (40, 40), which
    // must still show the clear colour and not that of the earlier clear.
    ASSERT_EQ(device->Clear(everything, 0xFF806040, 1, 0), OK);
    DrawColourTriangle({0, 0, 8, 0, 0, 8}, WHITE);
    const Image drawn = Read(backBuffer.Get());
    EXPECT_EQ(PixelAt(drawn, 1, 1), (std::array<int, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(PixelAt(drawn, 40, 40), (std::array<int, 4>{0x40, 0x60, 0x80, 0xFF}));
}

TEST_F(DrawTest, AlphaTestCullingColoursAndFog) {
    Ref<Surface> target = MakeTarget(4, 4);
    // Returns one covered pixel as red, green, blue, alpha, so the expected values below read like
    // the colours passed in.
    auto centre = [&] {
        auto p = PixelAt(Read(target.Get()), 1, 1);
        return std::array<int, 4>{p[2], p[1], p[0], p[3]};
    };
    auto clear = [&] { device->Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0); };

    // Alpha test GREATER 128: 0x80 dropped, 0x81 kept.
    device->SetRenderState(RS_ALPHATESTENABLE, 1);
    device->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    device->SetRenderState(RS_ALPHAREF, 128);
    for (uint32_t alpha : {0x80u, 0x81u}) {
        clear();
        // The vertex is opaque white, so the alpha that is tested comes from the texel alone.
        Ref<Texture> texture = MakeTexture(1, 1, {alpha << 24 | 0xFFFFFF});
        device->SetTexture(0, texture.Get());
        DrawQuad(0, 0, 4, 4, WHITE);
        EXPECT_EQ(centre()[0], alpha == 0x80 ? 0 : 255) << "alpha " << alpha;
    }
    device->SetRenderState(RS_ALPHATESTENABLE, 0);
    // Without a texture the next draws show the vertex colour unchanged.
    device->SetTexture(0, nullptr);

    // A triangle clockwise on screen (y down): culled by CULL_CW, kept by CULL_CCW.
    for (uint32_t cull : {CULL_CW, CULL_CCW}) {
        clear();
        device->SetRenderState(RS_CULLMODE, cull);
        DrawColourTriangle({0, 0, 4, 0, 0, 4}, WHITE);
        EXPECT_EQ(centre()[0], cull == CULL_CW ? 0 : 255) << "cull " << cull;
    }
    // Culling goes off again, so that the winding of the quads below does not matter.
    device->SetRenderState(RS_CULLMODE, CULL_NONE);

    clear();
    // Red must come back as red: this catches a vertex colour read with its red and blue swapped.
    DrawQuad(0, 0, 4, 4, 0xFFFF0000);
    EXPECT_EQ(centre(), (std::array<int, 4>{255, 0, 0, 255}));

    // SELECTARG1 (texture) ignores the vertex colour.
    Ref<Texture> green = MakeTexture(1, 1, {0xFF00FF00});
    device->SetTexture(0, green.Get());
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    clear();
    DrawQuad(0, 0, 4, 4, 0xFFFF0000);
    EXPECT_EQ(centre(), (std::array<int, 4>{0, 255, 0, 255}));

    // Linear table fog with start = end just below 0 paints opaque texels the fog colour, alpha kept.
    Ref<Texture> halfRed = MakeTexture(1, 1, {0x80FF0000});
    device->SetTexture(0, halfRed.Get());
    // Back to the product of texel and vertex colour; with white vertices that leaves the texel's
    // own alpha of 0x80 to be checked after the fog.
    device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    device->SetRenderState(RS_FOGCOLOR, 0xFFFFFFFF);
    // Render states are 32-bit integers, so a float is passed as its bit pattern and not converted
    // to a whole number.
    device->SetRenderState(RS_FOGSTART, FloatBits(-1.0f / 31999));
    device->SetRenderState(RS_FOGEND, FloatBits(-1.0f / 31999));
    clear();
    DrawQuad(0, 0, 4, 4, WHITE);
    auto fogged = centre();
    EXPECT_EQ(fogged[0], 255);
    EXPECT_EQ(fogged[1], 255);
    EXPECT_EQ(fogged[2], 255);
    EXPECT_EQ(fogged[3], 0x80);
}

TEST_F(DrawTest, FlatShadingTakesTheFirstVertexColour) {
    Ref<Surface> target = MakeTarget(4, 4);
    device->SetRenderState(RS_SHADEMODE, SHADE_FLAT);
    // Blue, red and green corners tell the possible choices apart. GL by default takes the last
    // vertex of a triangle, which would give green, and smooth shading would give a mixture;
    // Direct3D takes the first, blue.
    ColourVertex triangle[3] = {{0, 0, 0, 0xFF0000FF}, {8, 0, 0, 0xFFFF0000}, {0, 8, 0, 0xFF00FF00}};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), OK);
    EXPECT_EQ(PixelAt(Read(target.Get()), 2, 1), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(DrawTest, DeclarationDrawsLikeTheFlexibleFormat) {
    // Describes TexturedVertex by byte offsets: the position is three floats in bytes 0 to 11, the
    // colour fills 12 to 15 and the texture coordinates start at 16. DECL_END closes the list.
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_COLOR, 0},
                                      {0, 16, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
                                      DECL_END};
    Ref<VertexDeclaration> declaration;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, declaration.Out()), OK);
    Ref<Texture> texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device->SetTexture(0, texture.Get());

    Ref<Surface> byFormat = MakeTarget(8, 8);
    // The reference picture. A tint that lowers only blue and a texture of four different texels
    // reveal a wrongly read colour or coordinate.
    DrawQuad(0, 0, 8, 8, 0xFFFFFF80);
    Image expected = Read(byFormat.Get());

    Ref<Surface> byDeclaration = MakeTarget(8, 8);
    // The same corners, colour and texture coordinates as the quad above, this time from a vertex
    // buffer.
    Ref<VertexBuffer> buffer = StreamOfVertices({{0, 0, 0, 0xFFFFFF80, 0, 0},
                                                 {8, 0, 0, 0xFFFFFF80, 1, 0},
                                                 {0, 8, 0, 0xFFFFFF80, 0, 1},
                                                 {8, 8, 0, 0xFFFFFF80, 1, 1}});
    // Takes the place of the vertex format the earlier draw used, so it has to be set after that
    // draw.
    device->SetVertexDeclaration(declaration.Get());
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), OK);
    EXPECT_EQ(Read(byDeclaration.Get()).bgra, expected.bgra);
    device->SetVertexDeclaration(nullptr);
}

// Vertices of opaque white leave a modulated texture's texels exactly as they are; a vertex of another
// colour, in user memory or further on in a vertex buffer, still tints its triangle.
TEST_F(DrawTest, WhiteVerticesDrawTheTexelsAndOtherColoursStillTint) {
    // Each texel fills 4 x 4 of the 8 x 8 pixels, so the four pixels read below each lie within a
    // different texel. Their alphas differ too, so a device that forced alpha to full would be
    // noticed.
    Ref<Texture> texture = MakeTexture(2, 2, {0x80FF4020, 0xFF00FF00, 0x400000FF, WHITE});
    device->SetTexture(0, texture.Get());
    Ref<Surface> target = MakeTarget(8, 8);
    DrawQuad(0, 0, 8, 8, WHITE);
    const Image white = Read(target.Get());
    EXPECT_EQ(PixelAt(white, 1, 1), (std::array<int, 4>{0x20, 0x40, 0xFF, 0x80}));
    EXPECT_EQ(PixelAt(white, 6, 1), (std::array<int, 4>{0x00, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(PixelAt(white, 1, 6), (std::array<int, 4>{0xFF, 0x00, 0x00, 0x40}));
    EXPECT_EQ(PixelAt(white, 6, 6), (std::array<int, 4>{0xFF, 0xFF, 0xFF, 0xFF}));

    // The last vertex is black: the second triangle darkens towards it, the first keeps the texels.
    TexturedVertex cornered[4] = {
        {0, 0, 0, WHITE, 0, 0}, {8, 0, 0, WHITE, 1, 0}, {0, 8, 0, WHITE, 0, 1}, {8, 8, 0, 0xFF000000, 1, 1}};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, cornered, sizeof(TexturedVertex)), OK);
    // Pixel (1, 1) lies in the first triangle, whose corners are all white. Pixel (7, 7) is next
    // to the black corner, where the white texel must fall below half.
    const Image userMemory = Read(target.Get());
    EXPECT_EQ(PixelAt(userMemory, 1, 1), PixelAt(white, 1, 1));
    EXPECT_LT(PixelAt(userMemory, 7, 7)[0], 0x80);

    // A white quad first in the buffer, a grey one drawn from after it.
    Ref<VertexBuffer> buffer = StreamOfVertices({{0, 0, 0, WHITE, 0, 0},
                                                 {8, 0, 0, WHITE, 1, 0},
                                                 {0, 8, 0, WHITE, 0, 1},
                                                 {8, 8, 0, WHITE, 1, 1},
                                                 {0, 0, 0, 0xFF808080, 0, 0},
                                                 {8, 0, 0, 0xFF808080, 1, 0},
                                                 {0, 8, 0, 0xFF808080, 0, 1},
                                                 {8, 8, 0, 0xFF808080, 1, 1}});
    // Starts at the fifth vertex, past the white quad. A device that judged the colour by the
    // start of the buffer would leave out the tint and give white here, not 0x80.
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 4, 2), OK);
    EXPECT_EQ(PixelAt(Read(target.Get()), 6, 6), (std::array<int, 4>{0x80, 0x80, 0x80, 0xFF}));
}

// One list of quads mixing white, tinted, faded and shaded ones, blended over a backdrop, gives the very
// pixels each quad gives drawn on its own.
TEST_F(DrawTest, ListOfMixedColoursDrawsEachQuadAsAlone) {
    Ref<Texture> texture = MakeTexture(2, 2, {0x80FF4020, 0xFF00FF00, 0x400000FF, 0xFFC08040});
    device->SetTexture(0, texture.Get());
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // One 8 x 8 quad at row 0, with the whole texture across it.
    struct Quad {
        float x;
        uint32_t colours[4]; // top left, top right, bottom left, bottom right
    };
    // White stands first and again after a tinted and a faded quad, so the list has to change its
    // way of drawing in both directions. The fifth quad has different corners, so its colour must
    // be interpolated and cannot be taken from one vertex.
    const Quad quads[] = {{0, {WHITE, WHITE, WHITE, WHITE}},
                          {8, {0xFF8040C0, 0xFF8040C0, 0xFF8040C0, 0xFF8040C0}},
                          {16, {0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF}},
                          {24, {WHITE, WHITE, WHITE, WHITE}},
                          {32, {WHITE, 0xFF000000, 0x80FF0000, WHITE}},
                          {40, {0x99FFFFFF, 0x99FFFFFF, 0x99FFFFFF, 0x99FFFFFF}}};
    const auto backdrop = [&] { device->Clear(CLEAR_TARGET, 0x80406080, 1, 0); };

    Ref<Surface> alone = MakeTarget(48, 8);
    backdrop();
    for (const Quad& quad : quads) {
        // Two triangles sharing the diagonal from top right to bottom left; the list below splits
        // its quads the same way.
        TexturedVertex strip[4] = {{quad.x, 0, 0, quad.colours[0], 0, 0},
                                   {quad.x + 8, 0, 0, quad.colours[1], 1, 0},
                                   {quad.x, 8, 0, quad.colours[2], 0, 1},
                                   {quad.x + 8, 8, 0, quad.colours[3], 1, 1}};
        device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, strip, sizeof(TexturedVertex)), OK);
    }
    const Image expected = Read(alone.Get());

    std::vector<TexturedVertex> list;
    for (const Quad& quad : quads) {
        const TexturedVertex topLeft{quad.x, 0, 0, quad.colours[0], 0, 0};
        const TexturedVertex topRight{quad.x + 8, 0, 0, quad.colours[1], 1, 0};
        const TexturedVertex bottomLeft{quad.x, 8, 0, quad.colours[2], 0, 1};
        const TexturedVertex bottomRight{quad.x + 8, 8, 0, quad.colours[3], 1, 1};
        list.insert(list.end(), {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft});
    }
    // A second target with the same backdrop, because blending depends on what is already there.
    Ref<Surface> batched = MakeTarget(48, 8);
    backdrop();
    Ref<VertexBuffer> buffer = StreamOfVertices(list);
    // Six quads of six vertices are 36 vertices, so 12 triangles in a single draw.
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(list.size() / 3)), OK);
    EXPECT_EQ(Read(batched.Get()).bgra, expected.bgra);
}

// Blended pictures over texels all opaque or all clear draw the very pixels blending gives, as do those
// over both, and so again once the texels have changed.
TEST_F(DrawTest, BlendedListOverOpaqueOrClearTexelsGivesTheBlendedPixels) {
    // The clear colours still have full red, green or blue, so a clear texel that was written and
    // not blended away would stand out. With these blend factors an alpha of 255 gives the source
    // and an alpha of 0 leaves the target.
    const uint32_t dark = 0xFF204080, light = 0xFFC0A060, magenta = 0x00FF00FF, cyan = 0x0000FFFF;
    // The left half opaque, the right half clear.
    Ref<Texture> texture = MakeTexture(4, 2, {dark, light, magenta, cyan, light, dark, cyan, magenta});
    device->SetTexture(0, texture.Get());
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // A rectangle in pixels and the part of the texture's width it shows; the full height is used
    // throughout. A u range of 0 to 0.5 takes the opaque half and 0.5 to 1 the clear half.
    struct Quad {
        float x0, y0, x1, y1, u0, u1;
        uint32_t colour;
    };
    const Quad quads[] = {
        {0, 0, 4, 4, 0, 0.5f, WHITE},            // opaque texels
        {4, 0, 8, 4, 0.5f, 1, WHITE},            // clear texels
        {8, 0, 16, 4, 0, 1, WHITE},              // both
        {16, 0, 20, 4, 0, 0.5f, 0x80FFFFFF},     // opaque texels faded
        {20, 0, 24, 4, 0, 0.5f, 0xFF8040C0},     // opaque texels tinted
        {24.5f, 0.5f, 28.5f, 4, 0, 0.5f, WHITE}, // edges through pixel centres
        {28, 0, 36, 4, 0, 0.5f, WHITE},          // magnified
        {36, 0, 40, 4, 0.25f, 0.75f, WHITE},     // across the halves
        {40, 0, 44, 4, 0.5f, 1, 0x00FFFFFF},     // clear texels, clear colour
    };
    // Makes one corner of the quad: right picks x1 and u1 over x0 and u0, bottom picks y1 and the
    // lower end of the texture.
    const auto vertex = [](const Quad& quad, bool right, bool bottom) {
        return TexturedVertex{right ? quad.x1 : quad.x0, bottom ? quad.y1 : quad.y0, 0, quad.colour,
                              right ? quad.u1 : quad.u0, bottom ? 1.0f : 0.0f};
    };
    std::vector<QuadCorners> corners;
    for (const Quad& quad : quads)
        corners.push_back({vertex(quad, false, false), vertex(quad, true, false), vertex(quad, false, true),
                           vertex(quad, true, true)});
    const auto drawAlone = [&] { return DrawQuads(corners, 44, 4, false); };
    const auto drawAsList = [&] { return DrawQuads(corners, 44, 4, true); };
    // Each call draws on a target of its own, so it does not matter which of the two the compiler
    // evaluates first.
    EXPECT_EQ(drawAsList().bgra, drawAlone().bgra);

    // The opaque half turns half clear: what was known of it is forgotten.
    const uint32_t faded[2] = {0x80204080, 0x00C0A060};
    // Covers the two left texels of the top row. The left half then holds half-clear, clear and
    // opaque texels together, so quads that showed only opaque texels now need real blending.
    const Rect left{0, 0, 2, 1};
    // The last argument is the length of a source row, two texels of 4 bytes.
    ASSERT_EQ(texture->WriteRect(0, &left, faded, sizeof faded), OK);
    EXPECT_EQ(drawAsList().bgra, drawAlone().bgra);
}

// A picture clear in some rows, opaque in others and partly clear in the rest is drawn band by band where
// each pixel row takes one row of texels: the pixels are those of the picture blended whole.
TEST_F(DrawTest, BlendedPictureOfClearOpaqueAndMixedRowsGivesTheBlendedPixels) {
    const uint32_t clear = 0x00FF00FF, dark = 0xFF204080, light = 0xFFC0A060, half = 0x80FFFFFF;
    // Rows, top first: clear, clear, opaque, mixed, opaque, opaque, clear, mixed.
    const std::vector<uint32_t> rows[] = {{clear, clear}, {clear, clear}, {dark, light},  {light, clear},
                                          {light, dark},  {dark, dark},   {clear, clear}, {half, dark}};
    std::vector<uint32_t> texels;
    for (const auto& row : rows)
        texels.insert(texels.end(), row.begin(), row.end());
    Ref<Texture> texture = MakeTexture(2, 8, texels);
    device->SetTexture(0, texture.Get());
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // The full width of the texture is used throughout, while v0 and v1 choose the rows. A y0
    // greater than y1 turns the picture upside down.
    struct Quad {
        float x0, y0, x1, y1, v0, v1;
        uint32_t colour;
    };
    // The number of pixel rows a texel row gets follows from the height: rows 2 to 18 are 16
    // pixels for 8 texel rows, two each. The quad that starts at v = 0.25 leaves out the first two
    // texel rows and puts the other six on six pixels. The upside-down quad also reverses the
    // winding of its triangles.
    const Quad quads[] = {
        {0, 0, 2, 8, 0, 1, WHITE},           // a texel a pixel
        {2, 0, 4, 8, 0, 1, 0x80FFFFFF},      // faded
        {4, 0, 6, 8, 0, 1, 0xFF8040C0},      // tinted
        {6, 2, 8, 18, 0, 1, WHITE},          // two pixel rows a texel row
        {8, 3, 10, 9, 0.25f, 1, WHITE},      // the lower rows only
        {10, 0.25f, 12, 8.25f, 0, 1, WHITE}, // a quarter of a pixel lower
        {12, 0, 14, 24, 0, 1, WHITE},        // three pixel rows a texel row
        {14, 8, 16, 0, 0, 1, WHITE},         // upside down
        {16, 0, 18, 8, 0, 1, 0x00FFFFFF},    // clear colour
    };
    const auto vertex = [](const Quad& quad, bool right, bool bottom) {
        return TexturedVertex{right ? quad.x1 : quad.x0, bottom ? quad.y1 : quad.y0, 0, quad.colour,
                              right ? 1.0f : 0.0f,       bottom ? quad.v1 : quad.v0};
    };
    std::vector<QuadCorners> corners;
    for (const Quad& quad : quads)
        corners.push_back({vertex(quad, false, false), vertex(quad, true, false), vertex(quad, false, true),
                           vertex(quad, true, true)});
    // 18 columns hold the nine quads side by side, and 24 rows hold the tallest of them.
    const auto drawAlone = [&] { return DrawQuads(corners, 18, 24, false); };
    const auto drawAsList = [&] { return DrawQuads(corners, 18, 24, true); };
    EXPECT_EQ(drawAsList().bgra, drawAlone().bgra);

    // The clear rows turn opaque: what was known of the rows is forgotten.
    const uint32_t opaque[4] = {dark, light, light, dark};
    const Rect top{0, 0, 2, 2};
    // A source row is two texels, or 8 bytes.
    ASSERT_EQ(texture->WriteRect(0, &top, opaque, 2 * sizeof(uint32_t)), OK);
    EXPECT_EQ(drawAsList().bgra, drawAlone().bgra);
}

// What a translucent tint gives drawn with a depth test (which keeps the software rasteriser on its full
// path) and without (where it may take its fast path): the two must be the same pixels.
struct StageOps {
    // The defaults multiply texel and vertex colour, for colour and alpha alike. StageOps{} is
    // therefore also what puts the stage back before the backdrop is drawn.
    uint32_t colourOp = TOP_MODULATE, colourArg1 = TA_TEXTURE, colourArg2 = TA_DIFFUSE;
    uint32_t alphaOp = TOP_MODULATE, alphaArg1 = TA_TEXTURE, alphaArg2 = TA_DIFFUSE;
};

// Draws the same tints with and without a depth test that can never fail, so any difference
// between the two images comes from the path taken and not from the test.
class TintTest : public DrawTest {
  protected:
    // Four quads of 12 pixels fill a row of the 48-pixel target and four rows fill its height, so
    // at most 16 colours fit in one image; more would fall outside it.
    static constexpr float SIZE = 12;

    void SetUp() override {
        // The base class comes first, since the texture below needs the device.
        DrawTest::SetUp();
        // Many backdrop values under each tint, a texel a pixel.
        std::vector<uint32_t> ramp;
        // The largest values are 47 * 5 = 235 for red and green and 94 * 2 = 188 for blue, so no
        // channel spills into its neighbour.
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 48; ++x)
                ramp.push_back(0xFF000000 | (x * 5) << 16 | (y * 5) << 8 | ((x + y) * 2));
        backdrop = MakeTexture(48, 48, ramp);
    }

    // Quads of the given colours, four to a row, each covering the whole 2 x 2 texture, blended over the
    // backdrop.
    Image DrawTints(Texture* texture, const std::vector<uint32_t>& colours, const StageOps& ops,
                    bool depthTested) {
        Ref<Surface> target = MakeTarget(48, 48);
        device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        // The backdrop must not pass through the operations under test, so the stage is set to its
        // defaults for this draw and to the given ones afterwards.
        SetStage(StageOps{});
        device->SetTexture(0, backdrop.Get());
        DrawQuad(0, 0, 48, 48, WHITE);
        std::vector<TexturedVertex> tints;
        for (size_t at = 0; at < colours.size(); ++at) {
            // Column and row from the place in the list: colour 6 gives column 2 and row 1, so its
            // quad starts at (24, 12).
            const float x = float(at % 4) * SIZE, y = float(at / 4) * SIZE;
            const uint32_t colour = colours[at];
            const TexturedVertex topLeft{x, y, 0.5f, colour, 0, 0}, topRight{x + SIZE, y, 0.5f, colour, 1, 0},
                bottomLeft{x, y + SIZE, 0.5f, colour, 0, 1},
                bottomRight{x + SIZE, y + SIZE, 0.5f, colour, 1, 1};
            tints.insert(tints.end(), {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft});
        }
        SetStage(ops);
        device->SetTexture(0, texture);
        device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        device->SetRenderState(RS_ZENABLE, depthTested ? 1 : 0);
        // The test lets every pixel pass and no depth is written, so turning it on cannot change
        // the picture itself.
        device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
        device->SetRenderState(RS_ZWRITEENABLE, 0);
        EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, uint32_t(tints.size() / 3), tints.data(),
                                          sizeof(TexturedVertex)),
                  OK);
        // Put back for the next call, which draws its backdrop unblended and without a depth test.
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_ZWRITEENABLE, 1);
        return Read(target.Get());
    }

    // Sets all six values, so nothing of an earlier combination stays in the stage.
    void SetStage(const StageOps& ops) {
        device->SetTextureStageState(0, TSS_COLOROP, ops.colourOp);
        device->SetTextureStageState(0, TSS_COLORARG1, ops.colourArg1);
        device->SetTextureStageState(0, TSS_COLORARG2, ops.colourArg2);
        device->SetTextureStageState(0, TSS_ALPHAOP, ops.alphaOp);
        device->SetTextureStageState(0, TSS_ALPHAARG1, ops.alphaArg1);
        device->SetTextureStageState(0, TSS_ALPHAARG2, ops.alphaArg2);
    }

    Ref<Texture> backdrop;
};

// Tints whose every product is exact: white texels under any alpha, any texels under channels nought or
// full, opaque texels under any alpha.
const std::vector<uint32_t> WHITE_ANY_ALPHA = {0x00FFFFFF, 0x01FFFFFF, 0x7FFFFFFF,
                                               0x80FFFFFF, 0xC3FFFFFF, 0xFEFFFFFF},
                            NOUGHT_OR_FULL = {0xFFFF00FF, 0x0000FFFF, 0xFF000000, 0x00000000, 0xFF00FF00},
                            ANY_COLOUR = {0x80C04020, 0x3F10E0A0, 0xFF204080, 0x80FF00FF, 0x01010101};

// Keeps the order of the lists, which decides where each colour's quad lies in the image.
std::vector<uint32_t> Joined(std::initializer_list<std::vector<uint32_t>> lists) {
    std::vector<uint32_t> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

// The renderer's own tint, the texel times the diffuse colour: the pixels of the full path.
TEST_F(TintTest, ExactTintsDrawThePixelsOfTheFullPath) {
    struct Case {
        std::vector<uint32_t> texels; // 2 x 2
        std::vector<uint32_t> colours;
        const char* what;
    };
    // The freer the texels, the fewer the tints. A product is exact when one factor is 0 or 255,
    // but 128 * 128 / 255 = 64.25 has to be rounded, and two paths may round it differently. So
    // arbitrary colours are paired with white texels, and texels of mixed alpha with channels that
    // are nought or full. The first case has 16 colours and fills the target.
    const Case cases[] = {
        {{WHITE, WHITE, WHITE, WHITE}, Joined({WHITE_ANY_ALPHA, NOUGHT_OR_FULL, ANY_COLOUR}), "white texels"},
        {{0xFF204080, 0xFFC0A060, 0xFF01FE7F, 0xFF808080},
         Joined({WHITE_ANY_ALPHA, NOUGHT_OR_FULL}),
         "opaque texels"},
        {{0x80204080, 0x00C0A060, 0xFF01FE7F, 0x3F808080}, NOUGHT_OR_FULL, "texels of every alpha"},
    };
    for (const Case& each : cases) {
        Ref<Texture> texture = MakeTexture(2, 2, each.texels);
        // The depth-tested image is the reference for the one drawn without the test.
        const Image full = DrawTints(texture.Get(), each.colours, StageOps{}, true);
        EXPECT_EQ(DrawTints(texture.Get(), each.colours, StageOps{}, false).bgra, full.bgra) << each.what;
    }
}

// Every way the first stage can take its colour and its alpha (the texel, the diffuse colour or their
// product, each alike or apart) draws the pixels of the full path, on a machine's first run too, when
// each program is compiled afresh.
TEST_F(TintTest, EveryStageOperationDrawsThePixelsOfTheFullPath) {
    struct Source {
        uint32_t op, arg1, arg2;
        const char* what;
    };
    // Both orders of the product are listed, because they reach the device through different
    // arguments although the result should be the same.
    const Source sources[] = {
        {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, "texture"},
        {TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, "diffuse"},
        {TOP_DISABLE, TA_TEXTURE, TA_DIFFUSE, "disabled"},
        {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, "texture * diffuse"},
        {TOP_MODULATE, TA_DIFFUSE, TA_TEXTURE, "diffuse * texture"},
    };
    Ref<Texture> texture = MakeTexture(2, 2, {0x80204080, 0x00C0A060, 0xFF01FE7F, 0x3F808080});
    // Colour and alpha take their source independently, which gives 5 * 5 = 25 combinations.
    for (const Source& colour : sources)
        for (const Source& alpha : sources) {
            const StageOps ops{colour.op, colour.arg1, colour.arg2, alpha.op, alpha.arg1, alpha.arg2};
            // The texels have mixed colours and alphas, so the tints are limited to channels of
            // nought or full, which keeps the products exact.
            const Image full = DrawTints(texture.Get(), NOUGHT_OR_FULL, ops, true);
            EXPECT_EQ(DrawTints(texture.Get(), NOUGHT_OR_FULL, ops, false).bgra, full.bgra)
                << "colour: " << colour.what << ", alpha: " << alpha.what;
        }
}

TEST_F(DrawTest, DepthStencilAndColourMaskGateWrites) {
    Ref<Surface> target = MakeTarget(4, 4);
    auto centre = [&] {
        auto p = PixelAt(Read(target.Get()), 1, 1);
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // Draws a quad at the given depth from the left edge to x1, over the full height. The texture
    // coordinates are all nought, as no texture is set.
    auto quadAt = [&](float z, uint32_t colour, float x1 = 4) {
        TexturedVertex quad[4] = {{0, 0, z, colour, 0, 0},
                                  {x1, 0, z, colour, 0, 0},
                                  {0, 4, z, colour, 0, 0},
                                  {x1, 4, z, colour, 0, 0}};
        device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), OK);
    };
    // Depth starts at the far end and stencil at 0; both parts of the test rely on this one clear.
    ASSERT_EQ(device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0), OK);
    device->SetRenderState(RS_ZENABLE, 1);
    device->SetRenderState(RS_ZFUNC, CMP_LESS);
    quadAt(0.5f, 0xFFFF0000);
    // 0.7 is not less than the 0.5 the red quad wrote, so green is refused.
    quadAt(0.7f, 0xFF00FF00);
    EXPECT_EQ(centre(), (std::array<int, 3>{255, 0, 0})) << "farther quad hidden";
    device->SetRenderState(RS_ZWRITEENABLE, 0);
    // Blue passes at 0.3 but leaves the stored depth at 0.5, so green at 0.4 passes as well. Had
    // blue written its depth, green would be hidden.
    quadAt(0.3f, 0xFF0000FF);
    quadAt(0.4f, 0xFF00FF00);
    EXPECT_EQ(centre(), (std::array<int, 3>{0, 255, 0})) << "a quad that writes no depth hides nothing";
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_ZWRITEENABLE, 1);

    // Stencil marks the left half, then only the marked pixels take the next quad.
    device->Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(RS_STENCILENABLE, 1);
    device->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
    device->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
    device->SetRenderState(RS_STENCILREF, 1);
    // The marking quad writes the stencil but no colour; otherwise the left half would already be
    // white before the second quad.
    device->SetRenderState(RS_COLORWRITEENABLE, 0);
    // Reaches x = 2, so columns 0 and 1 get the stencil value 1 and columns 2 and 3 keep 0.
    quadAt(0, 0xFFFFFFFF, 2);
    device->SetRenderState(RS_COLORWRITEENABLE, 0xF);
    // The reference is still 1, so the full-width quad passes in the marked columns alone, and
    // keeping the stencil leaves the marks as they are.
    device->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    device->SetRenderState(RS_STENCILPASS, STENCILOP_KEEP);
    quadAt(0, 0xFFFFFFFF);
    Image image = Read(target.Get());
    // Columns 1 and 2 lie on either side of the edge of the marked half.
    EXPECT_EQ(PixelAt(image, 1, 2)[0], 255);
    EXPECT_EQ(PixelAt(image, 2, 2)[0], 0);
    device->SetRenderState(RS_STENCILENABLE, 0);

    // Writing red only.
    device->Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Bit 1 stands for red, so a white quad over black leaves red alone.
    device->SetRenderState(RS_COLORWRITEENABLE, 1);
    quadAt(0, 0xFFFFFFFF);
    EXPECT_EQ(centre(), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(DrawTest, VertexFogFadesWithViewDistance) {
    Ref<Surface> target = MakeTarget(4, 4);
    device->SetRenderState(RS_FOGENABLE, 1);
    // Table fog is turned off so that the fog is worked out at the vertices.
    device->SetRenderState(RS_FOGTABLEMODE, FOG_NONE);
    device->SetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
    device->SetRenderState(RS_FOGCOLOR, 0xFF0000FF);
    device->SetRenderState(RS_FOGSTART, FloatBits(0.0f));
    // With fog from 0 to 1, a distance of 0.25 keeps (1 - 0.25) / (1 - 0) = 0.75 of the vertex
    // colour: red is 255 * 0.75 = 191, and blue from the fog is 255 * 0.25 = 64.
    device->SetRenderState(RS_FOGEND, FloatBits(1.0f));
    TexturedVertex quad[4] = {{0, 0, 0.25f, 0xFFFF0000, 0, 0},
                              {4, 0, 0.25f, 0xFFFF0000, 0, 0},
                              {0, 4, 0.25f, 0xFFFF0000, 0, 0},
                              {4, 4, 0.25f, 0xFFFF0000, 0, 0}};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), OK);
    auto p = PixelAt(Read(target.Get()), 1, 1);
    EXPECT_NEAR(p[2], 191, 1); // three quarters of the way from the fog colour to red
    EXPECT_NEAR(p[0], 64, 1);
}

TEST_F(DrawTest, PretransformedVerticesCoverTheirScreenPixels) {
    // Positions are already in pixels of the target, so the device must pass them by the
    // transforms. The fourth value is the reciprocal of w, and 1 means no perspective.
    struct ScreenVertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    Ref<Surface> target = MakeTarget(8, 8);
    // Direct3D 9 puts pixel centres on whole coordinates, so a quad from 0 to 4 holds the centres
    // 0 to 3 each way: 16 pixels, the edge at 4 being left out.
    ScreenVertex quad[4] = {
        {0, 0, 0, 1, WHITE}, {4, 0, 0, 1, WHITE}, {0, 4, 0, 1, WHITE}, {4, 4, 0, 1, WHITE}};
    device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), OK);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            expected.emplace_back(x, y);
    EXPECT_EQ(LitPixels(Read(target.Get())), expected);
}

TEST_F(DrawTest, WireframeDrawsEdgesOnly) {
    Ref<Surface> target = MakeTarget(8, 8);
    device->SetRenderState(RS_FILLMODE, FILL_WIREFRAME);
    DrawQuad(0, 0, 8, 8, WHITE);
    Image image = Read(target.Get());
    // Without this, a device that drew nothing at all would pass the two checks below.
    EXPECT_FALSE(LitPixels(image).empty());
    // This pixel and the next lie inside the quad, away from its four sides, where a filled quad
    // would be white.
    EXPECT_EQ(PixelAt(image, 1, 2)[0], 0);
    EXPECT_EQ(PixelAt(image, 5, 6)[0], 0);
}

} // namespace
