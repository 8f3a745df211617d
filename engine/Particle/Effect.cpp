/*
 * Makes the built-in effects out of ordinary particle types and two persistent particle systems.
 * Effect_Create first makes sure that both systems and the effect types exist, then chooses a
 * system, a size index and a speed scale, and hands them to the routine for that kind. That
 * routine writes its settings into the effect's types anew and then emits the particles. Living
 * particles look their type up by id on each step, so the settings of a later effect also reach
 * older particles of the same type. The ids and the flag below are the state shared between calls,
 * and the two Forget functions reset them when the tables behind them are emptied.
 */
#include "Particle/Effect.h"

#include <cmath>
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/CRoom.h"
#include "Run/Run_Main.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Random.h"
#include "Support/Support_Various.h"

namespace {

// The ids of the two systems; -1 stands for none, which ParticleSystem_Exists answers with false.
int32_t g_below = -1, g_above = -1;
// While this is false the ids in g_effectTypes are stale or unset, and MakeSystems fills them
// again.
bool g_typesMade = false;

// The effect types in the order they are made: two explosion types a size, then one a size of each
// kind up to cloud, then rain and snow.
constexpr int32_t kExplosion = 0, kRing = 6, kEllipse = 9, kFirework = 12, kSmoke = 15, kSmokeUp = 18,
                  kStar = 21, kSpark = 24, kFlare = 27, kCloud = 30, kRain = 33, kSnow = 34, kTypeCount = 35;
// Indexed by a kind's first place plus the size index: large smoke is 15 + 2 = 17. An explosion
// takes two places a size, so the medium one uses 2 and 3.
int32_t g_effectTypes[kTypeCount];

// These numbers are places in the shape tables of the particle drawing, so both lists must keep
// the same order: 3 is the line and 10 the explosion.
constexpr int32_t kShapeLine = 3, kShapeStar = 4, kShapeRing = 6, kShapeFlare = 8, kShapeSpark = 9,
                  kShapeExplosion = 10, kShapeSnow = 13;

// 0 small, 1 medium, 2 large.
int32_t SizeIndex(int32_t size) {
    // Any size other than 0 and 2, such as 7 or -1, becomes 1, so the result can index the
    // three-row tables below without a further check.
    return size == 0 ? 0 : size == 2 ? 2 : 1;
}

// A life of L steps at 30 frames a second, at the scale s (nearest, halves to even).
int32_t Life(double steps, float s) {
    // A life of 10 steps at scale 0.5 becomes 20 steps. A half goes to the even neighbour under
    // the default rounding mode, so 12.5 gives 12.
    return static_cast<int32_t>(std::nearbyint(steps / double(s)));
}

// For amounts applied once a step. A speed of 4 at scale 0.5 becomes 2 a step, and Life doubles
// the steps, so the distance covered stays the same.
float Scaled(double k, float s) {
    return static_cast<float>(k * double(s));
}

bool LayerMode() {
    return PackageIsVersion2;
}

// Each system is checked on its own, so one that was destroyed is made again without touching the
// other. It must run before g_below, g_above or g_effectTypes are used.
void MakeSystems() {
    if (!ParticleSystem_Exists(g_below)) {
        g_below = ParticleSystem_Create(-1, true);
        // Greater depths are drawn first, so the lower system gets the large positive depth and
        // the upper one the large negative depth. In layer mode the call also moves the system to
        // a layer at that depth.
        ParticleSystem_Depth(g_below, LayerMode() ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(g_above, LayerMode() ? -15000.0f : -100000.0f);
    }
    if (g_typesMade) return;
    for (int32_t& type : g_effectTypes)
        type = ParticleType_Create();
    g_typesMade = true;
}

// Throws out 20 coloured particles in all directions and lays one black particle over the same
// point. A medium explosion at scale 1 starts at speed 4 and loses 0.18 a step over 12 to 17
// steps; at scale 0.5 it starts at 2 and lives 24 to 34 steps.
void Explosion(int32_t system, float x, float y, int32_t size, uint32_t colour, float s) {
    struct Row {
        float size, firstIncrement, secondIncrement, speed, speedIncrement;
        int32_t lifeMin, lifeMax, secondLife;
    };
    static constexpr Row kRows[3] = {{0.1f, 0.05f, 0.1f, 2, -0.1f, 10, 15, 15},
                                     {0.3f, 0.1f, 0.2f, 4, -0.18f, 12, 17, 17},
                                     {0.4f, 0.2f, 0.4f, 7, -0.2f, 15, 20, 20}};
    const Row& row = kRows[size];
    const int32_t first = g_effectTypes[kExplosion + 2 * size];
    ParticleType_Shape(first, kShapeExplosion);
    ParticleType_Size(first, row.size, row.size, Scaled(row.firstIncrement, s), 0);
    ParticleType_Orientation(first, 0, 360, 0, 0, false);
    ParticleType_Direction(first, 0, 360, 0, 0);
    ParticleType_Speed(first, Scaled(row.speed, s), Scaled(row.speed, s), Scaled(row.speedIncrement, s), 0);
    ParticleType_Alpha2(first, 0.6f, 0);
    ParticleType_Life(first, Life(row.lifeMin, s), Life(row.lifeMax, s));
    ParticleSystem_CreateParticlesColour(system, x, y, first, colour, 20);
    // The black part needs a type of its own because its growth, opacity and life differ from
    // those of the coloured part. Its colour is passed as 0, so the caller's colour does not tint
    // it.
    const int32_t black = g_effectTypes[kExplosion + 2 * size + 1];
    ParticleType_Shape(black, kShapeExplosion);
    ParticleType_Size(black, row.size, row.size, Scaled(row.secondIncrement, s), 0);
    ParticleType_Orientation(black, 0, 360, 0, 0, false);
    ParticleType_Alpha2(black, 0.8f, 0);
    ParticleType_Life(black, Life(row.secondLife, s), Life(row.secondLife, s));
    ParticleSystem_CreateParticlesColour(system, x, y, black, 0, 1);
}

// One particle starts at size 0, grows by a fixed amount each step and fades out. A large ring at
// scale 1 has size 4 after ten steps of 0.4.
void RingOrEllipse(bool ellipse, int32_t system, float x, float y, int32_t size, uint32_t colour, float s) {
    static constexpr float kRingGrowth[3] = {0.15f, 0.25f, 0.4f}, kEllipseGrowth[3] = {0.2f, 0.35f, 0.6f};
    static constexpr int32_t kLives[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t type = g_effectTypes[(ellipse ? kEllipse : kRing) + size];
    ParticleType_Shape(type, kShapeRing);
    ParticleType_Alpha2(type, 1, 0);
    ParticleType_Size(type, 0, 0, Scaled((ellipse ? kEllipseGrowth : kRingGrowth)[size], s), 0);
    // Halves the height. Rings and ellipses use separate types, so this scale does not carry over
    // to the rings.
    if (ellipse) ParticleType_Scale(type, 1, 0.5f);
    ParticleType_Life(type, Life(kLives[size][0], s), Life(kLives[size][1], s));
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
}

// The flares leave in all directions at speeds from 0.5 up to the size's maximum, which fills the
// burst instead of forming a ring. Gravity points to 270 degrees, which is down the screen.
void Firework(int32_t system, float x, float y, int32_t size, uint32_t colour, float s) {
    static constexpr float kSpeedMax[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
    static constexpr int32_t kLives[3][2] = {{15, 25}, {20, 30}, {30, 40}}, kCounts[3] = {75, 150, 250};
    const int32_t type = g_effectTypes[kFirework + 1];
    ParticleType_Shape(type, kShapeFlare);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(type, Scaled(0.5, s), Scaled(kSpeedMax[size], s), 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    ParticleType_Life(type, Life(kLives[size][0], s), Life(kLives[size][1], s));
    ParticleType_Gravity(type, Scaled(kGravity[size], s), 270);
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, kCounts[size]);
}

void Smoke(bool rising, int32_t system, float x, float y, int32_t size, uint32_t colour, float s) {
    static constexpr float kSizeMin[3] = {0.2f, 0.4f, 0.4f}, kSizeMax[3] = {0.4f, 0.7f, 1};
    static constexpr float kSpeeds[3][2] = {{3, 4}, {5, 6}, {6, 7}};
    static constexpr int32_t kLives[3] = {25, 30, 50}, kCounts[3] = {6, 11, 16}, kSpread[3] = {5, 15, 30};
    const int32_t type = g_effectTypes[(rising ? kSmokeUp : kSmoke) + size];
    ParticleType_Shape(type, kShapeExplosion);
    ParticleType_Size(type, kSizeMin[size], kSizeMax[size], Scaled(-0.01, s), 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    // Smoke that stays in place gets no speed here, and its types are separate from the rising
    // ones, so the upward motion set in this branch (90 degrees is up) does not reach it.
    if (rising) {
        ParticleType_Speed(type, Scaled(kSpeeds[size][0], s), Scaled(kSpeeds[size][1], s), 0, 0);
        ParticleType_Direction(type, 90, 90, 0, 0);
    }
    ParticleType_Life(type, Life(kLives[size], s), Life(kLives[size], s));
    const int32_t a = kSpread[size];
    // Each particle is made by its own call because each has its own position. The random number
    // is cast to a signed type before the spread is subtracted, so the offset can be negative.
    for (int32_t i = 0; i < kCounts[size]; ++i) {
        const float py = y + float(int32_t(Random_Int(2 * a)) - a);
        const float px = x + float(int32_t(Random_Int(2 * a)) - a);
        ParticleSystem_CreateParticlesColour(system, px, py, type, colour, 1);
    }
}

// One particle that shrinks to nothing just as its life ends: at scale 1 the small size loses 20 *
// 0.02 = 0.4, the medium 25 * 0.03 = 0.75 and the large 30 * 0.04 = 1.2. Change a size, a shrink
// rate or a life only together with the other two.
void StarSparkOrFlare(int32_t kind, int32_t system, float x, float y, int32_t size, uint32_t colour,
                      float s) {
    static constexpr float kSizes[3] = {0.4f, 0.75f, 1.2f}, kShrink[3] = {-0.02f, -0.03f, -0.04f};
    static constexpr int32_t kLives[3] = {20, 25, 30};
    const int32_t first = kind == ef_star ? kStar : kind == ef_spark ? kSpark : kFlare;
    const int32_t shape = kind == ef_star ? kShapeStar : kind == ef_spark ? kShapeSpark : kShapeFlare;
    const int32_t type = g_effectTypes[first + size];
    // The small star's maximum lies below its minimum, so every small star starts at the minimum.
    const float sizeMax = kind == ef_star && size == 0 ? 0.3f : kSizes[size];
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, kSizes[size], sizeMax, Scaled(kShrink[size], s), 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Life(type, Life(kLives[size], s), Life(kLives[size], s));
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
}

void Cloud(int32_t system, float x, float y, int32_t size, uint32_t colour, float s) {
    static constexpr float kSizes[3] = {2, 4, 8};
    const int32_t type = g_effectTypes[kCloud + size];
    ParticleType_Shape(type, kShapeExplosion);
    ParticleType_Size(type, kSizes[size], kSizes[size], 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    // Opacity rises from 0 to 0.3 at half the life and falls back to 0, so a cloud neither pops in
    // nor out.
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    ParticleType_Life(type, Life(100, s), Life(100, s));
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
}

// Without a room the width and the height are 0; rain and snow then get a life of 0 and are
// removed by the next update.
float RoomWidth() {
    return Run_Room ? float(Run_Room->width) : 0.0f;
}
float RoomHeight() {
    return Run_Room ? float(Run_Room->height) : 0.0f;
}

// One call adds 2, 5 or 9 drops just above the room, so lasting rain needs repeated calls. In a
// room 600 high a drop lives 120 steps at scale 1 and travels 840 pixels, enough to leave at the
// bottom.
void Rain(int32_t system, int32_t size, uint32_t colour, float s) {
    static constexpr int32_t kCounts[3] = {2, 5, 9};
    const int32_t type = g_effectTypes[kRain];
    ParticleType_Shape(type, kShapeLine);
    ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    ParticleType_Speed(type, Scaled(7, s), Scaled(7, s), 0, 0);
    ParticleType_Direction(type, 260, 260, 0, 0);
    ParticleType_Alpha1(type, 0.4f);
    const int32_t life = Life(double(RoomHeight()) * 0.2, s);
    ParticleType_Life(type, life, life);
    for (int32_t i = 0; i < kCounts[size]; ++i) {
        const auto py = static_cast<float>(Random_Real(20.0) - 30.0);
        // Direction 260 leans to the left, so drops start across 1.2 room widths; otherwise the
        // lower right corner would stay dry.
        const auto px = static_cast<float>(Random_Real(1.0) * 1.2 * double(RoomWidth()));
        ParticleSystem_CreateParticlesColour(system, px, py, type, colour, 1);
    }
}

void Snow(int32_t system, int32_t size, uint32_t colour, float s) {
    static constexpr int32_t kCounts[3] = {1, 3, 7};
    const int32_t type = g_effectTypes[kSnow];
    ParticleType_Shape(type, kShapeSnow);
    ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(type, 0.6f);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Speed(type, Scaled(2.5, s), Scaled(3, s), 0, 0);
    ParticleType_Direction(type, 240, 300, 0, 20);
    // Flakes are slower than rain and need a longer life: in a room 600 high they get 300 steps,
    // which at 2.5 a step is 750 pixels.
    const int32_t life = Life(double(RoomHeight()) * 0.5, s);
    ParticleType_Life(type, life, life);
    for (int32_t i = 0; i < kCounts[size]; ++i) {
        const auto py = static_cast<float>(Random_Real(20.0) - 30.0);
        // Flakes drift both ways, so the starting range reaches past both sides: for a room 1000
        // wide it runs from -60 to 1140.
        const auto px = static_cast<float>(Random_Real(1.0) * 1.2 * double(RoomWidth()) - 60.0);
        ParticleSystem_CreateParticlesColour(system, px, py, type, colour, 1);
    }
}

} // namespace

// Rain and snow cover the whole room and ignore x and y. An unknown kind makes no particles,
// though the systems and types have been made by then.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    MakeSystems();
    const int32_t system = below ? g_below : g_above;
    const int32_t variant = SizeIndex(size);
    const float s = Effect_SpeedScale();
    switch (kind) {
    case ef_explosion:
        Explosion(system, x, y, variant, colour, s);
        break;
    case ef_ring:
    case ef_ellipse:
        RingOrEllipse(kind == ef_ellipse, system, x, y, variant, colour, s);
        break;
    case ef_firework:
        Firework(system, x, y, variant, colour, s);
        break;
    case ef_smoke:
    case ef_smokeup:
        Smoke(kind == ef_smokeup, system, x, y, variant, colour, s);
        break;
    case ef_star:
    case ef_spark:
    case ef_flare:
        StarSparkOrFlare(kind, system, x, y, variant, colour, s);
        break;
    case ef_cloud:
        Cloud(system, x, y, variant, colour, s);
        break;
    case ef_rain:
        Rain(system, variant, colour, s);
        break;
    case ef_snow:
        Snow(system, variant, colour, s);
        break;
    default:
        break;
    }
}

// Works before the first effect too, because clearing id -1 does nothing. The systems and types
// themselves stay.
void Effect_ClearAll() {
    ParticleSystem_ParticlesClear(g_below);
    ParticleSystem_ParticlesClear(g_above);
}

float Effect_SpeedScale() {
    double target = 0;
    if (LayerMode())
        target = std::trunc(Timer_GetFPS(&GameTimer));
    else if (Run_Room)
        target = Run_Room->speed;
    const double measured = Run_FPS;
    // Written as a negated test so that a rate that is not a number also gives 1. Without a room
    // the target outside layer mode stays 0, which ends here as well.
    if (!(target > 30 && measured > 30)) return 1.0f;
    const double ratio = target / measured;
    // A game that nearly keeps its pace is scaled by the target rate, which keeps small swings in
    // the measured rate out of the effects: 60 wanted and 58 measured give 30 / 60 = 0.5. At 40
    // measured the ratio is 1.5 and the scale becomes 30 / 40 = 0.75.
    return static_cast<float>(ratio < 1.2 ? 30.0 / target : 30.0 / measured);
}

void Effect_ForgetTypes() {
    g_typesMade = false;
}

void Effect_ForgetSystems() {
    g_below = g_above = -1;
}

int32_t Effect_BelowSystem() {
    return g_below;
}

int32_t Effect_AboveSystem() {
    return g_above;
}
