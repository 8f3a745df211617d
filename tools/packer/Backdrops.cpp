#include "tools/packer/Backdrops.h"

#include "tools/packer/GridPictures.h"

#include <numbers>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace packer {

namespace {

uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA6Bu ^ (c + 0x165667B1u) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Random(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    return (Hash(a, b, c) & 0xFFFFFF) / double(0x1000000);
}

uint32_t WithAlpha(uint32_t rgba, int alpha) {
    return (rgba & 0xFFFFFF00u) | uint32_t(std::clamp(alpha, 0, 255));
}

// A picture being drawn: the palette's colours by name and painting helpers that wrap sideways.
class Canvas {
  public:
    Canvas(Image& image, const Palette& palette) : image_(image), palette_(palette) {}
    int Width() const { return image_.width; }
    int Height() const { return image_.height; }

    uint32_t C(const std::string& name) const {
        auto found = palette_.names.find(name);
        return found == palette_.names.end() ? 0xFF00FFFF : palette_.Rgba(found->second);
    }
    void Put(int x, int y, uint32_t rgba) {
        x = ((x % Width()) + Width()) % Width();
        if (y < 0 || y >= Height()) return;
        const int alpha = rgba & 0xFF;
        if (alpha == 0xFF) return image_.Set(x, y, rgba);
        uint8_t* under = image_.At(x, y);
        const double a = alpha / 255.0, b = under[3] / 255.0, out = a + b * (1 - a);
        if (out <= 0) return;
        uint32_t mixed = 0;
        for (int i = 0; i < 3; ++i) {
            const double value = (((rgba >> (24 - 8 * i)) & 0xFF) * a + under[i] * b * (1 - a)) / out;
            mixed |= uint32_t(std::lround(value)) << (24 - 8 * i);
        }
        image_.Set(x, y, mixed | uint32_t(std::lround(out * 255)));
    }
    uint32_t At(int x, int y) const {
        x = ((x % Width()) + Width()) % Width();
        const uint8_t* p = image_.At(x, std::clamp(y, 0, Height() - 1));
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    void Disc(double cx, double cy, double r, uint32_t rgba) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r) Put(x, y, rgba);
            }
    }
    void Rect(int left, int top, int width, int height, uint32_t rgba) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                Put(x, y, rgba);
    }

  private:
    Image& image_;
    const Palette& palette_;
};

// Smooth noise that repeats every `period` pixels: values on a ring of `points` eased between.
double RingNoise(double x, double period, int points, uint32_t seed) {
    const double t = x / period * points;
    const int i = int(std::floor(t));
    const double f = t - i, ease = f * f * (3 - 2 * f);
    const double a = Random(uint32_t(((i % points) + points) % points), seed);
    const double b = Random(uint32_t((((i + 1) % points) + points) % points), seed);
    return a + (b - a) * ease;
}

// A skyline of rolling ground: the row where the ground starts in column x, repeating every width.
struct Ridge {
    double base, amplitude, period;
    int roughness;
    uint32_t seed;
    double operator()(double x) const {
        double value = 0, weight = 1, total = 0;
        int points = 3;
        for (int octave = 0; octave < roughness; ++octave) {
            value += RingNoise(x, period, points, seed + uint32_t(octave) * 101u) * weight;
            total += weight;
            weight *= 0.5;
            points *= 2;
        }
        return base - amplitude * (value / total - 0.5) * 2;
    }
};

void Sky(Canvas& canvas, uint32_t top, uint32_t bottom, int fromRow, int toRow) {
    for (int y = 0; y < canvas.Height(); ++y) {
        const double t = double(y - fromRow) / std::max(toRow - fromRow, 1);
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.Put(x, y, Mix(top, bottom, t));
    }
}

void Sun(Canvas& canvas, double cx, double cy, double r, uint32_t core, uint32_t glow) {
    for (int ring = 3; ring >= 1; --ring)
        canvas.Disc(cx, cy, r + ring * r * 0.45, WithAlpha(glow, 40));
    canvas.Disc(cx, cy, r, core);
    canvas.Disc(cx - r * 0.25, cy - r * 0.25, r * 0.55, Mix(core, 0xFFFFFFFF, 0.5));
}

void Moon(Canvas& canvas, double cx, double cy, double r, uint32_t light, uint32_t sky) {
    for (int ring = 3; ring >= 1; --ring)
        canvas.Disc(cx, cy, r + ring * 6, WithAlpha(light, 22));
    canvas.Disc(cx, cy, r, light);
    canvas.Disc(cx + r * 0.45, cy - r * 0.25, r * 0.85, sky);
}

void Stars(Canvas& canvas, uint32_t seed, int count, int belowRow, uint32_t bright, uint32_t dim) {
    for (int i = 0; i < count; ++i) {
        const int x = int(Random(uint32_t(i), seed, 1) * canvas.Width());
        const int y = int(Random(uint32_t(i), seed, 2) * belowRow);
        const bool big = Random(uint32_t(i), seed, 3) < 0.15;
        canvas.Put(x, y, big ? bright : dim);
        if (big)
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                canvas.Put(x + dx, y + dy, WithAlpha(dim, 150));
    }
}

// A cloud of overlapping puffs, lit from above, its underside in shade.
void Cloud(Canvas& canvas, double cx, double cy, double width, uint32_t seed, uint32_t light,
           uint32_t shade) {
    const int puffs = 4 + int(Random(seed, 7) * 4);
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> parts;
    for (int i = 0; i < puffs; ++i) {
        const double t = puffs > 1 ? double(i) / (puffs - 1) : 0.5;
        const double r = width * (0.2 + 0.1 * Random(seed, uint32_t(i), 1)) * (1.2 - std::abs(t - 0.5));
        parts.push_back({cx - width / 2 + t * width, cy - r * 0.5 * Random(seed, uint32_t(i), 2), r});
    }
    for (const Puff& p : parts)
        canvas.Disc(p.x, p.y + 3, p.r, shade);
    for (const Puff& p : parts)
        canvas.Disc(p.x, p.y, p.r, Mix(shade, light, 0.55));
    for (const Puff& p : parts)
        canvas.Disc(p.x - p.r * 0.2, p.y - p.r * 0.25, p.r * 0.7, light);
}

