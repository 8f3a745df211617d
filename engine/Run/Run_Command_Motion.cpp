// Moving an instance into contact with or out of other instances, bouncing off them, to a grid, to a
// random free place or around the room, and measuring distances from it. Every move goes through the
// position setter, so boxes and the index follow.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Value/ValueConversion.h"
#include "Support/Support_Angles.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Run/Run_Command_Query.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Random.h"

namespace {

constexpr int32_t MaxSteps = 1000;
constexpr int32_t BounceAngles = 35;

int32_t StepLimit(float maxDistance) {
    return maxDistance > 0 ? RoundToInt32(maxDistance) : MaxSteps;
}

bool FreeAt(CInstance* instance, float x, float y, bool all) {
    return Command_PlaceFreeFor(instance, x, y, TARGET_ALL, all);
}

bool FreeHere(CInstance* instance, bool all) {
    return FreeAt(instance, instance->x, instance->y, all);
}

struct Offset {
    float dx, dy;
};

// A step of the length in the direction (degrees counter-clockwise, y down), in single precision.
Offset Along(float direction, float length) {
    const auto radians = static_cast<float>(direction * kPiSingle / 180.0);
    return {length * std::cos(radians), -length * std::sin(radians)};
}

// A coordinate gone NaN stays NaN, which is no move.
bool Changes(float from, float to) {
    return from != to && !(std::isnan(from) && std::isnan(to));
}

// Far out a step of one pixel no longer changes a coordinate; every later step would test the same
// place again, so a long walk ends there rather than running out its whole count.
bool StepMoves(const CInstance* instance, float x, float y) {
    return Changes(instance->x, x) || Changes(instance->y, y);
}

// The box holding the boxes of the room's other instances; none when the walker is alone.
struct Extent {
    bool any = false;
    RTreeRect box{};
};

Extent OthersExtent(const CInstance* walker) {
    Extent extent;
    for (CInstance* at = Run_Room ? Run_Room->activeInstances.head : nullptr; at; at = at->depthNext) {
        if (at == walker) continue;
        at->RefreshBoundingBox();
        const RTreeRect box = RTree_EntryRect(at);
        if (!extent.any) extent.box = box;
        extent.box = {std::min(extent.box.left, box.left), std::min(extent.box.top, box.top),
                      std::max(extent.box.right, box.right), std::max(extent.box.bottom, box.bottom)};
        extent.any = true;
    }
    return extent;
}

// Once the walker's box lies past everything else on an axis its steps never go back along, no later
// step can meet anything.
bool BeyondReach(CInstance* walker, const Extent& others, Offset step) {
    if (!others.any) return true;
    walker->RefreshBoundingBox();
    const RTreeRect box = RTree_EntryRect(walker);
    const RTreeRect& all = others.box;
    return (step.dx >= 0 && int64_t(box.left) > int64_t(all.right) + 1) ||
           (step.dx <= 0 && int64_t(box.right) < int64_t(all.left) - 1) ||
           (step.dy >= 0 && int64_t(box.top) > int64_t(all.bottom) + 1) ||
           (step.dy <= 0 && int64_t(box.bottom) < int64_t(all.top) - 1);
}

// Steps between the checks whether a walk has left everything else behind.
constexpr int32_t LongWalkSteps = 4096;

// The rest of a walk that can meet nothing: the same single-precision steps without the tests, the
// position set once at the end.
void WalkFreely(CInstance* walker, Offset step, int32_t steps) {
    float x = walker->x, y = walker->y;
    for (int32_t i = 0; i < steps; ++i) {
        const float nextX = x + step.dx, nextY = y + step.dy;
        if (!Changes(x, nextX) && !Changes(y, nextY)) break;
        x = nextX;
        y = nextY;
    }
    walker->SetPosition(x, y);
}

} // namespace

void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all) {
    const int32_t steps = StepLimit(maxDistance);
    if (steps < 1 || !FreeHere(instance, all)) return;
    const Offset step = Along(direction, 1);
    // Only a long walk looks at where everything else lies, and only now and then: the usual short
    // walks of many instances every step must not measure the whole room each time.
    Extent others;
    bool measured = false;
    for (int32_t i = 0; i < steps; ++i) {
        if (i > 0 && i % LongWalkSteps == 0) {
            if (!measured) others = OthersExtent(instance), measured = true;
            if (BeyondReach(instance, others, step)) return WalkFreely(instance, step, steps - i);
        }
        const float x = instance->x + step.dx, y = instance->y + step.dy;
        if (!StepMoves(instance, x, y) || !FreeAt(instance, x, y, all)) return;
        instance->SetPosition(x, y);
    }
}

bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all) {
    const int32_t steps = StepLimit(maxDistance);
    bool free = FreeHere(instance, all);
    if (free || steps < 1) return free;
    const Offset step = Along(direction, 1);
    for (int32_t i = 0; i < steps && !free; ++i) {
        const float x = instance->x + step.dx, y = instance->y + step.dy;
        if (!StepMoves(instance, x, y)) break;
        instance->SetPosition(x, y);
        free = FreeHere(instance, all);
    }
    return free;
}

void Command_MoveContactOrOutside(CInstance* instance, float direction) {
    if (FreeHere(instance, false))
        Command_MoveContact(instance, direction, -1, false);
    else
        Command_MoveOutside(instance, direction, -1, false);
}

namespace {

void SimpleBounce(CInstance* instance, bool all) {
    const float x = instance->x, y = instance->y, h = instance->hSpeed, v = instance->vSpeed;
    const bool horizontalFree = FreeAt(instance, x + h, y, all);
    const bool verticalFree = FreeAt(instance, x, y + v, all);
    const bool diagonalFree = FreeAt(instance, x + h, y + v, all);
    if (!horizontalFree) {
        instance->SetHSpeed(-h);
        if (!verticalFree) instance->SetVSpeed(-v);
    } else if (!verticalFree) {
        instance->SetVSpeed(-v);
    } else if (!diagonalFree) {
        instance->SetHSpeed(-h);
        instance->SetVSpeed(-v);
    }
}

struct AngleSearch {
    float angle;     // the last angle tested
    bool found;      // a free one
    int32_t blocked; // angles tested that were not free
};

// Tries the angles base + 10k * turn for k = 1 to 35 at the speed's distance, stopping at a free one.
AngleSearch TurnUntilFree(CInstance* instance, float base, float turn, bool all) {
    AngleSearch search{base, false, 0};
    for (int32_t k = 1; k <= BounceAngles && !search.found; ++k) {
        search.angle = base + turn * 10.0f * static_cast<float>(k);
        const Offset step = Along(search.angle, instance->speed);
        search.found = FreeAt(instance, instance->x + step.dx, instance->y + step.dy, all);
        search.blocked += search.found ? 0 : 1;
    }
    return search;
}

void AdvancedBounce(CInstance* instance, bool all, bool collided) {
    // Rounded without an integer: a direction that is not a number stays one rather than overflowing.
    const auto base = static_cast<float>(std::nearbyint(instance->direction / 10.0) * 10);
    const AngleSearch clockwise = TurnUntilFree(instance, base, -1, all);
    const AngleSearch counter = TurnUntilFree(instance, base, 1, all);
    const float c = clockwise.angle;
    if (!counter.found) return instance->SetDirection(base + 350 + c + 180 - base);
    if (!collided && clockwise.blocked == 0 && counter.blocked == 0) return;
    instance->SetDirection(counter.angle + c + 180 - base);
}

} // namespace

void Command_Bounce(CInstance* instance, bool advanced, bool all) {
    const bool collided = !FreeHere(instance, all);
    if (collided) instance->SetPosition(instance->xPrevious, instance->yPrevious);
    if (advanced)
        AdvancedBounce(instance, all, collided);
    else
        SimpleBounce(instance, all);
}

void Command_Snap(CInstance* instance, float hsnap, float vsnap) {
    auto snap = [](float c, float s) {
        return s > 0 ? static_cast<float>(RoundToInt32(c / s) * double(s)) : c;
    };
    instance->SetPosition(snap(instance->x, hsnap), snap(instance->y, vsnap));
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed) {
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}

namespace {

struct Range {
    int32_t low, high;
};

// A whole number in [low, high); an axis without width takes its low end.
float Draw(const Range& range) {
    const int64_t width = int64_t(range.high) - range.low;
    if (width == 0 || width > INT32_MAX || width < INT32_MIN) return static_cast<float>(range.low);
    return static_cast<float>(range.low + int64_t(Random_Int(static_cast<int32_t>(width))));
}

float SnapDown(float value, int32_t snap) {
    return snap > 0 ? std::floor(value / static_cast<float>(snap)) * static_cast<float>(snap) : value;
}

} // namespace

