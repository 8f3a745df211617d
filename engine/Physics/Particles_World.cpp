// The world's particle operations the particle built-ins call: room units and degrees in, metres and
// radians to the particle system, the group id table, read-back into buffers, and drawing.
#include "Physics/PhysicsWorld_Class.h"

#include "Buffer/IBuffer.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Physics/Particles_Shapes.h"
#include "Physics/Physics_Box2D.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace {

// Packs a script colour, red in the low byte, and an alpha of 0 to 1 into bytes. The fraction is
// cut off, so alpha 0.5 gives 127.5 and is stored as 127.
ParticleColour ColourBytes(uint32_t colour, float alpha) {
    const float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    // std::clamp lets a NaN through, and converting one to an integer is undefined, so a NaN alpha
    // becomes 0 here. Infinities have already been clamped to 0 or 255.
    return ParticleColour{uint8_t(colour & 255), uint8_t((colour >> 8) & 255), uint8_t((colour >> 16) & 255),
                          uint8_t(std::isfinite(a) ? a : 0.0f)};
}

// A box of the half sizes (metres) about the origin.
ParticleShape BoxShape(float hx, float hy) {
    // The vertices run round the box in order, starting from its lowest x and y, as a polygon
    // outline needs.
    ParticleShape box;
    box.kind = ParticleShape::Polygon;
    box.count = 4;
    box.vertices[0] = {-hx, -hy};
    box.vertices[1] = {hx, -hy};
    box.vertices[2] = {hx, hy};
    box.vertices[3] = {-hx, hy};
    return box;
}

// a × 2^24 + r × 2^16 + g × 2^8 + b.
uint32_t Argb(ParticleColour c) {
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// The field bits of a particle data record and the bytes each writes.
constexpr uint32_t FieldFlags = 1, FieldPosition = 2, FieldVelocity = 4, FieldColour = 8, FieldCategory = 16;

// Serves the U32, S32 and F32 fields alike: a double holds every 32-bit integer and every float
// exactly, so passing the value as one loses nothing. The type argument decides what is stored.
void WriteU32(IBuffer* buffer, int32_t type, double value) {
    ScriptValue v;
    ValueSetReal(&v, value);
    buffer->Write(type, &v);
}

} // namespace

// Divides in double precision and rounds once. With a scale of 0.1 metres per room unit it gives
// 10.
float CPhysicsWorld::RoomUnitsPerMetre() const {
    return static_cast<float>(1.0 / double(scale));
}

// ---- Single particles ----

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                      float alpha, int32_t category) {
    // Positions and velocities are multiplied by scale on the way in: at 0.1, x = 50 becomes 5
    // metres. The category travels as the particle's userData, which the category filters below
    // compare against.
    ParticleDefinition d;
    d.flags = flags;
    d.position = {x * scale, y * scale};
    d.velocity = {vx * scale, vy * scale};
    d.colour = ColourBytes(colour, alpha);
    d.userData = category;
    return particles->CreateParticle(d);
}

void CPhysicsWorld::DeleteParticle(int32_t index) {
    particles->DestroyParticle(index);
}

// An index outside the live particles is ignored. The whole flag word is replaced, so bits to be
// kept must be passed again.
void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
    if (index >= 0 && index < particles->Count()) particles->flags[size_t(index)] = flags;
}

// Category 0 stands for every particle, so particles created with category 0 can't be picked out
// on their own.
void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags) {
    for (int32_t i = 0; i < particles->Count(); ++i)
        if (category == 0 || particles->userData[size_t(i)] == category) particles->flags[size_t(i)] = flags;
}

// ---- Groups ----

void CPhysicsWorld::ParticleGroupBegin(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float vx, float vy, float angularVelocity, uint32_t colour,
                                       float alpha, float strength, int32_t category) {
    // Only fills in the pending definition. No particle exists until ParticleGroupEnd hands it
    // over with pendingShape, which is set separately by the shape calls and isn't touched here.
    ParticleGroupDefinition& d = pendingGroup;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position = {x * scale, y * scale};
    d.angle = -Physics_DegreesToRadians(angle);
    d.linearVelocity = {vx * scale, vy * scale};
    d.angularVelocity = Physics_DegreesToRadians(angularVelocity);
    d.colour = ColourBytes(colour, alpha);
    d.strength = strength;
    d.destroyAutomatically = true;
    d.userData = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) {
    // Starting from a fresh shape drops vertices left from an earlier group. A negative radius
    // counts as its size: -20 at scale 0.1 gives 2 metres.
    pendingShape = ParticleShape{};
    pendingShape.kind = ParticleShape::Circle;
    pendingShape.radius = std::fabs(radius * scale);
}

