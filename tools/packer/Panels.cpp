/*
 * Draws two animated pictures in palette colours: a rounded text box with a moving glint, and a
 * swaying arrow on a wooden post. Both frame functions read the palette, look up the colours they
 * need by name and append one image a frame. The shapes are tests on pixel centres: a distance
 * from the edge for the box, an inside test for the arrow. Shading comes from that distance or
 * from repeating the test at shifted points. A missing colour ends the call with an error before
 * any frame is drawn.
 */
#include "tools/packer/Panels.h"

#include "tools/packer/GridPictures.h"

#include <numbers>
#include <algorithm>
#include <cmath>

namespace packer {

namespace {

// In pixels, independent of the picture's width: the post covers columns 58 to 69, plus the flare
// at its foot.
constexpr int kArrowPostLeft = 58, kArrowPostWidth = 12;

// Goes from the name to a palette index to an RGBA word. On failure the output is left as it was
// and the message names the missing colour.
bool Colour(const Palette& palette, const std::string& name, uint32_t& out, std::string& error) {
    auto found = palette.names.find(name);
    if (found == palette.names.end()) {
        error = "\"" + name + "\" is not a colour of the palette";
        return false;
    }
    out = palette.Rgba(found->second);
    return true;
}

// How far inside a rounded rectangle a pixel lies: negative outside, 0 on the edge.
double Inside(int x, int y, int width, int height, double radius) {
    const double px = x + 0.5, py = y + 0.5;
    // The nearest point of the rectangle shrunk by the radius. The radius may be at most half of
    // either side, or the clamp's bounds would cross.
    const double cx = std::clamp(px, radius, width - radius), cy = std::clamp(py, radius, height - radius);
    const double dx = px - cx, dy = py - cy;
    // Serves corners and straight edges alike: with radius 12, a pixel centre 3.5 from the left
    // side and far from the corners is 8.5 from the inner rectangle, giving 12 - 8.5 = 3.5.
    if (dx != 0 || dy != 0) return radius - std::sqrt(dx * dx + dy * dy);
    // Within the inner rectangle the distance above is 0, so the nearest side decides.
    return std::min({px, py, width - px, height - py});
}

// The arrow's outline as a polygon test: a shaft and a head pointing right.
bool InArrow(double x, double y, double left, double right, double top, double bottom) {
    // The head takes 0.55 of the height at the right end, and the shaft fills the middle 40
    // percent. For height 100 and right 200 the head starts at 145; halfway along it, at 172.5, it
    // reaches 25 above and below the centre line.
    const double cy = (top + bottom) / 2, height = bottom - top, headStart = right - height * 0.55;
    if (x >= left && x <= headStart && std::abs(y - cy) <= height * 0.2) return true;
    if (x < headStart || x > right) return false;
    return std::abs(y - cy) <= (right - x) / (right - headStart) * height / 2;
}

// The wooden post the arrow is nailed to, from behind the shaft down to the picture's bottom row, where
// the ground is; it stands still while the arrow sways.
void DrawArrowPost(Image& image, const std::vector<uint32_t>& wood, uint32_t ink) {
    const int left = kArrowPostLeft, right = kArrowPostLeft + kArrowPostWidth - 1;
    const int top = image.height / 2, bottom = image.height - 1;
    for (int y = top; y <= bottom; ++y) {
        // Integer division widens the last six rows by 1, 1, 2, 2, 3 and 3 pixels on each side,
        // going down.
        const int flare = y >= bottom - 5 ? 3 - (bottom - y) / 2 : 0; // the foot spreads on the ground
        for (int x = left - flare; x <= right + flare; ++x) {
            // The outline is tested first, so it wins over the light column on the left and the
            // two dark ones on the right.
            uint32_t colour = x == left - flare || x == right + flare || y == bottom ? ink
                              : x == left - flare + 1                                ? wood[3]
                              : x >= right + flare - 2                               ? wood[1]
                                                                                     : wood[2];
            // Grain: short dark streaks down the middle of the post.
            if (colour == wood[2] && x == left + 5 && (y / 7) % 3 == 1) colour = wood[1];
            // A second streak with another period, rows 10 to 14 of every 20, so the two do not
            // line up.
            if (colour == wood[2] && x == left + 8 && (y / 5) % 4 == 2) colour = wood[1];
            image.Set(x, y, colour);
        }
    }
}

} // namespace

void DrawPanel(Image& image, const std::vector<uint32_t>& ramp, uint32_t rim, uint32_t ink, int frame,
               int frames) {
    // A quarter of the height keeps low boxes from being all corner: height 32 gives radius 8, and
    // from 48 up it stays 12.
    const double radius = std::min(12.0, image.height / 4.0);
    // Runs from 0 in the first frame to 1 in the last; a single frame has the glint at a fixed
    // place near the left.
    const double glint = frames > 1 ? double(frame) / (frames - 1) : 0.3;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double depth = Inside(x, y, image.width, image.height, radius);
            if (depth < 0) continue;
            uint32_t colour = Mix(ramp[1], ramp[0], double(y) / image.height);
            // From the edge inwards: two pixels of ink, two of rim, one of blend, then the fill
            // with a lighter strip along the top.
            if (depth < 2)
                colour = ink;
            else if (depth < 4)
                colour = rim;
            else if (depth < 5)
                colour = Mix(rim, ramp[2], 0.5);
            else if (y < 8 + radius / 2)
                colour = Mix(colour, ramp[2], 0.35);
            // A soft diagonal shine crossing the box, one place a frame.
            const double band = x + y * 0.6 - glint * (image.width + image.height * 0.6);
            // The band's centre line is where x + 0.6y equals the glint's share of width + 0.6
            // height, so it leans and moves from the top left corner to the bottom right. The
            // depth test keeps it off the border.
            if (depth >= 5 && std::abs(band) < 10) colour = Mix(colour, ramp[3], 0.18);
            image.Set(x, y, colour);
        }
    // Gold studs in the corners.
    for (auto [cx, cy] : {std::pair{9.0, 9.0},
                          {image.width - 9.0, 9.0},
                          {9.0, image.height - 9.0},
                          {image.width - 9.0, image.height - 9.0}})
        for (int y = int(cy) - 2; y <= int(cy) + 2; ++y)
            for (int x = int(cx) - 2; x <= int(cx) + 2; ++x)
                if (std::abs(x - int(cx)) + std::abs(y - int(cy)) <= 2) image.Set(x, y, rim);
}

