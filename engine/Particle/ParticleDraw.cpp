// Drawing particles: sprites through the sprite drawing, the package's shape images as texture-page
// entries, and the runner's own shape textures straight into the shared vertex batch.
#include <cmath>
#include <cstdlib>
#include <vector>
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"

namespace {

// The place in this table is the shape number a particle type holds, and it also selects the
// embedded texture (number plus one), so the order must not change.
constexpr const char* kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

// Fallback pictures, owned here: Particle_CreateTextures loads them and Particle_FreeTextures
// releases them.
CNativeTexture* g_shapeTextures[PARTICLE_SHAPE_COUNT] = {};
// Borrowed pointers, valid only while the package stays in memory. A null entry makes FindSource
// use the runner's own texture.
const uint8_t* g_packageShapes[PARTICLE_SHAPE_COUNT] = {}; // texture-page entry records in the package

// Each room draw walks the depths once; a system it has drawn is not drawn again in that walk, also when
// a second depth of the walk lies within reach of it.
uint32_t g_walk = 0;
// Holds the number of the last walk that drew each system. ParticleSystem_MaxDepth raises g_walk
// before a walk begins, so the 0 of a new entry counts as not yet drawn.
std::vector<uint32_t> g_drawnInWalk; // by system id

bool TakeForWalk(int32_t id) {
    if (g_drawnInWalk.size() <= size_t(id)) g_drawnInWalk.resize(size_t(id) + 1, 0);
    if (g_drawnInWalk[size_t(id)] == g_walk) return false;
    g_drawnInWalk[size_t(id)] = g_walk;
    return true;
}

constexpr double kDegreesToRadians = 0.01745329238474369;
constexpr int kTriangleList = 4;

// The particle's wobble: a triangle wave between -1 and 1 with a period of 16 steps.
float Wobble(int64_t phase) {
    // Phase 0 gives -1, 4 gives 0, 8 gives 1 and 12 gives 0 again.
    return Particle_TriangleWave(phase, 16);
}

// Where a particle's picture comes from. At most one pointer is set, and none of them is owned.
struct Source {
    CSprite* sprite = nullptr;
    const uint8_t* packageEntry = nullptr;
    CNativeTexture* texture = nullptr;
};

// False when the pass must end here; an empty source skips the particle.
bool FindSource(const CParticleType& t, Source& source) {
    source = Source{};
    // A sprite wins over the shape. The shape number is checked only when the type has no existing
    // sprite, because it indexes the tables below.
    if (Sprite_Exists(t.sprite)) {
        source.sprite = Sprite_Data(t.sprite);
        return source.sprite != nullptr;
    }
    if (t.shape < 0 || t.shape >= PARTICLE_SHAPE_COUNT) return false;
    source.packageEntry = g_packageShapes[t.shape];
    if (!source.packageEntry) source.texture = g_shapeTextures[t.shape];
    return true;
}

// A stretched animation spreads the frames over the life: with 8 frames, age 10 and life 20 it is
// 4 frames past the offset. The product is taken in 64 bits so that it cannot overflow, and life
// must be above 0, which DrawRange checks first. The result is not reduced to the frame count
// here.
int32_t SpriteFrame(const CParticle& p, const CParticleType& t, int32_t frames) {
    if (!t.animate) return p.frameOffset;
    if (t.stretch) return p.frameOffset + int32_t(int64_t(p.age) * frames / p.life);
    return p.frameOffset + p.age;
}

// Writes a 64 by 64 square centred on the position as two triangles. At scale 0.5 the corners lie
// 16 from the centre.
void DrawRunnerQuad(CNativeTexture* texture, float x, float y, float xScale, float yScale, float angle,
                    uint32_t argb) {
    auto* vertex =
        static_cast<VertexTextured*>(Graphics_AllocVerts(kTriangleList, texture, VERTEX_SIZE_TEXTURED, 6));
    // Without room in the batch this particle is dropped and the pass goes on.
    if (!vertex) return;
    const float px = std::trunc(x), py = std::trunc(y);
    const float left = -32.0f * xScale, top = -32.0f * yScale;
    const float right = left + 64.0f * xScale, bottom = top + 64.0f * yScale;
    const bool turned = !(std::fabs(angle) < 0.0001f);
    const double radians = angle * kDegreesToRadians;
    const auto s = static_cast<float>(std::sin(radians)), c = static_cast<float>(std::cos(radians));
    struct Corner {
        float dx, dy, u, v;
    };
    const Corner corners[6] = {{left, top, 0, 0},     {right, top, 1, 0},   {right, bottom, 1, 1},
                               {right, bottom, 1, 1}, {left, bottom, 0, 1}, {left, top, 0, 0}};
    for (const Corner& k : corners) {
        // Turns anticlockwise on a screen whose y axis points down: at 90 degrees the corner
        // offset (32, 0) becomes (0, -32).
        const float vx = turned ? px + c * k.dx + s * k.dy : px + k.dx;
        const float vy = turned ? py - s * k.dx + c * k.dy : py + k.dy;
        *vertex++ = VertexTextured{vx, vy, g_DrawDepth, argb, k.u, k.v};
    }
}

// Changes the blend mode only when a particle needs the other one. It assumes that normal blending
// is set when the pass starts.
class BlendSwitch {
  public:
    void Follow(bool additive) {
        if (additive == additive_) return;
        GPU_SetBlendMode(additive ? 1 : 0);
        additive_ = additive;
    }

