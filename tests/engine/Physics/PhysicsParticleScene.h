#pragma once
// A physics room for the particle tests, driven through the built-ins as scripts call them; and the
// same room with a static open box of edges, 100 to 300 across with its floor at 300.
#include "tests/engine/Physics/PhysicsTestScene.h"

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Data_Structures.h"
#include "Base/ErrorReport.h"

#include <cstring>
#include <functional>

namespace particle_scene {

using namespace physics_scene;

constexpr int32_t kWall = 4, kZombie = 2;
constexpr int32_t kFlags = 1, kPosition = 2, kVelocity = 4, kColour = 8, kCategory = 16;
// The instance that holds the world's container.
constexpr int32_t kHolder = 100001;

struct Particles : PhysicsRoom {
    void SetUp() override {
        PhysicsRoom::SetUp();
        Function_Data_Structures_Init();
        Load(Instances());
        ASSERT_NE(World(), nullptr);
    }
    virtual std::vector<packer::RoomInstanceRecord> Instances() { return {}; }
    // The world's container on kHolder: a static U of edges, 100 to 300 across, floor at 300.
    void BindBoxToHolder() {
        CInstance* holder = InstanceById(kHolder);
        const double fixture = Call("physics_fixture_create");
        Call("physics_fixture_set_density", {fixture, 0});
        Call("physics_fixture_set_chain_shape", {fixture, 0});
        for (auto [x, y] : {std::pair{100.0, 100.0}, {100.0, 300.0}, {300.0, 300.0}, {300.0, 100.0}})
            Call("physics_fixture_add_point", {fixture, x, y});
        ASSERT_EQ(Call("physics_fixture_bind", {fixture, -1}, holder), 0);
        Call("physics_fixture_delete", {fixture});
    }
    void TearDown() override {
        Buffer_DeleteAll();
        PhysicsRoom::TearDown();
    }
    double Create(double x, double y, double flags = 0, double vx = 0, double vy = 0, double colour = 0,
                  double alpha = 1, double category = 0) {
        return Call("physics_particle_create", {flags, x, y, vx, vy, colour, alpha, category});
    }
    // A group of the shape the call sets, at (x, y), of the category.
    double Group(double x, double y, std::function<void(Particles&)> shape, double category = 0,
                 double angle = 0, double groupFlags = 0) {
        Call("physics_particle_group_begin", {0, groupFlags, x, y, angle, 0, 0, 0, 255, 1, 1, category});
        shape(*this);
        return Call("physics_particle_group_end");
    }
    double Box(double x, double y, double half, double category = 0) {
        return Group(
            x, y,
            [half](Particles& t) {
                t.Call("physics_particle_group_box", {half, half});
            },
            category);
    }
    double Count() { return Call("physics_particle_count"); }
    static ParticleSystem& System() { return *World()->particles; }
    // A buffer of the kind, and what the particle data built-in wrote into it.
    static int32_t NewBuffer(int32_t size, int32_t type, int32_t alignment) {
        return Buffer_Create(size, type, alignment);
    }
    static IBuffer& Buffer(int32_t id) { return *Buffer_GetById(id); }
    template <typename T> static T At(int32_t id, int32_t offset) {
        T value;
        memcpy(&value, Buffer(id).data + offset, sizeof value);
        return value;
    }
};

struct ParticleBox : Particles {
    std::vector<packer::RoomInstanceRecord> Instances() override {
        return {InstanceOf(kPlain, kHolder, 0, 0)};
    }
    void SetUp() override {
        Particles::SetUp();
        BindBoxToHolder();
    }
};

} // namespace particle_scene
