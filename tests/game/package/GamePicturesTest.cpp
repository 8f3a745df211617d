// The game's pictures as the packer draws them from the manifest: sprites that look like what they are
// (shaded, animated), backdrops that are scenery rather than bands, the heroine outlined and shaded in
// her palette's colours, the arrow on its post, and the pictures whose layout the game's screens rely on
// (the game-over band and figure, the empty hit point, the message box, the logo beside the title's
// figure, the closing message apart from the thank-you's words); and words that name the game's makers.
#include "tests/game/package/GameManifest.h"
#include "tools/packer/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

struct Picture {
    std::string name;
    std::vector<packer::Image> frames;
};

// Every picture of one kind of the game's manifest, drawn.
std::vector<Picture> DrawAll(const std::string& kind) {
    packer::Manifest manifest;
    std::string error;
    EXPECT_TRUE(ParseGameManifest(manifest, error)) << error;
    std::vector<Picture> pictures;
    for (const packer::ManifestAsset& asset : manifest.assets) {
        if (asset.kind != kind) continue;
        auto field = [&](const char* key) {
            auto found = asset.fields.find(key);
            return found == asset.fields.end() ? std::string() : found->second;
        };
        packer::PictureRequest request;
        request.generator = field("gen");
        sscanf(field("size").c_str(), "%dx%d", &request.width, &request.height);
        request.frames = field("frames").empty() ? 1 : std::stoi(field("frames"));
        request.scale = field("scale").empty() ? 1 : std::stoi(field("scale"));
        request.assetFolder = asset.folder;
        Picture picture{asset.name, {}};
        EXPECT_TRUE(packer::GeneratePicture(request, picture.frames, error)) << asset.name << ": " << error;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

const Picture& Find(const std::vector<Picture>& pictures, const std::string& name) {
    for (const Picture& picture : pictures)
        if (picture.name == name) return picture;
    static const Picture none;
    ADD_FAILURE() << "no picture " << name;
    return none;
}

uint32_t Rgba(const packer::Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The colours of the pixels at least `alpha` opaque.
std::set<uint32_t> Colours(const packer::Image& image, int alpha = 0xFF) {
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y)[3] >= alpha) colours.insert(Rgba(image, x, y));
    return colours;
}

// Sprites that are not pictures of things: palettes, collision masks and invisible tiles, the iris
// masks of the screen transitions, font glyphs and markers nobody sees.
bool Exempt(const std::string& name) {
    static const std::set<std::string> markers = {"spr_close_screen_effect",
                                                  "spr_close_screen_effect2",
                                                  "spr_solid_bigger",
                                                  "spr_ice",
                                                  "spr_plat",
                                                  "spr_ice_plat"};
    return markers.count(name) || name.rfind("spr_palette_", 0) == 0 || name.rfind("spr_font", 0) == 0 ||
           name.find("mask") != std::string::npos || name == "spr_p_pushed" ||
           name.find("hill_") != std::string::npos;
}

TEST(GamePictures, EverySpriteIsShadedAndItsAnimationsMove) {
    for (const Picture& sprite : DrawAll("sprite")) {
        if (Exempt(sprite.name)) continue;
        for (size_t f = 0; f < sprite.frames.size(); ++f)
            EXPECT_GE(Colours(sprite.frames[f]).size(), 3u) << sprite.name << " frame " << f;
        if (sprite.frames.size() < 2) continue;
        bool moves = false;
        for (size_t f = 1; f < sprite.frames.size() && !moves; ++f)
            moves = sprite.frames[f].rgba != sprite.frames[0].rgba;
        EXPECT_TRUE(moves) << sprite.name << " shows the same picture in all its frames";
    }
}

// Columns that run through the same two colours in turn, A B A B, in bands of twelve rows or more: the
// look of flat striped hills rather than scenery (a town's rows of windows are smaller).
double StripedColumnShare(const packer::Image& image) {
    int striped = 0;
    for (int x = 0; x < image.width; ++x) {
        std::vector<uint32_t> runs;
        int length = 0;
        for (int y = 0; y <= image.height; ++y) {
            const bool ends = y == image.height || (y > 0 && Rgba(image, x, y) != Rgba(image, x, y - 1));
            if (ends && length >= 12) runs.push_back(Rgba(image, x, y - 1));
            length = ends ? 1 : length + 1;
        }
        int returns = 0;
        for (size_t i = 2; i < runs.size(); ++i)
            returns += runs[i] == runs[i - 2] && runs[i] != runs[i - 1];
        striped += returns >= 3;
    }
    return double(striped) / image.width;
}

TEST(GamePictures, BackdropsAreSceneryWithManyColoursAndNoBands) {
    for (const Picture& backdrop : DrawAll("background")) {
        if (backdrop.name.rfind("tl_", 0) == 0) continue; // tile sets
        ASSERT_EQ(backdrop.frames.size(), 1u);
        const packer::Image& image = backdrop.frames[0];
        EXPECT_GE(Colours(image, 1).size(), 8u) << backdrop.name; // light layers are see-through
        EXPECT_LT(StripedColumnShare(image), 0.1) << backdrop.name;
    }
}

TEST(GamePictures, TheBandCheckSeesStripedHills) {
    // The striped hills this game once had: bands of 24 rows below a wavy line.
    std::vector<packer::Image> frames;
    std::string error;
    ASSERT_TRUE(packer::GeneratePicture({"hills:406040,3", 598, 400, 1, 1, ""}, frames, error)) << error;
    EXPECT_GT(StripedColumnShare(frames[0]), 0.5);
}

TEST(GamePictures, TheGameOverTitleFillsItsBandAndTheFigureItsCut) {
    const std::vector<Picture> sprites = DrawAll("sprite");
    const Picture& gameOver = Find(sprites, "spr_game_over");
    ASSERT_EQ(gameOver.frames.size(), 18u);
    const packer::Image& first = gameOver.frames[0];
    const uint32_t background = Rgba(first, 0, first.height - 1), title = 0xE03020FF;
    // The title's letters lie inside the band of the top 134 rows, across its middle.
    int titleLeft = first.width, titleRight = -1;
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            if (Rgba(first, x, y) == title) {
                EXPECT_LT(y, 134) << x;
                titleLeft = std::min(titleLeft, x);
                titleRight = std::max(titleRight, x);
            }
    EXPECT_LT(titleLeft, 250);
    EXPECT_GT(titleRight, 400);
    // Below the band, everything that is not background lies in the figure's cut, and it moves there.
    bool figure = false, moves = false;
    for (int y = 134; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x) {
            const bool drawn = Rgba(first, x, y) != background;
            figure |= drawn;
            if (drawn) {
                EXPECT_TRUE(x >= 250 && x < 400) << x << "," << y;
            }
            for (const packer::Image& frame : gameOver.frames)
                moves |= Rgba(frame, x, y) != Rgba(first, x, y);
        }
    EXPECT_TRUE(figure);
    EXPECT_TRUE(moves);
}

TEST(GamePictures, TheEmptyHitPointDiffersFromTheFullOneInMostOfItsPixels) {
    const std::vector<Picture> sprites = DrawAll("sprite");
    const Picture& mushroom = Find(sprites, "spr_mushroom_hud");
    ASSERT_EQ(mushroom.frames.size(), 2u);
    int opaque = 0, differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (mushroom.frames[0].At(x, y)[3]) {
                ++opaque;
                differing += Rgba(mushroom.frames[0], x, y) != Rgba(mushroom.frames[1], x, y);
            }
    EXPECT_GT(opaque, 0);
    EXPECT_GE(differing * 2, opaque);
}

TEST(GamePictures, TheMessageBoxIsSolidUnderTheWholeTextArea) {
    // The message is wrapped at 465 pixels and centred on the box's centre, at most four lines of the
    // large font.
    const std::vector<Picture> sprites = DrawAll("sprite");
    const packer::Image& box = Find(sprites, "spr_textbox").frames.at(6);
    for (int y = 67 - 52; y <= 67 + 52; ++y)
        for (int x = 240 - 233; x <= 240 + 233; ++x)
            ASSERT_EQ(box.At(x, y)[3], 0xFF) << x << "," << y;
}

TEST(GamePictures, TheLogoLettersStayClearOfTheTitlesFigure) {
    const std::vector<Picture> sprites = DrawAll("sprite");
    const packer::Image& logo = Find(sprites, "spr_logo_new").frames.at(0);
    // The figure is drawn centred on (672, 360), 192 by 160 pixels.
    int letters = 0;
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x) {
            if (!logo.At(x, y)[3]) continue;
            ++letters;
            EXPECT_FALSE(x >= 576 && x < 768 && y >= 280 && y < 440) << x << "," << y;
        }
    EXPECT_GT(letters, 1000);
}