  private:
    bool additive_ = false;
};

// Draws from start towards end (not included) in steps of +1 or -1; the blend mode ends normal.
void DrawRange(const CParticleSystem& system, int64_t start, int64_t end, int64_t step) {
    BlendSwitch blend;
    for (int64_t i = start; i != end; i += step) {
        const CParticle& p = system.particles[size_t(i)];
        if (p.life <= 0) break;
        const CParticleType* t = ParticleType_Get(p.type);
        // A particle whose type is gone is skipped alone, while a break ends the pass for the
        // remaining ones too.
        if (!t) continue;
        Source source;
        if (!FindSource(*t, source)) break;
        int32_t frame = 0;
        if (source.sprite) {
            if (source.sprite->frameCount <= 0) break;
            frame = SpriteFrame(p, *t, source.sprite->frameCount);
        } else if (!source.packageEntry && !source.texture) {
            continue;
        }
        float angle = p.angle + (t->angleRelative ? p.direction : 0.0f);
        // The seed is doubled here but not for the size, so the two wobbles of one particle run
        // out of step, and particles of the same age differ from each other.
        angle += t->angleWiggle * Wobble(int64_t(p.age) + 2 * int64_t(p.wiggleSeed));
        const float size = p.size + t->sizeWiggle * Wobble(int64_t(p.age) + p.wiggleSeed);
        const float xScale = t->xScale * size, yScale = t->yScale * size;
        blend.Follow(t->additive != 0);
        const float x = p.x + system.x, y = p.y + system.y;
        if (source.sprite) {
            SpriteDraw(source.sprite, frame, x, y, xScale, yScale, angle, p.colour, p.alpha);
        } else if (source.packageEntry) {
            TexturePageEntry entry = Texture_ReadPageEntry(source.packageEntry);
            // The origin 32, 32 is the middle of a 64 by 64 image, which matches the centring in
            // DrawRunnerQuad.
            Texture_DrawExtTPE(&entry, 32, 32, x, y, xScale, yScale,
                               static_cast<float>(angle * kDegreesToRadians), p.colour, p.alpha);
        } else {
            DrawRunnerQuad(source.texture, x, y, xScale, yScale, angle, ColourToARGB(p.colour, p.alpha));
        }
    }
    // Reached after a break as well, so whatever is drawn next finds normal blending.
    GPU_SetBlendMode(0);
}

template <typename Visit> void ForEachDrawnSystem(Visit visit) {
    for (int32_t id = 0; id < ParticleSystem_TableLength(); ++id)
        if (const CParticleSystem* s = ParticleSystem_Get(id); s && s->automaticDraw) visit(id, *s);
}

} // namespace

// New particles join the end of the array, so index order is order of age. Backwards the range
// runs from count - 1 to -1, which needs signed indexes and is empty for an empty system.
// Automatic drawing is not checked here, so a system with it switched off can still be drawn by a
// direct call.
void ParticleSystem_Draw(int32_t id) {
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    const auto count = static_cast<int64_t>(s->particles.size());
    if (s->oldToNew)
        DrawRange(*s, 0, count, 1);
    else
        DrawRange(*s, count - 1, -1, -1);
}

void ParticleSystem_DrawElement(int32_t id) {
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (s && s->automaticDraw) ParticleSystem_Draw(id);
}

// Starts a new walk and must come before the calls to ParticleSystem_NextDepth and
// ParticleSystem_DrawAtDepth. Systems at 100, 50 and 50 give 100 here, then 50, then
// PARTICLE_DEPTH_NONE, which ends the walk.
float ParticleSystem_MaxDepth() {
    ++g_walk;
    float deepest = PARTICLE_DEPTH_NONE;
    ForEachDrawnSystem([&](int32_t, const CParticleSystem& s) {
        if (s.depth > deepest) deepest = s.depth;
    });
    return deepest;
}

float ParticleSystem_NextDepth(float depth) {
    float next = PARTICLE_DEPTH_NONE;
    ForEachDrawnSystem([&](int32_t id, const CParticleSystem& s) {
        if (s.depth < depth && s.depth > next) next = s.depth;
    });
    return next;
}

void ParticleSystem_DrawAtDepth(float depth) {
    ForEachDrawnSystem([&](int32_t id, const CParticleSystem& s) {
        // Systems at 10 and 10.005 are both drawn for depth 10. The walk then stops at 10.005 or
        // 10 a second time, and TakeForWalk keeps them from being drawn twice.
        if (std::fabs(s.depth - depth) < 0.01f && TakeForWalk(id)) ParticleSystem_Draw(id);
    });
}

void Particle_CreateTextures() {
    // Loads just the empty places, so a repeated call neither leaks nor reloads a texture.
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape) {
        if (!g_shapeTextures[shape]) g_shapeTextures[shape] = NativeTexture_LoadEmbedded(shape + 1);
    }
}

void Particle_FreeTextures() {
    for (CNativeTexture*& texture : g_shapeTextures) {
        if (texture) NativeTexture_Free(texture);
        texture = nullptr;
    }
}

// Sets every entry, to null where no usable image is found, so no pointer from an earlier package
// survives the call.
void Particle_LoadShapes(const PackageChunk& embeddedImages) {
    const uint8_t* end = embeddedImages.File() + embeddedImages.FileSize();
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape) {
        const EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[shape], true);
        // A shape's image is a texture-page entry record; one that runs past the package is not used.
        const bool whole = image && image->data && end - image->data >= TEXTURE_PAGE_ENTRY_BYTES;
        g_packageShapes[shape] = whole ? image->data : nullptr;
    }
}

// Belongs with the release of the package, since the entries point into its memory.
void Particle_ForgetShapes() {
    for (const uint8_t*& shape : g_packageShapes)
        shape = nullptr;
}
