#include "tools/packer/TextPictures.h"

#include "tools/packer/FontRaster.h"

#include <fstream>
#include <sstream>

namespace packer {

namespace {

constexpr uint32_t kOutline = 0x202020FF;

struct TextStyle {
    uint32_t background = 0;
    uint32_t colour = 0xFFFFFFFF;
    int size = 32;
    std::string font = "DejaVuSans-Bold.ttf";
};

struct TextFrame {
    TextStyle style;
    std::vector<std::string> lines;
};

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
        else if (key == "font")
            style.font = value;
        else if (key == "text")
            frames.back().lines.push_back(value);
        else if (key == "frame")
            frames.push_back(TextFrame{style, {}});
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

bool DrawTextFrame(const TextFrame& frame, Image& image, std::string& error) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.Set(x, y, frame.style.background);
    if (frame.lines.empty()) return true;
    FontRaster raster;
    if (!raster.Open(DejaVuPath(frame.style.font), frame.style.size, error)) return false;
    const int lineHeight = raster.LineHeight();
    int baseline = (image.height - lineHeight * int(frame.lines.size())) / 2 + raster.Ascender();
    for (const std::string& line : frame.lines) {
        raster.Draw(image, line, (image.width - raster.Measure(line)) / 2, baseline, frame.style.colour);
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
        if (!DrawTextFrame(texts[size_t(first + f) % texts.size()], image, error)) return false;
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
