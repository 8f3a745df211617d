/*
 * Turns a generator text such as "fill:FF0000" into the frames of a picture. The part before the
 * first colon chooses the kind and the rest is its argument. Grids, scenes, panels, arrows,
 * glyphs, texts, tiles and the player go to functions of their own, while simple kinds are checked
 * and then drawn here frame by frame. Colours are RGBA words with red in the top byte, and drawing
 * goes through Image::Set, which ignores pixels outside the image.
 */
#include "tools/packer/Pictures.h"

#include "tools/packer/Backdrops.h"
#include "tools/packer/GridPictures.h"
#include "tools/packer/Heroine.h"
#include "tools/packer/Panels.h"
#include "tools/packer/TextPictures.h"
#include "tools/packer/TileSets.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace packer {

uint32_t Opaque(uint32_t rgb) {
    // The shift makes room for an alpha of FF: 0xE05000 becomes 0xE05000FF. Bits above the low 24
    // are lost.
    return rgb << 8 | 0xFF;
}

void Image::Set(int x, int y, uint32_t rgbaColour) {
    // The drawing helpers rely on this clipping and do not check their own bounds.
    if (!Inside(x, y)) return;
    uint8_t* pixel = At(x, y);
    // Byte 0 takes the top eight bits, so memory holds red, green, blue, alpha on every machine.
    for (int i = 0; i < 4; ++i)
        pixel[i] = static_cast<uint8_t>(rgbaColour >> (24 - 8 * i));
}

namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    // An empty text gives no parts at all and a separator at the end adds none, so callers must
    // check the count before indexing. An empty part in the middle is kept.
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

uint32_t Darker(uint32_t rgba) {
    // Alpha is kept as it is and the three colour bytes are halved: 0xFF8040FF gives 0x7F4020FF.
    uint32_t out = rgba & 0xFF;
    for (int shift = 8; shift < 32; shift += 8)
        out |= (((rgba >> shift) & 0xFF) / 2) << shift;
    return out;
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Blends alpha like the colours. The share must lie in 0..1, since a byte result outside
        // 0..255 would spill into its neighbours.
        double value = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        out |= static_cast<uint32_t>(std::lround(value)) << shift;
    }
    return out;
}

void FillEllipse(Image& image, double cx, double cy, double rx, double ry, uint32_t colour) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Tests pixel centres, so an ellipse with half the image's size as radii touches all
            // four sides evenly. Neither radius may be 0.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) image.Set(x, y, colour);
        }
}

void FillRect(Image& image, int left, int top, int width, int height, uint32_t colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            image.Set(x, y, colour);
}

// ---- Procedural pictures ----

void DrawShape(Image& image, uint32_t colour, int frame, int frameCount) {
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    // The smaller ellipse drawn next leaves about two pixels of this one as a dark rim. The lower
    // limits of 1 there keep radii of tiny pictures above 0.
    FillEllipse(image, cx, cy, cx, cy, Darker(colour));
    FillEllipse(image, cx, cy, std::max(cx - 2, 1.0), std::max(cy - 2, 1.0), colour);
    // At most eight positions, so long animations share their pages' entries.
    const int positions = std::min(frameCount, 8);
    // A dot circles the middle, 45 degrees a step when there are eight positions. In a 20-frame
    // animation frame 9 repeats frame 1.
    const double angle = 2 * std::numbers::pi * (frame % std::max(positions, 1)) / std::max(positions, 1);
    FillEllipse(image, cx + cos(angle) * cx / 2, cy + sin(angle) * cy / 2, std::max(cx / 5, 1.0),
                std::max(cy / 5, 1.0), Mix(colour, 0xFFFFFFFF, 0.6));
}

void DrawSlope(Image& image, const std::string& slope, uint32_t colour) {
    // Fills from the surface row down to the bottom, with the surface row itself darker. Rows
    // above the image are clipped.
    for (int x = 0; x < image.width; ++x)
        for (int y = SlopeSurfaceRow(slope, x); y < image.height; ++y)
            image.Set(x, y, y == SlopeSurfaceRow(slope, x) ? Darker(colour) : colour);
}

