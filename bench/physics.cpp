// Physics: 1,000 dynamic 16 x 16 boxes dropped in a grid on a static floor, 300 frames from the drop
// (falling, landing and stacking, so every contact is solved and raises its collision events). Each
// frame is one room step of our world: sub-step, instances from bodies, contacts to events. Beside it,
// in the same run, the same scene stepped by Box2D directly; the ratio ours / Box2D is printed (limit 1.3).
//
// Then 10,000 water particles dropped into a static box, stepped with an otherwise empty world, beside
// the same world without particles; a step of the particles must stay within 16 ms.
//
// usage: bench_physics [FRAMES] [ROUNDS]
#include "bench/peer_support.h"

#include "Code/CCode.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Value/CompiledGameInfo.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Main.h"
#include "tools/packer/ObjectRecords.h"

#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t Boxes = 1000, Columns = 40, Side = 16, FloorY = 800, FloorWidth = 1200;
constexpr float Scale = 0.1f, Friction = 0.6f;
constexpr int32_t Speed = 60, Iterations = 10;

float BoxX(int32_t i) {
    return 10.0f + float(i % Columns) * (Side + 12) + float((i / Columns) % 2) * 6;
}
float BoxY(int32_t i) {
    return 40.0f + float(i / Columns) * (Side + 8);
}

int32_t g_events = 0;
void CountEvent(CInstance*, CInstance*, ScriptValue&, int, ScriptValue**) {
    ++g_events;
}
const CompiledScriptEntry kEventEntry[] = {{"vel_Object_collision", CountEvent}};

std::vector<uint8_t> ScenePackage() {
    packer::SpriteRecord sprite;
    sprite.name = "spr_square";
    sprite.width = sprite.height = Side;
    sprite.frameCount = 1;
    std::vector<packer::ObjectRecord> objects(2);
    const float widths[2] = {FloorWidth, Side};
    for (int32_t i = 0; i < 2; ++i) {
        packer::ObjectRecord& object = objects[i];
        object.name = i == 0 ? "obj_floor" : "obj_box";
        object.spriteWord = 0;
        object.usesPhysics = true;
        object.density = float(i);
        object.restitution = 0;
        object.friction = Friction;
        object.linearDamping = object.angularDamping = 0;
        object.shapePoints = {{0, 0}, {widths[i], 0}, {widths[i], Side}, {0, Side}};
    }
    // Boxes meet the floor and each other.
    objects[1].eventTypes[4] = {packer::ObjectEventRecord{0, {0}}, packer::ObjectEventRecord{1, {0}}};
    packer::PackageWriter writer;
    packer::WriteSprites(writer, {sprite});
    packer::WriteObjects(writer, objects, 16);
    writer.AddStringChunk();
    std::vector<uint8_t> out;
    std::string error;
    writer.Write(out, error);
    return out;
}

// Our room: the package's objects, a world and the instances with their bodies.
class OurScene {
  public:
    OurScene() {
        Code_CompiledScripts = kEventEntry;
        Code_CompiledScriptCount = 1;
        const std::vector<uint8_t> package = ScenePackage();
        bytes_ = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(package.size()), false));
        memcpy(bytes_, package.data(), package.size());
        PackageHeader.formatVersion = 16;
        ChunkWalker walker(bytes_, static_cast<uint32_t>(package.size()));
        PackageChunk chunk;
        while (walker.Next(chunk)) {
            if (chunk.Tag() == Package_Tag("OBJT")) OBJT_Load(chunk);
            if (chunk.Tag() == Package_Tag("SPRT")) SPRT_Load(chunk);
        }
        Options.spatialIndex = true;
        Object_RebuildEventLists();
        room_.speed = Speed;
        room_.physics = new CPhysicsWorld(Scale, Speed);
        SetCurrentRoom(&room_);
        room_.CreateInstance(0, FloorY, 0);
        for (int32_t i = 0; i < Boxes; ++i)
            room_.CreateInstance(BoxX(i), BoxY(i), 1);
    }
    ~OurScene() {
        room_.Clear();
        SetCurrentRoom(nullptr);
        Object_FreeEventLists();
        Object_Free();
        Sprite_Reset();
        MemoryManager_Free(bytes_);
        Code_CompiledScripts = nullptr;
        Code_CompiledScriptCount = 0;
    }
    void Step() { room_.physics->Step(Speed, false); }

  private:
    CRoom room_;
    uint8_t* bytes_ = nullptr;
};

