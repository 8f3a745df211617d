/*
 * Calls the sprite built-ins by name and checks their results in the sprite table, the consoles
 * and the last error text. The base fixture loads a package and then registers the resource
 * family, so the tag returned by the virtual HeaderTag() picks the argument layouts under test;
 * the derived fixture supplies an older tag. Tests that need pixels write a PNG into the game
 * folder, add it as a sprite and compare the frames with the values the picture was built from.
 * Package sprites have no bitmaps of their own, so saving, merging and alpha copying are checked
 * to refuse them.
 */
#include "Function/Function_Resource.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/engine/Sprite/SpriteFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SaveAreaTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Magenta = 0xFFFF00FF;

// The framed package under the header tag, which decides the layouts the family registers.
std::vector<uint8_t> FramedPackageWithHeader(const char* tag) {
    packer::PackageContents contents = FramedContents();
    contents.header.tag = tag;
    std::vector<std::string> order = packer::GameChunkOrder();
    // The chunk order starts with the header chunk, so its name there has to change together with
    // the tag in the header record.
    order[0] = tag;
    std::vector<uint8_t> bytes;
    std::string error;
    // A fatal ASSERT cannot be used in a function that returns a value. After a failed write the
    // bytes are still returned, and the load assertion in SetUp() then stops the test.
    EXPECT_TRUE(packer::WritePackage(contents, order, bytes, error)) << error;
    return bytes;
}

