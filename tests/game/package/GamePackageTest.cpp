// The game's package as the build makes it. Loaded with the runner's own loader, every asset the
// game's code names by index is where the code expects it; read back from the package's bytes, the
// pictures are the ones the code relies on (palettes, the heroine's colours, slope masks), stored
// trimmed and shared; and the packer makes the same bytes on every run.
#include "Background/Background_Main.h"
#include "Extension/Extension_Load.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Shader_Main.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/FontEm.h"
#include "tools/packer/Pictures.h"
#include "tools/packer/TexturePacking.h"
#include "tools/packer/fuzz/PackageLoadPass.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <png.h>
#include <vorbis/vorbisfile.h>
#include <set>

namespace {

// The loader and PackageBytes both read this one built file, so an index found through the loader
// can be used on the raw records. The determinism test also takes it as the first run's output.
const std::string kPackagePath = VEL_TEST_BIN_DIR "/generated/game.vmk";

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector and
// no error, so a caller that needs to tell must check for emptiness.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The package's records read straight from its bytes, for what the loader does not keep.
class PackageBytes {
  public:
    // Indexes the chunks by their four-letter tag. The first 8 bytes are the outer header; after
    // it each chunk is a tag, a length and that many bytes. A chunk at 8 with length 100 has its
    // contents at 16, which is the offset kept, and the next chunk's tag is at 116. The loop ends
    // when fewer than 8 bytes are left, too few for another header.
    explicit PackageBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        for (size_t at = 8; at + 8 <= bytes_.size(); at += 8 + Word(at + 4))
            chunks_[std::string(reinterpret_cast<const char*>(&bytes_[at]), 4)] = at + 8;
    }
    uint32_t Word(size_t at) const { return U32(bytes_, at); }
    // Points into bytes_, so the pointer lasts no longer than this object. The offset is not
    // checked against the size.
    const uint8_t* At(size_t at) const { return &bytes_[at]; }
    // A resource chunk's contents open with its number of records. A tag the package does not have
    // makes at() throw.
    uint32_t Count(const char* tag) const { return Word(chunks_.at(tag)); }
    // Offsets in the records count from the package's first byte, not from the chunk. The offset
    // is that of the text's first character, the text ends at its zero byte, and offset 0 stands
    // for no text and gives an empty string.
    std::string Text(uint32_t at) const { return at ? reinterpret_cast<const char*>(&bytes_[at]) : ""; }
    // The offset of record `index` of a resource chunk.
    uint32_t Record(const char* tag, uint32_t index) const { return Word(chunks_.at(tag) + 4 + 4 * index); }

    // One picture on a texture page. x, y, width and height are the trimmed rectangle on the page;
    // xOffset and yOffset say where it goes in the whole frame of frameWidth by frameHeight.
    // offset is where the record itself lies, and serves as its identity: two frames with the same
    // offset share one stored entry.
    struct Entry {
        uint16_t x, y, width, height;
        int16_t xOffset, yOffset;
        uint16_t frameWidth, frameHeight;
        int16_t page;
        uint32_t offset;
    };
    // The record is a row of 16-bit fields, low byte first, so field n starts at byte 2n. Fields 6
    // and 7 (bytes 12 to 15) are skipped: the frame's size is at bytes 16 and 18 and the page at
    // byte 20.
    Entry EntryAt(uint32_t at) const {
        auto u16 = [&](int field) {
            return uint16_t(bytes_[at + 2 * field] | bytes_[at + 2 * field + 1] << 8);
        };
        return Entry{u16(0),          u16(1), u16(2), u16(3),           int16_t(u16(4)),
                     int16_t(u16(5)), u16(8), u16(9), int16_t(u16(10)), at};
    }
    // The frame count is at byte 56 of the sprite's record, and the offsets of the frames' entries
    // follow from byte 60: frame 3's is at 60 + 12 = 72. Frames that share an entry appear once
    // for each frame, so the result always has as many elements as the sprite has frames.
    std::vector<Entry> SpriteEntries(uint32_t sprite) const {
        const uint32_t record = Record("SPRT", sprite);
        std::vector<Entry> entries;
        for (uint32_t f = 0; f < Word(record + 56); ++f)
            entries.push_back(EntryAt(Word(record + 60 + 4 * f)));
        return entries;
    }
    // Decodes a page the first time it is asked for and keeps it, since many frames can lie on one
    // page. The cache is a std::map, so a reference returned earlier stays valid when further
    // pages are added.
    const packer::Image& Page(int index) {
        auto found = pages_.find(index);
        if (found != pages_.end()) return found->second;
        const uint32_t record = Record("TXTR", uint32_t(index));
        // The page's record gives only where its PNG starts. The decoder is therefore offered
        // everything up to the package's end, and stops by itself at the end of the picture.
        const uint32_t png = Word(record + 4);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        // The cache's slot is made before decoding, so a page whose PNG header cannot be read
        // stays in the cache as an empty image and is not tried again.
        packer::Image& out = pages_[index];
        if (png_image_begin_read_from_memory(&image, &bytes_[png], bytes_.size() - png)) {
            image.format = PNG_FORMAT_RGBA;
            out = packer::Image(int(image.width), int(image.height));
            // A row stride of 0 asks libpng for tightly packed rows, which is the layout rgba is
            // filled in here: four bytes a pixel, row after row.
            png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr);
        }
        return out;
    }
    // The whole frame, rebuilt from its trimmed rectangle and offsets.
    packer::Image Frame(const Entry& entry) {
        // Pixel (0, 0) of the rectangle lands at (xOffset, yOffset): with xOffset 28, the entry's
        // first column becomes the frame's column 28. Nothing here clips, so the rectangle must
        // fit inside the frame; the trimming test asserts that before it calls this.
        packer::Image frame(entry.frameWidth, entry.frameHeight);
        const packer::Image& page = Page(entry.page);
        for (int y = 0; y < entry.height; ++y)
            for (int x = 0; x < entry.width; ++x)
                memcpy(frame.At(entry.xOffset + x, entry.yOffset + y), page.At(entry.x + x, entry.y + y), 4);
        return frame;
    }
    size_t Size() const { return bytes_.size(); }

  private:
    // Declared first so that it is filled before the constructor's body walks it.
    std::vector<uint8_t> bytes_;
    std::map<std::string, size_t> chunks_;
    std::map<int, packer::Image> pages_;
};