// The same scene in Box2D alone.
class DirectScene {
  public:
    DirectScene() : world_(b2Vec2(0, 10)) {
        AddBox(b2_staticBody, 0, FloorY, FloorWidth, 0);
        for (int32_t i = 0; i < Boxes; ++i)
            AddBox(b2_dynamicBody, BoxX(i), BoxY(i), Side, 1);
    }
    void Step() {
        world_.Step(1.0f / Speed, Iterations, Iterations);
        world_.ClearForces();
    }

  private:
    void AddBox(b2BodyType type, float x, float y, float width, float density) {
        b2BodyDef body;
        body.type = type;
        body.position.Set(x * Scale, y * Scale);
        b2PolygonShape shape;
        const b2Vec2 corners[4] = {
            {0, 0}, {width * Scale, 0}, {width * Scale, Side * Scale}, {0, Side * Scale}};
        shape.Set(corners, 4);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = density;
        fixture.friction = Friction;
        world_.CreateBody(&body)->CreateFixture(&fixture);
    }
    b2World world_;
};

// A world with a static open box (60 x 40 m) and, unless empty, a block of 100 x 100 water particles
// of radius 0.25 m above its floor.
template <bool Empty> class ParticleScene {
  public:
    ParticleScene() {
        b2BodyDef body;
        b2Body* box = world_.world->CreateBody(&body);
        const b2Vec2 corners[4] = {{0, 0}, {0, 40}, {60, 40}, {60, 0}};
        for (int32_t i = 0; i < 3; ++i) {
            b2EdgeShape edge;
            edge.SetTwoSided(corners[i], corners[i + 1]);
            box->CreateFixture(&edge, 0);
        }
        world_.particles->SetRadius(0.25f);
        if (Empty) return;
        for (int32_t i = 0; i < Particles; ++i)
            world_.CreateParticle(0, 100 + float(i % 100) * 3.75f, 20 + float(i / 100) * 3.75f, 0, 0,
                                  0xFF0000, 1, 0);
    }
    void Step() { world_.Step(Speed, false); }

  private:
    static constexpr int32_t Particles = 10000;
    CPhysicsWorld world_{Scale, Speed};
};

template <typename Scene> double FrameMilliseconds(int frames) {
    Scene scene;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        scene.Step();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        g_events = 0;
        const double mine = FrameMilliseconds<OurScene>(frames);
        const double direct = FrameMilliseconds<DirectScene>(frames);
        ours.push_back(mine);
        theirs.push_back(direct);
        ratios.push_back(mine / direct);
    }
    const double ratio = bench_peer::Median(ratios);
    std::printf("%d boxes, %d frames: ours %.3f ms a frame (%d collision events in the last round), Box2D "
                "%.3f ms, ratio ours/Box2D %.2f (limit 1.3)\n",
                Boxes, frames, bench_peer::Median(ours), g_events, bench_peer::Median(theirs), ratio);
    std::vector<double> water, empty;
    for (int round = 0; round < rounds; ++round) {
        water.push_back(FrameMilliseconds<ParticleScene<false>>(frames));
        empty.push_back(FrameMilliseconds<ParticleScene<true>>(frames));
    }
    const double particles = bench_peer::Median(water), bare = bench_peer::Median(empty);
    std::printf("10000 water particles in a box, %d frames: %.3f ms a step (limit 16), empty world %.4f ms, "
                "ratio %.0f\n",
                frames, particles, bare, particles / bare);
    return ratio > 1.3 || particles > 16 ? 2 : 0;
}
