/*
 * Compares a loaded game package with its compiled-code table and returns the differences as lines
 * of text. CheckPackageCode binds the table, loads the package through the runner's loader and
 * hands over to Checker, which reads the loaded objects, scripts, rooms and global script list.
 * Event names written for a reader become type and subtype pairs for the comparison and are turned
 * back into names for the faults. The checks that follow references record the table indexes they
 * meet in one shared set, so the search for unreferenced entries has to run after them.
 */
#include "PackageCodeCheck.h"

#include "Code/CCode.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Form.h"
#include "Script/Script_Main.h"
#include "tests/support/PackageFixture.h"

#include <map>
#include <set>
#include <utility>

namespace {

using Event = std::pair<int32_t, int32_t>; // type, subtype

// The other events by their subtype: the ones the game's objects use.
const std::map<std::string, int32_t> kOtherEvents = {
    {"Outside Room", 0}, {"Game Start", 2},        {"Game End", 3},      {"Room Start", 4},
    {"Room End", 5},     {"Animation End", 7},     {"User Event 0", 10}, {"Outside View 0", 40},
    {"Async HTTP", 62},  {"Async Networking", 68}, {"Async System", 75}};
// Names whose type and subtype are both fixed. The pairs differ from one another, so EventName can
// search the map by value and find a single name.
const std::map<std::string, Event> kPlainEvents = {
    {"Create", {EVENT_CREATE, 0}},   {"Destroy", {EVENT_DESTROY, 0}}, {"Step", {EVENT_STEP, 0}},
    {"Begin Step", {EVENT_STEP, 1}}, {"End Step", {EVENT_STEP, 2}},   {"Mouse left button", {EVENT_MOUSE, 0}},
    {"Draw", {EVENT_DRAW, 0}},       {"Draw GUI", {EVENT_DRAW, 64}},  {"Draw Begin", {EVENT_DRAW, 72}},
    {"Draw End", {EVENT_DRAW, 73}}};

// The event a reader's name stands for; false when the name is none of them.
bool EventNamed(const std::string& name, Event& out) {
    if (auto plain = kPlainEvents.find(name); plain != kPlainEvents.end()) {
        out = plain->second;
        return true;
    }
    if (auto other = kOtherEvents.find(name); other != kOtherEvents.end()) {
        out = {EVENT_OTHER, other->second};
        return true;
    }
    // The text after the six characters of "Alarm " becomes the subtype, so "Alarm 2" gives
    // {EVENT_ALARM, 2}. std::stoi throws when no number follows.
    if (name.rfind("Alarm ", 0) == 0) {
        out = {EVENT_ALARM, std::stoi(name.substr(6))};
        return true;
    }
    // A collision's subtype is the index of the other object, so the package must be loaded before
    // such a name can be resolved. An unknown object gives false, with out already overwritten.
    if (name.rfind("Collision ", 0) == 0) {
        const int32_t object = Object_Find(name.substr(10).c_str());
        out = {EVENT_COLLISION, object};
        return object >= 0;
    }
    return false;
}

// The reader's name of an event the package holds, for the faults.
std::string EventName(Event event) {
    for (const auto& [name, plain] : kPlainEvents)
        if (plain == event) return name;
    if (event.first == EVENT_OTHER)
        for (const auto& [name, subtype] : kOtherEvents)
            if (subtype == event.second) return name;
    if (event.first == EVENT_ALARM) return "Alarm " + std::to_string(event.second);
    if (event.first == EVENT_COLLISION) return std::string("Collision ") + Object_Name(event.second);
    return "event " + std::to_string(event.first) + "/" + std::to_string(event.second);
}

// The symbol of the compiled function an object's event runs.
std::string EventSymbol(const std::string& object, Event event) {
    // Indexed by the event type, so the order must follow the type numbers and the type must be
    // below 15. For obj_switch and {2, 1} the result is vel_Object_obj_switch_Alarm_1.
    static const char* const kTypeNames[] = {"Create",     "Destroy", "Alarm",   "Step",    "Collision",
                                             "Keyboard",   "Mouse",   "Other",   "Draw",    "KeyPress",
                                             "KeyRelease", "Trigger", "CleanUp", "Gesture", "PreCreate"};
    return "vel_Object_" + object + "_" + kTypeNames[event.first] + "_" + std::to_string(event.second);
}

// One comparison against whatever package is loaded at the time. It keeps references to both
// arguments, so they must outlive it, and a second Run would append to the faults of the first.
class Checker {
  public:
    Checker(const CompiledGameInfo& game, const ExpectedGameCode& expected)
        : game_(game), expected_(expected) {}