// Ground below a ridge: a body colour shading darker with depth, a rim line, lit slopes facing left.
void Ground(Canvas& canvas, const Ridge& ridge, uint32_t lit, uint32_t body, uint32_t deep, uint32_t rim,
            int rimWidth) {
    for (int x = 0; x < canvas.Width(); ++x) {
        const int top = int(ridge(x));
        const bool facing = ridge(x + 3) < ridge(x - 3) - 0.5;
        for (int y = std::max(top, 0); y < canvas.Height(); ++y) {
            const double depth = double(y - top) / std::max(canvas.Height() - top, 1);
            uint32_t colour = Mix(body, deep, depth * 1.4);
            if (facing && y - top < 24) colour = Mix(lit, colour, (y - top) / 24.0);
            if (y - top < rimWidth) colour = rim;
            canvas.Put(x, y, colour);
        }
    }
}

// The rows from `from` down fade into the dark of a drop, wholly dark from `to`: what shows under a pit
// reads as a fall, not as a lower floor.
void Depths(Canvas& canvas, int from, int to, uint32_t dark) {
    for (int y = std::max(from, 0); y < canvas.Height(); ++y) {
        const double t = std::clamp(double(y - from) / std::max(to - from, 1), 0.0, 1.0);
        const double eased = t * t * (3 - 2 * t);
        for (int x = 0; x < canvas.Width(); ++x) {
            const uint32_t under = canvas.At(x, y);
            if ((under & 0xFF) == 0) continue;
            canvas.Put(x, y, WithAlpha(Mix(under, dark, eased), int(under & 0xFF)));
        }
    }
}

// The dark of a bottomless drop: darker than the palette's ink, which is about as bright as a night sky.
uint32_t Void(const Canvas& canvas) {
    return Mix(canvas.C("ink"), 0x000000FF, 0.85);
}

// The same below a ridge: from `from` pixels under its line, wholly dark from `to` pixels under it.
void DepthsBelow(Canvas& canvas, const Ridge& ridge, int from, int to, uint32_t dark) {
    for (int x = 0; x < canvas.Width(); ++x) {
        const int top = int(ridge(x));
        for (int y = std::max(top + from, 0); y < canvas.Height(); ++y) {
            const double t = std::clamp(double(y - top - from) / std::max(to - from, 1), 0.0, 1.0);
            const uint32_t under = canvas.At(x, y);
            if ((under & 0xFF) == 0) continue;
            canvas.Put(x, y, WithAlpha(Mix(under, dark, t * t * (3 - 2 * t)), int(under & 0xFF)));
        }
    }
}

// Mountains whose faces toward the light are pale, with snow on the peaks above `snowRow`: the ridge is
// folded into sharp peaks, and each column takes its shade from the steepness of the slope it lies on.
void Mountains(Canvas& canvas, const Ridge& ridge, uint32_t lit, uint32_t shade, uint32_t snow, int snowRow) {
    auto peak = [&](double x) {
        const double t = (ridge.base - ridge(x)) / ridge.amplitude; // -1 .. 1
        return ridge.base - ridge.amplitude * (1 - std::abs(t)) * 1.6 + ridge.amplitude * 0.4;
    };
    for (int x = 0; x < canvas.Width(); ++x) {
        const int top = int(peak(x));
        const double slope = (peak(x + 8) - peak(x - 8)) / 16;
        const uint32_t face = Mix(lit, shade, 0.5 + slope * 1.5), body = Mix(lit, shade, 0.55);
        const int snowLine = snowRow + int(10 * RingNoise(x, canvas.Width(), 40, 77));
        for (int y = std::max(top, 0); y < canvas.Height(); ++y) {
            const double depth = std::min(1.0, (y - top) / 36.0);
            uint32_t colour = Mix(face, body, depth);
            if (y < snowLine)
                colour = Mix(Mix(snow, shade, std::clamp(0.15 + slope * 1.2, 0.0, 0.6)),
                             Mix(snow, shade, 0.2), depth);
            canvas.Put(x, y, Mix(colour, shade, double(y - top) / canvas.Height() * 0.6));
        }
    }
}

// A round-crowned tree standing on `ground`.
void RoundTree(Canvas& canvas, double x, double ground, double size, uint32_t seed, uint32_t trunk,
               const uint32_t leaves[3], uint32_t outline) {
    canvas.Rect(int(x - size * 0.08), int(ground - size * 0.9), std::max(int(size * 0.16), 2),
                int(size * 0.9) + 2, trunk);
    const double cy = ground - size * 1.1;
    const int blobs = 3 + int(Random(seed, 3) * 3);
    std::vector<std::array<double, 3>> crown;
    for (int i = 0; i < blobs; ++i)
        crown.push_back({x + (Random(seed, uint32_t(i), 1) - 0.5) * size * 0.7,
                         cy + (Random(seed, uint32_t(i), 2) - 0.5) * size * 0.5,
                         size * (0.32 + 0.15 * Random(seed, uint32_t(i), 3))});
    for (const auto& b : crown)
        canvas.Disc(b[0], b[1], b[2] + 1, outline);
    for (const auto& b : crown)
        canvas.Disc(b[0], b[1], b[2], leaves[0]);
    for (const auto& b : crown)
        canvas.Disc(b[0] - b[2] * 0.15, b[1] - b[2] * 0.2, b[2] * 0.75, leaves[1]);
    for (const auto& b : crown)
        canvas.Disc(b[0] - b[2] * 0.35, b[1] - b[2] * 0.4, b[2] * 0.35, leaves[2]);
}

