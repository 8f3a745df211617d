// Sprite frames keep their page entries from the package; an entry offset that leaves the package
// fails the load.
#include "Graphics/Graphics_TextureHandle.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/support/FontFixture.h"

#include <cstring>

namespace {

class SpritePageEntries : public PackageTest {
  protected:
    // Two frames on two entries of a 64 x 64 page.
    static std::vector<uint8_t> Bytes() {
        packer::PackageContents contents = packer::SampleContents();
        contents.textures.push_back({0, 0, packer::SolidPng(64, 64, 0xFFFFFFFF)});
        const auto page = int16_t(contents.textures.size() - 1);
        const int first = int(contents.texturePageEntries.size());
        contents.texturePageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, page});
        contents.texturePageEntries.push_back({8, 0, 8, 8, 0, 0, 8, 8, 8, 8, page});
        packer::SpriteRecord sprite;
        sprite.name = "spr_two";
        sprite.width = sprite.height = 8;
        sprite.frameCount = 2;
        sprite.frameEntries = {first, first + 1};
        contents.sprites = {sprite};
        return WritePackageOf(contents);
    }
    // The byte offset of word `word` of the first SPRT record.
    static size_t SpriteWord(const std::vector<uint8_t>& bytes, size_t word) {
        for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
            if (memcmp(&bytes[at], "SPRT", 4) == 0) return U32(bytes, at + 12) + 4 * word;
        ADD_FAILURE() << "no SPRT chunk";
        return 0;
    }
};

TEST_F(SpritePageEntries, FramesHandOutOneHandlePerEntry) {
    ASSERT_TRUE(LoadPackageBytes(Bytes()).secondPass);
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->pageEntries.size(), 2u);
    const int32_t first = sprite->GetTexture(0), second = sprite->GetTexture(1);
    EXPECT_GE(first, TEXTURE_HANDLE_FIRST);
    EXPECT_NE(first, second);
    EXPECT_EQ(sprite->GetTexture(-1), second); // frames wrap from the end
    EXPECT_EQ(sprite->GetTexture(2), first);
    EXPECT_EQ(TextureHandle_Entry(second)->x, 8);
}

TEST_F(SpritePageEntries, AnEntryOutsideThePackageIsDamage) {
    const struct {
        const char* label;
        uint32_t offset; // 0: the package size minus 10
    } cases[] = {{"past the end", 0xFFFFFFF0}, {"running over the end", 0}, {"between two fields", 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = Bytes();
        const size_t word = SpriteWord(bytes, 16); // the second frame's entry
        uint32_t offset = c.offset ? c.offset : uint32_t(bytes.size() - 10);
        if (std::string(c.label) == "between two fields") offset = U32(bytes, word) + 1;
        PutU32(bytes, word, offset);
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(bytes).secondPass) << c.label;
        EXPECT_EQ(consoles.error.Lines("Damaged game package: chunk SPRT: sprite page entry").size(), 1u)
            << c.label << consoles.error.text;
    }
}

} // namespace