// Loading the whole package is done once for the suite, and the tests share the result through
// static members. A test must therefore leave the loaded game as it found it; the one thing that
// grows between tests is the page cache in PackageBytes.
class GamePackage : public ::testing::Test {
  protected:
    // The program's load up to the first frame, kept until the suite ends.
    static void SetUpTestSuite() {
        // The result is only stored here. Each test asserts it first, so after a failed load a
        // test stops before it looks into assets that are not there.
        loaded_ = BeginPackageLoad(kPackagePath);
        bytes_ = new PackageBytes(ReadFile(kPackagePath));
    }
    static void TearDownTestSuite() {
        EndPackageLoad();
        delete bytes_;
        bytes_ = nullptr;
    }
    // Looks through the loader's sprites, including those made at start-up after the package's
    // own. An index without a name is passed over, the lowest match wins, and -1 means there is
    // none. An index below the package's sprite count also serves for its records in the bytes.
    static int SpriteIndex(const std::string& name) {
        for (int32_t i = 0; i < Sprite_Number(); ++i)
            if (Sprite_Name(i) && name == Sprite_Name(i)) return i;
        return -1;
    }

    // Takes the names from the bytes: the first word of a background's record is the offset of its
    // name. Gives -1 when no background has the name.
    static int BackgroundIndex(const std::string& name) {
        for (uint32_t i = 0; i < bytes_->Count("BGND"); ++i)
            if (bytes_->Text(bytes_->Word(bytes_->Record("BGND", i))) == name) return int(i);
        return -1;
    }

    static inline bool loaded_ = false;
    static inline PackageBytes* bytes_ = nullptr;
};

// The indices are written out as numbers because compiled game code names assets by index: an
// asset inserted in the middle of the manifest would shift the later ones, and this test would
// show which.
TEST_F(GamePackage, EveryPinnedIndexHoldsItsAsset) {
    ASSERT_TRUE(loaded_);
    const std::map<int, std::string> objects = {{0, "obj_brisella"},
                                                {1, "obj_brisella_fire"},
                                                {2, "obj_turned_fire"},
                                                {3, "obj_firecrown_fireball"},
                                                {4, "obj_fake"},
                                                {6, "obj_basic_p"},
                                                {13, "obj_base_mushroom"},
                                                {22, "obj_afterimage"},
                                                {28, "obj_coin_jump"},
                                                {31, "obj_fluctuating_text"},
                                                {32, "obj_info_sign_message"},
                                                {35, "obj_message"},
                                                {36, "obj_not_solid"},
                                                {43, "obj_thank_you"},
                                                {44, "obj_pause"},
                                                {47, "obj_solid"},
                                                {57, "obj_plat"},
                                                {66, "obj_gatekeeper_block"},
                                                {77, "obj_mage_clown"},
                                                {78, "obj_ice_clown"},
                                                {88, "obj_block"},
                                                {112, "obj_c4_gatekeeper"},
                                                {114, "obj_controller"},
                                                {115, "obj_cutscene_manager"}};
    for (const auto& [index, name] : objects)
        EXPECT_STREQ(Object_Name(index), name.c_str()) << index;
    // The exact count and the existence loop together prove that 0 to 115 are all taken, without
    // gaps, also where the list above names nothing.
    EXPECT_EQ(Object_Number(), 116);
    for (int32_t i = 0; i < 116; ++i)
        EXPECT_TRUE(Object_Exists(i)) << i;
    EXPECT_STREQ(Sprite_Name(111), "spr_close_screen_effect");
    EXPECT_STREQ(Sprite_Name(112), "spr_close_screen_effect2");
    // The package's sprites, then the heroine's 16 index sprites the global script made.
    EXPECT_EQ(bytes_->Count("SPRT"), 189u);
    // The two counts differ on purpose: the bytes hold 189 sprites, while the loader's list has
    // 205 once the global script has run. Loops that read records from the bytes must stop at the
    // smaller one.
    EXPECT_EQ(Sprite_Number(), 189 + 16);
    // The game's 33, a tile set for each course and palace besides course 3's, the palaces' walls, the
    // ending's scenery, course 4's gatehouse and the shade of course 5's raised pit.
    EXPECT_EQ(Background_Number(), 33 + 8 + 3 + 2 + 1);
    EXPECT_EQ(Shader_Number(), 2);
    EXPECT_EQ(Extension_PackageCount(), 1);
    for (const auto& [index, name] :
         std::map<uint32_t, std::string>{{0, "shader_basecolor"}, {1, "shader_colorchar"}}) {
        // The words at 0, 16 and 20 of the record are offsets of texts. The two longer texts are
        // searched for a name each must contain instead of being compared whole, so the shaders
        // can change otherwise without breaking this test.
        const uint32_t record = bytes_->Record("SHDR", index);
        EXPECT_EQ(bytes_->Text(bytes_->Word(record)), name);
        EXPECT_EQ(bytes_->Word(record + 4), 0x80000001u) << name; // kind 1 with the version block
        EXPECT_NE(bytes_->Text(bytes_->Word(record + 16)).find("in_Position"), std::string::npos) << name;
        EXPECT_NE(bytes_->Text(bytes_->Word(record + 20)).find("texColmap"), std::string::npos) << name;
        EXPECT_EQ(bytes_->Word(record + 40), 3u) << name;
        EXPECT_EQ(bytes_->Text(bytes_->Word(record + 52)), "in_TextureCoord") << name;
        EXPECT_EQ(bytes_->Word(record + 56), 2u) << name;
    }
}