// A fir of stacked tiers, lit on its left, with snow on each tier when `snow` is not 0.
void Fir(Canvas& canvas, double x, double ground, double height, uint32_t dark, uint32_t light, uint32_t snow,
         uint32_t trunk) {
    canvas.Rect(int(x - 2), int(ground - height * 0.2), 4, int(height * 0.2) + 2, trunk);
    const int tiers = 3;
    for (int t = 0; t < tiers; ++t) {
        const double top = ground - height + t * height * 0.25, bottom = top + height * 0.45;
        const double halfWidth = height * (0.18 + 0.08 * t);
        for (int y = int(top); y < int(bottom); ++y) {
            const double w = halfWidth * (y - top) / (bottom - top);
            for (int dx = int(-w); dx <= int(w); ++dx) {
                uint32_t colour = dx < 0 ? light : dark;
                if (snow && y - top < (bottom - top) * 0.35 && std::abs(dx) < w * 0.9) colour = snow;
                canvas.Put(int(x) + dx, y, colour);
            }
        }
    }
}

// A repeating forest line: trees at seeded places along a ridge.
void Forest(Canvas& canvas, const Ridge& ridge, int count, double size, uint32_t seed,
            const std::function<void(double x, double ground, double size, uint32_t seed)>& tree) {
    for (int i = 0; i < count; ++i) {
        const double x = (i + Random(uint32_t(i), seed, 5) * 0.8) * canvas.Width() / count;
        const double s = size * (0.75 + 0.5 * Random(uint32_t(i), seed, 6));
        tree(x, ridge(x) + 4, s, seed * 31u + uint32_t(i));
    }
}

// ---- The scenes ----

using Painter = std::function<void(Canvas&, int variant)>;

// Course 1 seen from the bottom of the room: the far mountains fill the screen's upper half, the clouds'
// layer shows only its lower rows at the screen's top, the hills and the near trees stand below.
void CourseOneFar(Canvas& c, int) {
    // The farthest layer carries the sky: the room shows nothing behind it. No sun: the layer repeats
    // every 598 pixels, so a view would show two. The mountains' feet run on far below their peaks, so the
    // layer still reaches under the hills when the view climbs the tower.
    Sky(c, c.C("blue2"), Mix(c.C("blue3"), c.C("ice3"), 0.6), 60, 300);
    Mountains(c, Ridge{250, 90, double(c.Width()), 3, 3}, Mix(c.C("ice2"), c.C("blue3"), 0.3),
              Mix(c.C("blue2"), c.C("ice1"), 0.55), c.C("ice3"), 205);
}

void CourseOneClouds(Canvas& c, int) {
    for (int i = 0; i < 4; ++i)
        // The higher a cloud, the farther and the more it fades into the sky.
        Cloud(c, (i + 0.3) * c.Width() / 4.0, 250 + 90 * Random(uint32_t(i), 11),
              80 + 50 * Random(uint32_t(i), 12), uint32_t(40 + i), Mix(c.C("white"), c.C("blue3"), 0.1 * i),
              Mix(c.C("ice2"), c.C("blue3"), 0.3 + 0.1 * i));
}

void CourseOneHills(Canvas& c, int) {
    const Ridge ridge{140, 50, double(c.Width()), 4, 5};
    const uint32_t haze = c.C("blue3");
    const uint32_t leaves[3] = {Mix(c.C("green1"), haze, 0.4), Mix(c.C("green2"), haze, 0.4),
                                Mix(c.C("green3"), haze, 0.4)};
    Forest(c, ridge, 9, 28, 21, [&](double x, double g, double s, uint32_t seed) {
        RoundTree(c, x, g, s, seed, Mix(c.C("brown1"), haze, 0.45), leaves, Mix(c.C("green0"), haze, 0.45));
    });
    Ground(c, ridge, Mix(c.C("green3"), haze, 0.45), Mix(c.C("green2"), haze, 0.5),
           Mix(c.C("green1"), haze, 0.45), Mix(c.C("green1"), haze, 0.4), 2);
    // Seen from the tower's top the hills' feet fill the screen's lower rows: they too fall into the dark.
    DepthsBelow(c, ridge, 40, 100, c.C("ink"));
}

// Its ground meets the course's walking line when the view rests on the room's bottom, and falls away
// into the dark of the pits below it.
void CourseOneNear(Canvas& c, int) {
    const Ridge ridge{255, 28, double(c.Width()), 4, 13};
    const uint32_t haze = c.C("blue3");
    const uint32_t leaves[3] = {Mix(c.C("green1"), haze, 0.1), Mix(c.C("green2"), haze, 0.1),
                                Mix(c.C("green3"), haze, 0.1)};
    Forest(c, ridge, 5, 70, 41, [&](double x, double g, double s, uint32_t seed) {
        RoundTree(c, x, g, s, seed, c.C("brown1"), leaves, c.C("green0"));
    });
    Ground(c, ridge, Mix(c.C("green3"), haze, 0.1), Mix(c.C("green2"), haze, 0.15), c.C("green1"),
           c.C("green0"), 2);
    for (int i = 0; i < 40; ++i) {
        const double x = Random(uint32_t(i), 51) * c.Width();
        const double y = ridge(x) + 6 + Random(uint32_t(i), 52) * 14;
        c.Disc(x, y, 1.5 + Random(uint32_t(i), 53), Mix(c.C("green3"), c.C("yellow3"), 0.3));
    }
    DepthsBelow(c, ridge, 8, 44, c.C("ink"));
}