    std::vector<std::string> Run() {
        CheckTable();
        CheckObjects();
        CheckScripts();
        CheckCreationCodes();
        CheckGlobalScript();
        // Stays last: it reads the set of reached indexes that the object, script, creation code
        // and global script checks fill.
        CheckEveryEntryReached();
        return faults_;
    }

  private:
    // An empty string stands both for an index outside the table and for a slot without a name;
    // callers treat the two alike, as no entry.
    std::string Symbol(int32_t index) const {
        if (index < 0 || index >= game_.compiledScriptCount) return "";
        const char* name = game_.compiledScripts[index].name;
        return name ? name : "";
    }
    std::string Entry(int32_t index) const { return "code " + std::to_string(index) + " " + Symbol(index); }
    void Fault(std::string text) { faults_.push_back(std::move(text)); }
    // Notes that the code runs from `user`; false (with a fault) when the index names no entry.
    bool Reach(const CCode* code, const std::string& user) {
        if (!code || Symbol(code->index).empty()) {
            Fault(user + " runs no entry of the table (" + (code ? Entry(code->index) : "no code") + ")");
            return false;
        }
        reached_.insert(code->index);
        return true;
    }
    bool Reach(int32_t index, const std::string& user) {
        if (Symbol(index).empty()) {
            Fault(user + " runs no entry of the table (" + Entry(index) + ")");
            return false;
        }
        reached_.insert(index);
        return true;
    }

    // The table's size, each entry's kind by its range, and each listed script once in its range.
    void CheckTable() {
        if (game_.compiledScriptCount != expected_.tableSize)
            Fault("the table has " + std::to_string(game_.compiledScriptCount) + " entries, not " +
                  std::to_string(expected_.tableSize));
        for (const ExpectedRange& range : expected_.ranges) {
            std::set<std::string> listed(range.names.begin(), range.names.end());
            // Stops at the table's real end when the table is shorter than the range; listed names
            // not met by then are reported as missing below.
            for (int index = range.first; index <= range.last && index < game_.compiledScriptCount; ++index) {
                const std::string symbol = Symbol(index);
                // An empty slot is no fault by itself, since a range may have more slots than
                // names.
                if (symbol.empty()) continue;
                if (symbol.rfind(range.prefix, 0) != 0) {
                    Fault(Entry(index) + " stands where only " + range.prefix + " entries belong");
                    continue;
                }
                if (range.names.empty()) continue;
                // Erasing each name as it is met makes a second entry of the same name a fault
                // too, and leaves in the set just the names that never turned up.
                if (listed.erase(symbol.substr(std::string(range.prefix).size())) == 0)
                    Fault(Entry(index) + " is not one of the scripts of its range " +
                          std::to_string(range.first) + "-" + std::to_string(range.last));
            }
            for (const std::string& name : listed)
                Fault(std::string(range.prefix) + name + " is missing from the range " +
                      std::to_string(range.first) + "-" + std::to_string(range.last));
        }
    }

    void CheckObjects() {
        if (Object_Number() != static_cast<int32_t>(expected_.objects.size()))
            Fault("the package has " + std::to_string(Object_Number()) + " objects, not " +
                  std::to_string(expected_.objects.size()));
        std::set<std::string> named;
        for (const ExpectedObject& object : expected_.objects) {
            named.insert(object.name);
            const int32_t index = Object_Find(object.name);
            if (index < 0) {
                Fault(std::string(object.name) + " is missing from the package");
                continue;
            }
            CheckEvents(object, *ObjectByIndex(index));
        }
        // Equal counts would not reveal one object standing in for another, so the loaded names
        // are also looked up among the expected ones.
        for (int32_t i = 0; i < Object_Number(); ++i)
            if (Object_Exists(i) && !named.count(Object_Name(i)))
                Fault(std::string(Object_Name(i)) + " is an object the game does not have");
    }