TEST_F(GamePackage, ObjectsCarryTheirParentsSpritesAndMasks) {
    ASSERT_TRUE(loaded_);
    const CObject* brisella = ObjectByIndex(0);
    ASSERT_NE(brisella, nullptr);
    // Compared with the index found by name, so this holds the link between object and sprite and
    // does not depend on where the sprite stands in the package.
    EXPECT_EQ(brisella->spriteIndex, SpriteIndex("spr_brisella"));
    EXPECT_EQ(brisella->maskIndex, SpriteIndex("spr_brisella_mask"));
    EXPECT_EQ(brisella->depth, -5);
    EXPECT_EQ(ObjectByIndex(2)->parentIndex, 1);   // obj_turned_fire under obj_brisella_fire
    EXPECT_EQ(ObjectByIndex(88)->parentIndex, 47); // obj_block under obj_solid
    EXPECT_EQ(ObjectByIndex(114)->depth, -250);
}

// A bounding box's edges are inclusive: the heroine's 28 to 67 is 40 pixels wide, and her bottom
// 79 is the last row of an 80-pixel sprite. Her origin (48, 80) lies just below that row, so an
// instance's y is the line her feet stand on. The masks are narrower, 33 to 62, and the crunched
// one starts 20 rows lower, at 38 instead of 18.
TEST_F(GamePackage, SpritesHaveTheSizesOriginsFramesAndBoxesTheCodeUses) {
    ASSERT_TRUE(loaded_);
    struct Fact {
        const char* name;
        int width, height, originX, originY, frames;
        int left, top, right, bottom; // -1: the box is not checked
    } facts[] = {
        // The heroine's sprites keep one box round her, whatever her poses draw.
        {"spr_brisella", 96, 80, 48, 80, 10, 28, 15, 67, 79},
        {"spr_brisella_walking", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_running", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_jumping", 96, 80, 48, 80, 2, 28, 15, 67, 79},
        {"spr_brisella_falling", 96, 80, 48, 80, 2, 28, 15, 67, 79},
        {"spr_brisella_floating", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_crunch", 96, 80, 48, 80, 2, 28, 15, 67, 79},
        {"spr_brisella_breathfire", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_walking_breathfire", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_running_breathfire", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_jumping_breathfire", 96, 80, 48, 80, 1, 28, 15, 67, 79},
        {"spr_brisella_falling_breathfire", 96, 80, 48, 80, 2, 28, 15, 67, 79},
        {"spr_brisella_floating_breathfire", 96, 80, 48, 80, 3, 28, 15, 67, 79},
        {"spr_brisella_crunch_breathfire", 96, 80, 48, 80, 2, 28, 15, 67, 79},
        {"spr_brisella_spinning", 96, 80, 48, 80, 8, 28, 15, 67, 79},
        {"spr_brisella_damaged", 98, 80, 48, 80, 1, 28, 15, 67, 79},
        {"spr_brisella_mask", 96, 80, 48, 80, 1, 33, 18, 62, 79},
        {"spr_brisella_crunched_mask", 96, 80, 48, 80, 1, 33, 38, 62, 79},
        {"spr_coin", 32, 32, 0, 0, 8, 2, 0, 29, 31},
        {"spr_tanooki", 96, 64, 48, 64, 2, 24, 16, 73, 63},
        {"spr_checkpoint_flag", 64, 64, 32, 64, 5, 0, 0, 55, 63},
        {"spr_font_small", 10, 10, 0, 0, 72, -1, 0, 0, 0},
        {"spr_font", 20, 20, 0, 0, 72, -1, 0, 0, 0},
        {"spr_font_big", 40, 40, 0, 0, 72, -1, 0, 0, 0},
        {"spr_close_screen_effect", 480, 270, 240, 135, 1, -1, 0, 0, 0},
        {"spr_close_screen_effect2", 1920, 1080, 960, 540, 1, -1, 0, 0, 0},
        {"spr_c6_transition_sky", 640, 540, 0, 0, 100, -1, 0, 0, 0},
        {"spr_original_gif", 192, 160, 96, 80, 133, -1, 0, 0, 0},
        {"spr_credits", 960, 1542, 0, 0, 1, -1, 0, 0, 0},
    };
    for (const Fact& fact : facts) {
        // A sprite that is missing ends the test here, because the checks below read through the
        // pointer. Those are EXPECTs, so one run reports every wrong number of every sprite up to
        // that point.
        const CSprite* sprite = Sprite_Data(SpriteIndex(fact.name));
        ASSERT_NE(sprite, nullptr) << fact.name;
        EXPECT_EQ(sprite->width, fact.width) << fact.name;
        EXPECT_EQ(sprite->height, fact.height) << fact.name;
        EXPECT_EQ(sprite->originX, fact.originX) << fact.name;
        EXPECT_EQ(sprite->originY, fact.originY) << fact.name;
        EXPECT_EQ(sprite->frameCount, fact.frames) << fact.name;
        if (fact.left < 0) continue;
        EXPECT_EQ(sprite->bboxLeft, fact.left) << fact.name;
        EXPECT_EQ(sprite->bboxTop, fact.top) << fact.name;
        EXPECT_EQ(sprite->bboxRight, fact.right) << fact.name;
        EXPECT_EQ(sprite->bboxBottom, fact.bottom) << fact.name;
    }
}

// Covers twelve sprites, six slopes each plain and with ice. The expected outline comes from
// packer::SlopeSurfaceRow, so no rows are repeated here. If a column's surface row is 20, rows 0
// to 19 must be transparent and rows 20 to 31 must not be.
TEST_F(GamePackage, EachSlopeIsSolidExactlyFromItsSurfaceRowDown) {
    ASSERT_TRUE(loaded_);
    const std::map<std::string, std::string> slopes = {{"uphill_1", "up1"}, {"downhill_1", "down1"},
                                                       {"uphill_2", "up2"}, {"downhill_2", "down2"},
                                                       {"uphill_3", "up3"}, {"downhill_3", "down3"}};
    for (const auto& [stem, slope] : slopes)
        for (const std::string& name : {"spr_" + stem, "spr_" + stem + "_ice"}) {
            const int index = SpriteIndex(name);
            ASSERT_GE(index, 0) << name;
            EXPECT_TRUE(Sprite_Data(index)->precise) << name;
            const packer::Image frame = bytes_->Frame(bytes_->SpriteEntries(uint32_t(index))[0]);
            // The check is for equality in both directions: a hole under the surface fails just as
            // a stray pixel above it does. ASSERT stops at the first wrong pixel, which keeps a
            // bad slope from printing up to 1024 messages.
            for (int c = 0; c < 32; ++c)
                for (int y = 0; y < 32; ++y)
                    ASSERT_EQ(frame.At(c, y)[3] != 0, y >= packer::SlopeSurfaceRow(slope, c))
                        << name << " column " << c << " row " << y;
        }
}

TEST_F(GamePackage, SpriteFontsHoldSixtyEightGlyphsAndFourBlankFrames) {
    ASSERT_TRUE(loaded_);
    for (const char* name : {"spr_font_small", "spr_font", "spr_font_big"}) {
        const auto entries = bytes_->SpriteEntries(uint32_t(SpriteIndex(name)));
        ASSERT_EQ(entries.size(), 72u) << name;
        std::set<uint32_t> glyphs;
        for (size_t f = 0; f < entries.size(); ++f) {
            const packer::Image frame = bytes_->Frame(entries[f]);
            int left, top, right, bottom;
            packer::OpaqueBounds(frame, left, top, right, bottom);
            // Decides whether the frame has any ink. The top left corner of a letter's bounds can
            // itself be empty, as in a round letter, so bounds wider than one column count as ink
            // too. A glyph one column wide needs the first half: its top row has only that one
            // pixel, which must then be opaque. Frames 68 to 71 must fail both halves.
            EXPECT_EQ(frame.At(left, top)[3] != 0 || right > left, f < 68) << name << " frame " << f;
            // Equal frames share one entry, so two characters drawn alike would give the same
            // offset and the set would end up smaller than 68.
            if (f < 68) glyphs.insert(entries[f].offset);
        }
        EXPECT_EQ(glyphs.size(), 68u) << name; // no two characters look alike
    }
}

TEST_F(GamePackage, FontsZeroAndThreeCoverLatinOneWithNoFallbackGlyph) {
    ASSERT_TRUE(loaded_);
    EXPECT_EQ(Font_Number(), 4);
    struct Fact {
        int32_t index;
        const char* name;
        int32_t size;
    } facts[] = {{0, "fnt_grapesoda", 24}, {3, "fnt_khrono", 16}};
    for (const Fact& fact : facts) {
        EXPECT_STREQ(Font_Name(fact.index), fact.name);
        CFontKJ* font = Font_Data(fact.index);
        ASSERT_NE(font, nullptr) << fact.name;
        EXPECT_EQ(font->size, fact.size) << fact.name;
        EXPECT_EQ(font->first, 32) << fact.name;
        EXPECT_EQ(font->last, 255) << fact.name;
        EXPECT_EQ(font->faceName, "DejaVu Sans") << fact.name;
        // The line holds the capitals and the descenders of the face at its pixel size.
        EXPECT_GT(font->lineHeight, fact.size) << fact.name;
        EXPECT_LT(font->lineHeight, fact.size * 3 / 2) << fact.name;
        // A capital, a letter with a descender, an accented letter and the range's last character.
        for (uint16_t c : {uint16_t('H'), uint16_t('g'), uint16_t(0xE9), uint16_t(0xFF)})
            EXPECT_NE(font->Glyph(c), nullptr) << fact.name << " " << c;
        // Without a U+25AF glyph a character the face lacks draws nothing and moves nothing.
        for (uint16_t c : {uint16_t(10), uint16_t(0x80), uint16_t(0x25AF), uint16_t(0x100)}) {
            // The four cases miss for different reasons: 10 lies below the range, 0x80 is inside
            // it but has no glyph, 0x25AF is the character that could stand in for missing ones,
            // and 0x100 is the first past the end. The advance must be 0 as well, or an undrawn
            // character would leave a gap in the text.
            EXPECT_EQ(font->Glyph(c), nullptr) << fact.name << " " << c;
            EXPECT_EQ(font->GlyphAdvance(c), 0) << fact.name << " " << c;
        }
        EXPECT_GT(font->GlyphAdvance('W'), font->GlyphAdvance('i')) << fact.name;
    }
    EXPECT_GT(Font_Data(0)->GlyphAdvance('H'), Font_Data(3)->GlyphAdvance('H'));
}

TEST_F(GamePackage, EveryFontGlyphLiesOnItsPageAndHoldsItsCoverage) {
    ASSERT_TRUE(loaded_);
    for (uint32_t i = 0; i < bytes_->Count("FONT"); ++i) {
        // In a font's record the word at 28 is the offset of its page entry, the one at 40 the
        // number of glyphs, and the glyphs' own offsets follow from 44.
        const uint32_t record = bytes_->Record("FONT", i);
        const auto entry = bytes_->EntryAt(bytes_->Word(record + 28));
        const packer::Image frame = bytes_->Frame(entry);
        const uint32_t count = bytes_->Word(record + 40);
        ASSERT_GT(count, 150u) << i;
        for (uint32_t g = 0; g < count; ++g) {
            const uint8_t* glyph = bytes_->At(bytes_->Word(record + 44 + 4 * g));
            // Reads a signed 16-bit field, low byte first. The character code is turned back into
            // an unsigned one below, because a code above 0x7FFF would otherwise come out
            // negative.
            auto field = [&](int n) { return int16_t(glyph[2 * n] | glyph[2 * n + 1] << 8); };
            const int character = uint16_t(field(0)), x = field(1), y = field(2), w = field(3), h = field(4);
            // Glyph rectangles are relative to the font's own picture, not to the page it is
            // packed on. This has to be an ASSERT: the loops below read these pixels and must not
            // leave the picture.
            ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= frame.width && y + h <= frame.height)
                << i << " character " << character;
            // Space, no-break space and soft hyphen may be blank; any other glyph must have at
            // least one pixel that is not transparent.
            if (character == ' ' || character == 0xA0 || character == 0xAD) continue;
            int covered = 0;
            for (int row = y; row < y + h; ++row)
                for (int column = x; column < x + w; ++column)
                    covered += frame.At(column, row)[3] != 0;
            EXPECT_GT(covered, 0) << i << " character " << character;
        }
    }
}

TEST_F(GamePackage, RoomsStartWithTheMenuAndHaveTheSizesSpeedsAndViewsTheCodeUses) {
    ASSERT_TRUE(loaded_);
    EXPECT_EQ(Room_Number(), 14);
    EXPECT_STREQ(Room_Name(13), "rm_show_course");
    // The menu is looked up by name, so its index is free to change; what is held is that it comes
    // first in the order of rooms.
    EXPECT_EQ(Room_First(), Room_Find("rm_menu"));
    EXPECT_EQ(RoomOrder.size(), 14u);
    // Minimum sizes hold every place the rooms' code names, with the sprite placed there (the end arrow is
    // 152x144), but for the first course's bonus pipe, which waits below its room's bottom until it rises;
    // exact sizes where the code reads them.
    struct Fact {
        const char* name;
        int32_t width, height; // at least
        bool exact;
        int32_t speed;
        bool followsHeroine;
    } facts[] = {
        {"rm_menu", 960, 540, true, 60, false},         {"rm_show_course", 960, 540, true, 60, false},
        {"rm_game_over", 960, 540, true, 60, false},    {"rm_game_finished", 960, 540, true, 60, false},
        {"rm_course1", 7232, 704, false, 62, true},     {"rm_course2", 6808, 1568, false, 60, true},
        {"rm_course3", 9600, 1700, false, 60, true},    {"rm_course4", 14016, 1760, false, 60, true},
        {"rm_course5", 15100, 544, false, 60, true},    {"rm_course6", 11200, 1472, true, 62, true},
        {"rm_course6_test", 960, 540, false, 62, true}, {"rm_yellow_palace", 4100, 704, false, 62, true},
        {"rm_red_palace", 4300, 544, false, 62, true},  {"rm_blue_palace", 4000, 540, false, 62, true},
    };
    for (const Fact& fact : facts) {
        const CRoom* room = Room_Data(Room_Find(fact.name));
        ASSERT_NE(room, nullptr) << fact.name;
        // The exact flag acts on the width alone. The height is a lower bound for every room.
        if (fact.exact)
            EXPECT_EQ(room->width, fact.width) << fact.name;
        else
            EXPECT_GE(room->width, fact.width) << fact.name;
        EXPECT_GE(room->height, fact.height) << fact.name;
        // The speed is in steps a second, and times in seconds become step counts through it: 7.75
        // s is 465 steps at 60 but 480.5 at 62. Changing a room's speed shifts such timings.
        EXPECT_EQ(room->speed, fact.speed) << fact.name;
        EXPECT_FALSE(room->persistent) << fact.name;
        EXPECT_TRUE(room->viewsEnabled) << fact.name;
        const RoomView& view = room->views[0];
        EXPECT_TRUE(view.visible) << fact.name;
        // View and port have the same size, so a pixel of the room is a pixel of the window area,
        // with no scaling between them.
        EXPECT_EQ(view.wview, 960) << fact.name;
        EXPECT_EQ(view.hview, 540) << fact.name;
        EXPECT_EQ(view.wport, 960) << fact.name;
        EXPECT_EQ(view.hport, 540) << fact.name;
        // Object 0 is obj_brisella, as the pinned indices hold, and -1 means the view follows
        // nothing.
        EXPECT_EQ(view.objectFollowed, fact.followsHeroine ? 0 : -1) << fact.name;
        EXPECT_TRUE(room->definition) << fact.name; // its contents: tests/game/rooms
    }
    const CRoom* menu = Room_Data(Room_First());
    EXPECT_EQ(menu->backgrounds[0].index, BackgroundIndex("bg_menu_background"));
    EXPECT_TRUE(menu->backgrounds[0].visible);
    EXPECT_TRUE(menu->backgrounds[0].tileHorizontally && menu->backgrounds[0].tileVertically);
    // The controller hides slot 0 of course 4 and paints bg_c4_0 to bg_c4_7 itself.
    EXPECT_EQ(Room_Data(Room_Find("rm_course4"))->backgrounds[0].index, BackgroundIndex("bg_c4_0"));
}

// Packs red, green and blue as 0xRRGGBB, the form packer::PaletteColours uses: the bytes E0, 50,
// 00 give 0xE05000. Alpha is dropped, so callers check it apart.
uint32_t Rgb(const uint8_t* pixel) {
    return uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
}

TEST_F(GamePackage, PalettesReadBackExactlyFromPagesOfTheirOwn) {
    ASSERT_TRUE(loaded_);
    for (const char* name : {"normal", "fire", "ice"}) {
        const auto entry =
            bytes_->SpriteEntries(uint32_t(SpriteIndex(std::string("spr_palette_") + name)))[0];
        // Looks at the page itself and not at a rebuilt frame: a page of exactly 16 by 1 with the
        // entry at (0, 0) proves that nothing else is packed beside the palette.
        const packer::Image& page = bytes_->Page(entry.page);
        ASSERT_EQ(page.width, 16) << name;
        ASSERT_EQ(page.height, 1) << name;
        EXPECT_EQ(entry.x, 0);
        EXPECT_EQ(entry.y, 0);
        std::vector<uint32_t> expected = packer::PaletteColours(name);
        // A palette shorter than 16 colours is filled up with one fixed colour. The normal palette
        // has eight, so pixels 8 to 15 must all be 0xDC00EE.
        expected.resize(16, 0xDC00EE);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(Rgb(page.At(i, 0)), expected[size_t(i)]) << name << " pixel " << i;
            EXPECT_EQ(page.At(i, 0)[3], 255) << name << " pixel " << i;
        }
    }
    // The loop compares the pages with the packer's own list, so a change to that list would pass
    // it unnoticed. The normal colours are written out here to catch that.
    EXPECT_EQ(packer::PaletteColours("normal"),
              (std::vector<uint32_t>{0x000000, 0xE05000, 0xFFA000, 0x787878, 0xFFD8A0, 0x48A810, 0xE8D020,
                                     0xFFFFFF}));
}