void CaveFar(Canvas& c, int) {
    Sky(c, c.C("night1"), Mix(c.C("brown0"), c.C("night1"), 0.5), 0, c.Height());
    for (int i = 0; i < 70; ++i) {
        const double x = Random(uint32_t(i), 61) * c.Width(), y = Random(uint32_t(i), 62) * c.Height();
        c.Disc(x, y, 10 + 30 * Random(uint32_t(i), 63),
               WithAlpha(Mix(c.C("purple0"), c.C("night2"), 0.5), 90));
    }
    Ground(c, Ridge{470, 60, double(c.Width()), 4, 64}, c.C("night3"), c.C("night2"), c.C("night1"),
           c.C("night2"), 1);
    for (int i = 0; i < 9; ++i) {
        const double x = (i + 0.5) * c.Width() / 9, length = 60 + 140 * Random(uint32_t(i), 65);
        for (int y = 0; y < int(length); ++y) {
            const double half = 14 * (1 - y / length) + 1;
            for (int dx = int(-half); dx <= int(half); ++dx)
                c.Put(int(x) + dx, y, dx < 0 ? c.C("night3") : c.C("night2"));
        }
    }
    for (int i = 0; i < 25; ++i)
        c.Disc(Random(uint32_t(i), 66) * c.Width(), 120 + Random(uint32_t(i), 67) * 300, 1.5,
               Mix(c.C("ice2"), c.C("purple3"), Random(uint32_t(i), 68)));
    Depths(c, 420, 470, Void(c));
}

void CaveNear(Canvas& c, int) {
    const uint32_t lit = c.C("brown2"), body = c.C("brown1"), dark = c.C("brown0");
    for (int i = 0; i < 7; ++i) {
        const double x = (i + Random(uint32_t(i), 71) * 0.6) * c.Width() / 7;
        const double length = 80 + 160 * Random(uint32_t(i), 72), width = 16 + 14 * Random(uint32_t(i), 73);
        for (int y = 0; y < int(length); ++y) {
            const double half = width * std::pow(1 - y / length, 0.8) + 1;
            for (int dx = int(-half) - 1; dx <= int(half) + 1; ++dx) {
                const bool edge = std::abs(dx) > half;
                c.Put(int(x) + dx, y, edge ? dark : (dx < -half * 0.3 ? lit : body));
            }
        }
    }
    const Ridge ceiling{40, 30, double(c.Width()), 5, 74};
    for (int x = 0; x < c.Width(); ++x)
        for (int y = 0; y < int(ceiling(x)); ++y)
            c.Put(x, y, y >= int(ceiling(x)) - 2 ? dark : Mix(body, dark, 0.4));
    Ground(c, Ridge{500, 50, double(c.Width()), 5, 75}, lit, body, dark, dark, 2);
    for (int i = 0; i < 5; ++i) {
        const double x = (i + 0.5) * c.Width() / 5 + 30 * Random(uint32_t(i), 76);
        const double height = 40 + 70 * Random(uint32_t(i), 77), ground = 520;
        for (int y = 0; y < int(height); ++y) {
            const double half = 14 * (y / height) + 1;
            for (int dx = int(-half) - 1; dx <= int(half) + 1; ++dx)
                c.Put(int(x) + dx, int(ground - height) + y,
                      std::abs(dx) > half ? dark : (dx < 0 ? lit : body));
        }
    }
    Depths(c, 420, 470, Void(c));
}

constexpr int kSkyWalkingLine = 270;

// The sky course's sky is a deep blue, so that its white cloud platforms and the dark cables of their
// routes both stand out from it; it darkens smoothly upwards, with no band anywhere. It repeats every two
// screens, so the view never shows the sun cut in two at both of its edges.
void SkyDay(Canvas& c, int) {
    Sky(c, Mix(c.C("blue0"), c.C("night1"), 0.4), c.C("blue1"), 0, c.Height());
    // The sky stays with the view, which keeps her feet on its row 270: under them it falls away into the
    // dark at once, and the banks of cloud never drift down there.
    Depths(c, kSkyWalkingLine + 4, kSkyWalkingLine + 60, Void(c));
    Sun(c, c.Width() * 0.35, 90, 26, c.C("yellow3"), c.C("yellow2"));
    for (int i = 0; i < 6; ++i)
        Cloud(c, (i + 0.4) * c.Width() / 6, 170 + 60 * Random(uint32_t(i), 81), 70, uint32_t(80 + i),
              Mix(c.C("blue1"), c.C("blue2"), 0.3), Mix(c.C("blue1"), c.C("blue0"), 0.3));
}