// A half size of 0 is taken as one room unit before scaling, so 0 at scale 0.1 gives 0.1 metres
// and the box never collapses to a line for that reason.
void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight) {
    pendingShape =
        BoxShape((halfWidth == 0 ? 1.0f : halfWidth) * scale, (halfHeight == 0 ? 1.0f : halfHeight) * scale);
}

// Begins an empty polygon that ParticleGroupAddPoint then fills, so this call must come before the
// points.
void CPhysicsWorld::SetParticleGroupPolygon() {
    pendingShape = ParticleShape{};
    pendingShape.kind = ParticleShape::Polygon;
}

void CPhysicsWorld::ParticleGroupAddPoint(float x, float y) {
    // The vertex array is used up to 8 entries. Further points, and points given while a circle is
    // pending, are dropped without a message.
    if (pendingShape.kind != ParticleShape::Polygon || pendingShape.count >= 8) return;
    pendingShape.vertices[pendingShape.count++] = {x * scale, y * scale};
}

// A group's id is its slot in this table, and the first empty slot is taken, so the id of a
// deleted group can come back for a new one.
int32_t CPhysicsWorld::AllocParticleGroupSlot() {
    for (int32_t i = 0; i < particleGroupSlots; ++i)
        if (!particleGroups[i]) return i;
    // Grows by about half, and the + 3 gets it started from an empty table: 0, 1, 3, 6, 10. The
    // limit is tested before the table is touched, so a refusal leaves it as it was.
    const int32_t grown = (particleGroupSlots * 3 + 3) / 2;
    if (grown > PARTICLE_HARD_LIMIT) return -1;
    particleGroups = static_cast<ParticleGroup**>(
        VEL_REALLOC(particleGroups, uint32_t(grown) * uint32_t(sizeof(ParticleGroup*))));
    // Null marks a free slot, so the added part must be cleared before anything searches or reads
    // it.
    std::fill(particleGroups + particleGroupSlots, particleGroups + grown, nullptr);
    const int32_t slot = particleGroupSlots;
    particleGroupSlots = grown;
    return slot;
}

int32_t CPhysicsWorld::ParticleGroupEnd() {
    // The slot is found before the group is made, so a full table fails without leaving particles
    // that no id could reach. If the creation fails, the slot is still null and stays free.
    const int32_t slot = AllocParticleGroupSlot();
    if (slot < 0) return -1;
    ParticleGroup* group = particles->CreateGroup(pendingGroup, pendingShape);
    if (!group) return -1;
    particleGroups[slot] = group;
    return slot;
}

// The one place where ids are checked: out of range or freed ids give null, and the group methods
// here treat that as nothing to do or 0.
ParticleGroup* CPhysicsWorld::ParticleGroupById(int32_t id) const {
    return id >= 0 && id < particleGroupSlots ? particleGroups[id] : nullptr;
}

// Clears the slot by pointer rather than id, so that a group that has gone leaves no dangling
// entry and its slot can be used again.
void CPhysicsWorld::ForgetParticleGroup(ParticleGroup* group) {
    for (int32_t i = 0; i < particleGroupSlots; ++i)
        if (particleGroups[i] == group) particleGroups[i] = nullptr;
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
    ParticleGroup* first = ParticleGroupById(a);
    ParticleGroup* second = ParticleGroupById(b);
    // A group can't be joined to itself, since the second one is freed by the join. Afterwards the
    // particles of both are reached through id a.
    if (!first || !second || first == second) return;
    particles->JoinGroups(first, second); // frees the second, which clears its slot
}

void CPhysicsWorld::DeleteParticleGroup(int32_t id) {
    ParticleGroup* group = ParticleGroupById(id);
    if (!group) return;
    // The particles go first, while the pointer is still known to be good. Clearing the slot then
    // makes the id stop resolving at once.
    particles->DestroyParticlesInGroup(group);
    particleGroups[id] = nullptr;
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t id, uint32_t flags) {
    if (ParticleGroup* group = ParticleGroupById(id)) group->groupFlags = flags;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t id) const {
    const ParticleGroup* group = ParticleGroupById(id);
    return group ? group->groupFlags : 0;
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t id) const {
    const ParticleGroup* group = ParticleGroupById(id);
    return group ? group->count : 0;
}