// The share of a rectangle's pixels whose luma (0.299 R + 0.587 G + 0.114 B) is under 24: near-black.
double NearBlackShare(const packer::Image& frame, int left, int top, int width, int height) {
    // Alpha is not looked at, so a transparent pixel stored as 0, 0, 0 counts as dark. The
    // rectangle must lie inside the frame and must not be empty, as its area is the divisor.
    int dark = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const uint8_t* p = frame.At(x, y);
            // The comparison binds tighter than +=, so each near-black pixel adds 1 to the count,
            // not its luma.
            dark += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] < 24;
        }
    return double(dark) / (width * height);
}

// The courses' pictures show their courses as a player sees them, sky, scenery and ground: not the dark
// that a backdrop falls into under its walking line, where the ground or a pit is in play.
TEST_F(GamePackage, TheCoursePicturesShowTheirSceneryWithoutABlackBand) {
    ASSERT_TRUE(loaded_);
    const struct {
        const char* sprite;
        int frames;
        int left, top, width, height; // the scenery's rectangle in each frame
    } pictures[] = {
        {"spr_course_image", 6, 20, 16, 352, 128},     {"spr_land_page1_asset", 1, 30, 14, 296, 124},
        {"spr_land_page2_asset", 1, 30, 14, 296, 124}, {"spr_land_page3_asset", 1, 30, 14, 296, 124},
        {"spr_land_page4_asset", 1, 30, 14, 296, 124}, {"spr_land_page5_asset", 1, 30, 14, 296, 124},
        {"spr_land_page6_asset", 1, 30, 14, 296, 124}, {"spr_thankyou", 1, 12, 12, 936, 516},
    };
    for (const auto& picture : pictures) {
        const int index = SpriteIndex(picture.sprite);
        ASSERT_GE(index, 0) << picture.sprite;
        const auto entries = bytes_->SpriteEntries(uint32_t(index));
        ASSERT_EQ(int(entries.size()), picture.frames) << picture.sprite;
        // The limit is a tenth of the rectangle: of the 352 x 128 = 45056 pixels of a course
        // image, at most 4505 may be near-black. Every frame is judged alone, so one dark course
        // cannot hide among bright ones.
        for (size_t f = 0; f < entries.size(); ++f)
            EXPECT_LE(NearBlackShare(bytes_->Frame(entries[f]), picture.left, picture.top, picture.width,
                                     picture.height),
                      0.1)
                << picture.sprite << " frame " << f;
    }
}

