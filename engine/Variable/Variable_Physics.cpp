#include "Variable/Variable_Physics.h"

#include "Code/RuntimeError.h"
#include "Code/ScriptValue.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

// What a variable needs before it can be written.
enum Needs { NEEDS_BODY = 1, NEEDS_WORLD = 2, NEEDS_BOTH = NEEDS_BODY | NEEDS_WORLD };

// Rooms get no physics world and instances no body until the physics subsystem makes them, so every
// requirement below is checked against what exists and reads end in undefined.
const void* CurrentWorld() {
    return nullptr;
}

// Without a body or world every read gives undefined, with no message.
bool Read(CInstance*, int32_t, ScriptValue* result) {
    ValueSetUndefined(result);
    return true;
}

// A missing world is reported before a missing body; either refuses the write.
template <Needs WriteNeeds> bool Write(CInstance* self, int32_t, ScriptValue*) {
    if ((WriteNeeds & NEEDS_WORLD) && !CurrentWorld()) {
        RuntimeError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (!self->physicsBody) {
        RuntimeError("Can not set the physics property for object \"%s\", as physics have not been "
                     "enabled for this object.",
                     Object_Name(self->objectIndex));
        return false;
    }
    // A body is moved here once the physics subsystem makes bodies.
    return false;
}

struct PhysicsVariable {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

const PhysicsVariable PhysicsVariables[] = {
    {"phy_rotation", Read, Write<NEEDS_BODY>},
    {"phy_position_x", Read, Write<NEEDS_BOTH>},
    {"phy_position_y", Read, Write<NEEDS_BOTH>},
    {"phy_angular_velocity", Read, Write<NEEDS_BODY>},
    {"phy_linear_velocity_x", Read, Write<NEEDS_BOTH>},
    {"phy_linear_velocity_y", Read, Write<NEEDS_BOTH>},
    {"phy_speed_x", Read, Write<NEEDS_BOTH>},
    {"phy_speed_y", Read, Write<NEEDS_BOTH>},
    {"phy_angular_damping", Read, Write<NEEDS_BODY>},
    {"phy_linear_damping", Read, Write<NEEDS_BODY>},
    {"phy_bullet", Read, Write<NEEDS_BODY>},
    {"phy_fixed_rotation", Read, Write<NEEDS_BODY>},
    {"phy_active", Read, Write<NEEDS_BODY>},
    {"phy_mass", Read, nullptr},
    {"phy_inertia", Read, nullptr},
    {"phy_com_x", Read, nullptr},
    {"phy_com_y", Read, nullptr},
    {"phy_speed", Read, nullptr},
    {"phy_dynamic", Read, nullptr},
    {"phy_kinematic", Read, nullptr},
    {"phy_sleeping", Read, nullptr},
    {"phy_position_xprevious", Read, nullptr},
    {"phy_position_yprevious", Read, nullptr},
    {"phy_collision_points", Read, nullptr},
    {"phy_collision_x", Read, nullptr},
    {"phy_collision_y", Read, nullptr},
    {"phy_col_normal_x", Read, nullptr},
    {"phy_col_normal_y", Read, nullptr},
};

} // namespace

void Variable_RegisterPhysicsVariables() {
    for (const PhysicsVariable& variable : PhysicsVariables)
        Variable_BuiltIn_Add(variable.name, variable.getter, variable.setter);
}