// Rows from `fromRow` to before `toRow` shade from one colour to the other.
void DrawGradient(Image& image, uint32_t top, uint32_t bottom, int fromRow, int toRow) {
    for (int y = fromRow; y < toRow; ++y) {
        // Divides by one less than the row count so the last row gets the full second colour; the
        // maximum covers a single row.
        const uint32_t colour = Mix(top, bottom, double(y - fromRow) / std::max(toRow - fromRow - 1, 1));
        for (int x = 0; x < image.width; ++x)
            image.Set(x, y, colour);
    }
}

// Hills whose period divides the width, so the picture tiles sideways.
void DrawHills(Image& image, uint32_t colour, uint32_t seed) {
    // One to three whole waves across the width, and twice that for the smaller ripple, so the
    // left and right edges meet.
    const int waves = 1 + int(seed % 3);
    const double phase = (seed % 97) / 97.0 * 2 * std::numbers::pi;
    for (int x = 0; x < image.width; ++x) {
        const double t = 2 * std::numbers::pi * x / image.width;
        const int surface =
            int(image.height * (0.5 + 0.2 * sin(waves * t + phase) + 0.08 * sin(2 * waves * t + 2 * phase)));
        // Bands of 24 rows follow the surface downwards, alternating between the colour and its
        // darker form.
        for (int y = std::max(surface, 0); y < image.height; ++y)
            image.Set(x, y, ((y - surface) / 24) % 2 ? Darker(colour) : colour);
    }
}

void DrawIris(Image& image, const std::string& shape) {
    // Opaque black over everything. The ellipses below then cut the hole with colour 0, which
    // works because Set replaces a pixel, alpha included, instead of blending.
    FillRect(image, 0, 0, image.width, image.height, 0x000000FF);
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    if (shape == "figure") {
        // A heart-like figure about 480 by 550 pixels: two lobes over a rounded point.
        FillEllipse(image, cx - 120, cy - 120, 130, 150, 0);
        FillEllipse(image, cx + 120, cy - 120, 130, 150, 0);
        FillEllipse(image, cx, cy + 40, 180, 235, 0);
    } else {
        // Any shape other than "figure" gets a round hole of radius 60.
        FillEllipse(image, cx, cy, 60, 60, 0);
    }
}

// Sets the message and returns false, so that a caller can report and leave in one statement.
bool Fault(std::string& error, const std::string& message) {
    error = message;
    return false;
}

} // namespace

bool ParseColour(const std::string& text, uint32_t& out) {
    // Checking length and digits first means the conversion below cannot throw and its value fits
    // in 32 bits.
    if ((text.size() != 6 && text.size() != 8) ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    // Six digits carry no alpha, so the colour becomes opaque; eight digits already end in it.
    if (text.size() == 6) out = out << 8 | 0xFF;
    return true;
}

int SlopeSurfaceRow(const std::string& slope, int c) {
    // The surface row at column c of a 32-pixel tile, in steps of two rows. The gentle slopes span
    // two tiles: up3 climbs from row 30 to 16 and up2 goes on from 14 to 0, while down2 falls from
    // 0 to 14 and down3 from 16 to 30.
    if (slope == "up1") return 30 - 2 * (c / 2);
    if (slope == "down1") return 2 * (c / 2);
    if (slope == "up2") return 14 - 2 * (c / 4);
    if (slope == "up3") return 30 - 2 * (c / 4);
    if (slope == "down2") return 2 * (c / 4);
    if (slope == "down3") return 16 + 2 * (c / 4);
    // Marks an unknown name. Known slopes give 0 or more at column 0, which is where
    // GeneratePicture tests for it.
    return -1;
}

std::vector<uint32_t> PaletteColours(const std::string& name) {
    if (name == "normal")
        return {0x000000, 0xE05000, 0xFFA000, 0x787878, 0xFFD8A0, 0x48A810, 0xE8D020, 0xFFFFFF};
    if (name == "fire")
        return {0x000000, 0xE05000, 0xFFA000, 0xB01030, 0xFFD8A0, 0xB01030, 0xB01030, 0xFFFFFF};
    if (name == "ice")
        return {0x000000, 0x4060F8, 0xFFA000, 0x4060F8, 0xFFD8A0, 0x90D0FF, 0x90D0FF, 0xFFFFFF};
    return {};
}

void Paste(Image& image, const Image& picture, int left, int top) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* pixel = picture.At(x, y);
            // Transparent pixels leave the image untouched, and parts beyond its edges are
            // dropped, so a picture may be pasted partly outside.
            if (pixel[3] == 0 || !image.Inside(left + x, top + y)) continue;
            const double a = pixel[3] / 255.0;
            uint8_t* under = image.At(left + x, top + y);
            for (int i = 0; i < 3; ++i)
                under[i] = uint8_t(std::lround(pixel[i] * a + under[i] * (1 - a)));
            // Keeps the higher alpha, so pasting something translucent on an opaque place leaves
            // it opaque.
            under[3] = std::max(under[3], pixel[3]);
        }
}