// A bank of clouds along `row` with its haze below it down to `bottom`: the sky's clouds stay dim so the
// platforms and the heroine stand out. A bank of `puffs` 0 is a thin veil of haze alone.
void CloudBank(Canvas& c, int row, int bottom, double size, uint32_t seed, double haze, int puffs) {
    const uint32_t light = Mix(Mix(c.C("blue1"), c.C("blue2"), 0.35), c.C("blue1"), haze),
                   shade = Mix(c.C("blue1"), c.C("blue0"), 0.4 + 0.4 * haze);
    for (int i = 0; i < puffs; ++i)
        Cloud(c, (i + 0.5) * c.Width() / puffs, row + 20 * Random(uint32_t(i), seed), size * 1.3,
              seed * 7u + uint32_t(i), light, shade);
    auto smooth = [](double t) {
        t = std::clamp(t, 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    const double strength = puffs ? 200 : 36;
    for (int y = row; y < bottom; ++y) {
        const double thickness = smooth((y - row) / 24.0) * smooth((bottom - 1 - y) / 24.0);
        for (int x = 0; x < c.Width(); ++x)
            c.Put(x, y,
                  WithAlpha(Mix(shade, light, 0.3 + 0.2 * RingNoise(x + y * 0.5, c.Width(), 12, seed)),
                            int(strength * thickness)));
    }
}

// The banks repeat downwards, and the view slides each up by a share of its climb through the room (1188
// rows at most): the farthest by up to 119 rows, the farther by 238, the closer by 357. The two far banks
// lie above her feet's row with the view at the room's top and between the rows that their slide can lift
// their next repeat to, so no cloud of theirs ever drifts under her feet; the closer bank's slide is too
// long for that, so it is only a faint veil.
void CloudsFarthest(Canvas& c, int) {
    CloudBank(c, 230, 310, 60, 91, 0.55, 9);
}
void CloudsFarther(Canvas& c, int) {
    CloudBank(c, 282, 326, 60, 92, 0.45, 8);
}
void CloudsCloser(Canvas& c, int) {
    CloudBank(c, 60, 150, 100, 93, 0.35, 0);
}

// The night town: hills, houses with roofs and windows, a clock tower; variant v lights other windows.
void NightTown(Canvas& c, int variant) {
    const uint32_t skyTop = c.C("night0"), skyLow = Mix(c.C("night2"), c.C("purple1"), 0.4);
    Sky(c, skyTop, skyLow, 0, c.Height() - 120);
    Stars(c, 101, c.Width() / 6, 300, c.C("ice3"), Mix(c.C("ice2"), c.C("night3"), 0.4));
    Moon(c, c.Width() * 0.15, 80, 28, c.C("yellow3"), skyTop);
    Mountains(c, Ridge{330, 70, double(c.Width()), 3, 102}, c.C("night3"), c.C("night2"), c.C("night3"), 0);
    const int houses = c.Width() / 70;
    const uint32_t wall = Mix(c.C("night1"), c.C("purple0"), 0.3), wallLit = c.C("night2"),
                   roof = c.C("night0");
    for (int i = 0; i < houses; ++i) {
        const int w = 40 + int(40 * Random(uint32_t(i), 103)), h = 60 + int(120 * Random(uint32_t(i), 104));
        const int x = i * c.Width() / houses + int(20 * Random(uint32_t(i), 105)), ground = c.Height() - 40;
        c.Rect(x, ground - h, w, h, wall);
        c.Rect(x, ground - h, 3, h, wallLit);
        const bool tower = Random(uint32_t(i), 106) < 0.12;
        const int peak = tower ? 50 : 22;
        for (int y = 0; y < peak; ++y) {
            const int half = (w / 2 + 4) * y / peak;
            for (int dx = -half; dx <= half; ++dx)
                c.Put(x + w / 2 + dx, ground - h - peak + y, dx < 0 ? c.C("night2") : roof);
        }
        for (int wy = ground - h + 12; wy < ground - 16; wy += 22)
            for (int wx = x + 8; wx + 8 < x + w; wx += 16) {
                const bool lit = Random(uint32_t(wx), uint32_t(wy), uint32_t(variant % 2)) < 0.45 ||
                                 Random(uint32_t(wx), uint32_t(wy), 9) < 0.2;
                const bool flicker = Random(uint32_t(wx), uint32_t(wy), uint32_t(10 + variant)) < 0.08;
                const uint32_t glass = lit && !flicker ? c.C("yellow3") : c.C("night2");
                c.Rect(wx, wy, 7, 9, glass);
                if (lit && !flicker) {
                    c.Rect(wx, wy + 6, 7, 3, c.C("yellow2"));
                    c.Rect(wx - 2, wy - 2, 11, 13, WithAlpha(c.C("orange3"), 40));
                }
            }
    }
    Ground(c, Ridge{double(c.Height() - 40), 6, double(c.Width()), 3, 107}, c.C("night2"), c.C("night1"),
           c.C("night0"), c.C("night0"), 1);
    Depths(c, 430, 476, Void(c));
}

// The autumn course's view rests with her feet on its row 432 along the surface: the scenery stands on the
// rows above them, and every layer sinks into the dark within 56 rows under them, so the pits fall away
// at once.
constexpr int kAutumnWalkingLine = 432;

void AutumnDepths(Canvas& c) {
    Depths(c, kAutumnWalkingLine + 4, kAutumnWalkingLine + 56, c.C("ink"));
}

void AutumnFar(Canvas& c, int) {
    constexpr int line = kAutumnWalkingLine;
    Sky(c, Mix(c.C("orange3"), c.C("pink2"), 0.3), c.C("yellow3"), 0, line - 44);
    Sun(c, c.Width() * 0.3, line - 230, 40, c.C("yellow3"), c.C("orange3"));
    Cloud(c, c.Width() * 0.7, line - 310, 120, 111, Mix(c.C("pink3"), c.C("yellow3"), 0.5), c.C("pink2"));
    Mountains(c, Ridge{line - 100.0, 90, double(c.Width()), 3, 112}, Mix(c.C("pink2"), c.C("orange3"), 0.5),
              Mix(c.C("purple2"), c.C("pink2"), 0.5), Mix(c.C("pink3"), c.C("white"), 0.3), 0);
    Ground(c, Ridge{line - 29.0, 24, double(c.Width()), 4, 113}, Mix(c.C("orange3"), c.C("pink2"), 0.4),
           Mix(c.C("orange2"), c.C("purple2"), 0.5), Mix(c.C("red1"), c.C("purple1"), 0.5),
           Mix(c.C("red1"), c.C("purple2"), 0.5), 1);
    AutumnDepths(c);
}

void AutumnLight(Canvas& c, int) {
    for (int i = 0; i < 5; ++i) {
        const double x0 = (i + 0.2) * c.Width() / 5, width = 24 + 30 * Random(uint32_t(i), 121);
        for (int y = 0; y < c.Height(); ++y)
            for (int dx = 0; dx < int(width); ++dx) {
                const double fade = std::max(0.0, 1 - double(y) / (kAutumnWalkingLine + 4)) *
                                    std::sin(std::numbers::pi * dx / width);
                c.Put(int(x0 + y * 0.45) + dx, y, WithAlpha(c.C("yellow3"), int(70 * fade)));
            }
    }
    for (int i = 0; i < 40; ++i)
        c.Disc(Random(uint32_t(i), 122) * c.Width(), Random(uint32_t(i), 123) * kAutumnWalkingLine, 1.5,
               WithAlpha(c.C("white"), 160));
}

// The forest's floor lies behind her feet; under it the screen falls away into the dark of the pits.
void AutumnTrees(Canvas& c, int) {
    const Ridge ridge{kAutumnWalkingLine - 19.0, 16, double(c.Width()), 4, 131};
    const char* crowns[][3] = {
        {"red1", "red2", "red3"}, {"orange1", "orange2", "orange3"}, {"yellow1", "yellow2", "yellow3"}};
    Forest(c, ridge, 5, 100, 132, [&](double x, double g, double s, uint32_t seed) {
        const char* const* names = crowns[seed % 3];
        const uint32_t leaves[3] = {c.C(names[0]), c.C(names[1]), c.C(names[2])};
        RoundTree(c, x, g, s, seed, c.C("brown1"), leaves, c.C("brown0"));
    });
    Ground(c, ridge, c.C("orange2"), c.C("brown2"), c.C("brown1"), c.C("brown0"), 2);
    for (int i = 0; i < 30; ++i) {
        const double x = Random(uint32_t(i), 133) * c.Width();
        c.Disc(x, ridge(x) + 5 + Random(uint32_t(i), 134) * 12, 2, i % 2 ? c.C("orange2") : c.C("red2"));
    }
    AutumnDepths(c);
}

// The frost course's view keeps her feet on its row 270, and every layer of its day, night and nightfall
// sinks into the dark within 64 rows under them: whatever blend of them a pit shows, it reads as a drop.
constexpr int kSnowWalkingLine = 270, kSnowDark = kSnowWalkingLine + 56;

void SnowDepths(Canvas& c) {
    Depths(c, kSnowWalkingLine, kSnowDark, Void(c));
}

// How much of a see-through nightfall layer is left at row y: none from where the layers below it are dark.
double AboveTheSnowDepths(int y) {
    const double t = std::clamp(double(y - kSnowWalkingLine) / (kSnowDark - kSnowWalkingLine), 0.0, 1.0);
    return 1 - t * t * (3 - 2 * t);
}

void SnowSky(Canvas& c, bool night) {
    if (night) {
        Sky(c, c.C("sky0"), c.C("sky1"), 0, c.Height());
        Stars(c, 141, c.Width() / 3, c.Height() * 2 / 3, c.C("white"), Mix(c.C("ice2"), c.C("night3"), 0.5));
        // Where the day's sun stood: as the night's layers show through the day's, the sun wanes into the
        // moon rather than a moon rising beside it.
        Moon(c, c.Width() * 0.55, 110, 28, c.C("ice3"), c.C("sky0"));
        SnowDepths(c);
        return;
    }
    Sky(c, c.C("sky2"), c.C("sky3"), 0, c.Height());
    Sun(c, c.Width() * 0.55, 110, 28, c.C("yellow3"), c.C("white"));
    for (int i = 0; i < 3; ++i)
        Cloud(c, (i + 0.5) * c.Width() / 3, 170 + 40 * Random(uint32_t(i), 142), 90, uint32_t(143 + i),
              c.C("white"), c.C("ice2"));
    SnowDepths(c);
}

void SnowMountains(Canvas& c, bool night) {
    const uint32_t shade = night ? c.C("night2") : Mix(c.C("blue2"), c.C("ice1"), 0.5);
    const uint32_t lit = night ? c.C("night3") : c.C("ice2");
    Mountains(c, Ridge{250, 90, double(c.Width()), 3, 151}, lit, shade,
              night ? Mix(c.C("ice1"), c.C("night3"), 0.5) : c.C("white"), 190);
    SnowDepths(c);
}

// The hills stand just above the heroine's feet (the view keeps her at its middle), their firs above them.
void SnowHills(Canvas& c, bool night) {
    const Ridge ridge{225, 30, double(c.Width()), 4, 161};
    const uint32_t dark = night ? c.C("night1") : c.C("green0"),
                   light = night ? c.C("night3") : c.C("green1");
    const uint32_t snow = night ? Mix(c.C("ice1"), c.C("night3"), 0.3) : c.C("white");
    Forest(c, ridge, 9, 70, 162, [&](double x, double g, double s, uint32_t) {
        Fir(c, x, g, s, dark, light, snow, c.C("brown1"));
    });
    Ground(c, ridge, night ? c.C("ice1") : c.C("white"),
           night ? Mix(c.C("ice1"), c.C("night2"), 0.5) : c.C("ice3"), night ? c.C("night2") : c.C("ice1"),
           night ? c.C("night2") : c.C("ice1"), 2);
    SnowDepths(c);
}

// Course 6's nightfall over the day and night layers as they blend: frame 0 is full day, 99 night. The
// glow rises and fades with the change, strongest half-way; each part is level across its width, so its
// repeats join without seams, and see-through, so the sky, the sun or moon and the hills behind stay.
// Part 0 warms the sky above the horizon, 1 draws lit streaks of cloud, 2 a mist along the hills' feet.
void SnowDusk(Canvas& c, int frame, int part) {
    constexpr int kSteps = 15; // distinct pictures over the hundred frames
    const double stage = std::lround(std::clamp(frame, 0, 99) * double(kSteps) / 99) / double(kSteps);
    const double strength = std::sin(std::numbers::pi * stage);
    auto layer = [&](int y, uint32_t colour, double alpha) {
        for (int x = 0; x < c.Width(); ++x)
            c.Put(x, y, WithAlpha(colour, int(std::lround(255 * alpha * strength * AboveTheSnowDepths(y)))));
    };
    // Golden as the day ends, rose and then violet as the night comes.
    const uint32_t warm = Mix(c.C("orange3"), c.C("pink2"), 0.2 + 0.6 * stage),
                   rose = Mix(c.C("pink2"), c.C("purple2"), 0.2 + 0.6 * stage);
    if (part == 0) {
        for (int y = 0; y < c.Height(); ++y) {
            const double t = double(y) / c.Height(), rise = std::clamp((t - 0.1) / 0.6, 0.0, 1.0);
            layer(y, Mix(rose, warm, rise), 0.45 * rise * rise * (3 - 2 * rise));
        }
        return;
    }
    if (part == 1) {
        for (int i = 0; i < 5; ++i) {
            const double cy = 110 + 30 * i + 16 * Random(uint32_t(i), 181),
                         length = 90 + 80 * Random(uint32_t(i), 182);
            const double cx = (i + Random(uint32_t(i), 183)) * c.Width() / 5;
            // Thin and soft-edged: lit on top, rose beneath, thickest at the middle.
            for (int y = int(cy) - 8; y <= int(cy) + 8; ++y)
                for (int x = int(cx - length); x <= int(cx + length); ++x) {
                    const double across = std::abs(y - cy) / 8.5, along = std::abs(x - cx) / length;
                    if (across > 1 || along > 1) continue;
                    const uint32_t lit = Mix(Mix(c.C("yellow3"), warm, 0.3), rose, (y - cy + 8) / 16.0);
                    const double fade = (1 - along * along) * (1 - across * across);
                    c.Put(x, y, WithAlpha(lit, int(std::lround(110 * strength * fade * fade))));
                }
        }
        return;
    }
    for (int y = 190; y < c.Height(); ++y) {
        const double t = std::clamp((y - 190) / 70.0, 0.0, 1.0);
        layer(y, Mix(rose, c.C("purple1"), t), 0.3 * t * t * (3 - 2 * t));
    }
}

// The dark of a pit, laid in the room under a walking line that the view does not keep at one row: see-
// through at its top, wholly dark 56 rows down and from there to its bottom.
void PitShade(Canvas& c, int) {
    for (int y = 0; y < c.Height(); ++y) {
        const double t = std::clamp(y / 56.0, 0.0, 1.0);
        for (int x = 0; x < c.Width(); ++x)
            c.Put(x, y, WithAlpha(c.C("ink"), int(std::lround(255 * t * t * (3 - 2 * t)))));
    }
}

// The title's tiled backdrop: a deep blue field of soft diamonds and scattered stars.
void MenuTile(Canvas& c, int) {
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const int dx = std::abs((x % 32) - 16), dy = std::abs((y % 32) - 16);
            const double t = (dx + dy) / 32.0;
            const uint32_t base = Mix(c.C("night2"), c.C("blue0"), 0.4 + 0.3 * t);
            c.Put(x, y, Mix(base, c.C("night3"), 0.15 * RingNoise(x + y * 3, c.Width(), 8, 171)));
        }
    for (int i = 0; i < 12; ++i)
        c.Put(int(Random(uint32_t(i), 172) * c.Width()), int(Random(uint32_t(i), 173) * c.Height()),
              i % 3 ? c.C("night3") : c.C("ice2"));
}

// A palace's inner wall, tiling sideways: dim stone blocks tinted with the palace's colour (variant 0
// yellow, 1 red, 2 blue), a pillar at the tile's seam and an arched window onto the night between.
void PalaceWalls(Canvas& c, int variant) {
    static const char* const kPalaceRamps[] = {"yellow", "red", "blue"};
    const std::string ramp = kPalaceRamps[((variant % 3) + 3) % 3];
    const uint32_t mortar = c.C("night0"), dark = Mix(c.C(ramp + "0"), c.C("night0"), 0.55),
                   lit = Mix(c.C(ramp + "1"), c.C("night1"), 0.55);
    constexpr int kBlockWidth = 64, kBlockHeight = 32;
    const int columns = c.Width() / kBlockWidth;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const int row = y / kBlockHeight, shifted = x + (row % 2) * kBlockWidth / 2;
            const int inX = shifted % kBlockWidth, inY = y % kBlockHeight;
            if (inX < 2 || inY < 2) {
                c.Put(x, y, mortar);
                continue;
            }
            const uint32_t block = uint32_t(row * columns + (shifted / kBlockWidth) % columns);
            uint32_t stone = Mix(dark, lit, 0.25 + 0.5 * Random(block, 301));
            if (inY == 2 || inX == 2) stone = Mix(stone, lit, 0.5);
            if (inY == kBlockHeight - 1) stone = Mix(stone, mortar, 0.4);
            c.Put(x, y, stone);
        }
    // The pillar, lit from the left, across the seam of the tile.
    for (int y = 0; y < c.Height(); ++y)
        for (int dx = -24; dx < 24; ++dx) {
            const double t = (dx + 24) / 48.0;
            uint32_t shade = Mix(c.C(ramp + "2"), c.C(ramp + "0"), t);
            shade = Mix(shade, c.C("night1"), 0.45);
            c.Put(dx, y, std::abs(dx) >= 22 ? mortar : shade);
        }
    // The window: a night sky with a few stars behind an arch with a lit rim.
    const int left = c.Width() / 2 - 40, right = c.Width() / 2 + 40, top = 140, bottom = 340;
    const double cx = c.Width() / 2.0, radius = 40;
    for (int y = top - 44; y <= bottom + 4; ++y)
        for (int x = left - 4; x <= right + 4; ++x) {
            const double dy = y < top ? top - y : 0, dx = x + 0.5 - cx;
            const double reach = std::sqrt(dx * dx + dy * dy);
            if (y > bottom + 4 || reach > radius + 4) continue;
            if (reach > radius || y > bottom) {
                c.Put(x, y, reach > radius + 2 || y > bottom + 2 ? mortar : c.C(ramp + "2"));
                continue;
            }
            c.Put(x, y, Mix(c.C("night0"), c.C("night2"), double(y - top + 44) / (bottom - top + 44)));
        }
    for (int i = 0; i < 6; ++i)
        c.Put(int(left + 8 + Random(uint32_t(i), 302) * 64), int(top - 20 + Random(uint32_t(i), 303) * 200),
              i % 2 ? c.C("ice2") : c.C("yellow3")); // The wall is as tall as its palace: under the floor,
                                                     // where only the pits show it, it sinks into the
    // dark.
    Depths(c, c.Height() - 96, c.Height() - 32, Void(c));
}