TEST_F(GamePackage, EveryPixelOfTheHeroineIsTransparentOrAnOpaquePaletteColour) {
    ASSERT_TRUE(loaded_);
    const std::vector<uint32_t> normal = packer::PaletteColours("normal");
    const std::set<uint32_t> colours(normal.begin(), normal.end());
    int checked = 0;
    for (int32_t i = 0; i < int32_t(bytes_->Count("SPRT")); ++i) {
        const std::string name = Sprite_Name(i);
        // rfind with position 0 is a test for the beginning of the name. Masks and fireballs share
        // the heroine's prefix but are not drawn from her palette rule, so they are left out.
        if (name.rfind("spr_brisella", 0) != 0 || name.find("mask") != std::string::npos ||
            name.find("fireball") != std::string::npos)
            continue;
        ++checked;
        for (const auto& entry : bytes_->SpriteEntries(uint32_t(i))) {
            const packer::Image frame = bytes_->Frame(entry);
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    const uint8_t* p = frame.At(x, y);
                    // Alpha must be exactly 0 or 255. A softened edge, say alpha 128, fails even
                    // if its colour is in the palette, and so does an opaque blend of two palette
                    // colours.
                    ASSERT_TRUE(p[3] == 0 || (p[3] == 255 && colours.count(Rgb(p))))
                        << name << " at " << x << "," << y;
                }
        }
    }
    // Guards the filter above: if a renamed prefix matched no sprite, the loop would pass without
    // checking a pixel. A new pose for her has to raise this number.
    EXPECT_EQ(checked, 16);
}

