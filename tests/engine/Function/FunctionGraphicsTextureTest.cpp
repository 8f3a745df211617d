// Texture handles and texture coordinates of sprite frames, backgrounds and fonts as scripts get them.
#include "Value/ArgReaders.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Instance.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/FontFixture.h"
#include "tests/support/RendererFixture.h"

#include <cmath>

namespace {

// A 1024 x 1024 page with a 30 x 40 trim of a 64 x 64 frame at (100, 200), offsets (10, 5), and a
// second entry; sprite 0 has a frame on each and a third on the first, sprite 1 has no entries,
// background 0 and font 0 use the first entry.
packer::PackageContents PageContents() {
    packer::PackageContents contents = FontPackageContents({TenPixelFont("fnt_ten")});
    contents.textures.push_back({0, 0, packer::SolidPng(1024, 1024, 0xFFFFFFFF)});
    // The font contents may bring textures of their own, so the page index is taken from the list
    // after the push.
    const auto page = int16_t(contents.textures.size() - 1);
    contents.texturePageEntries.push_back({100, 200, 30, 40, 10, 5, 30, 40, 64, 64, page});
    contents.texturePageEntries.push_back({0, 512, 64, 64, 0, 0, 64, 64, 64, 64, page});
    // Counts back over the two entries just added, which keeps the indices right whatever entries
    // the font contents already had.
    const int first = int(contents.texturePageEntries.size()) - 2;
    // Points the font at the shared entry, so font, background and sprite queries can be compared
    // with one expected result.
    contents.fonts[0].pageEntry = first;
    packer::SpriteRecord sprite;
    sprite.name = "spr_page";
    sprite.width = sprite.height = 64;
    sprite.frameCount = 3;
    // Frames 0 and 2 share an entry and frame 1 has another, which lets the tests tell sharing by
    // entry from sharing by sprite.
    sprite.frameEntries = {first, first + 1, first};
    packer::SpriteRecord bare = sprite;
    bare.name = "spr_bare";
    // The copy keeps its frame count of 3, so this sprite has frames but no place on a page for
    // them.
    bare.frameEntries.clear();
    contents.sprites = {sprite, bare};
    packer::BackgroundRecord background;
    background.name = "bg_page";
    background.entry = first;
    contents.backgrounds = {background};
    return contents;
}

class TextureBuiltins : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine_ResetAll();
        consoles.Install();
        // The tests rely on the assets of this package by index, so a load that does not finish
        // its second pass ends the test here.
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(PageContents())).secondPass);
        BuiltinFunction_FreeAll();
        Function_Graphics_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    void TearDown() override {
        // Tests that provoke an illegal texture error leave the aborting state set.
        ErrorReport_ClearAborting();
        CommandLine_ResetAll();
        RendererTest::TearDown();
    }
    // Collects elements until ArgArrayElementPtr gives null, so the length of the result is the
    // length of the array and one comparison checks both. A value that is no array yields an empty
    // vector.
    std::vector<double> Reals(const vel::Value& array) {
        std::vector<double> reals;
        vel::Value copy = array;
        for (int32_t i = 0; ScriptValue* element = ArgArrayElementPtr(&copy, i); ++i)
            reals.push_back(ValueToReal(element));
        return reals;
    }
};

