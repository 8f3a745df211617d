/*
 * Draws pictures that carry text: the cells of a sprite font, and frames described by a text file.
 * The file is first parsed whole into frames of insets and text blocks, then each picture is
 * painted in layers: background, insets, text. While parsing, the style is running state: a text
 * line copies the settings in force where it stands, and a new frame inherits those of the one
 * before. A failing step returns false and ends the picture.
 */
#include "tools/packer/TextPictures.h"

#include "tools/packer/CourseShots.h"
#include "tools/packer/FontRaster.h"
#include "tools/packer/GridPictures.h"
#include "tools/packer/Panels.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace packer {

namespace {

constexpr uint32_t kOutline = 0x202020FF;

// The settings in force at one point of the file. The background is taken from the frame once it
// is fully read, so it may stand anywhere in the frame; the others act on the text lines below
// them.
struct TextStyle {
    uint32_t background = 0;
    uint32_t colour = 0xFFFFFFFF;
    uint32_t outline = 0;
    int outlineWidth = 0;
    int size = 32;
    int top = -1; // the text block's top row; -1 centres it
    std::string font = "DejaVuSans-Bold.ttf";
};

// A picture under the text: a grid (its frame follows the sprite's frame), a framed course or a text box.
struct Inset {
    std::string kind; // "picture", "course" or "panel"
    std::string name; // the grid, the course's backdrop or the panel's ramp
    int x = 0, y = 0, scale = 1, width = 0, height = 0;
    // A course's: its room, where its view stands in it, and the rectangle of the view's screen shown
    // (its top-left corner and width; its height keeps the inset's shape).
    std::string room;
    int viewLeft = 0, viewTop = 0, cutLeft = 0, cutTop = 0, cutWidth = 0;
    // Needs a width above 0. The product is taken in 64 bits because ParseInset calls this before
    // the height has an upper limit. An inset of 160x90 with a cut 320 wide shows 320 * 90 / 160 =
    // 180 rows.
    int64_t CutHeight() const { return int64_t(cutWidth) * height / width; }
};

struct TextLine {
    std::string text;
    TextStyle style;
};

// Lines stacked under each other, each centred on one column.
struct TextBlock {
    int centre = -1; // -1: the picture's middle
    int top = -1;    // -1: the first line's style decides
    std::vector<TextLine> lines;
};

struct TextFrame {
    TextStyle style;
    // One block from the start, so text lines have a place to go before any "block" line.
    std::vector<TextBlock> blocks = std::vector<TextBlock>(1);
    std::vector<Inset> insets;
};

// Reads the words after the key by kind and returns whether they make a usable inset. The limits
// set here are what the drawing code relies on, as it does not check them again.
bool ParseInset(const std::string& kind, const std::string& value, Inset& inset) {
    std::stringstream words(value);
    inset.kind = kind;
    if (kind == "panel") {
        // A number that cannot be read leaves its field, and those after it, at 0, so the size
        // check also catches a short line.
        words >> inset.x >> inset.y >> inset.width >> inset.height;
        // The ramp's name may be left out. The failed read is expected here, so the stream's state
        // is not looked at afterwards.
        if (!(words >> inset.name)) inset.name = "night";
        return inset.width > 24 && inset.height > 24;
    }
    words >> inset.name >> inset.x >> inset.y;
    // The scale has to be given, even though the field has a default.
    if (kind == "picture") return (words >> inset.scale) && !inset.name.empty() && inset.scale > 0;
    words >> inset.width >> inset.height >> inset.room >> inset.viewLeft >> inset.viewTop >> inset.cutLeft >>
        inset.cutTop >> inset.cutWidth;
    // The order matters: width is known to be above 0 before CutHeight divides by it, and the
    // cut's width is known to fit before it is subtracted from the screen's. Together the tests
    // keep the cut inside the screen, so Scaled reads no pixel beyond it.
    return !words.fail() && inset.width > 0 && inset.height > 0 && inset.cutWidth > 0 &&
           inset.cutWidth <= kCourseScreenWidth && inset.cutLeft >= 0 &&
           inset.cutLeft <= kCourseScreenWidth - inset.cutWidth && inset.cutTop >= 0 &&
           inset.CutHeight() > 0 && inset.CutHeight() <= kCourseScreenHeight - inset.cutTop;
}

bool ReadTextFrames(const std::string& path, std::vector<TextFrame>& frames, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the text picture " + path;
        return false;
    }
    // A first frame is there before any line is read, so a file with one picture needs no "frame"
    // line, and the list is never empty on success.
    frames.assign(1, TextFrame{});
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::stringstream words(line);
        std::string key, value;
        words >> key;
        // The value is the rest of the line with its inner spaces, so a text may hold several
        // words. A "text" line with nothing after it adds a blank line that still takes up height.
        std::getline(words >> std::ws, value);
        // Fetched again for each line, because a "frame" line grows the vector and may move the
        // style this refers to.
        TextStyle& style = frames.back().style;
        bool ok = true;
        if (key.empty() || key[0] == '#') continue;
        if (key == "background")
            ok = ParseColour(value, style.background);
        else if (key == "colour")
            ok = ParseColour(value, style.colour);
        else if (key == "size")
            ok = (style.size = atoi(value.c_str())) > 0;
        else if (key == "top")
            ok = (style.top = atoi(value.c_str())) >= 0;
        else if (key == "outline") {
            std::stringstream parts(value);
            std::string colour;
            parts >> colour >> style.outlineWidth;
            // A width above 0 is required, so a colour alone is refused.
            ok = ParseColour(colour, style.outline) && style.outlineWidth > 0;
        } else if (key == "picture" || key == "course" || key == "panel") {
            frames.back().insets.emplace_back();
            ok = ParseInset(key, value, frames.back().insets.back());
        } else if (key == "font")
            style.font = value;
        else if (key == "text")
            frames.back().blocks.back().lines.push_back({value, style});
        else if (key == "block") {
            // Later text lines go to this block. Its column may be -1 for the middle, but its top
            // has to be a real row; leaving the top to the style is kept for a frame's first
            // block.
            TextBlock block;
            ok = sscanf(value.c_str(), "%d %d", &block.centre, &block.top) == 2 && block.top >= 0;
            frames.back().blocks.push_back(block);
        } else if (key == "frame")
            frames.push_back(TextFrame{style, std::vector<TextBlock>(1), {}});
        else
            ok = false;
        if (!ok) {
            error =
                path + ":" + std::to_string(number) + ": \"" + line + "\" is not a setting of a text picture";
            return false;
        }
    }
    return true;
}

