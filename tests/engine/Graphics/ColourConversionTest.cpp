// Script colours as device colours, merges of two colours, and the HSV conversions.
#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ColourConversion, AlphaBecomesATruncatedClampedByte) {
    const struct {
        float alpha;
        int32_t byte;
    } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.999f, 254}, {0.5f, 127}, {1.0f, 255}, {NAN, 0}, {INFINITY, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(Alpha_ToByte(c.alpha), c.byte) << c.alpha;
}

TEST(ColourConversion, DeviceColoursTradeRedAndBlueAndPutAlphaOnTop) {
    EXPECT_EQ(Colour_WithAlpha(0x0000FF, 0x80), 0x80FF0000u);
    EXPECT_EQ(Colour_WithAlpha(0x7F123456, 0xFF), 0xFF563412u); // the script colour's top byte is dropped
    EXPECT_EQ(Colour_SetAlphaByte(0x12345678, 0x9A), 0x9A345678u);
}

TEST(ColourConversion, MergeRoundsTiesToEvenAndWrapsWhenExtrapolating) {
    const struct {
        int32_t a, b;
        float amount;
        int32_t merged;
    } cases[] = {
        {0x000000, 0x0000FF, 0.5f, 0x000080}, // 127.5 rounds to 128
        {0x000000, 0x000001, 0.5f, 0x000000}, // 0.5 rounds to 0
        {0x000000, 0x000003, 0.5f, 0x000002}, // 1.5 rounds to 2
        {0x123456, 0x654321, 0.0f, 0x123456},  {0x123456, 0x654321, 1.0f, 0x654321},
        {0x000000, 0x0000FF, 2.0f, 0x0000FE},  // 510 keeps its low byte
        {0x000000, 0x000010, -1.0f, 0x0000F0}, // -16 wraps
        {0x7F000000, 0x7F000000, 0.5f, 0},     // the top byte is always 0
        {0x000000, 0x0000FF, NAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colour_Merge(c.a, c.b, c.amount), c.merged)
            << std::hex << c.a << " " << c.b << " " << c.amount;
    // The script merge weighs the other way round and also rounds ties to even.
    EXPECT_EQ(MergeColour(0x000000, 0x0000FF, 0.5f), 0x000080u);
    EXPECT_EQ(MergeColour(0xFF0000, 0x000000, 0.25f), 0xBF0000u);
    EXPECT_EQ(MergeColour(0x000001, 0x000000, 0.5f), 0x000000u);
}

TEST(ColourConversion, HsvBytesRoundTripThePrimaryColours) {
    const struct {
        uint32_t colour;
        HSVBytes hsv;
    } cases[] = {
        {0x0000FF, {0, 255, 255}},   // red
        {0x00FF00, {85, 255, 255}},  // green
        {0xFF0000, {170, 255, 255}}, // blue
        {0x808080, {0, 0, 128}},     // grey
        {0x000000, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const HSVBytes hsv = ColourToHSV(c.colour);
        EXPECT_EQ(hsv.h, c.hsv.h) << std::hex << c.colour;
        EXPECT_EQ(hsv.s, c.hsv.s) << std::hex << c.colour;
        EXPECT_EQ(hsv.v, c.hsv.v) << std::hex << c.colour;
        EXPECT_EQ(HSVToColour(c.hsv), c.colour) << std::hex << c.colour;
    }
    // Hue 255 is a full turn: red again.
    EXPECT_EQ(HSVToColour({255, 255, 255}), 0x0000FFu);
}

} // namespace