TEST_F(GamePackage, EntriesAreTrimmedToTheOpaquePixelsAndEqualFramesShareOne) {
    ASSERT_TRUE(loaded_);
    // The package's sprites: the heroine's index sprites made at start-up follow them.
    for (int32_t i = 0; i < int32_t(bytes_->Count("SPRT")); ++i) {
        const CSprite* sprite = Sprite_Data(i);
        for (const auto& entry : bytes_->SpriteEntries(uint32_t(i))) {
            // These four are ASSERTs and come before Frame, which copies the rectangle without
            // clipping it.
            ASSERT_EQ(entry.frameWidth, sprite->width) << Sprite_Name(i);
            ASSERT_EQ(entry.frameHeight, sprite->height) << Sprite_Name(i);
            ASSERT_LE(entry.xOffset + entry.width, entry.frameWidth) << Sprite_Name(i);
            ASSERT_LE(entry.yOffset + entry.height, entry.frameHeight) << Sprite_Name(i);
            const packer::Image frame = bytes_->Frame(entry);
            int left, top, right, bottom;
            packer::OpaqueBounds(frame, left, top, right, bottom);
            // An entry that fills its whole page at offset 0 is a picture with a page to itself,
            // such as a palette. It is stored untrimmed, so the comparison with the opaque bounds
            // does not apply to it.
            const bool alone = bytes_->Page(entry.page).width == entry.width &&
                               bytes_->Page(entry.page).height == entry.height && entry.xOffset == 0 &&
                               entry.yOffset == 0;
            if (alone || frame.At(left, top)[3] == 0) continue; // whole pictures, blank frames
            EXPECT_EQ(entry.xOffset, left) << Sprite_Name(i);
            EXPECT_EQ(entry.yOffset, top) << Sprite_Name(i);
            // The bounds are inclusive, hence the + 1: opaque pixels from column 28 to column 67
            // need a width of 40.
            EXPECT_EQ(entry.width, right - left + 1) << Sprite_Name(i);
            EXPECT_EQ(entry.height, bottom - top + 1) << Sprite_Name(i);
        }
    }
    // The nightfall's glow takes sixteen steps over its hundred frames; the first and the last show
    // nothing and share one entry.
    for (const char* name : {"spr_c6_transition_sky", "spr_c6_transition_1", "spr_c6_transition_0"}) {
        std::set<uint32_t> distinct;
        for (const auto& entry : bytes_->SpriteEntries(uint32_t(SpriteIndex(name))))
            distinct.insert(entry.offset);
        // Sixteen steps of which two are the same empty picture leave fifteen different entries,
        // however many frames repeat each step.
        EXPECT_EQ(distinct.size(), 15u) << name;
    }
}

