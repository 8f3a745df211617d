#pragma once
// One surfaceless GL device for the whole test program, small targets to draw into and read back, and
// the vertices and projection the renderer uses.

#include "tests/support/GoldenImage.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

using namespace host::gpu;

struct ColourVertex { // FVF 0x42
    float x, y, z;
    uint32_t colour;
};
struct TexturedVertex { // FVF 0x142
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The device shared by every test; each test starts with a fresh state and no GL error may happen.
Device* SharedDevice();

// A Direct3D-style orthographic projection over a width x height target, with the half-pixel offset.
std::array<float, 16> PixelProjection(uint32_t width, uint32_t height);

class GpuTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A lockable render target of that size made current, cleared to opaque black.
    Ref<Surface> MakeTarget(uint32_t width, uint32_t height);
    Image Read(Surface* surface);
    Ref<Texture> MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
    // A quad over (x0, y0)-(x1, y1) with u, v 0 to (u1, v1), as a triangle strip.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float u1 = 1, float v1 = 1);
    void DrawColourTriangle(const std::array<float, 6>& xy, uint32_t colour);
    // A write-only vertex buffer holding these vertices, made the device's stream 0.
    Ref<VertexBuffer> StreamOfVertices(const std::vector<TexturedVertex>& vertices);

    Device* device = nullptr;
    uint64_t errorsBefore = 0;
};

// B, G, R, A of a pixel.
std::array<int, 4> PixelAt(const Image& image, uint32_t x, uint32_t y);

// The pixels of an image that are not black, (x, y) in row order.
std::vector<std::pair<uint32_t, uint32_t>> LitPixels(const Image& image);
