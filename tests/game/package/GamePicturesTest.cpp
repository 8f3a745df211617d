// The game's pictures as the packer draws them from the manifest: sprites that look like what they are
// (shaded, animated), backdrops that are scenery rather than bands, the heroine outlined and shaded in
// her palette's colours, the arrow on its post, and the pictures whose layout the game's screens rely on
// (the game-over band and figure, the empty hit point, the message box, the logo beside the title's
// figure, the closing message apart from the thank-you's words); and words that name the game's makers.
#include "tests/game/package/GameManifest.h"
#include "tools/packer/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

struct Picture {
    std::string name;
    std::vector<packer::Image> frames;
};

// Which pictures a test reads: drawing every one costs seconds, under the sanitizers many.
using Wanted = std::function<bool(const std::string& name)>;
Wanted Named(std::set<std::string> names) {
    return [names = std::move(names)](const std::string& name) { return names.count(name) > 0; };
}
Wanted NamedFrom(const std::string& prefix) {
    return [prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; };
}

// The pictures of one kind of the game's manifest (those wanted, or all), drawn.
std::vector<Picture> DrawAll(const std::string& kind, const Wanted& wanted = nullptr) {
    packer::Manifest manifest;
    std::string error;
    EXPECT_TRUE(ParseGameManifest(manifest, error)) << error;
    std::vector<Picture> pictures;
    for (const packer::ManifestAsset& asset : manifest.assets) {
        if (asset.kind != kind || (wanted && !wanted(asset.name))) continue;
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
        request.manifest = &manifest;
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
// masks of the screen transitions, font glyphs, markers nobody sees and the see-through glow of course
// 6's nightfall.
bool Exempt(const std::string& name) {
    static const std::set<std::string> markers = {"spr_close_screen_effect",
                                                  "spr_close_screen_effect2",
                                                  "spr_solid_bigger",
                                                  "spr_ice",
                                                  "spr_plat",
                                                  "spr_ice_plat"};
    return markers.count(name) || name.rfind("spr_palette_", 0) == 0 || name.rfind("spr_font", 0) == 0 ||
           name.find("mask") != std::string::npos || name == "spr_p_pushed" ||
           name.find("hill_") != std::string::npos || name.rfind("spr_c6_transition", 0) == 0;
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
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_game_over"}));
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
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_mushroom_hud"}));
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
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_textbox"}));
    const packer::Image& box = Find(sprites, "spr_textbox").frames.at(6);
    for (int y = 67 - 52; y <= 67 + 52; ++y)
        for (int x = 240 - 233; x <= 240 + 233; ++x)
            ASSERT_EQ(box.At(x, y)[3], 0xFF) << x << "," << y;
}

TEST(GamePictures, TheLogoLettersStayClearOfTheTitlesFigure) {
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_logo_new"}));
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
    for (const Picture& sprite : DrawAll("sprite", NamedFrom("spr_brisella"))) {
        if (sprite.name.find("mask") != std::string::npos ||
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
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_endcourse_arrow"}));
    const Picture& arrow = Find(sprites, "spr_endcourse_arrow");
    ASSERT_EQ(arrow.frames.size(), 17u);
    for (size_t f = 0; f < arrow.frames.size(); ++f)
        for (int y = 72; y < 144; ++y)
            for (int x = 58; x <= 69; ++x)
                ASSERT_EQ(arrow.frames[f].At(x, y)[3], 0xFF) << "frame " << f << " at " << x << "," << y;
}

// The closing message is drawn over the thank-you picture: it stays below the thank-you's words.
TEST(GamePictures, TheClosingMessageLiesApartFromTheThankYousWords) {
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_thankyou", "spr_happy_message"}));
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

const packer::ManifestAsset* RoomLine(const packer::Manifest& manifest, const std::string& room) {
    for (const packer::ManifestAsset& asset : manifest.assets)
        if (asset.kind == "room" && asset.name == room) return &asset;
    return nullptr;
}

// Course 1's four layers, farthest first, as its controller places them: a layer's top lies at
// base + floor((view top - offset) * speed) in the room.
struct CourseOneLayer {
    const char* name;
    double speed, offset, base;
};
constexpr CourseOneLayer kCourseOneLayers[] = {
    {"bg_4", 0.9, 82, 22}, {"bg_3", 0.8, 282, 22}, {"bg_2", 0.7, 0, 252}, {"bg_1", 0.6, 0, 252}};

// The first screen row at which no layer is opaque in some column, or -1.
int UncoveredRow(const std::vector<const packer::Image*>& layers, int viewTop, int viewHeight) {
    for (int row = 0; row < viewHeight; ++row)
        for (int x = 0; x < layers[0]->width; ++x) {
            bool covered = false;
            for (size_t i = 0; i < layers.size() && !covered; ++i) {
                const CourseOneLayer& layer = kCourseOneLayers[i];
                const int top =
                    int(layer.base + std::floor((viewTop - layer.offset) * layer.speed)) - viewTop;
                const int y = row - top;
                covered = y >= 0 && y < layers[i]->height && layers[i]->At(x, y)[3] == 0xFF;
            }
            if (!covered) return row;
        }
    return -1;
}

// From 200 pixels above to 200 below where it stands at the spawn point, the view of course 1 shows its
// backdrop's layers in every row, with no row of the clear colour between the sky and the hills.
TEST(GamePictures, TheFirstCoursesLayersCoverTheScreenWhereverTheViewStands) {
    packer::Manifest manifest;
    std::string error;
    ASSERT_TRUE(ParseGameManifest(manifest, error)) << error;
    const packer::ManifestAsset* room = RoomLine(manifest, "rm_course1");
    ASSERT_TRUE(room);
    int width = 0, height = 0, viewWidth = 0, viewHeight = 0;
    sscanf(room->fields.at("size").c_str(), "%dx%d", &width, &height);
    sscanf(room->fields.at("view").c_str(), "%dx%d", &viewWidth, &viewHeight);
    // The spawn point stands on the ground at y 704; the view centred on her stops at the room's bottom.
    const int spawnTop = std::min(704 - viewHeight / 2, height - viewHeight);
    const std::vector<Picture> backgrounds = DrawAll("background", Named({"bg_4", "bg_3", "bg_2", "bg_1"}));
    std::vector<const packer::Image*> layers;
    for (const CourseOneLayer& layer : kCourseOneLayers)
        layers.push_back(&Find(backgrounds, layer.name).frames.at(0));
    for (int viewTop = spawnTop - 200; viewTop <= spawnTop + 200; viewTop += 4)
        EXPECT_EQ(UncoveredRow(layers, viewTop, viewHeight), -1) << "the view's top at " << viewTop;
}

// Relative luminance as contrast ratios take it: the colour's channels made linear and weighted.
double RelativeLuminance(const uint8_t* p) {
    auto linear = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

double MeanOpaqueLuminance(const packer::Image& image) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y)[3] == 0xFF) sum += RelativeLuminance(image.At(x, y)), ++count;
    return count ? sum / count : 0;
}

// The sky course's sky as the view shows it from a view top: the sky fixed to the view and the three
// banks of cloud, each repeated downwards from its own place; the mean luminance of each screen row.
std::vector<double> SkyCourseRows(const std::vector<Picture>& backgrounds, int viewTop) {
    const packer::Image& sky = Find(backgrounds, "bg_sky_darker").frames.at(0);
    packer::Image view = sky;
    const std::pair<const char*, double> banks[] = {
        {"bg_clouds_farthest2", 0.9}, {"bg_clouds_farther2", 0.8}, {"bg_clouds_closer2", 0.7}};
    for (const auto& [name, speed] : banks) {
        const packer::Image& bank = Find(backgrounds, name).frames.at(0);
        const int top = int(std::floor(viewTop * speed)) - viewTop;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const uint8_t* over =
                    bank.At(x % bank.width, ((y - top) % bank.height + bank.height) % bank.height);
                uint8_t* under = view.At(x, y);
                const double a = over[3] / 255.0;
                for (int i = 0; i < 3; ++i)
                    under[i] = uint8_t(std::lround(over[i] * a + under[i] * (1 - a)));
            }
    }
    std::vector<double> rows;
    for (int y = 0; y < view.height; ++y) {
        double sum = 0;
        for (int x = 0; x < view.width; ++x)
            sum += RelativeLuminance(view.At(x, y));
        rows.push_back(sum / view.width);
    }
    return rows;
}

// Its clouds to stand on stand out from every row of the sky course's sky (a contrast of 3 to 1 or more),
// and the sky changes smoothly from row to row wherever the view stands.
TEST(GamePictures, TheSkyCoursesCloudPlatformsStandOutFromASmoothSky) {
    const std::vector<Picture> backgrounds = DrawAll(
        "background", Named({"bg_sky_darker", "bg_clouds_farthest2", "bg_clouds_farther2", "bg_clouds_closer2", "tl_c3"}));
    const std::vector<Picture> sprites = DrawAll("sprite", Named({"spr_moving_platform_sky", "spr_path_platform_sky"}));
    double brightest = 0;
    for (int viewTop = 0; viewTop <= 1188; viewTop += 132) {
        const std::vector<double> rows = SkyCourseRows(backgrounds, viewTop);
        for (size_t y = 1; y < rows.size(); ++y)
            EXPECT_LE(std::abs(rows[y] - rows[y - 1]), 0.25 * std::max({rows[y], rows[y - 1], 0.02}))
                << "row " << y << " with the view's top at " << viewTop;
        brightest = std::max(brightest, *std::max_element(rows.begin(), rows.end()));
    }
    for (const char* platform : {"spr_moving_platform_sky", "spr_path_platform_sky"}) {
        const double luminance = MeanOpaqueLuminance(Find(sprites, platform).frames.at(0));
        EXPECT_GE((luminance + 0.05) / (brightest + 0.05), 3.0) << platform;
    }
    // The map's clouds, the ground and one-way platforms of its tile set.
    const double tiles = MeanOpaqueLuminance(Find(backgrounds, "tl_c3").frames.at(0));
    EXPECT_GE((tiles + 0.05) / (brightest + 0.05), 3.0) << "tl_c3";
}

// Course 6's nightfall is drawn over the blending day and night layers in every frame: a glow they show
// through, never a picture of its own that hides their hills or adds a sun.
TEST(GamePictures, TheNightfallsFramesAreSeeThrough) {
    const std::vector<Picture> sprites =
        DrawAll("sprite", Named({"spr_c6_transition_sky", "spr_c6_transition_1", "spr_c6_transition_0"}));
    for (const char* name : {"spr_c6_transition_sky", "spr_c6_transition_1", "spr_c6_transition_0"}) {
        const Picture& glow = Find(sprites, name);
        ASSERT_EQ(glow.frames.size(), 100u) << name;
        int drawn = 0;
        for (const packer::Image& frame : glow.frames)
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; x += 7) {
                    ASSERT_LE(frame.At(x, y)[3], 200) << name << " at " << x << "," << y;
                    drawn += frame.At(x, y)[3] > 0;
                }
        EXPECT_GT(drawn, 0) << name;
    }
}

} // namespace
