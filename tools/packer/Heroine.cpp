#include "tools/packer/Heroine.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace packer {

// Named rather than anonymous: the packer is compiled in batches of files, where short names would meet.
namespace heroine {

// Colour indices of the normal palette.
enum Ink : int {
    kClear = -1,
    kOutline = 0,
    kHairShade = 1,
    kHair = 2,
    kDressShade = 3,
    kSkin = 4,
    kDress = 5,
    kDressLit = 6,
    kShine = 7,
};

constexpr int kWidth = kHeroineBox.right - kHeroineBox.left + 1;  // 40
constexpr int kHeight = kHeroineBox.bottom - kHeroineBox.top + 1; // 65
constexpr int kMiddle = 20;                                       // the origin's column

struct Point {
    int x, y;
};

// One frame's pose: where the parts sit relative to standing straight, facing right.
struct Pose {
    int bob = 0;            // the whole upper body moves down by this
    int crouch = 0;         // how far the upper body sinks into a crouch
    int lean = 0;           // the head's lead over the body
    Point backHand{-2, 11}; // from the shoulder
    Point frontHand{2, 11};
    Point backFoot{-1, 0}; // from standing, up is negative
    Point frontFoot{1, 0};
    int flare = 0; // the skirt's extra width each side
    enum class Face { Side, Front, Back } face = Face::Side;
    bool mirrored = false; // facing left (a turn of the spin)
    bool blink = false;
    bool hurt = false;
    bool breath = false;
};

class Canvas {
  public:
    Canvas() : cells_(size_t(kWidth * kHeight), kClear) {}

    int At(int x, int y) const { return Inside(x, y) ? cells_[size_t(y * kWidth + x)] : kClear; }
    void Set(int x, int y, int ink) {
        if (Inside(x, y)) cells_[size_t(y * kWidth + x)] = ink;
    }

    // A part: its shape, ringed by the outline over whatever lies under it, then coloured.
    void Part(const std::function<bool(int, int)>& shape, const std::function<int(int, int)>& colour) {
        std::vector<Point> inside;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shape(x, y)) inside.push_back({x, y});
        for (Point p : inside)
            for (Point d : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}})
                if (!shape(p.x + d.x, p.y + d.y)) Set(p.x + d.x, p.y + d.y, kOutline);
        for (Point p : inside)
            Set(p.x, p.y, colour(p.x, p.y));
    }

    void Mirror() {
        std::vector<int> turned(cells_.size(), kClear);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int to = 2 * kMiddle - x;
                if (to >= 0 && to < kWidth) turned[size_t(y * kWidth + to)] = At(x, y);
            }
        cells_ = turned;
    }

  private:
    static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
    std::vector<int> cells_;
};

bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Distance from a pixel's centre to the segment from a to b.
double ToSegment(int x, int y, Point a, Point b) {
    const double px = x + 0.5 - (a.x + 0.5), py = y + 0.5 - (a.y + 0.5);
    const double sx = b.x - a.x, sy = b.y - a.y;
    const double length = sx * sx + sy * sy;
    const double t = length > 0 ? std::clamp((px * sx + py * sy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * sx, py - t * sy);
}

// An arm from the shoulder to the hand: a puffed sleeve of the dress, then the skin.
void Arm(Canvas& canvas, Point shoulder, Point hand) {
    const Point to{shoulder.x + hand.x, shoulder.y + hand.y};
    canvas.Part([&](int x, int y) { return ToSegment(x, y, shoulder, to) <= 1.6; },
                [&](int x, int y) {
                    const double fromShoulder = std::hypot(x - shoulder.x, y - shoulder.y);
                    if (fromShoulder < 3.5) return x <= shoulder.x ? kDressLit : kDress;
                    return kSkin;
                });
}

// A leg from the hip to its shoe, toe forward.
void Leg(Canvas& canvas, Point hip, Point foot) {
    canvas.Part(
        [&](int x, int y) {
            const bool shin = ToSegment(x, y, hip, foot) <= 1.3;
            const bool shoe = y >= foot.y - 1 && y <= foot.y + 1 && x >= foot.x - 2 && x <= foot.x + 3;
            return shin || shoe;
        },
        [&](int x, int y) {
            return y >= foot.y - 1 ? (y == foot.y - 1 && x < foot.x ? kSkin : kDressShade) : kSkin;
        });
}

void Body(Canvas& canvas, int top, int hem, int flare) {
    const int shoulders = 6, skirt = 12 + flare; // half widths
    auto halfWidth = [&](int y) {
        const double t = double(y - top) / std::max(hem - top, 1);
        // Narrow at the waist a third of the way down, then the skirt spreads.
        if (t < 0.35) return shoulders - t * 6;
        return shoulders - 2.1 + (t - 0.35) / 0.65 * (skirt - shoulders + 2.1);
    };
    const int waist = top + (hem - top) * 35 / 100;
    canvas.Part(
        [&](int x, int y) { return y >= top && y <= hem && std::abs(x + 0.5 - kMiddle) <= halfWidth(y); },
        [&](int x, int y) {
            const double left = kMiddle - halfWidth(y), right = kMiddle + halfWidth(y);
            if (y == waist || y == waist + 1) return x < kMiddle + 2 ? kDressLit : kDress; // the sash
            if (y == hem) return kDressShade;                                              // the hem
            if (x + 0.5 - left < 3 || (y < top + 3 && x < kMiddle)) return kDressLit;
            if (right - (x + 0.5) < 2.5) return kDressShade;
            // Folds of the skirt fall from the sash.
            if (y > waist + 3 && (x - kMiddle + 40) % 6 == 0) return kDressShade;
            return kDress;
        });
}

void Head(Canvas& canvas, const Pose& pose, Point centre) {
    const bool back = pose.face == Pose::Face::Back, front = pose.face == Pose::Face::Front;
    const double faceX = centre.x + (front ? 0 : 2.5), faceY = centre.y + 2.5;
    auto hair = [&](int x, int y) {
        // Round hair over the head and a lock falling behind it down to the shoulders.
        const bool crownOfHair = InEllipse(x, y, centre.x, centre.y, 11, 10.5);
        const bool lock =
            !front && x >= centre.x - 10 && x <= centre.x - 5 && y >= centre.y && y <= centre.y + 15;
        return crownOfHair || lock;
    };
    auto face = [&](int x, int y) {
        if (back) return false;
        return InEllipse(x, y, faceX, faceY, 8, 7.5) && y >= centre.y - 3 &&
               !(y < centre.y && (x + y) % 4 == 0); // a fringe over the brow
    };
    canvas.Part(hair, [&](int x, int y) {
        if (face(x, y)) return kSkin;
        // Lit from the upper left: a shine, the hair's light, then its shade below and right.
        const double dx = x - centre.x, dy = y - centre.y;
        if (dy < -5 && dx > -7 && dx < -3 && (x + y) % 3 == 0) return kShine;
        return dx + dy * 1.2 > -3 ? kHairShade : kHair;
    });
    if (back) return;
    // Eyes: a dark pupil two pixels tall with a shine above it, or shut.
    const int eyeY = centre.y + 1;
    const int eyes[2] = {front ? centre.x - 4 : centre.x + 2, front ? centre.x + 3 : centre.x + 7};
    for (int eye : eyes) {
        if (pose.blink || pose.hurt) {
            canvas.Set(eye, eyeY + 1, kOutline);
            canvas.Set(eye + 1, eyeY + (pose.hurt ? 0 : 1), kOutline);
            continue;
        }
        canvas.Set(eye, eyeY, kShine);
        canvas.Set(eye, eyeY + 1, kOutline);
        canvas.Set(eye, eyeY + 2, kOutline);
    }
    const int mouthX = front ? centre.x : centre.x + 5, mouthY = centre.y + 6;
    if (pose.breath || pose.hurt) {
        // Open: dark lips round the glow of her breath.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                canvas.Set(mouthX + dx, mouthY + dy, dx == 0 && dy == 0 ? kHair : kOutline);
    } else {
        canvas.Set(mouthX, mouthY, kOutline);
        canvas.Set(mouthX + 1, mouthY, kOutline);
    }
}

// The little crown: a band and three points, the middle one taller, with a jewel.
void Crown(Canvas& canvas, Point centre) {
    const int base = centre.y - 8; // low enough on the hair to keep its outline in the box as she rises
    canvas.Part(
        [&](int x, int y) {
            const int dx = x - centre.x, up = base - y;
            if (up < 0 || dx < -5 || dx > 5) return false;
            if (up <= 1) return true;
            if (dx == -1 || dx == 0) return up <= 5;
            return (dx <= -4 || dx >= 4) && up <= 4;
        },
        [&](int x, int y) {
            if (x == centre.x - 1 && y == base - 1) return kShine;
            if (x == centre.x && y == base - 1) return kHair;
            return x > centre.x + 2 ? kHair : kDressLit;
        });
}

void DrawPose(Canvas& canvas, const Pose& pose) {
    const int sink = pose.bob + pose.crouch;
    const int bodyTop = 28 + sink, hem = std::max(50 + pose.bob, bodyTop + 10);
    const Point backShoulder{kMiddle - 5, 31 + sink}, frontShoulder{kMiddle + 5, 31 + sink};
    const Point head{kMiddle + pose.lean, 16 + sink};
    // Back to front: the far arm, the far leg, the body, the near leg, the near arm, the head.
    Arm(canvas, backShoulder, pose.backHand);
    const int footY = kHeight - 3;
    const Point backHip{kMiddle - 3, hem - 2}, frontHip{kMiddle + 3, hem - 2};
    Leg(canvas, backHip, {kMiddle - 3 + pose.backFoot.x, footY + pose.backFoot.y});
    Body(canvas, bodyTop, hem, pose.flare);
    Leg(canvas, frontHip, {kMiddle + 2 + pose.frontFoot.x, footY + pose.frontFoot.y});
    Arm(canvas, frontShoulder, pose.frontHand);
    Head(canvas, pose, head);
    Crown(canvas, head);
    if (pose.mirrored) canvas.Mirror();
}

// The pose of frame f of a sprite.
Pose PoseOf(const std::string& name, int f, bool breath) {
    Pose pose;
    pose.breath = breath;
    if (breath) pose.frontHand = {7, 1}; // reaching forward as she breathes
    if (name == "stand") {
        // Breathing: the shoulders sink for half the loop; a blink near its end.
        pose.bob = f % 10 >= 5 ? 1 : 0;
        pose.blink = f % 10 == 8;
        if (breath) pose.frontHand = {6 + f % 3, f % 3 - 1}; // the arm pushes each puff out
    } else if (name == "walk") {
        const int swing[3] = {4, 0, -4};
        pose.bob = f % 3 == 1 ? -1 : 0;
        pose.frontFoot = {swing[f % 3], f % 3 == 1 ? -2 : 0};
        pose.backFoot = {-swing[f % 3], 0};
        if (!breath) pose.frontHand = {-swing[f % 3] / 2, 11};
        pose.backHand = {swing[f % 3] / 2 - 1, 11};
    } else if (name == "run") {
        const int swing[3] = {7, 1, -6};
        pose.lean = 2;
        pose.bob = f % 3 == 1 ? -2 : 0;
        pose.frontFoot = {swing[f % 3], f % 3 == 2 ? -4 : 0};
        pose.backFoot = {-swing[f % 3], f % 3 == 0 ? -4 : 0};
        if (!breath) pose.frontHand = {-swing[f % 3] + 2, 8};
        pose.backHand = {swing[f % 3] - 2, 8};
        pose.flare = 1;
    } else if (name == "jump") {
        pose.bob = -f;
        if (!breath) pose.frontHand = {5, -11 + f};
        pose.backHand = {-5, 3};
        pose.frontFoot = {4, -6};
        pose.backFoot = {-2, -1};
    } else if (name == "fall") {
        pose.bob = -1;
        if (!breath) pose.frontHand = {7, -7 - f};
        pose.backHand = {-7, -7 + f};
        pose.frontFoot = {2, -2 + f};
        pose.backFoot = {-3, -1};
        pose.flare = 2 + f;
    } else if (name == "float") {
        const int flare[3] = {5, 7, 6};
        pose.bob = -1;
        pose.flare = flare[f % 3];
        if (!breath) pose.frontHand = {9, -2 + f % 3};
        pose.backHand = {-9, -2 + f % 3};
        pose.frontFoot = {0, -3};
        pose.backFoot = {1, -3};
    } else if (name == "crouch") {
        pose.crouch = 21 - f;
        pose.flare = 3;
        if (!breath) pose.frontHand = {4, 7};
        pose.backHand = {-4, 7};
        pose.frontFoot = {1, 0};
        pose.backFoot = {-2, 0};
    } else if (name == "spin") {
        // A turn on the spot in eight steps: right, front, left, back, twice round with the arms out.
        const Pose::Face faces[4] = {Pose::Face::Side, Pose::Face::Front, Pose::Face::Side, Pose::Face::Back};
        pose.face = faces[f % 4];
        pose.mirrored = f % 4 == 2;
        pose.frontHand = {8, 1};
        pose.backHand = {-8, 1};
        pose.flare = 4;
        pose.bob = f % 2 ? -1 : 0;
    } else if (name == "hurt") {
        pose.hurt = true;
        pose.frontHand = {6, -10};
        pose.backHand = {-6, -10};
        pose.frontFoot = {4, -2};
        pose.backFoot = {-4, 0};
        pose.flare = 2;
    }
    return pose;
}

const char* const kPoses[] = {"stand", "walk", "run", "jump", "fall", "float", "crouch", "spin", "hurt"};

} // namespace heroine

