// Band quads of a batch lose the rows that later opaque bands cover across their whole width, and keep
// the texel rows of what remains.
#include "Graphics_API/Graphics_HiddenRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kInverseHeight = 1.0f / 256;

struct Band {
    float left, top, right, bottom;
    int32_t texelTop;
    bool opaque;
};

// The quads as the batch holds them (two triangles, top-left corner first), with their notes.
struct Batch {
    std::vector<VertexTextured> vertices;
    std::vector<BandQuadNote> notes;
};

Batch Quads(const std::vector<Band>& bands) {
    Batch batch;
    for (const Band& b : bands) {
        const float x[4] = {b.left, b.right, b.right, b.left}, y[4] = {b.top, b.top, b.bottom, b.bottom};
        const float vTop = float(b.texelTop) * kInverseHeight;
        const float vBottom = float(b.texelTop + int32_t(b.bottom - b.top)) * kInverseHeight;
        const float v[4] = {vTop, vTop, vBottom, vBottom};
        batch.notes.push_back({uint32_t(batch.vertices.size()), b.texelTop, kInverseHeight, b.opaque});
        for (int corner : {0, 1, 2, 2, 3, 0})
            batch.vertices.push_back({x[corner], y[corner], 0, 0xFFFFFFFF, 0, v[corner]});
    }
    return batch;
}

// The first quad's rows after trimming: top, bottom and the texel rows at both.
struct Rows {
    float top, bottom, vTop, vBottom;
};

Rows FirstQuadRows(const Batch& batch) {
    const VertexTextured* q = batch.vertices.data();
    return {q[0].y, q[2].y, q[0].v * 256, q[2].v * 256};
}

TEST(HiddenRows, LaterOpaqueBandsCoverTheRowsTheySpanWhole) {
    struct Case {
        const char* name;
        std::vector<Band> bands; // the first is the one looked at
        Rows expected;
    };
    const Band first{0, 100, 50, 200, 10, false};
    const Case cases[] = {
        {"nothing after it", {first}, {100, 200, 10, 110}},
        {"a later band that shows through", {first, {0, 150, 50, 200, 0, false}}, {100, 200, 10, 110}},
        {"its lower rows covered", {first, {-10, 150, 60, 260, 0, true}}, {100, 150, 10, 60}},
        {"its upper rows covered", {first, {0, 80, 50, 120, 0, true}}, {120, 200, 30, 110}},
        {"covered whole", {first, {0, 100, 50, 200, 0, true}}, {100, 100, 10, 10}},
        {"a middle band covered: the span from first to last shown row stays",
         {first, {0, 130, 50, 170, 0, true}},
         {100, 200, 10, 110}},
        {"two bands side by side cover it together",
         {first, {-5, 160, 20, 300, 0, true}, {20, 160, 80, 300, 0, true}},
         {100, 160, 10, 70}},
        {"a gap between two bands keeps the rows",
         {first, {-5, 160, 20, 300, 0, true}, {21, 160, 80, 300, 0, true}},
         {100, 200, 10, 110}},
        {"a narrower band keeps the rows", {first, {1, 150, 50, 200, 0, true}}, {100, 200, 10, 110}},
        {"stacked bands cover it in steps",
         {first, {0, 150, 50, 180, 0, true}, {0, 180, 50, 200, 0, true}},
         {100, 150, 10, 60}},
    };
    for (const Case& test : cases) {
        Batch batch = Quads(test.bands);
        HiddenRows_Trim(batch.vertices.data(), uint32_t(batch.vertices.size()), batch.notes.data(),
                        batch.notes.size());
        const Rows rows = FirstQuadRows(batch);
        EXPECT_EQ(rows.top, test.expected.top) << test.name;
        EXPECT_EQ(rows.bottom, test.expected.bottom) << test.name;
        EXPECT_FLOAT_EQ(rows.vTop, test.expected.vTop) << test.name;
        EXPECT_FLOAT_EQ(rows.vBottom, test.expected.vBottom) << test.name;
        // Both triangles follow: every vertex at the top or the bottom of the kept rows.
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(batch.vertices[size_t(k)].y == rows.top || batch.vertices[size_t(k)].y == rows.bottom)
                << test.name;
    }
}

TEST(HiddenRows, OnlyLaterBandsOfTheBatchCoverAndOthersAreLeftAlone) {
    // An earlier opaque band covers nothing drawn after it.
    Batch earlier = Quads({{0, 0, 50, 100, 0, true}, {0, 0, 50, 100, 5, false}});
    HiddenRows_Trim(earlier.vertices.data(), uint32_t(earlier.vertices.size()), earlier.notes.data(),
                    earlier.notes.size());
    EXPECT_EQ(earlier.vertices[6].y, 0);
    EXPECT_EQ(earlier.vertices[8].y, 100);

    // A note past the batch's vertices (taken back since) and a quad that is not a rectangle are skipped.
    Batch batch = Quads({{0, 0, 50, 100, 0, false}, {0, 0, 50, 100, 0, true}});
    batch.vertices[2].x = 51; // the first quad is no longer an axis-aligned rectangle
    batch.notes.push_back({uint32_t(batch.vertices.size()), 0, kInverseHeight, true});
    HiddenRows_Trim(batch.vertices.data(), uint32_t(batch.vertices.size()), batch.notes.data(),
                    batch.notes.size());
    EXPECT_EQ(batch.vertices[0].y, 0);
    EXPECT_EQ(batch.vertices[2].y, 100);
}

} // namespace
