// Sprite frames hand out registry handles of their page entries.
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/support/FontFixture.h"

namespace {

// Puts an 8 x 8 sprite of two frames into the sample package. PackageTest supplies the writing and
// loading.
class SpritePageEntries : public PackageTest {
  protected:
    // Two frames on two entries of a 64 x 64 page.
    static std::vector<uint8_t> Bytes() {
        packer::PackageContents contents = packer::SampleContents();
        contents.textures.push_back({0, 0, packer::SolidPng(64, 64, 0xFFFFFFFF)});
        // Taken after the push, so it is the index of the page just added, which both entries name
        // in their last field.
        const auto page = int16_t(contents.textures.size() - 1);
        // Taken before the two pushes below, so first and first + 1 are the new entries even if
        // the sample already holds some.
        const int first = int(contents.texturePageEntries.size());
        contents.texturePageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, page});
        contents.texturePageEntries.push_back({8, 0, 8, 8, 0, 0, 8, 8, 8, 8, page});
        packer::SpriteRecord sprite;
        sprite.name = "spr_two";
        sprite.width = sprite.height = 8;
        sprite.frameCount = 2;
        sprite.frameEntries = {first, first + 1};
        // Replaces the sample's own sprites, so this one has index 0, which the test asks for.
        contents.sprites = {sprite};
        return WritePackageOf(contents);
    }
};

TEST_F(SpritePageEntries, FramesHandOutOneHandlePerEntry) {
    ASSERT_TRUE(LoadPackageBytes(Bytes()).secondPass);
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->pageEntries.size(), 2u);
    const int32_t first = sprite->GetTexture(0), second = sprite->GetTexture(1);
    EXPECT_GE(first, TEXTURE_HANDLE_FIRST);
    // Both entries lie on one page, so the handles differ by entry and not by texture.
    EXPECT_NE(first, second);
    EXPECT_EQ(sprite->GetTexture(-1), second); // frames wrap from the end
    EXPECT_EQ(sprite->GetTexture(2), first);
    TexturePageEntry entry;
    ASSERT_TRUE(TextureHandle_Entry(second, entry));
    EXPECT_EQ(entry.x, 8);
}

} // namespace
