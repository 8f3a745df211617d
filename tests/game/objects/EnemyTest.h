#pragma once
// The fixture of the later enemies' tests: the course objects' fixture in a test room of enemies, with
// instances made at a point, fireballs thrown at a spot and a look at whether an instance is there.

#include "tests/game/objects/CourseObjectTest.h"

class EnemyTest : public CourseObjectTest {
  protected:
    // Enters the room with the heroine at full health.
    void Enter(const char* room) {
        ASSERT_TRUE(GoToRoom(room));
        vel::Global(global::hp) = 3;
    }
    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Nth(int32_t(id));
    }
    // A fireball of the heroine at a point, moving at the given speed (its depth comes from her, so she
    // must be in the room).
    CInstance* Fireball(double x, double y, double hspeed, double damage = 1) {
        const double id =
            game.Run(vel_Script_instance_create_v, x, y, game_assets::obj_brisella_fire, hspeed).Real();
        CInstance* fire = Nth(int32_t(id));
        vel::Self(fire, slot::damage) = damage;
        return fire;
    }
    bool Exists(double id) { return game.Call("instance_exists", id).Real() > 0.5; }
    void Destroy(double id) { game.Call("instance_destroy", id); }
};