void Command_MoveRandom(CInstance* instance, int32_t hsnap, int32_t vsnap, int32_t tries) {
    const int32_t width = Run_Room ? Run_Room->width : 0, height = Run_Room ? Run_Room->height : 0;
    Range xs{0, width}, ys{0, height};
    if (Sprite_Exists(instance->MaskSpriteIndex())) {
        instance->RefreshBoundingBox();
        const double x = instance->x, y = instance->y;
        xs = {RoundToInt32(x - instance->bboxLeft), RoundToInt32(width + x - instance->bboxRight)};
        ys = {RoundToInt32(y - instance->bboxTop), RoundToInt32(height + y - instance->bboxBottom)};
    }
    for (int32_t i = 0; i < tries; ++i) {
        const float x = SnapDown(Draw(xs), hsnap);
        const float y = SnapDown(Draw(ys), vsnap);
        if (!Command_PlaceFree(instance, x, y)) continue;
        instance->SetPosition(x, y);
        return;
    }
}

void Command_MoveWrap(CInstance* instance, bool horizontal, bool vertical, float margin) {
    const auto width = static_cast<float>(Run_Room ? Run_Room->width : 0);
    const auto height = static_cast<float>(Run_Room ? Run_Room->height : 0);
    auto wrap = [margin](float c, float size, auto move) {
        if (c < -margin) {
            c = size + c + 2 * margin;
            move(c);
        }
        if (c > size + margin) move(c - size - 2 * margin);
    };
    if (horizontal) wrap(instance->x, width, [instance](float x) { instance->SetPosition(x, instance->y); });
    if (vertical) wrap(instance->y, height, [instance](float y) { instance->SetPosition(instance->x, y); });
}

void Command_Wrap(CInstance* instance, bool horizontal, bool vertical) {
    const CSprite* sprite = Sprite_Data(instance->spriteIndex);
    const float width = sprite ? float(sprite->width) * instance->imageXScale : 0.0f;
    const float height = sprite ? float(sprite->height) * instance->imageYScale : 0.0f;
    const auto roomWidth = static_cast<float>(Run_Room ? Run_Room->width : 0);
    const auto roomHeight = static_cast<float>(Run_Room ? Run_Room->height : 0);
    // Only an instance moving out across an edge comes in at the other, a sprite's size beyond it.
    auto wrapped = [](float c, float speed, float room, float size) {
        if (speed < 0 && c < 0) return room + c + size;
        if (speed > 0 && c >= room) return c - room - size;
        return c;
    };
    if (horizontal) {
        const float x = wrapped(instance->x, instance->hSpeed, roomWidth, width);
        if (x != instance->x) instance->SetPosition(x, instance->y);
    }
    if (vertical) {
        const float y = wrapped(instance->y, instance->vSpeed, roomHeight, height);
        if (y != instance->y) instance->SetPosition(instance->x, y);
    }
}

double Command_DistanceToPoint(CInstance* instance, double x, double y) {
    instance->RefreshBoundingBox();
    auto gap = [](double c, int32_t low, int32_t high) {
        return c > high ? c - high : c < low ? c - low : 0.0;
    };
    const double dx = gap(x, instance->bboxLeft, instance->bboxRight);
    const double dy = gap(y, instance->bboxTop, instance->bboxBottom);
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

constexpr float NoDistance = 1000000.0f;

// How far apart two inclusive spans are on one axis.
int64_t Gap(int32_t aLow, int32_t aHigh, int32_t bLow, int32_t bHigh) {
    if (aLow > bHigh) return int64_t(aLow) - bHigh;
    if (aHigh < bLow) return int64_t(aHigh) - bLow;
    return 0;
}

// The squares are summed in double precision so that boxes far apart keep their distance.
float BoxDistance(CInstance* a, CInstance* b) {
    if (a == b || !Instance_IsLive(a)) return NoDistance;
    a->RefreshBoundingBox();
    b->RefreshBoundingBox();
    const auto dx = static_cast<double>(Gap(a->bboxLeft, a->bboxRight, b->bboxLeft, b->bboxRight));
    const auto dy = static_cast<double>(Gap(a->bboxTop, a->bboxBottom, b->bboxTop, b->bboxBottom));
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

} // namespace

float Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target) {
    float best = NoDistance;
    InstanceIterator it;
    for (it.Begin(target, self, other, false); CInstance* instance = it.Current(); it.Next()) {
        if (!Instance_IsLive(instance)) continue;
        const float distance = BoxDistance(instance, self);
        if (distance <= best) best = distance;
    }
    return best;
}