// A rectangle of the screen scaled to the inset's size: each pixel the mean of the screen's pixels it
// covers, or the one it lies on where the inset is the larger.
Image Scaled(const Image& screen, int left, int top, int width, int height, int toWidth, int toHeight) {
    Image out(toWidth, toHeight);
    for (int y = 0; y < toHeight; ++y)
        for (int x = 0; x < toWidth; ++x) {
            // The source columns behind one output column, the end not included. Halving 320 to
            // 160, column 1 covers 2 and 3; doubling 100 to 200, columns 2 and 3 both take column
            // 1. The max keeps at least one column, so the count below is never 0.
            const int x0 = left + x * width / toWidth,
                      x1 = std::max(x0 + 1, left + (x + 1) * width / toWidth);
            const int y0 = top + y * height / toHeight,
                      y1 = std::max(y0 + 1, top + (y + 1) * height / toHeight);
            double sum[4] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int i = 0; i < 4; ++i)
                        sum[i] += screen.At(sx, sy)[i];
            const double count = double((x1 - x0) * (y1 - y0));
            for (int i = 0; i < 4; ++i)
                out.At(x, y)[i] = uint8_t(std::lround(sum[i] / count));
        }
    return out;
}

// A course as the player sees it at one place of its route, in a gold frame.
bool DrawCourseInset(const Inset& inset, const PictureRequest& request, Image& image, std::string& error) {
    // The manifest is optional in a request, and of the insets only a course needs it.
    if (!request.manifest) {
        error = "a course's picture needs the manifest of its room";
        return false;
    }
    Image screen;
    const CourseShot shot{inset.name, inset.room, inset.viewLeft, inset.viewTop};
    if (!DrawCourseShot(*request.manifest, request.assetFolder, shot, screen, error)) return false;
    // The cast cannot cut anything off: the parsed height was held to the screen's.
    const Image cut = Scaled(screen, inset.cutLeft, inset.cutTop, inset.cutWidth, int(inset.CutHeight()),
                             inset.width, inset.height);
    Palette palette;
    if (!ReadPalette(request.assetFolder, palette, error)) return false;
    uint32_t rims[4];
    // The frame's colours from the outside in.
    const char* names[4] = {"ink", "yellow1", "yellow3", "ink"};
    for (int i = 0; i < 4; ++i) {
        auto found = palette.names.find(names[i]);
        if (found == palette.names.end()) {
            error = std::string("the palette has no \"") + names[i] + "\" for a course's frame";
            return false;
        }
        rims[i] = palette.Rgba(found->second);
    }
    // Four filled rectangles, each a pixel smaller on every side, from 4 pixels outside the inset
    // to 1. Each leaves a one-pixel rim of the one before, and the course pasted last covers the
    // middle. The frame thus takes up 4 pixels beyond the inset's own place and size.
    for (int ring = 0; ring < 4; ++ring)
        for (int y = -4 + ring; y < inset.height + 4 - ring; ++y)
            for (int x = -4 + ring; x < inset.width + 4 - ring; ++x)
                image.Set(inset.x + x, inset.y + y, rims[ring]);
    Paste(image, cut, inset.x, inset.y);
    return true;
}