TEST_F(TextureBuiltins, UvsPlaceATrimmedFrameOnItsPage) {
    // Left, top, right and bottom on the page come first: the right edge is (100 + 30) / 1024 and
    // the bottom (200 + 40) / 1024. Then follow the trim offsets in pixels and the share of the
    // full frame that is kept, 30 / 64 and 40 / 64. The divisors are powers of two, so floats hold
    // these values exactly and equality is safe to ask for.
    const std::vector<double> expected = {100.0f / 1024, 200.0f / 1024, 130.0f / 1024, 240.0f / 1024, 10, 5,
                                          30.0f / 64,    40.0f / 64};
    EXPECT_EQ(Reals(CallBuiltin("sprite_get_uvs", {0, 0})), expected);
    EXPECT_EQ(Reals(CallBuiltin("sprite_get_uvs", {0, 3})), expected); // frames wrap
    EXPECT_EQ(Reals(CallBuiltin("background_get_uvs", {0})), expected);
    // A font gives only the four page coordinates, without offsets or trim shares.
    EXPECT_EQ(Reals(CallBuiltin("font_get_uvs", {0})),
              std::vector<double>(expected.begin(), expected.begin() + 4));
    // Frames without an entry cover the whole texture.
    EXPECT_EQ(Reals(CallBuiltin("sprite_get_uvs", {1, 0})), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // texture_get_uvs reads the same entry through its handle; a handle naming nothing gives nothing.
    const vel::Value handle = CallBuiltin("sprite_get_texture", {0, 0});
    EXPECT_EQ(Reals(CallBuiltin("texture_get_uvs", {handle})), expected);
    EXPECT_TRUE(Reals(CallBuiltin("texture_get_uvs", {TEXTURE_HANDLE_FIRST + 999})).empty());
    // The unknown handle above must be silent too, not merely return nothing.
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

// A handle stands for a page entry, not for a sprite frame, so whatever shares an entry shares the
// handle. Handles start at TEXTURE_HANDLE_FIRST, and the plain texture queries treat them as
// unknown: they do not exist and have width 1.
TEST_F(TextureBuiltins, FrameHandlesAreRegistryIdsThatNoTextureQueryTakesForAnId) {
    const vel::Value first = CallBuiltin("sprite_get_texture", {0, 0});
    EXPECT_EQ(first.Kind(), uint32_t(VALUE_PTR));
    const int64_t handle = first.i64;
    EXPECT_GE(handle, TEXTURE_HANDLE_FIRST);
    EXPECT_EQ(CallBuiltin("sprite_get_texture", {0, 2}).i64, handle); // the same entry, the same id
    EXPECT_NE(CallBuiltin("sprite_get_texture", {0, 1}).i64, handle);
    EXPECT_EQ(CallBuiltin("background_get_texture", {0}).i64, handle);
    EXPECT_EQ(CallBuiltin("font_get_texture", {0}).i64, handle);
    EXPECT_EQ(CallBuiltin("texture_exists", {first}).Real(), 0);
    EXPECT_EQ(CallBuiltin("texture_get_width", {first}).Real(), 1);
    TexturePageEntry entry;
    // Resolving the handle leads to the entry, whose texture field is the id that the texture
    // queries do accept.
    ASSERT_TRUE(TextureHandle_Entry(handle, entry));
    const int32_t page = entry.texture;
    EXPECT_EQ(CallBuiltin("texture_exists", {page}).Real(), 1);
    // The page is a power of two, so the image covers all of it.
    EXPECT_EQ(CallBuiltin("texture_get_height", {page}).Real(), 1);
}

// 1.9 must give frame 1, whose entry differs from those of frames 0 and 2, so rounding up would
// show. 3.2 gives frame 3, which wraps to frame 0 of three.
TEST_F(TextureBuiltins, ANegativeSubImageTakesTheCallersImageIndexRoundedDown) {
    CInstance instance(100001);
    for (float index : {1.9f, 3.2f}) {
        instance.imageIndex = index;
        const int32_t frame = int32_t(index);
        EXPECT_EQ(CallBuiltin("sprite_get_texture", {0, -1}, &instance).i64,
                  CallBuiltin("sprite_get_texture", {0, frame}).i64)
            << index;
    }
}

// An image index no frame number holds (a script may set any figure) shows the first frame.
TEST_F(TextureBuiltins, AnImageIndexBeyondEveryFrameNumberTakesTheFirstFrame) {
    CInstance instance(100001);
    // draw_self takes its sprite from the instance, so one has to be set.
    instance.spriteIndex = 0;
    // Converting such floats to int32_t is undefined in C++, so the range must be checked before
    // the cast; -3e9 is finite but below the smallest 32-bit integer.
    for (float index : {NAN, INFINITY, -INFINITY, 1e30f, -3e9f}) {
        instance.imageIndex = index;
        EXPECT_EQ(CallBuiltin("sprite_get_texture", {0, -1}, &instance).i64,
                  CallBuiltin("sprite_get_texture", {0, 0}).i64)
            << index;
        // The drawing calls take the same image index by their own routes; here they only have to
        // finish without an error.
        CallBuiltin("draw_sprite", {0, -1, 10, 10}, &instance);
        CallBuiltin("draw_self", {}, &instance);
    }
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

TEST_F(TextureBuiltins, ImageWidthIsThePartOfTheDeviceTextureItCovers) {
    // Four bytes for each pixel of a 100 x 60 image.
    std::vector<uint8_t> pixels(100 * 60 * 4, 0xFF);
    const int32_t id = Texture_CreateFromPixels(pixels.data(), 100, 60);
    // The device texture is rounded up to powers of two, here 128 x 64, so the width is 100 / 128
    // = 0.78125 and the height 60 / 64.
    EXPECT_EQ(CallBuiltin("texture_get_width", {id}).Real(), 0.78125);
    EXPECT_EQ(CallBuiltin("texture_get_height", {id}).Real(), 60.0 / 64);
    // An id that names no texture answers 1, the same as an image filling its texture.
    EXPECT_EQ(CallBuiltin("texture_get_width", {-1}).Real(), 1);
}

TEST_F(TextureBuiltins, MissingAssetsAreReportedAndLeaveTheResultUnset) {
    const struct {
        const char* name;
        std::vector<vel::Value> args;
        const char* message;
    } cases[] = {
        {"sprite_get_texture", {9, 0}, "Trying to get texture from non-existing sprite."},
        {"sprite_get_uvs", {-1, 0}, "Trying to get texture from non-existing sprite."},
        {"background_get_texture", {4}, "Trying to get texture from non-existing background."},
        {"background_get_uvs", {4}, "Trying to get texture from non-existing background."},
        {"font_get_texture", {7}, "trying to get texture from non-existing font"},
        {"font_get_uvs", {7}, "trying to get texture from non-existing font"},
    };
    for (const auto& c : cases) {
        // Several rows expect the same message, so a leftover from the row before would hide a
        // missing report.
        ErrorLast.clear();
        const vel::Value result = CallBuiltin(c.name, c.args);
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.name;
        // The texture getters would return a pointer and the coordinate getters an array; testing
        // against both kinds covers each row without telling them apart.
        EXPECT_NE(result.Kind(), uint32_t(VALUE_PTR)) << c.name;
        EXPECT_NE(result.Kind(), uint32_t(VALUE_ARRAY)) << c.name;
    }
}

TEST_F(TextureBuiltins, PrimitivesTakeALiveHandleAndRefuseOneWhoseEntriesAreGone) {
    const vel::Value handle = CallBuiltin("sprite_get_texture", {0, 0});
    CallBuiltin("draw_primitive_begin_texture", {4, handle});
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
    for (int i = 0; i < 3; ++i)
        CallBuiltin("draw_vertex_texture", {i, i, 1, 1});
    CallBuiltin("draw_primitive_end", {});
    GraphicsFlush();
    ASSERT_FALSE(device->Draws().empty());
    // A handle that was accepted but not resolved would still draw, only without a texture.
    EXPECT_NE(device->Draws().back().texture, nullptr);
    // A new package: the old handle names nothing.
    ASSERT_TRUE(LoadPackageBytes(WritePackageOf(packer::SampleContents())).secondPass);
    // The value in the variable is unchanged from the first call; only the package behind it has
    // been replaced.
    CallBuiltin("draw_primitive_begin_texture", {4, handle});
    EXPECT_NE(ErrorLast.find("Illegal texture supplied."), std::string::npos);
}

} // namespace