// Ogg bytes in memory for libvorbisfile.
struct MemoryFile {
    // Borrowed, not owned: the bytes must outlive the decoder reading them. The position at stays
    // between 0 and size; reading and seeking both keep it there.
    const uint8_t* data;
    size_t size, at = 0;
};

// Follows fread: the result counts whole items, not bytes, and 0 at the end tells the decoder
// there is no more. With 100 bytes left, a request for 4096 items of one byte copies 100 and
// returns 100. Since at never exceeds size, the subtraction cannot wrap, and an item size of 0
// returns 0 instead of dividing by it.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* file = static_cast<MemoryFile*>(source);
    const size_t bytes = std::min(size * count, file->size - file->at);
    memcpy(out, file->data + file->at, bytes);
    file->at += bytes;
    return size ? bytes / size : 0;
}

// Follows fseek: 0 on success, -1 for a target outside the data, in which case the position does
// not move. The end itself is a valid target: with 1000 bytes, SEEK_END with offset 0 sets 1000,
// with offset 1 it fails. A whence that is neither SEEK_SET nor SEEK_CUR is taken as SEEK_END.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(source);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? int64_t(file->at)
                                              : int64_t(file->size);
    if (base + offset < 0 || base + offset > int64_t(file->size)) return -1;
    file->at = size_t(base + offset);
    return 0;
}