bool HeroineFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                   std::string& error) {
    const size_t comma = argument.find(',');
    const std::string name = argument.substr(0, comma);
    const std::string flag = comma == std::string::npos ? "" : argument.substr(comma + 1);
    if (std::find(std::begin(heroine::kPoses), std::end(heroine::kPoses), name) ==
            std::end(heroine::kPoses) ||
        (!flag.empty() && flag != "breath")) {
        error =
            "\"player\" is one of stand, walk, run, jump, fall, float, crouch, spin, hurt, then breath or "
            "nothing";
        return false;
    }
    if (request.width < kHeroineBox.right + 1 || request.height != kHeroineBox.bottom + 1) {
        error = "the heroine is drawn in frames at least 68 pixels wide and 80 high";
        return false;
    }
    const std::vector<uint32_t> palette = PaletteColours("normal");
    for (int f = 0; f < request.frames; ++f) {
        heroine::Canvas canvas;
        heroine::DrawPose(canvas, heroine::PoseOf(name, f, flag == "breath"));
        Image image(request.width, request.height);
        for (int y = 0; y < heroine::kHeight; ++y)
            for (int x = 0; x < heroine::kWidth; ++x)
                if (canvas.At(x, y) != heroine::kClear)
                    image.Set(kHeroineBox.left + x, kHeroineBox.top + y,
                              palette[size_t(canvas.At(x, y))] << 8 | 0xFF);
        frames.push_back(std::move(image));
    }
    return true;
}

} // namespace packer
