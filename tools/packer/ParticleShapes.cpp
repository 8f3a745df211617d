// The fourteen particle shapes: 64 by 64 pixels, white, the shape in the alpha channel, centred on
// (32, 32). Ragged shapes take their roughness from a fixed lattice of hashed values, so every build
// draws the same pixels.
#include "tools/packer/EmbeddedImages.h"
#include "tools/packer/Png.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <array>
#include <functional>

namespace packer {

namespace {

constexpr int kSide = 64;
// The centre lies on the corner between pixels 31 and 32, since coverage is sampled at x + 0.5 and
// y + 0.5. Shapes symmetric about it therefore come out even on both sides.
constexpr double kCentre = 32.0;

using Coverage = std::function<double(double x, double y)>; // 0..1 at a pixel's centre

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// An edge one pixel wide: 1 inside (distance below 0), 0 outside.
double Edge(double distance) {
    // Softens the outline: a distance of -0.5 or less gives 1, the outline itself 0.5, and 0.5 or
    // more gives 0.
    return Clamp01(0.5 - distance);
}

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative cells and large products give the same
    // hash on every platform.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smooth value noise in 0..1 over a lattice of `cell` pixels.
double Noise(double x, double y, double cell, uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    // Floor rather than truncation, so that the fractions below stay in 0..1 for negative
    // coordinates too.
    const auto ix = int32_t(std::floor(fx)), iy = int32_t(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    // This curve is flat at 0 and 1, so neighbouring cells meet without visible creases. A quarter
    // of the way across gives 0.15625 rather than 0.25.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int32_t dx, int32_t dy) { return double(Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0; };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// Two octaves of noise.
double Mottle(double x, double y, uint32_t seed) {
    // The weights add up to 1, which keeps the result in 0..1. The next seed gives the fine octave
    // a lattice of its own.
    return 0.65 * Noise(x, y, 8, seed) + 0.35 * Noise(x, y, 3, seed + 1);
}

double Radius(double x, double y) {
    return std::hypot(x - kCentre, y - kCentre);
}

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    // Projects the point on the line and clamps it to the segment, so ends come out round. The two
    // ends must differ, or this divides by zero.
    const double t = Clamp01(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy));
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

// Lines from a list of segments {ax, ay, bx, by}, `width` pixels wide.
double Strokes(double x, double y, const std::vector<std::array<double, 4>>& segments, double width) {
    // Larger than any distance in the picture, so an empty list draws nothing.
    double nearest = 1e9;
    for (const auto& s : segments)
        nearest = std::min(nearest, SegmentDistance(x, y, s[0], s[1], s[2], s[3]));
    // Uses the nearest segment instead of adding coverages, so joints and crossings are no
    // brighter than the rest of the line.
    return Edge(nearest - width / 2);
}

std::vector<std::array<double, 4>> StarOutline() {
    std::vector<std::array<double, 4>> segments;
    const double outer = 24, inner = 9.5;
    auto point = [&](int i) {
        // Ten points 36 degrees apart alternate between the two radii. The first is at -90
        // degrees, which is up because y grows downwards.
        const double r = i % 2 ? inner : outer, a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        return std::array<double, 2>{kCentre + r * std::cos(a), kCentre + r * std::sin(a)};
    };
    for (int i = 0; i < 10; ++i) {
        // The remainder joins the tenth point back to the first and closes the outline.
        const auto a = point(i), b = point((i + 1) % 10);
        segments.push_back({a[0], a[1], b[0], b[1]});
    }
    return segments;
}

std::vector<std::array<double, 4>> SnowflakeArms() {
    std::vector<std::array<double, 4>> segments;
    for (int arm = 0; arm < 6; ++arm) {
        const double a = arm * std::numbers::pi / 3, c = std::cos(a), s = std::sin(a);
        segments.push_back({kCentre, kCentre, kCentre + 25 * c, kCentre + 25 * s});
        // Two short branches on each arm, pointing outwards.
        for (double along : {11.0, 18.0})
            for (double turn : {-std::numbers::pi / 4, std::numbers::pi / 4}) {
                const double bx = kCentre + along * c, by = kCentre + along * s;
                // Six pixels long, turned 45 degrees to either side of the arm.
                segments.push_back({bx, by, bx + 6 * std::cos(a + turn), by + 6 * std::sin(a + turn)});
            }
    }
    return segments;
}

double Spark(double x, double y) {
    const double r = Radius(x, y);
    // The bright core: full up to 1.6 pixels from the centre, gone at 5.6.
    double alpha = Clamp01(1.4 - r / 4.0);
    // Scattered sparks: a few bright dots on a lattice, fading with the distance.
    const auto cx = int32_t(std::floor(x / 5)), cy = int32_t(std::floor(y / 5));
    const uint32_t h = Hash(cx, cy, 9);
    // Three zero bits choose about one cell in eight. The limit of 26 keeps the fading factor
    // below above 0.
    if ((h & 7) == 0 && r < 26) {
        // Other bits of the hash place the dot 1 to 4 pixels into its cell. The dot fades out 1.3
        // pixels from its middle and the next cell's pixel centres are at least 1.5 away, so
        // looking at a pixel's own cell is enough.
        const double dx = cx * 5 + 1 + double(h >> 8 & 3), dy = cy * 5 + 1 + double(h >> 12 & 3);
        alpha = std::max(alpha, Edge(std::hypot(x - dx, y - dy) - 0.8) * (1 - r / 28));
    }
    return alpha;
}

// Returns a function to be called for each pixel. The star and the snowflake build their segments
// once and capture them by value, so the function stays valid after this one returns. Numbers
// outside 0 to 12 give the snowflake.
Coverage ShapeCoverage(int shape) {
    switch (shape) {
    case 0: // pixel
        return [](double x, double y) {
            // Exactly four opaque pixels: centres 0.5 from the middle give 1, and the next ones,
            // at 1.5, give 0.
            return Edge(std::max(std::fabs(x - kCentre), std::fabs(y - kCentre)) - 1);
        };
    case 1: // disk
        return [](double x, double y) { return Edge(Radius(x, y) - 28); };
    case 2: // square
        return [](double x, double y) { return x >= 3 && x < 61 && y >= 3 && y < 61 ? 1.0 : 0.0; };
    case 3: // line
        return [](double x, double y) { return x >= 4 && x < 60 && y >= 27 && y < 37 ? 1.0 : 0.0; };
    case 4: { // star
        const auto outline = StarOutline();
        return [outline](double x, double y) { return Strokes(x, y, outline, 1.5); };
    }
    case 5: // circle
        return [](double x, double y) { return Edge(std::fabs(Radius(x, y) - 27) - 0.75); };
    case 6: // ring
        // Brightest at radius 21, fading evenly to nothing at 12 and 30.
        return [](double x, double y) { return Clamp01(1 - std::fabs(Radius(x, y) - 21) / 9); };
    case 7: // sphere
        return [](double x, double y) { return std::pow(Clamp01(1 - Radius(x, y) / 30), 1.5); };
    case 8: // flare
        return [](double x, double y) {
            const double r = Radius(x, y);
            return std::max(Clamp01(1.5 - r / 3), 0.6 * std::pow(Clamp01(1 - r / 20), 2));
        };
    case 9:
        return Spark;
    case 10: // explosion
        return [](double x, double y) {
            const double a = std::atan2(y - kCentre, x - kCentre);
            // The noise is read along a circle instead of by angle, so the ragged edge has no seam
            // where the angle jumps from pi to -pi. The edge lies between 21 and 27 pixels out.
            const double edge = 24 + 6 * (Noise(std::cos(a) * 20 + 40, std::sin(a) * 20 + 40, 6, 3) - 0.5);
            return Edge(Radius(x, y) - edge) * (0.45 + 0.55 * Mottle(x, y, 4));
        };
    case 11: // cloud
        return [](double x, double y) {
            const double r = Radius(x, y) / 30;
            // Noise below about 0.19 becomes 0 and leaves gaps in the cloud; above about 0.81 it
            // counts as full.
            return 0.45 * Clamp01(1 - r * r) * Clamp01(Mottle(x, y, 6) * 1.6 - 0.3);
        };
    case 12: // smoke
        return [](double x, double y) {
            const double r = Radius(x, y) / 28;
            // The constant part keeps smoke free of such gaps: noise varies the density but does
            // not bring it below 0.35 of the fade.
            return Clamp01(1 - r * r) * (0.35 + 0.5 * Mottle(x, y, 8));
        };
    default: { // snow
        const auto arms = SnowflakeArms();
        return [arms](double x, double y) { return Strokes(x, y, arms, 2.0); };
    }
    }
}

} // namespace

std::vector<uint8_t> ParticleShapePixels(int shape) {
    const Coverage coverage = ShapeCoverage(shape);
    // Starts as opaque white; the loop replaces just the alpha bytes, so even fully transparent
    // pixels keep white colour.
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4, 255);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rgba[(size_t(y) * kSide + size_t(x)) * 4 + 3] =
                uint8_t(std::lround(Clamp01(coverage(x + 0.5, y + 0.5)) * 255));
    return rgba;
}

// The result is indexed by image number: shapes go in as PNG files from their first number on, and
// the font's PNG is copied to its own place. An entry that neither step fills stays empty.
std::vector<std::vector<uint8_t>> ProgramEmbeddedImages(const DebugFont& font) {
    std::vector<std::vector<uint8_t>> images(kEmbeddedImageCount);
    for (int shape = 0; shape < kParticleShapeCount; ++shape)
        images[size_t(kFirstParticleShapeImage + shape)] =
            EncodePng(kSide, kSide, ParticleShapePixels(shape));
    images[kDebugFontImage] = font.png;
    return images;
}

} // namespace packer