long TellMemory(void* source) {
    return long(static_cast<MemoryFile*>(source)->at);
}

TEST_F(GamePackage, EffectsAreMonoSixteenBitWavesAndSongsDecodeAsVorbis) {
    ASSERT_TRUE(loaded_);
    int effects = 0, songs = 0;
    for (uint32_t i = 0; i < bytes_->Count("SOND"); ++i) {
        const uint32_t record = bytes_->Record("SOND", i);
        const uint32_t kind = bytes_->Word(record + 4);
        // A sound's record does not hold its data: the word at 32 is an index into the AUDO chunk,
        // whose entry is a length followed by that many bytes. That is why data starts at entry +
        // 4.
        const uint32_t entry = bytes_->Record("AUDO", bytes_->Word(record + 32));
        const uint32_t length = bytes_->Word(entry);
        const uint8_t* data = bytes_->At(entry + 4);
        if (kind == 101) {
            ++effects;
            EXPECT_EQ(memcmp(data, "RIFF", 4), 0) << i;
            EXPECT_EQ(memcmp(data + 8, "WAVEfmt ", 8), 0) << i;
            EXPECT_EQ(data[22], 1) << i;                          // channels
            // Offsets are those of the standard WAVE header, counted from RIFF: channels at 22,
            // sample rate at 24, bits a sample at 34. The extra 4 steps over the entry's length
            // word.
            EXPECT_EQ(bytes_->Word(entry + 4 + 24), 22050u) << i; // samples a second
            EXPECT_EQ(data[34], 16) << i;                         // bits a sample
            continue;
        }
        // Only the two kinds are known here, so a sound of any other kind ends the test before its
        // bytes are given to the Vorbis decoder.
        ASSERT_EQ(kind, 102u) << i;
        ++songs;
        MemoryFile file{data, length};
        OggVorbis_File vorbis;
        // The seek and tell callbacks are needed for more than playback: libvorbisfile can give a
        // total time only for a seekable stream. There is no close callback, as the bytes belong
        // to the package and file is a local.
        ASSERT_EQ(
            ov_open_callbacks(&file, &vorbis, nullptr, 0, {ReadMemory, SeekMemory, nullptr, TellMemory}), 0)
            << i;
        EXPECT_EQ(ov_info(&vorbis, -1)->rate, 22050) << i;
        const double seconds = ov_time_total(&vorbis, -1);
        // An error from ov_time_total is a negative number, so it fails the lower bound as well.
        EXPECT_TRUE(seconds >= 8 && seconds <= 20) << i << ": " << seconds;
        ov_clear(&vorbis);
    }
    EXPECT_EQ(effects, 32);
    EXPECT_EQ(songs, 12);
}

TEST_F(GamePackage, ThePackerMakesTheSameSmallPackageOnEveryRun) {
    // The build's own run made the first; one more run must make the same bytes.
    TempFolder work;
    // The packer takes the manifest, the package to write and the header to write, in that order.
    // Both outputs go to the temporary folder, so the build's own files stay untouched.
    const std::string command = std::string(VEL_TEST_BIN_DIR "/tools/packer/packer ") +
                                VEL_TEST_DATA_DIR "/../../assets/game.manifest " + work / "again.vmk " +
                                work / "again.h";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> built = ReadFile(kPackagePath);
    EXPECT_EQ(ReadFile(work / "again.vmk"), built);
    // 32 << 20 is 33554432 bytes, that is 32 MiB.
    EXPECT_LT(built.size(), 32u << 20);
}

// A plain TEST without the fixture: it compares files only and needs no loaded package. The
// expected font is made afresh from the system's installed face, so that face must be present at
// this path.
TEST(GameFiles, PelwickIsRobotoCondensedBoldWithALargerEmAndItsLicenceBesideEachProgram) {
    std::vector<uint8_t> face =
        ReadFile("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf");
    ASSERT_FALSE(face.empty());
    std::string error;
    // Changes the bytes in face in place, and the result must then equal the shipped file byte for
    // byte. A larger em makes the glyphs smaller at the same point size.
    ASSERT_TRUE(packer::SetFontUnitsPerEm(face, 2600, error)) << error;
    // Two folders hold programs that need the font beside them, and each must have its own copy of
    // both the font and its licence.
    for (const std::string folder : {VEL_TEST_BIN_DIR, VEL_TEST_BIN_DIR "/tests"}) {
        EXPECT_EQ(ReadFile(folder + "/pelwick.ttf"), face) << folder;
        const std::vector<uint8_t> licence = ReadFile(folder + "/pelwick.ttf.LICENSE");
        const std::string text(licence.begin(), licence.end());
        for (const char* part : {"units per em are 2600", "Copyright", "Apache License"})
            EXPECT_NE(text.find(part), std::string::npos) << folder << ": " << part;
    }
}

} // namespace