bool GeneratePicture(const PictureRequest& request, std::vector<Image>& frames, std::string& error) {
    frames.clear();
    // Splits at the first colon, so later ones stay in the argument. Without a colon the whole
    // text is the kind and the argument is empty.
    const size_t colon = request.generator.find(':');
    const std::string kind = request.generator.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : request.generator.substr(colon + 1);
    const std::vector<std::string> arguments = SplitOn(argument, ',');
    // Checked before any drawing, since the code below divides by sizes and frame counts.
    if (request.width <= 0 || request.height <= 0 || request.frames <= 0 || request.scale <= 0)
        return Fault(error, "a picture needs a size, a frame count and a scale above 0");
    // From here to the player, the kind's own function checks the argument and fills the frames;
    // the checks further down do not apply to it.
    if (kind == "grid") return GridFrames(request, argument, frames, error);
    if (kind == "scene") return SceneFrames(request, argument, frames, error);
    if (kind == "panel") return PanelFrames(request, argument, frames, error);
    if (kind == "arrow") return ArrowFrames(request, frames, error);
    if (kind == "glyphs") return GlyphFrames(request, std::atoi(argument.c_str()), frames, error);
    if (kind == "text") return TextFrames(request, argument, frames, error);
    if (kind == "tiles") return TileSetFrames(request, argument, frames, error);
    if (kind == "player") return HeroineFrames(request, argument, frames, error);

    uint32_t first = 0, second = 0;
    const bool oneColour = !arguments.empty() && ParseColour(arguments[0], first);
    // Needs a valid first colour as well, so a true result means both colours are set.
    const bool twoColours = oneColour && arguments.size() > 1 && ParseColour(arguments[1], second);
    const std::vector<uint32_t> palette = PaletteColours(argument);
    // Arguments are checked before the loop, so a bad one fails with the frame list still empty.
    if ((kind == "fill" || kind == "shape" || kind == "hills") && !oneColour)
        return Fault(error, "\"" + kind + "\" needs a colour RRGGBB[AA]");
    if (kind == "gradient" && !twoColours) return Fault(error, "\"gradient\" needs two colours");
    const std::string slope = arguments.empty() ? "" : arguments[0];
    // Used when the slope's argument names no colour of its own.
    uint32_t slopeColour = 0x8C5A2CFF;
    if (kind == "slope" && arguments.size() > 1 && !ParseColour(arguments[1], slopeColour))
        return Fault(error, "\"slope\" takes a colour RRGGBB[AA] after the slope");
    if (kind == "slope" && SlopeSurfaceRow(slope, 0) < 0)
        return Fault(error, "\"slope\" is one of up1, up2, up3, down1, down2, down3");
    if (kind == "palette" && palette.empty()) return Fault(error, "\"palette\" is normal, fire or ice");

    for (int f = 0; f < request.frames; ++f) {
        Image image(request.width, request.height);
        // Just "shape" depends on the frame number; the other kinds repeat one picture in all
        // frames. A palette fills row 0 only: eight colours, then the filler. "blank" draws
        // nothing, and an unknown kind fails in the first round, before a frame is stored.
        if (kind == "fill")
            FillRect(image, 0, 0, image.width, image.height, first);
        else if (kind == "shape")
            DrawShape(image, first, f, request.frames);
        else if (kind == "slope")
            DrawSlope(image, slope, slopeColour);
        else if (kind == "palette")
            for (int x = 0; x < image.width; ++x)
                image.Set(x, 0, Opaque(x < 8 ? palette[size_t(x)] : kPaletteFiller));
        else if (kind == "gradient")
            DrawGradient(image, first, second, 0, image.height);
        else if (kind == "hills")
            DrawHills(image, first, arguments.size() > 1 ? uint32_t(std::atoi(arguments[1].c_str())) : 0);
        else if (kind == "iris")
            DrawIris(image, argument);
        else if (kind != "blank")
            return Fault(error, "unknown generator \"" + kind + "\"");
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
