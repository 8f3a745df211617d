/*
 * Fills the objects' event lists from the code entries whose symbol starts with kObjectPrefix.
 * AttachObjectEvents goes through the code table; ReadObjectEvent splits a symbol into object,
 * event and subtype, and ReadSubtype checks the last against kEventKinds. Names resolve to
 * positions in the object list, so that list must be complete and in its final order before the
 * call. On failure the events added before the faulty entry stay in the objects.
 */
#include "tools/packer/ObjectEvents.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace packer {
namespace {

// A row's position in kEventKinds is the event type and also the index into
// ObjectRecord::eventTypes, so moving a row would file its events under another type.
struct EventKind {
    const char* name;
    int32_t lastSubtype; // -1: the subtype is an object
};

// By event type: the game's package writes types 0 to 12.
constexpr std::array<EventKind, 13> kEventKinds = {{{"Create", 0},
                                                    {"Destroy", 0},
                                                    {"Alarm", 11},
                                                    {"Step", 2},
                                                    {"Collision", -1},
                                                    {"Keyboard", 255},
                                                    {"Mouse", 255},
                                                    {"Other", 255},
                                                    {"Draw", 255},
                                                    {"KeyPress", 255},
                                                    {"KeyRelease", 255},
                                                    {"Trigger", 255},
                                                    {"CleanUp", 0}}};

// An array rather than a pointer, so that sizeof counts its characters plus the closing zero; the
// cut in AttachObjectEvents subtracts that one.
constexpr const char kObjectPrefix[] = "vel_Object_";

// The whole text must be the number: "12a" stops early and fails, "-1" parses but is refused by
// the sign test. A refused text may still have changed `out`.
bool ReadNumber(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), out);
    return fault == std::errc() && end == text.data() + text.size() && out >= 0;
}

int32_t ObjectNamed(const std::vector<ObjectRecord>& objects, const std::string& name) {
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i].empty && objects[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

struct ObjectEvent {
    int32_t object = -1;
    int32_t type = -1;
    int32_t subtype = -1;
};

// The subtype text of an event kind as a number, or a message.
bool ReadSubtype(const std::vector<ObjectRecord>& objects, const EventKind& kind, const std::string& text,
                 int32_t& subtype, std::string& message) {
    // A name is tried before an index, so an object whose name is all digits is found by its name.
    if (kind.lastSubtype < 0) {
        subtype = ObjectNamed(objects, text);
        if (subtype >= 0 || (ReadNumber(text, subtype) && size_t(subtype) < objects.size())) return true;
        message = "its collision names no object: \"" + text + "\"";
        return false;
    }
    if (ReadNumber(text, subtype) && subtype <= kind.lastSubtype) return true;
    message = std::string("the ") + kind.name + " event has subtypes 0 to " +
              std::to_string(kind.lastSubtype) + ", not \"" + text + "\"";
    return false;
}

// "<object>_<Event>_<n>": object names hold underscores, so every place an event name could start is tried
// and the object before it must exist.
bool ReadObjectEvent(const std::vector<ObjectRecord>& objects, const std::string& rest, ObjectEvent& out,
                     std::string& message) {
    message = "it names no object of the manifest";
    // For "obj_a_Step_0" the cut after "obj" finds no object; the cut after "obj_a" does, "_Step_"
    // matches there and "0" is left as the subtype. The first object and event that fit decide the
    // result, even if the subtype is then refused.
    for (size_t cut = rest.find('_'); cut != std::string::npos; cut = rest.find('_', cut + 1)) {
        const int32_t object = ObjectNamed(objects, rest.substr(0, cut));
        if (object < 0) continue;
        for (size_t type = 0; type < kEventKinds.size(); ++type) {
            const std::string head = std::string("_") + kEventKinds[type].name + "_";
            if (rest.compare(cut, head.size(), head) != 0) continue;
            out.object = object;
            out.type = static_cast<int32_t>(type);
            return ReadSubtype(objects, kEventKinds[type], rest.substr(cut + head.size()), out.subtype,
                               message);
        }
        // The search goes on, since a longer object name may still fit; if none does, the message
        // tells of the last object found.
        message = "\"" + objects[size_t(object)].name + "\" has no event \"" + rest.substr(cut + 1) + "\"";
    }
    return false;
}

} // namespace

bool AttachObjectEvents(const CodeManifest& code, const std::string& sourceName,
                        std::vector<ObjectRecord>& objects, std::string& error) {
    for (const CodeEntry& entry : code.code) {
        if (entry.symbol.rfind(kObjectPrefix, 0) != 0) continue;
        ObjectEvent event;
        std::string message;
        if (!ReadObjectEvent(objects, entry.symbol.substr(sizeof kObjectPrefix - 1), event, message)) {
            error = sourceName + ":" + std::to_string(entry.line) + ": " + entry.symbol + ": " + message;
            return false;
        }
        auto& events = objects[size_t(event.object)].eventTypes[size_t(event.type)];
        // The same event can be spelled in two ways, such as a collision by name and by index, or
        // "Alarm_1" and "Alarm_01", so the comparison is on the parsed subtype.
        for (const ObjectEventRecord& held : events)
            if (held.subtype == event.subtype) {
                error = sourceName + ":" + std::to_string(entry.line) + ": " + entry.symbol +
                        ": that event of the object already has code " + std::to_string(held.actionCodes[0]);
                return false;
            }
        events.push_back(ObjectEventRecord{event.subtype, {static_cast<uint32_t>(entry.index)}});
    }
    // Sorting makes the lists independent of the order of the code table.
    for (ObjectRecord& object : objects)
        for (auto& events : object.eventTypes)
            std::sort(
                events.begin(), events.end(),
                [](const ObjectEventRecord& a, const ObjectEventRecord& b) { return a.subtype < b.subtype; });
    return true;
}

} // namespace packer