// The heroine's sprites: every frame in at least five of her palette's colours, outlined in the darkest
// all round, inside the box that the sprites' boxes give.
TEST(GamePictures, EveryFrameOfTheHeroineIsOutlinedAndShadedInHerPalette) {
    const std::vector<uint32_t> normal = packer::PaletteColours("normal");
    int sprites = 0;
    for (const Picture& sprite : DrawAll("sprite")) {
        if (sprite.name.rfind("spr_brisella", 0) != 0 || sprite.name.find("mask") != std::string::npos ||
            sprite.name.find("fireball") != std::string::npos)
            continue;
        ++sprites;
        for (size_t f = 0; f < sprite.frames.size(); ++f) {
            const packer::Image& frame = sprite.frames[f];
            std::set<uint32_t> used;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    const uint8_t* p = frame.At(x, y);
                    if (p[3] == 0) continue;
                    const uint32_t rgb = Rgba(frame, x, y) >> 8;
                    ASSERT_EQ(p[3], 0xFF) << sprite.name << " " << f << " at " << x << "," << y;
                    ASSERT_NE(std::find(normal.begin(), normal.end(), rgb), normal.end())
                        << sprite.name << " " << f << " at " << x << "," << y;
                    ASSERT_TRUE(x >= 28 && x <= 67 && y >= 15 && y <= 79)
                        << sprite.name << " " << f << " at " << x << "," << y;
                    used.insert(rgb);
                    bool edge = false;
                    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                        edge |= !frame.Inside(x + dx, y + dy) || frame.At(x + dx, y + dy)[3] == 0;
                    if (edge) {
                        ASSERT_EQ(rgb, normal[0])
                            << sprite.name << " " << f << " outline at " << x << "," << y;
                    }
                }
            EXPECT_GE(used.size(), 5u) << sprite.name << " frame " << f;
        }
    }
    EXPECT_EQ(sprites, 16);
}