const std::map<std::string, Painter>& Scenes() {
    static const std::map<std::string, Painter> scenes = {
        {"course1_far", CourseOneFar},
        {"course1_hills", CourseOneHills},
        {"course1_clouds", CourseOneClouds},
        {"course1_near", CourseOneNear},
        {"cave_far", CaveFar},
        {"cave_near", CaveNear},
        {"sky_day", SkyDay},
        {"clouds_farthest", CloudsFarthest},
        {"clouds_farther", CloudsFarther},
        {"clouds_closer", CloudsCloser},
        {"night_town", NightTown},
        {"autumn_far", AutumnFar},
        {"autumn_light", AutumnLight},
        {"autumn_trees", AutumnTrees},
        {"snow_sky_day", [](Canvas& c, int) { SnowSky(c, false); }},
        {"snow_sky_night", [](Canvas& c, int) { SnowSky(c, true); }},
        {"snow_mountains_day", [](Canvas& c, int) { SnowMountains(c, false); }},
        {"snow_mountains_night", [](Canvas& c, int) { SnowMountains(c, true); }},
        {"snow_hills_day", [](Canvas& c, int) { SnowHills(c, false); }},
        {"snow_hills_night", [](Canvas& c, int) { SnowHills(c, true); }},
        {"snow_dusk_sky", [](Canvas& c, int frame) { SnowDusk(c, frame, 0); }},
        {"snow_dusk_clouds", [](Canvas& c, int frame) { SnowDusk(c, frame, 1); }},
        {"snow_dusk_mist", [](Canvas& c, int frame) { SnowDusk(c, frame, 2); }},
        {"menu_tile", MenuTile},
        {"pit_shade", PitShade},
        {"palace_walls", PalaceWalls},
    };
    return scenes;
}

