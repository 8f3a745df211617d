/*
 * Builds a small game package in memory, loads it and lets a test step it and call built-ins in
 * it. Scene turns a list of instances into object and room records; PhysicsRoom::Load hands them
 * to the game and restarts the run, after which Frames advances it and World reaches the current
 * room's physics. Load has to come before any call that needs a room. TearDown resets the globals
 * a test may have changed.
 */
#pragma once
// A physics room for the physics tests: a static floor (object 0), dynamic 16 x 16 boxes (object 1)
// that collide with the floor and with each other, and a plain object (2) without physics. Scale 0.1,
// gravity (0, 10), room speed 60.

#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Function/Function_Physics.h"
#include "Object/Instance.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Step.h"

namespace physics_scene {

using namespace room_game;

// These are positions in the objects list that Scene fills, so the two must keep the same order.
constexpr int32_t kFloor = 0, kBox = 1, kPlain = 2;

inline std::vector<std::pair<float, float>> Rectangle(float width, float height) {
    return {{0, 0}, {width, 0}, {width, height}, {0, height}};
}

// The floor passes density 0, which makes its body static; the box passes 1 and moves.
inline packer::ObjectRecord PhysicsObject(const std::string& name, float density, float width, float height) {
    packer::ObjectRecord object = LoggingObject(name, {kCollisionOther});
    object.spriteWord = 0;
    object.usesPhysics = true;
    object.shapeKind = 1;
    object.density = density;
    object.restitution = 0;
    object.linearDamping = 0;
    object.angularDamping = 0;
    object.friction = 0.5f;
    object.shapePoints = Rectangle(width, height);
    // A collision with the floor as well as the one with boxes.
    object.eventTypes[EVENT_COLLISION].push_back(packer::ObjectEventRecord{kFloor, {kCollisionOther}});
    return object;
}

inline packer::PackageContents Scene(std::vector<packer::RoomInstanceRecord> instances,
                                     bool physicsRoom = true) {
    packer::PackageContents contents;
    contents.sprites = {SolidSquareSprite("spr_square", 16)};
    contents.objects = {PhysicsObject("obj_floor", 0, 400, 16), PhysicsObject("obj_box", 1, 16, 16),
                        LoggingObject("obj_plain", {kCreate})};
    packer::RoomRecord room = RoomWith("rm_physics", std::move(instances));
    room.width = 640;
    room.height = 480;
    room.speed = 60;
    // When false the room is otherwise the same but has no world, and World() is null.
    room.physicsWorld = physicsRoom;
    room.pixelsToMetres = 0.1f;
    room.gravityX = 0;
    room.gravityY = 10;
    contents.rooms = {room};
    return contents;
}

struct PhysicsRoom : BuiltinFamilyTest<Function_Physics_Init> {
    void Load(std::vector<packer::RoomInstanceRecord> instances, bool physicsRoom = true) {
        // A failed ASSERT here leaves Load but not the calling test, so callers check World()
        // themselves.
        ASSERT_TRUE(game.Load(Scene(std::move(instances), physicsRoom))) << consoles.error.text;
        Run_Restart();
        // Drops what was logged while the room started.
        game.TakeLog();
    }
    void TearDown() override {
        CommandLine.physicsAssertHook = false;
        PendingRoomChange = -1;
        BuiltinFamilyTest::TearDown();
    }
    static void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            DoAStep();
    }
    // Looked up afresh each time, because Load replaces the room.
    static CPhysicsWorld* World() { return Run_Room ? Run_Room->physics : nullptr; }
    double Call(const char* name, std::vector<vel::Value> args = {}, CInstance* self = nullptr) {
        return CallBuiltin(name, std::move(args), self).Real();
    }
    ConsoleCapture consoles;
    RoomGame game;
};

} // namespace physics_scene