bool DrawPanelInset(const Inset& inset, int frame, const std::string& assetFolder, Image& image,
                    std::string& error) {
    Palette palette;
    if (!ReadPalette(assetFolder, palette, error)) return false;
    auto ramp = palette.rampNames.find(inset.name);
    auto rim = palette.names.find("yellow2"), ink = palette.names.find("ink");
    // All three lookups are tested together before any is used, since an end iterator must not be
    // read.
    if (ramp == palette.rampNames.end() || rim == palette.names.end() || ink == palette.names.end()) {
        error = "a text box needs a ramp of the palette (\"" + inset.name + "\"), yellow2 and ink";
        return false;
    }
    // Drawn on an image of its own, so the panel's coordinates start at 0, and then pasted into
    // place.
    Image panel(inset.width, inset.height);
    DrawPanel(panel, palette.ramps[size_t(ramp->second)], palette.Rgba(rim->second),
              palette.Rgba(ink->second), frame, 1);
    Paste(image, panel, inset.x, inset.y);
    return true;
}

bool DrawInset(const Inset& inset, int frame, const PictureRequest& request, Image& image,
               std::string& error) {
    if (inset.kind == "course") return DrawCourseInset(inset, request, image, error);
    if (inset.kind == "panel") return DrawPanelInset(inset, frame, request.assetFolder, image, error);
    std::vector<Image> frames;
    // Asks for the frames up to the wanted one and uses the last: for frame 2 three are made.
    if (!GridFrames({"grid:" + inset.name, 1, 1, frame + 1, inset.scale, request.assetFolder}, inset.name,
                    frames, error))
        return false;
    Paste(image, frames.back(), inset.x, inset.y);
    return true;
}

void DrawLine(FontRaster& raster, const TextLine& line, int centre, int baseline, Image& image) {
    const int x = centre - raster.Measure(line.text) / 2;
    const int rim = line.style.outlineWidth;
    // The outline is the text drawn again at each offset of a square around it: a width of 2 takes
    // 24 draws. Width 0 skips the loop. The text itself comes last, or its outline would cover it.
    for (int dy = -rim; dy <= rim && rim > 0; ++dy)
        for (int dx = -rim; dx <= rim; ++dx)
            if (dx || dy) raster.Draw(image, line.text, x + dx, baseline + dy, line.style.outline);
    raster.Draw(image, line.text, x, baseline, line.style.colour);
}