// The layers of each course's view from the bottom of its room: scene, size and the row of its top.
struct Layer {
    const char* scene;
    int width, height, top;
};

const std::map<std::string, std::vector<Layer>>& Views() {
    static const std::map<std::string, std::vector<Layer>> views = {
        {"course1",
         {{"course1_far", 598, 660, -75},
          {"course1_clouds", 598, 400, -250},
          {"course1_hills", 598, 460, 183},
          {"course1_near", 598, 460, 160}}},
        {"course2", {{"cave_far", 512, 540, 0}, {"cave_near", 512, 540, 0}}},
        {"course3",
         {{"sky_day", 1920, 540, 0},
          {"clouds_farthest", 512, 540, 0},
          {"clouds_farther", 512, 540, 0},
          {"clouds_closer", 512, 540, 0}}},
        {"course4", {{"night_town", 2240, 540, 0}}},
        {"course5",
         {{"autumn_far", 1024, 540, 0}, {"autumn_light", 512, 540, 0}, {"autumn_trees", 512, 540, 0}}},
        {"course6",
         {{"snow_sky_day", 960, 540, 0},
          {"snow_mountains_day", 512, 540, 0},
          {"snow_hills_day", 512, 540, 0}}},
    };
    return views;
}

} // namespace

bool DrawView(const std::string& assetFolder, const std::string& name, Image& view, std::string& error) {
    auto found = Views().find(name);
    if (found == Views().end()) {
        error = "\"" + name + "\" is not a course view";
        return false;
    }
    for (const Layer& layer : found->second) {
        Image image(layer.width, layer.height);
        if (!DrawScene(assetFolder, layer.scene, 0, image, error)) return false;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const int sy = y - layer.top;
                if (sy < 0 || sy >= image.height) continue;
                const uint8_t* pixel = image.At(x % image.width, sy);
                const double a = pixel[3] / 255.0;
                uint8_t* under = view.At(x, y);
                for (int i = 0; i < 3; ++i)
                    under[i] = uint8_t(std::lround(pixel[i] * a + under[i] * (1 - a)));
                under[3] = std::max(under[3], pixel[3]);
            }
    }
    return true;
}

const std::vector<std::string>& SceneNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, painter] : Scenes())
            out.push_back(name);
        return out;
    }();
    return names;
}

bool DrawScene(const std::string& assetFolder, const std::string& name, int variant, Image& image,
               std::string& error) {
    auto found = Scenes().find(name);
    if (found == Scenes().end()) {
        error = "\"scene\" names no scene \"" + name + "\"";
        return false;
    }
    Palette palette;
    if (!ReadPalette(assetFolder, palette, error)) return false;
    Canvas canvas(image, palette);
    found->second(canvas, variant);
    return true;
}

bool SceneFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                 std::string& error) {
    const size_t comma = argument.find(',');
    const int variant = comma == std::string::npos ? 0 : std::atoi(argument.c_str() + comma + 1);
    for (int f = 0; f < request.frames; ++f) {
        Image image(request.width, request.height);
        if (!DrawScene(request.assetFolder, argument.substr(0, comma), variant + f, image, error))
            return false;
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