double CPhysicsWorld::GetParticleGroupValue(int32_t id, ParticleGroupValue value) const {
    // An unknown id answers 0, which a caller can't tell from a real value of 0.
    const ParticleGroup* group = ParticleGroupById(id);
    if (!group) return 0;
    // Lengths and speeds are divided by scale to return to room units: 5 metres at 0.1 gives 50.
    // Mass and inertia are passed on unconverted.
    const auto room = [this](float metres) { return metres / scale; };
    if (value == ParticleGroupValue::X) return room(group->position.x);
    if (value == ParticleGroupValue::Y) return room(group->position.y);
    if (value == ParticleGroupValue::Angle) return Physics_RadiansToDegrees(group->angle);
    // The position and angle are stored in the group and have returned by now, so the statistics
    // are asked for only when a value needs them.
    const ParticleGroupStatistics s = particles->Statistics(*group);
    switch (value) {
    case ParticleGroupValue::Mass:
        return s.mass;
    case ParticleGroupValue::Inertia:
        return s.inertia;
    case ParticleGroupValue::CentreX:
        return room(s.centre.x);
    case ParticleGroupValue::CentreY:
        return room(s.centre.y);
    case ParticleGroupValue::VelocityX:
        return room(s.linearVelocity.x);
    case ParticleGroupValue::VelocityY:
        return room(s.linearVelocity.y);
    case ParticleGroupValue::AngularVelocity:
        return Physics_RadiansToDegrees(s.angularVelocity);
    default:
        return 0;
    }
}

// ---- Regions ----

int32_t CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
    // The circle is built about the origin and the second argument of DestroyParticlesInShape
    // moves it into place; its result is returned as it is.
    ParticleShape circle;
    circle.kind = ParticleShape::Circle;
    circle.radius = radius * scale;
    return particles->DestroyParticlesInShape(circle, {x * scale, y * scale});
}

int32_t CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
    // Takes half sizes, not full ones. Unlike SetParticleGroupBox, a 0 here stays 0.
    return particles->DestroyParticlesInShape(BoxShape(halfWidth * scale, halfHeight * scale),
                                              {x * scale, y * scale});
}

int32_t CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count) {
    // points holds x, y pairs in room units, so 2 × count floats are read. The count is held to 0
    // to 8: with 10 points the first 8 are used. The vertices are already world positions, hence
    // the empty offset in the call.
    ParticleShape polygon;
    polygon.kind = ParticleShape::Polygon;
    polygon.count = std::clamp(count, 0, 8);
    for (int32_t i = 0; i < polygon.count; ++i)
        polygon.vertices[i] = {points[2 * i] * scale, points[2 * i + 1] * scale};
    return particles->DestroyParticlesInShape(polygon, {});
}

// ---- Read-back ----

// The end the record would reach from the buffer's position, field by field with the buffer's
// alignment; a fixed buffer is written only when the whole record fits, so nothing is cut short.
static bool RecordFits(const IBuffer& buffer, uint32_t fields, int32_t particles) {
    // A wrapping buffer starts again at its beginning and can't run out, so it only has to have
    // some room at all.
    if (buffer.type == BUFFER_WRAP) return buffer.size > 0;
    // An alignment below 1 would divide by zero in the rounding below, so it counts as 1.
    const int64_t a = std::max(buffer.alignment, 1);
    // A growing buffer is measured against the largest size a buffer may have, not its present
    // one.
    const int64_t limit = buffer.type == BUFFER_GROW ? BUFFER_MAX_SIZE : buffer.size;
    int64_t at = buffer.position;
    // Rounds the position up to the alignment, then adds the field: from 5 with alignment 4, a
    // 4-byte field starts at 8 and ends at 12.
    const auto field = [&](int64_t bytes) { at = (at + a - 1) / a * a + bytes; };
    // Stops as soon as the limit is passed. The fields below must match the sizes and order
    // written by WriteParticleData, or the check no longer describes the record.
    for (int32_t i = 0; i < particles && at <= limit; ++i) {
        if (fields & FieldFlags) field(4);
        if (fields & FieldPosition) field(4), field(4);
        if (fields & FieldVelocity) field(4), field(4);
        if (fields & FieldColour) field(4);
        if (fields & FieldCategory) field(4);
    }
    return at <= limit;
}

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t fields, int32_t start, int32_t end) {
    // The range is start up to but not including end. With no particles at all, start >= count
    // already holds and nothing is written.
    const int32_t count = particles->Count();
    if (!buffer || start < 0 || start >= count || end < start || end > count) return;
    if (buffer->position < 0 || !RecordFits(*buffer, fields, end - start)) return;
    // The position is put back after writing, so that the caller can read the record from where it
    // begins.
    const int32_t remembered = buffer->position;
    const float k = RoomUnitsPerMetre();
    for (int32_t i = start; i < end; ++i) {
        const size_t p = size_t(i);
        if (fields & FieldFlags) WriteU32(buffer, BUFFER_U32, particles->flags[p]);
        if (fields & FieldPosition) {
            WriteU32(buffer, BUFFER_F32, float(particles->position[p].x * k));
            WriteU32(buffer, BUFFER_F32, float(particles->position[p].y * k));
        }
        if (fields & FieldVelocity) {
            WriteU32(buffer, BUFFER_F32, float(particles->velocity[p].x * k));
            WriteU32(buffer, BUFFER_F32, float(particles->velocity[p].y * k));
        }
        // The colour leaves as ARGB with red in bits 16 to 23, whereas the colours passed in by
        // scripts have red in the low byte.
        if (fields & FieldColour) WriteU32(buffer, BUFFER_U32, Argb(particles->colour[p]));
        if (fields & FieldCategory) WriteU32(buffer, BUFFER_S32, particles->userData[p]);
    }
    buffer->Seek(0, remembered);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t fields) {
    WriteParticleData(buffer, fields, 0, particles->Count());
}