// The resource family over a package of four four-frame sprites on a page (spr_a ... spr_d, indices
// 0 to 3) and four backgrounds, with a save area and a game folder for image files.
class SpriteResourceBuiltins : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        ASSERT_TRUE(LoadPackageBytes(FramedPackageWithHeader(HeaderTag())).secondPass) << consoles.error.text;
        // Registration has to follow the load, because the family picks its layouts by the header
        // of the loaded package. The table is emptied first so that entries from an earlier
        // registration are not left in it.
        BuiltinFunction_FreeAll();
        Function_Resource_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        ErrorReport_ClearAborting();
        PackageTest::TearDown();
    }
    // Called from SetUp(), when the object is fully constructed, so a derived fixture's override
    // takes effect. A call from the constructor would miss it.
    virtual const char* HeaderTag() const { return "GEN8"; }
    // A file in the game folder, where the loaders look after the save area.
    void WriteGameFile(const char* name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before a built-in opens it. Binary mode keeps the PNG bytes from newline
        // translation.
        std::ofstream(area.game / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Three 4 x 2 frames side by side, each pixel its column; magenta at the bottom-left.
    void WriteStrip(const char* name) {
        std::vector<uint32_t> pixels;
        // The column goes into the green byte: column 11 becomes 0xFF000B00. A pixel's colour
        // therefore tells which frame and column it came from, for example 11 = frame 2 * width 4
        // + 3.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 12; ++x)
                pixels.push_back(0xFF000000u | uint32_t(x) << 8);
        // Index 12 is row 1, column 0, the bottom-left of the strip and of frame 0. Row 0 stays
        // free of magenta, so tests can compare it whatever the removeback argument did.
        pixels[12] = Magenta;
        WriteGameFile(name, PngFileOf(pixels, 12, 2));
    }
    SaveAreaScope area;
};

// The same under an older header, which registers the older layouts and the alpha forms.
class OlderSpriteResourceBuiltins : public SpriteResourceBuiltins {
  protected:
    const char* HeaderTag() const override { return "GEN7"; }
};

TEST_F(SpriteResourceBuiltins, QueriesOfAMissingSpriteGiveNeutralValues) {
    // Index 4 is the first one past the package's four sprites, and -1 and 1e9 lie far outside on
    // either side. The queries of sprites 1 and 2 further down show that the same built-ins do
    // answer for sprites that exist.
    for (const char* query :
         {"sprite_get_number", "sprite_get_width", "sprite_get_height", "sprite_get_preload",
          "sprite_get_transparent", "sprite_get_xoffset", "sprite_get_bbox_bottom"})
        for (double index : {-1.0, 4.0, 1e9})
            EXPECT_EQ(CallBuiltin(query, {index}).Real(), -1) << query << " " << index;
    EXPECT_EQ(TextOf(CallBuiltin("sprite_name", {99})), "<undefined>");
    EXPECT_EQ(CallBuiltin("sprite_exists", {99}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sprite_get_number", {1}).Real(), 4);
    EXPECT_EQ(CallBuiltin("sprite_get_yoffset", {1}).Real(), 16);
    EXPECT_EQ(TextOf(CallBuiltin("sprite_get_name", {2})), "spr_c");
}

TEST_F(SpriteResourceBuiltins, AddingReadsTheLayoutFromTheArgumentCount) {
    WriteStrip("strip.png");
    // The third argument changes meaning with the count: it is removeback among six arguments but
    // precise among seven or eight. Each row sets exactly one of the two flags, so a layout read
    // at the wrong position shows up as swapped flags. With seven arguments yorig is absent and
    // stays 0.
    const struct {
        const char* label;
        std::vector<vel::Value> args;
        bool transparent, precise;
        int32_t xorig, yorig;
    } cases[] = {
        // fname, imgnumb, removeback, smooth, xorig, yorig
        {"six arguments", {"strip.png", 3, 1, 0, 4, 5}, true, false, 4, 5},
        // fname, imgnumb, precise, transparent, smooth, preload, xorig(, yorig)
        {"seven arguments", {"strip.png", 3, 1, 0, 0, 0, 7}, false, true, 7, 0},
        {"eight arguments", {"strip.png", 3, 0, 1, 0, 0, 2, 3}, true, false, 2, 3},
    };
    for (const auto& c : cases) {
        const double index = CallBuiltin("sprite_add", c.args).Real();
        ASSERT_GE(index, 4) << c.label;
        const CSprite* sprite = Sprite_Data(int32_t(index));
        EXPECT_EQ(sprite->frameCount, 3) << c.label;
        EXPECT_EQ(sprite->width, 4) << c.label;
        EXPECT_EQ(sprite->transparent, c.transparent) << c.label;
        EXPECT_EQ(sprite->precise, c.precise) << c.label;
        EXPECT_EQ(sprite->originX, c.xorig) << c.label;
        EXPECT_EQ(sprite->originY, c.yorig) << c.label;
        // The bottom-left magenta is keyed out only when the background is removed.
        EXPECT_EQ(sprite->FrameBitmap(0)->Pixel(0, 1) >> 24, c.transparent ? 0u : 255u) << c.label;
        EXPECT_EQ(TextOf(CallBuiltin("sprite_get_name", {index})),
                  "__newsprite" + std::to_string(int(index)));
    }
    // Taken after the three additions, so it is also the index the next new sprite would get: four
    // package sprites and three added ones make 7. The lookup at the end checks that no
    // "__newsprite7" was left behind by a failed addition.
    const int32_t count = Sprite_Number();
    EXPECT_EQ(CallBuiltin("sprite_add", {"missing.png", 1, 0, 0, 0, 0}).Real(), -1);
    // This file is found but does not decode, which is a different failure from the missing file
    // above and must clean up in the same way.
    WriteGameFile("garbage.png", {1, 2, 3, 4, 5});
    EXPECT_EQ(CallBuiltin("sprite_add", {"garbage.png", 1, 0, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(Sprite_Number(), count); // a failed addition gives its slot back
    EXPECT_EQ(CallBuiltin("asset_get_index", {("__newsprite" + std::to_string(count)).c_str()}).Real(), -1);
}

TEST_F(SpriteResourceBuiltins, ReplacingNeedsOneOfItsTwoLayouts) {
    WriteStrip("strip.png");
    // One argument too many is refused before the sprite is touched, as its unchanged four frames
    // show.
    EXPECT_EQ(CallBuiltin("sprite_replace", {1, "strip.png", 3, 1, 0, 0, 0, 0}).Real(), -1); // eight
    EXPECT_EQ(Sprite_Data(1)->frameCount, 4);
    EXPECT_EQ(CallBuiltin("sprite_replace", {9, "strip.png", 3, 1, 0, 0, 0}).Real(), -1);
    // The arguments are index, file, frame count, removeback, smooth, xorig and yorig, so the 6
    // ends up in originX. The sprite keeps its index and name, which the last lookup confirms.
    EXPECT_EQ(CallBuiltin("sprite_replace", {1, "strip.png", 3, 1, 0, 6, 0}).Real(), 1); // seven
    EXPECT_EQ(Sprite_Data(1)->frameCount, 3);
    EXPECT_EQ(Sprite_Data(1)->originX, 6);
    EXPECT_EQ(CallBuiltin("asset_get_index", {"spr_b"}).Real(), 1);
}

TEST_F(SpriteResourceBuiltins, PackageSpritesHaveNoFramesToSaveOrMerge) {
    // The failure goes to the debug console rather than to the last error, and no file is created
    // in the save area.
    CallBuiltin("sprite_save_strip", {0, "sheet.png"});
    EXPECT_EQ(consoles.debug.Lines("sprite_save_strip() failed - Missing bitmap data").size(), 1u);
    EXPECT_EQ(area.Saved("sheet.png"), "");

    WriteStrip("strip.png");
    const double added = CallBuiltin("sprite_add", {"strip.png", 3, 0, 0, 0, 0}).Real();
    // The destination comes first and the source second. The test swaps the package sprite between
    // the two places, because each place has its own message.
    CallBuiltin("sprite_merge", {0, added});
    EXPECT_NE(ErrorLast.find("sprite_merge() requires the destination sprite to have been duplicated"),
              std::string::npos)
        << ErrorLast;
    ErrorLast.clear();
    CallBuiltin("sprite_merge", {added, 0});
    EXPECT_NE(ErrorLast.find("sprite_merge() requires the source sprite to have been duplicated"),
              std::string::npos);
    EXPECT_EQ(Sprite_Data(0)->frameCount, 4);
    EXPECT_EQ(Sprite_Data(int32_t(added))->frameCount, 3);
    ErrorLast.clear();
    CallBuiltin("sprite_merge", {added, 77});
    EXPECT_NE(ErrorLast.find("Cannot merge to or from non-existing sprite"), std::string::npos);
    // Merging a sprite into itself must append just the frames it had at the start, 3 + 3 = 6,
    // although the list being read is the one that grows.
    CallBuiltin("sprite_merge", {added, added});
    EXPECT_EQ(Sprite_Data(int32_t(added))->frameCount, 6);
}

TEST_F(SpriteResourceBuiltins, ASavedStripHoldsTheFramesSideBySide) {
    WriteStrip("strip.png");
    const double added = CallBuiltin("sprite_add", {"strip.png", 3, 0, 0, 0, 0}).Real();
    CallBuiltin("sprite_save_strip", {added, "sheet.png"});
    const std::string saved = area.Saved("sheet.png");
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Image_DecodeFile(reinterpret_cast<const uint8_t*>(saved.data()), uint32_t(saved.size()),
                                 pixels, w, h));
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 2);
    // These are the pixels of row 0. Column 5 is column 1 of the second frame and must read
    // 0xFF000500, so frames saved in the wrong order or overlapping would fail here.
    for (int32_t x = 1; x < 12; ++x)
        EXPECT_EQ(pixels[size_t(x)], 0xFF000000u | uint32_t(x) << 8) << x;
}

TEST_F(SpriteResourceBuiltins, FlushingAListSkipsWhatItCannotUse) {
    vel::Value list;
    // One usable entry, one of the wrong type and one unknown id. Both complaints are expected
    // from a single call, so the walk must go on after a bad entry, and the call still returns 0.
    list[0] = 3.0;
    list[1] = "a";
    list[2] = 9999.0;
    EXPECT_EQ(CallBuiltin("sprite_flush_multi", {list}).Real(), 0);
    EXPECT_EQ(consoles.debug.Lines("sprite_flush_multi: array entry 1 has wrong type").size(), 1u);
    EXPECT_EQ(consoles.debug.Lines("sprite_flush_multi: Sprite id 9999 not found").size(), 1u);
    // A plain number in place of an array fails the whole call with -1, unlike bad entries within
    // an array.
    EXPECT_EQ(CallBuiltin("sprite_prefetch_multi", {3}).Real(), -1);
    EXPECT_EQ(
        consoles.debug.Lines("sprite_prefetch_multi: parameter should be array of sprite indices").size(),
        1u);
    EXPECT_EQ(CallBuiltin("sprite_prefetch", {9999}).Real(), 0);
    EXPECT_EQ(consoles.debug.Lines("sprite_prefetch: Sprite id 9999 not found").size(), 1u);
    EXPECT_EQ(CallBuiltin("background_flush", {0}).Real(), 0);
}

TEST_F(SpriteResourceBuiltins, DuplicatesOwnTheirFrames) {
    WriteStrip("strip.png");
    const double added = CallBuiltin("sprite_add", {"strip.png", 3, 1, 0, 0, 0}).Real();
    const double copy = CallBuiltin("sprite_duplicate", {added}).Real();
    // The copy takes the next slot and is named after that slot, not after its source, so both
    // sprites can be looked up by name.
    ASSERT_EQ(copy, added + 1);
    EXPECT_EQ(TextOf(CallBuiltin("sprite_get_name", {copy})), "__newsprite" + std::to_string(int(copy)));
    EXPECT_EQ(CallBuiltin("asset_get_index", {("__newsprite" + std::to_string(int(copy))).c_str()}).Real(),
              copy);
    const CSprite* sprite = Sprite_Data(int32_t(copy));
    ASSERT_EQ(sprite->frameCount, 3);
    // Frame 2, column 3 is strip column 2 * 4 + 3 = 11.
    EXPECT_EQ(sprite->FrameBitmap(2)->Pixel(3, 0), 0xFF000000u | 11u << 8);
    EXPECT_EQ(CallBuiltin("sprite_duplicate", {77}).Real(), -1);
}

TEST_F(SpriteResourceBuiltins, AlphaFromASpriteNeedsFramesOfTheirOwn) {
    WriteStrip("strip.png");
    const double added = CallBuiltin("sprite_add", {"strip.png", 3, 0, 0, 0, 0}).Real();
    // The destination is the first argument. The second call swaps the two, so each side's check
    // is reached with the other side valid.
    CallBuiltin("sprite_set_alpha_from_sprite", {0, added});
    EXPECT_NE(ErrorLast.find(
                  "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"),
              std::string::npos);
    ErrorLast.clear();
    CallBuiltin("sprite_set_alpha_from_sprite", {added, 0});
    EXPECT_NE(
        ErrorLast.find("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"),
        std::string::npos);
}

// The alpha forms keep the picture's own alpha: its bottom-left colour, recurring at other alphas, is not
// keyed out or smoothed, whether the removeback and smooth arguments are set or not.
TEST_F(OlderSpriteResourceBuiltins, TheAlphaFormsKeepEveryPixelAsDecoded) {
    // Two 4 x 2 frames; the bottom-left colour at alphas 255, 200, 128 and 64 in both, beside a clear
    // pixel whose neighbours smoothing would thin.
    constexpr uint32_t Key = 0x00123456;
    std::vector<uint32_t> pixels(8 * 2, 0xFF808080);
    pixels[8] = 0xFF000000 | Key; // bottom-left
    pixels[1] = 0xC8000000 | Key;
    // Fully clear, yet with a colour of its own. The comparison covers all 32 bits, so losing the
    // colour under a zero alpha counts as a change too.
    pixels[2] = 0x00405060;
    pixels[5] = 0x80000000 | Key;
    pixels[8 + 6] = 0x40000000 | Key;
    pixels[8 + 7] = 0xFF000000 | Key;
    const std::vector<uint8_t> file = PngFileOf(pixels, 8, 2);
    WriteGameFile("alpha.png", file);
    std::vector<uint32_t> decoded;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Image_DecodeFile(file.data(), uint32_t(file.size()), decoded, w, h));
    // Confirms that the PNG survives encoding and decoding unchanged, so a later mismatch comes
    // from the built-ins and not from the image file.
    ASSERT_EQ(decoded, pixels);
    // An ASSERT in a lambda leaves just the lambda, so the remaining combinations still run after
    // one fails.
    const auto expectAsDecoded = [&](double index, int32_t frames, const std::string& label) {
        const CSprite* sprite = Sprite_Data(int32_t(index));
        ASSERT_NE(sprite, nullptr) << label;
        ASSERT_EQ(sprite->frameCount, frames) << label;
        const int32_t width = 8 / frames;
        // Frame f starts f * width columns into the picture. With two frames, pixel (2, 1) of
        // frame 1 is index 8 + 4 + 2 = 14, the key colour at alpha 0x40.
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < width; ++x)
                    EXPECT_EQ(sprite->FrameBitmap(f)->Pixel(x, y), decoded[size_t(y * 8 + f * width + x)])
                        << label << " frame " << f << " at " << x << "," << y;
    };
    for (int32_t frames : {1, 2})
        for (int removeback : {0, 1})
            for (int smooth : {0, 1}) {
                const std::string label = std::to_string(frames) + " frames, removeback " +
                                          std::to_string(removeback) + ", smooth " + std::to_string(smooth);
                const double added =
                    CallBuiltin("sprite_add_alpha", {"alpha.png", frames, removeback, smooth, 0, 0}).Real();
                ASSERT_GE(added, 4) << label;
                expectAsDecoded(added, frames, "sprite_add_alpha, " + label);
                // Sprite 1 is replaced again in each round, first from its package form and then
                // from the result of the round before, so the frame count has to follow the new
                // picture both up and down.
                CallBuiltin("sprite_replace_alpha", {1, "alpha.png", frames, removeback, smooth, 0, 0});
                expectAsDecoded(1, frames, "sprite_replace_alpha, " + label);
            }
}

} // namespace
