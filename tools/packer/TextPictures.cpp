#include "tools/packer/TextPictures.h"

#include "tools/packer/Backdrops.h"
#include "tools/packer/FontRaster.h"
#include "tools/packer/GridPictures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace packer {

namespace {

constexpr uint32_t kOutline = 0x202020FF;

struct TextStyle {
    uint32_t background = 0;
    uint32_t colour = 0xFFFFFFFF;
    uint32_t outline = 0;
    int outlineWidth = 0;
    int size = 32;
    int top = -1; // the text block's top row; -1 centres it
    std::string font = "DejaVuSans-Bold.ttf";
};

// A picture under the text: a grid (its frame follows the sprite's frame) or a framed scene.
struct Inset {
    bool scene = false;
    std::string name;
    int x = 0, y = 0, scale = 1, width = 0, height = 0;
};

struct TextFrame {
    TextStyle style;
    std::vector<std::string> lines;
    std::vector<Inset> insets;
};

bool ParseInset(const std::string& kind, const std::string& value, Inset& inset) {
    std::stringstream words(value);
    inset.scene = kind == "scene";
    words >> inset.name >> inset.x >> inset.y;
    if (inset.scene)
        words >> inset.width >> inset.height;
    else
        words >> inset.scale;
    return !words.fail() && !inset.name.empty() &&
           (inset.scene ? inset.width > 0 && inset.height > 0 : inset.scale > 0);
}

bool ReadTextFrames(const std::string& path, std::vector<TextFrame>& frames, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the text picture " + path;
        return false;
    }
    frames.assign(1, TextFrame{});
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::stringstream words(line);
        std::string key, value;
        words >> key;
        std::getline(words >> std::ws, value);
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
            ok = ParseColour(colour, style.outline) && style.outlineWidth > 0;
        } else if (key == "picture" || key == "scene") {
            frames.back().insets.emplace_back();
            ok = ParseInset(key, value, frames.back().insets.back());
        } else if (key == "font")
            style.font = value;
        else if (key == "text")
            frames.back().lines.push_back(value);
        else if (key == "frame")
            frames.push_back(TextFrame{style, {}, {}});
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

void Paste(Image& image, const Image& picture, int left, int top) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* pixel = picture.At(x, y);
            if (pixel[3] == 0 || !image.Inside(left + x, top + y)) continue;
            const double a = pixel[3] / 255.0;
            uint8_t* under = image.At(left + x, top + y);
            for (int i = 0; i < 3; ++i)
                under[i] = uint8_t(std::lround(pixel[i] * a + under[i] * (1 - a)));
            under[3] = std::max(under[3], pixel[3]);
        }
}

// A scene as the course shows it, cut to the inset's shape from the bottom of the view, in a gold frame.
bool DrawSceneInset(const Inset& inset, const std::string& assetFolder, Image& image, std::string& error) {
    Image view(960, 540);
    if (!DrawView(assetFolder, inset.name, view, error)) return false;
    const int cutHeight = std::min(view.height, view.width * inset.height / inset.width);
    Image cut(inset.width, inset.height);
    for (int y = 0; y < inset.height; ++y)
        for (int x = 0; x < inset.width; ++x)
            memcpy(
                cut.At(x, y),
                view.At(x * view.width / inset.width, view.height - cutHeight + y * cutHeight / inset.height),
                4);
    Palette palette;
    if (!ReadPalette(assetFolder, palette, error)) return false;
    uint32_t rims[4];
    const char* names[4] = {"ink", "yellow1", "yellow3", "ink"};
    for (int i = 0; i < 4; ++i) {
        auto found = palette.names.find(names[i]);
        if (found == palette.names.end()) {
            error = std::string("the palette has no \"") + names[i] + "\" for a scene's frame";
            return false;
        }
        rims[i] = palette.Rgba(found->second);
    }
    for (int ring = 0; ring < 4; ++ring)
        for (int y = -4 + ring; y < inset.height + 4 - ring; ++y)
            for (int x = -4 + ring; x < inset.width + 4 - ring; ++x)
                image.Set(inset.x + x, inset.y + y, rims[ring]);
    Paste(image, cut, inset.x, inset.y);
    return true;
}

bool DrawInset(const Inset& inset, int frame, const std::string& assetFolder, Image& image,
               std::string& error) {
    if (inset.scene) return DrawSceneInset(inset, assetFolder, image, error);
    std::vector<Image> frames;
    PictureRequest request{"grid:" + inset.name, 1, 1, frame + 1, inset.scale, assetFolder};
    if (!GridFrames(request, inset.name, frames, error)) return false;
    Paste(image, frames.back(), inset.x, inset.y);
    return true;
}

bool DrawTextFrame(const TextFrame& frame, int index, const std::string& assetFolder, Image& image,
                   std::string& error) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.Set(x, y, frame.style.background);
    for (const Inset& inset : frame.insets)
        if (!DrawInset(inset, index, assetFolder, image, error)) return false;
    if (frame.lines.empty()) return true;
    FontRaster raster;
    if (!raster.Open(DejaVuPath(frame.style.font), frame.style.size, error)) return false;
    const int lineHeight = raster.LineHeight();
    const int top =
        frame.style.top >= 0 ? frame.style.top : (image.height - lineHeight * int(frame.lines.size())) / 2;
    int baseline = top + raster.Ascender();
    const int rim = frame.style.outlineWidth;
    for (const std::string& line : frame.lines) {
        const int x = (image.width - raster.Measure(line)) / 2;
        for (int dy = -rim; dy <= rim && rim > 0; ++dy)
            for (int dx = -rim; dx <= rim; ++dx)
                if (dx || dy) raster.Draw(image, line, x + dx, baseline + dy, frame.style.outline);
        raster.Draw(image, line, x, baseline, frame.style.colour);
        baseline += lineHeight;
    }
    return true;
}

} // namespace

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
    if (!raster.Open(DejaVuPath("DejaVuSansMono-Bold.ttf"), cell - 2, error)) return false;
    const std::vector<char> characters = SpriteFontCharacters();
    FontRaster::Glyph glyph;
    for (int f = 0; f < request.frames; ++f) {
        Image image(cell, cell);
        if (size_t(f) < characters.size() && raster.Render(uint8_t(characters[size_t(f)]), glyph)) {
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
    const int first = comma == std::string::npos ? 0 : atoi(argument.c_str() + comma + 1);
    std::vector<TextFrame> texts;
    if (!ReadTextFrames(request.assetFolder + "/texts/" + argument.substr(0, comma) + ".txt", texts, error))
        return false;
    for (int f = 0; f < request.frames; ++f) {
        Image image(request.width, request.height);
        if (!DrawTextFrame(texts[size_t(first + f) % texts.size()], f, request.assetFolder, image, error))
            return false;
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
