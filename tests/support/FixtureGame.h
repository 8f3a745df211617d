#pragma once
// A small compiled game written in the house style of game/STYLE.md, with its package from the writer:
// three objects (obj_fx_child's parent is obj_fx_parent), three scripts, a handful of events and a
// global script. Tests load it to run the seam between compiled code and the runner end to end.

#include "Code/GameCode.h"
#include "Room/CRoom.h"
#include "Value/CompiledGameInfo.h"
#include <string>
#include <vector>

namespace fixture_game {

// Declared variables: globals in slots 0 to 6, 8 and 9, the instance variable hp in slot 7 (the
// namespaces the packer generates for the game).
namespace global {
constexpr vel::Slot depth{0};     // nesting reached by obj_fx_parent's User 0 event
constexpr vel::Slot stack{1};     // what fx_callstack returned to obj_fx_parent's Step event
constexpr vel::Slot visits{2};    // ids fx_visit met, in visiting order
constexpr vel::Slot destroyed{3}; // obj_fx_other Destroy events run
constexpr vel::Slot drawn{4};     // obj_fx_other Draw events run
constexpr vel::Slot shouted{5};   // the text fx_shout rewrites in place
constexpr vel::Slot after{6};     // fx_visit's self after its with statement
constexpr vel::Slot no_lives{8};  // obj_fx_other "no more lives" events run
constexpr vel::Slot no_health{9}; // obj_fx_other "no more health" events run
} // namespace global
namespace slot {
constexpr vel::Slot hp{7};
} // namespace slot
constexpr int32_t GlobalCount = 10;
constexpr int32_t InstanceCount = 10;

namespace obj {
constexpr int32_t fx_parent = 0;
constexpr int32_t fx_child = 1;
constexpr int32_t fx_other = 2;
} // namespace obj

// Script indices and their code indices in the compiled-script table.
namespace script {
constexpr int32_t fx_callstack = 0;
constexpr int32_t fx_shout = 1;
constexpr int32_t fx_visit = 2;
} // namespace script
constexpr int32_t GlobalScriptCode = 8;

// Lines the trace frames hold where the tests look at them.
constexpr int32_t CallstackScriptLine = 14;
constexpr int32_t ParentStepLine = 3;

// Loads the fixture: registers its test built-ins and built-in variables, builds and reads its package,
// binds its names and prepares the scripts (which runs the global script). Undoes it all when it ends.
class FixtureGame {
  public:
    FixtureGame();
    ~FixtureGame();
    FixtureGame(const FixtureGame&) = delete;
    FixtureGame& operator=(const FixtureGame&) = delete;

    // False with the binding message when a name does not resolve. `extraFunction` adds a name to the
    // function references (one the runner does not have, for the binding test).
    bool Load(const char* extraFunction = nullptr);
    // A new instance of the object in the fixture's room (the current room), ids from 100001 up; a
    // deactivated one goes on the room's deactivated list.
    CInstance* Place(int32_t objectIndex, bool deactivated = false);

    std::string bindingMessage;
    CompiledGameInfo info;
    CRoom room;

  private:
    std::vector<CInstance*> instances_;
    int32_t nextId_ = 100001;
    std::vector<uint8_t> package_;
    uint8_t* bytes_ = nullptr;
    std::vector<CompiledNameReference*> functionList_;
    CompiledNameReference extra_{nullptr, -1};
};

// The fixture's scripts (its events are reached through their objects).
VEL_SCRIPT_ENTRY(fx_callstack);
VEL_SCRIPT_ENTRY(fx_shout);
VEL_SCRIPT_ENTRY(fx_visit);

// Bound ids of the names the fixture uses.
extern CompiledNameReference fn_string_upper;
extern CompiledNameReference fn_debug_get_callstack;
extern CompiledNameReference fn_event_perform;
extern CompiledNameReference var_id;
extern CompiledNameReference var_speed;

} // namespace fixture_game