    void CheckEvents(const ExpectedObject& expected, const CObject& object) {
        // Shrinks as events are found in the package; whatever is left at the end is missing.
        std::set<Event> wanted;
        for (const char* name : expected.events) {
            Event event;
            if (EventNamed(name, event))
                wanted.insert(event);
            else
                Fault(std::string(expected.name) + ": the expected event \"" + name + "\" names no event");
        }
        for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type)
            for (int32_t subtype = 0; subtype < object.events[type].count; ++subtype) {
                // The position in the entries is itself the subtype. A slot without an event, or
                // whose event has no text, counts as absent.
                const CEvent* event = object.events[type].entries[subtype];
                if (!event || !event->text) continue;
                const std::string name = std::string(expected.name) + " " + EventName({type, subtype});
                if (!wanted.erase({type, subtype})) {
                    Fault(name + " is an event the object does not have");
                    // Marking the surplus event's code as reached keeps CheckEveryEntryReached
                    // from reporting the same event again. Without code, -1 goes in, which matches
                    // no index of the table.
                    reached_.insert(event->code ? event->code->index : -1);
                    continue;
                }
                // Reach has already recorded the fault, and the code may be null here, so the
                // comparison below must not run.
                if (!Reach(event->code, name)) continue;
                const std::string symbol = EventSymbol(expected.name, {type, subtype});
                if (Symbol(event->code->index) != symbol)
                    Fault(name + " runs " + Entry(event->code->index) + ", not " + symbol);
            }
        for (const Event& missing : wanted)
            Fault(std::string(expected.name) + " " + EventName(missing) + " is missing");
    }

    // Each script asset runs the entry of its own name.
    void CheckScripts() {
        for (int32_t i = 0; i < Script_Number(); ++i) {
            const CScript* script = Script_Data(i);
            if (!script) continue;
            const std::string user = std::string("script ") + script->name;
            // Reach comes first so that an index without an entry gives one fault and not a wrong
            // name as well.
            if (Reach(script->codeIndex, user) &&
                Symbol(script->codeIndex) != std::string("vel_Script_") + script->name)
                Fault(user + " runs " + Entry(script->codeIndex));
        }
    }

    // Each placed instance's creation code is the entry named after its room and index.
    void CheckCreationCodes() {
        for (int32_t room = 0; room < Room_Number(); ++room) {
            const CRoom* data = Room_Data(room);
            if (!data) continue;
            const std::string name = Room_Name(room);
            // The room's own code only has to name an entry; its symbol is not compared, unlike
            // those of the instances below.
            if (data->creationCode) Reach(data->creationCode, name + "'s creation code");
            if (!data->definition) continue;
            for (const RoomInstanceEntry& instance : data->definition->instances) {
                if (instance.creationCode < 0) continue;
                const std::string user = name + " instance " + std::to_string(instance.id);
                const CCode* code = Code_GetByIndex(instance.creationCode);
                if (!code) continue; // the table's slot of an instance without creation code
                if (!Reach(code, user)) continue;
                // The number is the code's place in the table, not the instance's id: a room r
                // with code 480 expects vel_RoomCC_r_480_Create.
                const std::string symbol =
                    "vel_RoomCC_" + name + "_" + std::to_string(code->index) + "_Create";
                if (Symbol(code->index) != symbol)
                    Fault(user + " runs " + Entry(code->index) + ", not " + symbol);
            }
        }
    }

    void CheckGlobalScript() {
        for (uint32_t i = 0; i < GlobalScriptCount; ++i) {
            // The list holds 32-bit indexes four bytes apart, so i = 2 is read 8 bytes after its
            // start.
            const auto index = static_cast<int32_t>(Package_ReadU32(GlobalScriptList + 4 * i));
            if (Reach(index, "the global script list") && Symbol(index) != "vel_GlobalScript_0")
                Fault("the global script list runs " + Entry(index));
        }
    }

    void CheckEveryEntryReached() {
        for (int32_t index = 0; index < game_.compiledScriptCount; ++index)
            if (!Symbol(index).empty() && !reached_.count(index))
                Fault(Entry(index) + " is referenced by nothing");
    }

    const CompiledGameInfo& game_;
    const ExpectedGameCode& expected_;
    // Table indexes that something in the package refers to, filled by both Reach overloads and by
    // surplus events.
    std::set<int32_t> reached_;
    // Kept in the order found. A caller that compares the whole list therefore depends on the
    // order of the checks in Run.
    std::vector<std::string> faults_;
};

} // namespace

std::vector<std::string> CheckPackageCode(const std::vector<uint8_t>& package, const CompiledGameInfo& game,
                                          const ExpectedGameCode& expected) {
    // Bound before the load, so that the package is loaded against this table. The binding remains
    // after the return, and the caller has to replace it before the table goes away.
    Code_SetCompiledGame(game);
    const PackageLoadResult loaded = LoadPackageBytes(package);
    // If either pass fails there is no complete package to examine, so this is the only fault
    // returned.
    if (!loaded.firstPass || !loaded.secondPass) return {"the runner cannot load the package"};
    return Checker(game, expected).Run();
}