bool PanelFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                 std::string& error) {
    Palette palette;
    if (!ReadPalette(request.assetFolder, palette, error)) return false;
    const size_t comma = argument.find(',');
    auto ramp = palette.rampNames.find(argument.substr(0, comma));
    uint32_t rim = 0, ink = 0;
    // Without a comma the whole argument was looked up as a ramp; it is refused here, before the
    // part after the comma is read.
    if (ramp == palette.rampNames.end() || comma == std::string::npos) {
        error = "\"panel\" needs a ramp and a rim colour of the palette";
        return false;
    }
    if (!Colour(palette, argument.substr(comma + 1), rim, error) || !Colour(palette, "ink", ink, error))
        return false;
    for (int f = 0; f < request.frames; ++f) {
        Image image(request.width, request.height);
        DrawPanel(image, palette.ramps[size_t(ramp->second)], rim, ink, f, request.frames);
        frames.push_back(std::move(image));
    }
    return true;
}

bool ArrowFrames(const PictureRequest& request, std::vector<Image>& frames, std::string& error) {
    Palette palette;
    if (!ReadPalette(request.assetFolder, palette, error)) return false;
    uint32_t dark, body, light, shine, ink;
    if (!Colour(palette, "orange1", dark, error) || !Colour(palette, "orange2", body, error) ||
        !Colour(palette, "orange3", light, error) || !Colour(palette, "yellow3", shine, error) ||
        !Colour(palette, "orange0", ink, error))
        return false;
    std::vector<uint32_t> wood(4);
    for (int i = 0; i < 4; ++i)
        if (!Colour(palette, "brown" + std::to_string(i), wood[size_t(i)], error)) return false;
    uint32_t outline;
    if (!Colour(palette, "ink", outline, error)) return false;
    for (int f = 0; f < request.frames; ++f) {
        Image image(request.width, request.height);
        // Drawn first, so the arrow covers the part of the post behind it.
        DrawArrowPost(image, wood, outline);
        // Divides by the frame count, not one less, so the loop closes without showing the first
        // position twice. Four frames sway by 0, 8, 0 and -8 pixels.
        const double phase = 2 * std::numbers::pi * f / request.frames;
        const double sway = 8 * std::sin(phase), w = image.width, h = image.height;
        const double left = 10 + sway, right = w - 12 + sway, top = h * 0.2, bottom = h * 0.8;
        // Unlike the sway, this reaches the right end in the last frame; the maximum avoids
        // dividing by zero for a single frame.
        const double sheen = left + (right - left) * f / std::max(request.frames - 1, 1);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (!InArrow(x + 0.5, y + 0.5, left, right, top, bottom)) continue;
                // A pixel belongs to the rim when a point two pixels left, right, above or below
                // it falls outside the arrow.
                const bool rim = !InArrow(x - 1.5, y + 0.5, left, right, top, bottom) ||
                                 !InArrow(x + 2.5, y + 0.5, left, right, top, bottom) ||
                                 !InArrow(x + 0.5, y - 1.5, left, right, top, bottom) ||
                                 !InArrow(x + 0.5, y + 2.5, left, right, top, bottom);
                // The same trick along the diagonal: seven pixels up and left outside means an
                // edge facing the light, seven down and right a shaded one. Where both hold, light
                // wins.
                const bool lit = !InArrow(x - 6.5, y - 6.5, left, right, top, bottom);
                const bool shaded = !InArrow(x + 6.5, y + 6.5, left, right, top, bottom);
                uint32_t colour = rim ? ink : lit ? light : shaded ? dark : body;
                // The stripe leans, moving half a pixel left for each row down, and leaves the
                // rim's colour alone.
                if (!rim && std::abs(x - sheen + (y - h / 2) * 0.5) < 5) colour = shine;
                image.Set(x, y, colour);
            }
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