TEST(GamePictures, TheEndArrowStandsOnAPostDownToItsBottomRow) {
    const Picture& arrow = Find(DrawAll("sprite"), "spr_endcourse_arrow");
    ASSERT_EQ(arrow.frames.size(), 17u);
    for (size_t f = 0; f < arrow.frames.size(); ++f)
        for (int y = 72; y < 144; ++y)
            for (int x = 58; x <= 69; ++x)
                ASSERT_EQ(arrow.frames[f].At(x, y)[3], 0xFF) << "frame " << f << " at " << x << "," << y;
}

// The closing message is drawn over the thank-you picture: it stays below the thank-you's words.
TEST(GamePictures, TheClosingMessageLiesApartFromTheThankYousWords) {
    const std::vector<Picture> sprites = DrawAll("sprite");
    const packer::Image& thanks = Find(sprites, "spr_thankyou").frames.at(0);
    const packer::Image& message = Find(sprites, "spr_happy_message").frames.at(0);
    constexpr uint32_t kWords = 0xF8D040FF;
    int wordsBottom = -1, messageTop = message.height;
    for (int y = 0; y < thanks.height; ++y)
        for (int x = 0; x < thanks.width; ++x) {
            if (Rgba(thanks, x, y) == kWords) wordsBottom = std::max(wordsBottom, y);
            if (message.At(x, y)[3]) messageTop = std::min(messageTop, y);
        }
    ASSERT_GE(wordsBottom, 0) << "the thank-you's words";
    ASSERT_LT(messageTop, message.height) << "the closing message";
    EXPECT_GT(messageTop, wordsBottom + 100);
}

// Words a player reads: the text pictures' sources, and the lines of the manifest that name them.
TEST(GamePictures, NoTextThePlayerReadsCallsItselfAStandIn) {
    const std::filesystem::path texts =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "assets" / "texts";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(texts)) {
        std::ifstream file(entry.path());
        std::stringstream content;
        content << file.rdbuf();
        std::string lower = content.str();
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* word : {"stand-in", "stand in", "standin", "placeholder"})
            EXPECT_EQ(lower.find(word), std::string::npos) << entry.path().filename() << ": " << word;
        ++files;
    }
    EXPECT_GT(files, 5);
}

} // namespace