void CPhysicsWorld::GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t fields) {
    // INT32_MAX is refused because index + 1 would overflow; other indexes past the end are caught
    // by the range check in WriteParticleData.
    if (index < 0 || index == INT32_MAX) return;
    WriteParticleData(buffer, fields, index, index + 1);
}

void CPhysicsWorld::GetParticleGroupData(int32_t id, IBuffer* buffer, uint32_t fields) {
    // A group's particles lie next to each other in the arrays, so first and count describe them
    // fully.
    if (const ParticleGroup* group = ParticleGroupById(id))
        WriteParticleData(buffer, fields, group->first, group->first + group->count);
}

// ---- Drawing ----

namespace {

// A particle with no flag bits matches whatever the mask is; one with bits must share at least
// one. Against mask 2, flags 0 and 6 match and flags 4 do not. Category 0 again lets all through.
bool Matches(uint32_t flags, int32_t userData, uint32_t mask, int32_t category) {
    return (flags == 0 || (flags & mask) != 0) && (category == 0 || userData == category);
}

// Borrowed pointers, gathered for one draw call and not kept.
struct QuadSource {
    const TextureSlot* slot = nullptr;
    const TexturePageEntry* entry = nullptr;
    float width = 1, height = 1; // the entry's target size, 0 taken as 1
};

// Each test guards the next: the frame count before wrapping, the index before the entry, the
// texture before its slot. On false the source may be half filled and must not be used.
bool FindQuadSource(const CSprite* sprite, int32_t subimage, QuadSource& source) {
    if (!sprite || sprite->frameCount <= 0 || sprite->pageEntries.empty()) return false;
    const size_t frame = size_t(sprite->WrapFrame(subimage));
    if (frame >= sprite->pageEntries.size() || !sprite->pageEntries[frame]) return false;
    source.entry = sprite->pageEntries[frame];
    if (!Texture_Exists(source.entry->texture)) return false;
    source.slot = Texture_GetSlot(source.entry->texture);
    source.width = source.entry->cropWidth == 0 ? 1.0f : float(source.entry->cropWidth);
    source.height = source.entry->cropHeight == 0 ? 1.0f : float(source.entry->cropHeight);
    return source.slot != nullptr;
}

// Corners left-top, right-top, right-bottom, left-bottom relative to a particle, and their uvs.
struct Quad {
    float x[4], y[4], u[4], v[4];
};

// Places the quad so that the sprite's origin falls on the particle. With xOffset 2, originX 16,
// width 32 and xScale 2, left is -28 and right is 36. The angle is in radians.
Quad QuadOf(const QuadSource& s, const CSprite& sprite, float xScale, float yScale, float angle) {
    const TexturePageEntry& e = *s.entry;
    const float left = float(e.xOffset - sprite.originX) * xScale,
                top = float(e.yOffset - sprite.originY) * yScale;
    const float right = left + s.width * xScale, bottom = top + s.height * yScale;
    Quad q = {{left, right, right, left}, {top, top, bottom, bottom}, {}, {}};
    const float u0 = float(e.x) * s.slot->inverseWidth, u1 = float(e.x + e.width) * s.slot->inverseWidth;
    const float v0 = float(e.y) * s.slot->inverseHeight, v1 = float(e.y + e.height) * s.slot->inverseHeight;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    // Angles under 0.001 skip the rotation, which leaves the corners exactly as computed.
    const bool turned = std::fabs(angle) >= 0.001f;
    const float sn = std::sin(angle), c = std::cos(angle);
    for (int corner = 0; corner < 4; ++corner) {
        q.u[corner] = us[corner];
        q.v[corner] = vs[corner];
        if (!turned) continue;
        // Both results need both old coordinates, so they are copied before being overwritten. A
        // quarter turn takes (10, 0) to (0, -10), which is upwards where y grows downwards:
        // anticlockwise on screen.
        const float cx = q.x[corner], cy = q.y[corner];
        q.x[corner] = cx * c + cy * sn;
        q.y[corner] = -cx * sn + cy * c;
    }
    return q;
}

} // namespace