bool DrawBlock(const TextBlock& block, Image& image, std::string& error) {
    // A frame's first block stays empty when its text all follows a "block" line. Without this
    // return, lines.front() below would read an empty vector.
    if (block.lines.empty()) return true;
    // One raster a line: lines of a block may differ in size and font.
    std::vector<std::unique_ptr<FontRaster>> rasters;
    int height = 0;
    // The fonts are opened and the heights added up before anything is drawn, since centring needs
    // the height of the whole block.
    for (const TextLine& line : block.lines) {
        rasters.push_back(std::make_unique<FontRaster>());
        if (!rasters.back()->Open(DejaVuPath(line.style.font), line.style.size, error)) return false;
        height += rasters.back()->LineHeight();
    }
    const int styleTop = block.lines.front().style.top;
    // The block's own top comes first, then the style of its first line, then the middle: lines of
    // 40 and 30 in a picture 200 high start at row 65. The tops of later lines' styles are not
    // used.
    int top = block.top >= 0 ? block.top : styleTop >= 0 ? styleTop : (image.height - height) / 2;
    const int centre = block.centre >= 0 ? block.centre : image.width / 2;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        // Text is placed by its baseline, which lies the font's ascender below the line's top.
        DrawLine(*rasters[i], block.lines[i], centre, top + rasters[i]->Ascender(), image);
        top += rasters[i]->LineHeight();
    }
    return true;
}

bool DrawTextFrame(const TextFrame& frame, int index, const PictureRequest& request, Image& image,
                   std::string& error) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.Set(x, y, frame.style.background);
    for (const Inset& inset : frame.insets)
        if (!DrawInset(inset, index, request, image, error)) return false;
    for (const TextBlock& block : frame.blocks)
        if (!DrawBlock(block, image, error)) return false;
    return true;
}

} // namespace

// The order ties a frame to its character: '!' is frame 0, the backquote 63, '{' 64. The gap
// leaves out the lower-case letters, and the space is missing too, 68 characters in all. Changing
// the order would change which frame shows which character.
std::vector<char> SpriteFontCharacters() {
    std::vector<char> characters;
    for (char c = 33; c <= 96; ++c)
        characters.push_back(c);
    for (char c = 123; c <= 126; ++c)
        characters.push_back(c);
    return characters;
}

bool GlyphFrames(const PictureRequest& request, int cell, std::vector<Image>& frames, std::string& error) {
    if (cell < 4 || cell != request.width || cell != request.height) {
        error = "\"glyphs\" needs a cell of the sprite's width and height";
        return false;
    }
    FontRaster raster;
    // Two pixels less than the cell, to leave room for the outline on both sides.
    if (!raster.Open(DejaVuPath("DejaVuSansMono-Bold.ttf"), cell - 2, error)) return false;
    const std::vector<char> characters = SpriteFontCharacters();
    FontRaster::Glyph glyph;
    for (int f = 0; f < request.frames; ++f) {
        Image image(cell, cell);
        // Frames past the last character, and characters that do not render, stay blank but are
        // still added, so the count of frames is the one asked for.
        if (size_t(f) < characters.size() && raster.Render(uint8_t(characters[size_t(f)]), glyph)) {
            // Centred by the glyph's own size and not set on a shared baseline, so a full stop
            // sits in the middle of its cell.
            const int x = (cell - glyph.width) / 2, y = (cell - glyph.height) / 2;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy) PasteGlyph(image, glyph, x + dx, y + dy, kOutline);
            PasteGlyph(image, glyph, x, y, 0xFFFFFFFF);
        }
        frames.push_back(std::move(image));
    }
    return true;
}

bool TextFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                std::string& error) {
    const size_t comma = argument.find(',');
    // The number after the comma is the first text frame to use; without one it is 0.
    const int first = comma == std::string::npos ? 0 : atoi(argument.c_str() + comma + 1);
    std::vector<TextFrame> texts;
    if (!ReadTextFrames(request.assetFolder + "/texts/" + argument.substr(0, comma) + ".txt", texts, error))
        return false;
    for (int f = 0; f < request.frames; ++f) {
        Image image(request.width, request.height);
        // The texts wrap around: with 4 of them and a first of 3, sprite frame 1 shows text 0. The
        // insets get the sprite's own frame number f, so a grid keeps moving even while one text
        // repeats.
        if (!DrawTextFrame(texts[size_t(first + f) % texts.size()], f, request, image, error)) return false;
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
