// Which pixels points, lines and triangles light for given screen coordinates, worked out by hand from
// Direct3D 9's rules: pixel i's centre lies at coordinate i; a point covers the 1x1 square around it
// and a triangle the centres inside it, a centre on an edge counting only on a top or left edge; a
// line lights the pixels whose diamond (|dx| + |dy| < 1/2 around the centre) it leaves, so its first
// pixel is lit and its last is not. A line lying exactly between two rows or two columns lights the
// row above or the column to the left, the side a top-left edge wins.
#include "GpuTestDevice.h"

#include <algorithm>

namespace {

using Pixel = std::pair<uint32_t, uint32_t>; // x, y

constexpr uint32_t SIZE = 16;
constexpr uint32_t RASTER_WHITE = 0xFFFFFFFF;

struct Pixels {
    std::vector<Pixel> list;
    Pixels& Row(uint32_t y, uint32_t first, uint32_t last) {
        for (uint32_t x = first; x <= last; ++x)
            list.emplace_back(x, y);
        return *this;
    }
    Pixels& Column(uint32_t x, uint32_t first, uint32_t last) {
        for (uint32_t y = first; y <= last; ++y)
            list.emplace_back(x, y);
        return *this;
    }
    Pixels& At(uint32_t x, uint32_t y) {
        list.emplace_back(x, y);
        return *this;
    }
};

struct Case {
    const char* name;
    uint32_t type;
    std::vector<std::array<float, 2>> corners;
    Pixels lit;
};

std::vector<Pixel> InRowOrder(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return pixels;
}

uint32_t PrimitiveCount(uint32_t type, size_t vertices) {
    uint32_t count = static_cast<uint32_t>(vertices);
    return type == PT_POINTLIST ? count : type == PT_LINELIST ? count / 2 : count / 3;
}

using RasterTest = GpuTest;

TEST_F(RasterTest, PointsLinesAndTrianglesLightThePixelsDirect3DLights) {
    const Case cases[] = {
        {"point on a pixel centre", PT_POINTLIST, {{3, 4}}, Pixels().At(3, 4)},
        {"point on a pixel corner", PT_POINTLIST, {{5.5f, 6.5f}}, Pixels().At(5, 6)},
        {"point between two centres across", PT_POINTLIST, {{10.5f, 10}}, Pixels().At(10, 10)},
        {"point off the grid", PT_POINTLIST, {{8.25f, 2.75f}}, Pixels().At(8, 3)},
        {"line rightwards through centres", PT_LINELIST, {{2, 3}, {7, 3}}, Pixels().Row(3, 2, 6)},
        {"line leftwards through centres", PT_LINELIST, {{7, 5}, {2, 5}}, Pixels().Row(5, 3, 7)},
        {"line downwards through centres", PT_LINELIST, {{4, 1}, {4, 6}}, Pixels().Column(4, 1, 5)},
        {"line upwards through centres", PT_LINELIST, {{6, 9}, {6, 4}}, Pixels().Column(6, 5, 9)},
        {"diagonal line through centres",
         PT_LINELIST,
         {{1, 1}, {5, 5}},
         Pixels().At(1, 1).At(2, 2).At(3, 3).At(4, 4)},
        {"diagonal line upwards",
         PT_LINELIST,
         {{1, 12}, {5, 8}},
         Pixels().At(1, 12).At(2, 11).At(3, 10).At(4, 9)},
        {"shallow line", PT_LINELIST, {{2, 14}, {8, 12}}, Pixels().Row(14, 2, 3).Row(13, 4, 6).At(7, 12)},
        {"line between two rows", PT_LINELIST, {{2.5f, 7.5f}, {7.5f, 7.5f}}, Pixels().Row(7, 3, 7)},
        {"line between two columns", PT_LINELIST, {{9.5f, 2.5f}, {9.5f, 6.5f}}, Pixels().Column(9, 3, 6)},
        {"triangle on centres",
         PT_TRIANGLELIST,
         {{2, 2}, {8, 2}, {2, 8}},
         Pixels().Row(2, 2, 7).Row(3, 2, 6).Row(4, 2, 5).Row(5, 2, 4).Row(6, 2, 3).Row(7, 2, 2)},
        {"triangle on pixel corners",
         PT_TRIANGLELIST,
         {{10.5f, 10.5f}, {14.5f, 10.5f}, {10.5f, 14.5f}},
         Pixels().Row(11, 11, 13).Row(12, 11, 12).Row(13, 11, 11)},
        {"triangle with its right and bottom edges on centres",
         PT_TRIANGLELIST,
         {{12, 2}, {15, 5}, {12, 5}},
         Pixels().At(12, 3).Row(4, 12, 13)},
    };
    for (const Case& c : cases) {
        Ref<Surface> target = MakeTarget(SIZE, SIZE);
        // Vertex coordinates are screen coordinates: no half-pixel offset in this projection.
        std::array<float, 16> projection = PixelProjection(SIZE, SIZE);
        projection[12] = -1.0f;
        projection[13] = 1.0f;
        device->SetTransform(TS_PROJECTION, projection.data());
        std::vector<ColourVertex> vertices;
        for (const auto& corner : c.corners)
            vertices.push_back({corner[0], corner[1], 0, RASTER_WHITE});
        device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitiveUP(c.type, PrimitiveCount(c.type, vertices.size()), vertices.data(),
                                          sizeof(ColourVertex)),
                  OK)
            << c.name;
        EXPECT_EQ(LitPixels(Read(target.Get())), InRowOrder(c.lit.list)) << c.name;
    }
}

} // namespace