void CPhysicsWorld::DrawParticleQuads(uint32_t mask, int32_t category, const CSprite* sprite,
                                      int32_t subimage, float xScale, float yScale, float angle,
                                      const uint32_t* oneColour) {
    QuadSource source;
    if (!FindQuadSource(sprite, subimage, source)) return;
    const ParticleSystem& ps = *particles;
    // Counting first lets each vertex request be exactly as large as what will be filled, and
    // avoids asking for any when nothing matches.
    int64_t matching = 0;
    for (int32_t i = 0; i < ps.Count(); ++i)
        matching += Matches(ps.flags[size_t(i)], ps.userData[size_t(i)], mask, category);
    if (matching == 0) return;
    // Scale, angle and frame are shared by all the particles, so the corners are worked out once
    // and only moved for each particle.
    const Quad q = QuadOf(source, *sprite, xScale, yScale, angle);
    const float k = RoomUnitsPerMetre();
    // A quad takes 6 vertices as two triangles, so this is how many particles fit in one request.
    // With 1000 matching and room for 400, the runs are 400, 400 and 200.
    const int64_t perRun = Graphics_MaxBatchVertices() / 6;
    VertexTextured* vertex = nullptr;
    int64_t leftInRun = 0;
    for (int32_t i = 0; i < ps.Count() && matching > 0; ++i) {
        const size_t p = size_t(i);
        // Must be the same test as in the counting loop, otherwise a run would be left partly
        // unfilled or cut short.
        if (!Matches(ps.flags[p], ps.userData[p], mask, category)) continue;
        if (leftInRun == 0) {
            leftInRun = std::min(matching, perRun);
            vertex = static_cast<VertexTextured*>(
                Graphics_AllocVerts(PRIMITIVE_TRIANGLE_LIST, source.slot->texture, VERTEX_SIZE_TEXTURED,
                                    uint32_t(leftInRun * 6)));
            // When no vertices are to be had, the remaining particles are not drawn; runs already
            // filled stay.
            if (!vertex) return;
        }
        // A given colour replaces both the colour and the alpha of every particle; it is not
        // blended with them.
        uint32_t colour = oneColour ? *oneColour : 0;
        if (!oneColour) {
            ParticleColour c = ps.colour[p];
            c.a = uint8_t(std::clamp(float(float(c.a) / 255.0f) * 255.0f, 0.0f, 255.0f));
            colour = Argb(c);
        }
        const float px = float(ps.position[p].x * k), py = float(ps.position[p].y * k);
        // Two triangles, 0-1-2 and 2-3-0, share the diagonal from left-top to right-bottom.
        for (int corner : {0, 1, 2, 2, 3, 0})
            *vertex++ = VertexTextured{q.x[corner] + px, q.y[corner] + py, g_DrawDepth,
                                       colour,           q.u[corner],      q.v[corner]};
        --leftInRun;
        --matching;
    }
}

void CPhysicsWorld::DrawParticles(uint32_t mask, int32_t category, const CSprite* sprite, int32_t subimage) {
    // The null colour makes each particle use its own.
    DrawParticleQuads(mask, category, sprite, subimage, 1, 1, 0, nullptr);
}

void CPhysicsWorld::DrawParticlesExt(uint32_t mask, int32_t category, const CSprite* sprite, int32_t subimage,
                                     float xScale, float yScale, float angle, uint32_t colour, float alpha) {
    // Converted once for the whole draw. The pointer passed on refers to this local and is only
    // needed during the call.
    const uint32_t argb = Argb(ColourBytes(colour, alpha));
    DrawParticleQuads(mask, category, sprite, subimage, xScale, yScale, angle, &argb);
}
