/*
 * Holds an object class: its properties, its table of events by type and subtype, and the lists of
 * its instances. LoadFromChunk clears the class and reads the fixed words, then LoadPhysics finds
 * where the event part starts and LoadEvents fills the tables. Event lookups climb the ancestors
 * by parent index, while the family lists follow the parent links. Each instance remembers its
 * nodes in these lists, so both sides have to change together.
 */
#include "Object/Object_Class.h"

#include <algorithm>
#include <cstring>
#include "Code/CCode.h"
#include "Value/ScriptValue.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

bool ObjectSpriteMarker = false;
bool ArgumentRelative = false;

namespace {

constexpr uint32_t ActionCodeIndexOffset = 32;
constexpr uint32_t FirstPhysicsFormat = 6;
constexpr uint32_t FullPhysicsFormat = 9;

bool ReadWord(const PackageChunk& chunk, uint32_t offset, uint32_t& out) {
    return chunk.FileWord(offset, out) || Package_ReportDamage(chunk, "object record outside the package");
}

// Copies the bits without converting the number: 0x3F800000 becomes 1.0.
float AsFloat(uint32_t word) {
    float value;
    memcpy(&value, &word, sizeof value);
    return value;
}

// A word with any of bits 28 to 30 set is taken whole, which keeps -1 as it is. Otherwise the top
// bit is a marker and is removed: 0x80000005 gives sprite 5 and sets ObjectSpriteMarker, which
// later words do not clear.
int32_t SpriteFromWord(uint32_t word) {
    if (((word >> 28) & 7) != 0) return static_cast<int32_t>(word);
    ObjectSpriteMarker |= (word >> 31) != 0;
    return static_cast<int32_t>(word & 0x7FFFFFFF);
}

void SetFlag(uint32_t& flags, uint32_t flag, bool on) {
    flags = on ? flags | flag : flags & ~flag;
}

// Follows the parent index, not the parent link: a class keeps its index while the link is refused.
const CObject* ParentOf(const CObject* object) {
    return object->parentIndex < 0 ? nullptr : ObjectByIndex(object->parentIndex);
}

} // namespace

// Checks no upper limit for the subtype; EventSlot and the lookups compare it with their own
// bounds.
bool Event_ArgumentValid(int32_t type, int32_t subtype) {
    return type >= 0 && type < EVENT_TYPE_COUNT && subtype >= 0;
}

// --- CEvent -------------------------------------------------------------------------------------------

bool CEvent::LoadFromChunk(const PackageChunk& chunk, uint32_t firstActionOffset) {
    uint32_t codeIndex;
    if (!ReadWord(chunk, firstActionOffset + ActionCodeIndexOffset, codeIndex)) return false;
    text = "";
    // A later record of the same event replaces this one, and its code record goes with it.
    delete code;
    // A negative index names no code: such a record would sit on no list and nothing would free it.
    const int32_t index = static_cast<int32_t>(codeIndex);
    code = index >= 0 ? new CCode(index, 0) : nullptr;
    return true;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    // Code run here may execute further events, so the caller's value is put aside and restored
    // afterwards, and each event starts with false.
    const bool relative = ArgumentRelative;
    ArgumentRelative = false;
    ScriptValue result;
    // The result needs a valid value beforehand, because it is freed below whether or not the code
    // ran.
    ValueSetUndefined(&result);
    const bool ran = CodeExecuteReportErrors(self, other, code, &result, 1);
    ValueFree(&result);
    ArgumentRelative = relative;
    return ran;
}

// --- CObject ------------------------------------------------------------------------------------------

CObject::CObject(int32_t index) : index(index) {
    Clear();
    this->index = index;
}

CObject::~CObject() {
    Clear();
    // Clear leaves the shape points alone, so the destructor frees them itself.
    MemoryManager_Free(shapePoints);
}

void CObject::FreeEvents() {
    for (CEventTable& table : events) {
        for (int32_t i = 0; i < table.count; ++i)
            delete table.entries[i];
        MemoryManager_Free(table.entries);
        // An emptied table lets FreeEvents run again without freeing anything twice, as when Clear
        // is followed by the destructor.
        table = CEventTable{};
    }
}

void CObject::Clear() {
    flags = OBJECT_CLEARED_FLAGS;
    spriteIndex = -1;
    depth = 0;
    parentIndex = -1;
    maskIndex = -1;
    parent = nullptr;
    MemoryManager_Free(name);
    name = nullptr;
    FreeEvents();
    ClearInstanceLists();
}

void CObject::SetName(const char* text) {
    MemoryManager_Free(name);
    name = text && *text ? StringDuplicate(text) : nullptr;
}

// Takes ownership of the block, which must come from the memory manager because it is later
// released there.
void CObject::SetNameOwned(char* block) {
    MemoryManager_Free(name);
    name = block;
}

// Reads the physics part behind the record's eight fixed words and sets eventPart to the offset
// just after it. That offset depends on the format and on the number of shape points.
bool CObject::LoadPhysics(const PackageChunk& chunk, uint32_t record, uint32_t& eventPart) {
    const uint32_t version = PackageHeader.formatVersion;
    if (version < FirstPhysicsFormat) {
        usesPhysics = false;
        shapePointCount = 0;
        MemoryManager_Free(shapePoints);
        shapePoints = nullptr;
        eventPart = record + 32;
        return true;
    }
    const bool full = version >= FullPhysicsFormat;
    uint32_t w[12] = {};
    const int wordCount = full ? 12 : 9;
    for (int i = 0; i < wordCount; ++i)
        if (!ReadWord(chunk, record + 32 + 4 * i, w[i])) return false;
    usesPhysics = w[0] != 0;
    sensor = w[1] != 0;
    shapeKind = static_cast<int32_t>(w[2]);
    density = AsFloat(w[3]);
    restitution = AsFloat(w[4]);
    collisionGroup = static_cast<int32_t>(w[5]);
    linearDamping = AsFloat(w[6]);
    angularDamping = AsFloat(w[7]);
    // The shorter record of 9 words lacks the last three, so fixed defaults stand in for them.
    friction = full ? AsFloat(w[9]) : 0.2f;
    startsAwake = full ? w[10] != 0 : true;
    kinematic = full ? w[11] != 0 : false;
    // The points follow the words: 32 + 12 * 4 = 80 bytes, or 32 + 9 * 4 = 68 in the shorter form.
    const uint32_t points = record + (full ? 80 : 68);
    const uint32_t count = w[8];
    // Record comes first so that the subtraction cannot wrap. Dividing the space left, at 8 bytes
    // a point, avoids the overflow that multiplying an unchecked count could cause.
    if (!chunk.Record(points, 0) || count > (chunk.FileSize() - points) / 8)
        return Package_ReportDamage(chunk, "object shape points outside the package");
    // The old points are freed only after the new count has passed the test, so points and count
    // still match when the record is refused.
    MemoryManager_Free(shapePoints);
    shapePoints = nullptr;
    shapePointCount = static_cast<int32_t>(count);
    if (count > 0) {
        shapePoints = static_cast<float*>(VEL_ALLOC(count * 8, false));
        memcpy(shapePoints, chunk.File() + points, count * 8);
    }
    eventPart = points + count * 8;
    return true;
}

int32_t Event_SubtypeLimit(int32_t type) {
    // A collision event's subtype names the other object; every other subtype is a small code.
    return type == EVENT_COLLISION ? Object_Number() : EVENT_SUBTYPE_LIMIT;
}

// Returns the place for an event, enlarging the table when needed, or null when the type or
// subtype is out of range or memory runs out. The pointer holds only until the same table grows
// again.
CEvent** CObject::EventSlot(int32_t type, int32_t subtype) {
    if (!Event_ArgumentValid(type, subtype) || subtype >= Event_SubtypeLimit(type)) return nullptr;
    CEventTable& table = events[type];
    if (subtype >= table.count) {
        const int32_t grown = subtype + 1;
        const auto bytes = static_cast<uint32_t>(static_cast<size_t>(grown) * sizeof(CEvent*));
        auto* entries = static_cast<CEvent**>(VEL_REALLOC(table.entries, bytes));
        if (!entries) return nullptr;
        // New places must read as no event: growing from 2 to 5 entries clears places 2, 3 and 4.
        memset(static_cast<void*>(entries + table.count), 0, (grown - table.count) * sizeof(CEvent*));
        table.entries = entries;
        table.count = grown;
    }
    return &table.entries[subtype];
}

// The event part is a count of types followed by one list offset for each. A list is a count
// followed by offsets of event records, and a record holds subtype, action count and the offset of
// its first action.
bool CObject::LoadEvents(const PackageChunk& chunk, uint32_t eventPart) {
    uint32_t typeCount;
    if (!ReadWord(chunk, eventPart, typeCount)) return false;
    if (typeCount > EVENT_TYPE_COUNT) return Package_ReportDamage(chunk, "object with too many event types");
    for (uint32_t type = 0; type < typeCount; ++type) {
        uint32_t list, eventCount;
        if (!ReadWord(chunk, eventPart + 4 + 4 * type, list) || !ReadWord(chunk, list, eventCount))
            return false;
        // The word at list was just read, so list lies inside the file and the subtraction cannot
        // wrap.
        if (eventCount > (chunk.FileSize() - list) / 4)
            return Package_ReportDamage(chunk, "object event list outside the package");
        for (uint32_t e = 0; e < eventCount; ++e) {
            uint32_t record, subtypeWord, actionCount, firstAction;
            if (!ReadWord(chunk, list + 4 + 4 * e, record) || !ReadWord(chunk, record, subtypeWord) ||
                !ReadWord(chunk, record + 4, actionCount))
                return false;
            const auto subtype = static_cast<int32_t>(subtypeWord);
            if (actionCount == 0 || subtype < 0)
                return Package_ReportDamage(chunk, "object event without actions or with a negative subtype");
            if (!ReadWord(chunk, record + 8, firstAction)) return false;
            CEvent** slot = EventSlot(static_cast<int32_t>(type), subtype);
            if (!slot) return Package_ReportDamage(chunk, "object event subtype out of range");
            // A repeated subtype reuses the existing event, whose code the load below replaces.
            if (!*slot) *slot = new CEvent;
            if (!(*slot)->LoadFromChunk(chunk, firstAction)) return false;
        }
    }
    return true;
}

bool CObject::LoadFromChunk(const PackageChunk& chunk, uint32_t record) {
    // Clearing first keeps events of an earlier load from mixing with the new ones. After a
    // failure the class may stay partly filled.
    Clear();
    uint32_t w[8];
    for (int i = 1; i < 8; ++i)
        if (!ReadWord(chunk, record + 4 * i, w[i])) return false;
    spriteIndex = SpriteFromWord(w[1]);
    SetFlag(flags, OBJECT_VISIBLE, w[2] != 0);
    SetFlag(flags, OBJECT_SOLID, w[3] != 0);
    depth = static_cast<int32_t>(w[4]);
    SetFlag(flags, OBJECT_PERSISTENT, w[5] != 0);
    parentIndex = static_cast<int32_t>(w[6]);
    maskIndex = static_cast<int32_t>(w[7]);
    uint32_t eventPart;
    return LoadPhysics(chunk, record, eventPart) && LoadEvents(chunk, eventPart);
}

// Stops at the first event that does not compile, leaving the later ones untouched.
bool CObject::PrepareEvents() {
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type)
        for (int32_t subtype = 0; subtype < events[type].count; ++subtype)
            if (CEvent* event = events[type].entries[subtype])
                if (!event->Compile()) return false;
    return true;
}

// Looks only at this class, not its ancestors. An event counts only when its text is set, which
// CEvent::LoadFromChunk does.
CEvent* CObject::GetEvent(int32_t type, int32_t subtype) const {
    if (!Event_ArgumentValid(type, subtype)) {
        ReportScriptError("Invalid event argument", true);
        return nullptr;
    }
    const CEventTable& table = events[type];
    if (subtype >= table.count) return nullptr;
    CEvent* event = table.entries[subtype];
    return event && event->text ? event : nullptr;
}

// The class and its ancestors, nearest first; bounded so that a damaged parent chain cannot hang.
CEvent* CObject::FindInChain(int32_t type, int32_t subtype, int32_t* found) const {
    int32_t steps = Object_Number() + 1;
    for (const CObject* at = this; at && steps-- > 0; at = ParentOf(at)) {
        const CEventTable& table = at->events[type];
        if (subtype < table.count && table.entries[subtype] && table.entries[subtype]->text) {
            if (found) *found = at->index;
            return table.entries[subtype];
        }
    }
    return nullptr;
}

// An exact match anywhere in the chain wins. Only then are collisions tried with the other
// object's ancestors, nearest first: for object 7 with parent 3, the whole chain is searched for 7
// and then for 3.
CEvent* CObject::FindEventInherited(int32_t type, int32_t subtype, int32_t* found) const {
    if (!Event_ArgumentValid(type, subtype)) {
        ReportScriptError("Invalid event argument", true);
        return nullptr;
    }
    if (CEvent* event = FindInChain(type, subtype, found)) return event;
    if (type != EVENT_COLLISION) return nullptr;
    // A collision with a child of an object that the chain has a collision event for.
    const CObject* other = ObjectByIndex(subtype);
    if (!other) return nullptr;
    int32_t steps = Object_Number() + 1;
    for (const CObject* ancestor = ParentOf(other); ancestor && steps-- > 0; ancestor = ParentOf(ancestor))
        if (CEvent* event = FindInChain(EVENT_COLLISION, ancestor->index, found)) return event;
    return nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t subtype) const {
    return Event_ArgumentValid(type, subtype) && FindInChain(type, subtype, nullptr) != nullptr;
}

bool CObject::ChainHasEventsOf(int32_t type) const {
    int32_t steps = Object_Number() + 1;
    for (const CObject* at = this; at && steps-- > 0; at = ParentOf(at))
        if (at->events[type].count > 0) return true;
    return false;
}

// Starts at the parent, so a class is not its own child.
bool CObject::IsChildOf(int32_t objectIndex) const {
    for (const CObject* at = ParentOf(this); at; at = ParentOf(at))
        if (at->index == objectIndex) return true;
    return false;
}

bool CObject::ParentWouldMakeCycle(int32_t candidate) const {
    // The walk is bounded: while a package's parents are still being checked, the chain above the
    // candidate may itself run in a loop that does not pass through this class.
    int32_t steps = Object_Number() + 1;
    for (const CObject* at = candidate < 0 ? nullptr : ObjectByIndex(candidate); at && steps-- > 0;
         at = ParentOf(at))
        if (at->index == index) return true;
    return candidate == index;
}

// Puts the instance in this class's own list and in the family lists of this class and its
// ancestors. The nodes are stored in the instance so that removal needs no search.
void CObject::AddInstance(CInstance* instance) {
    // An instance already listed is taken out everywhere first, so it cannot appear twice.
    if (instance->objectListPlace.node) RemoveInstance(instance);
    instance->objectListPlace = ClassListPlace{this, instances.Append(instance)};
    for (CObject* at = this; at; at = at->parent)
        instance->familyListPlaces.push_back(ClassListPlace{at, at->familyInstances.Append(instance)});
}

// Works from the places stored in the instance, not from this class or its parent links, so it
// also finds the right lists after the links have changed.
void CObject::RemoveInstance(CInstance* instance) {
    if (ClassListPlace& place = instance->objectListPlace; place.node)
        place.owner->instances.Unlink(place.node);
    instance->objectListPlace = ClassListPlace{nullptr, nullptr};
    for (const ClassListPlace& place : instance->familyListPlaces)
        place.owner->familyInstances.Unlink(place.node);
    instance->familyListPlaces.clear();
}

namespace {
bool InChain(const CObject* start, const CObject* wanted) {
    for (const CObject* at = start; at; at = at->parent)
        if (at == wanted) return true;
    return false;
}
} // namespace

// Brings the family lists in line with the present parent links, this being the instance's class.
// Places still in the chain keep their nodes and thus their position in the lists; others are
// unlinked and missing ones appended. The class's own list is not touched.
void CObject::RefreshFamilyLists(CInstance* instance) {
    std::vector<ClassListPlace>& places = instance->familyListPlaces;
    size_t kept = 0;
    for (const ClassListPlace& place : places) {
        if (InChain(this, place.owner))
            places[kept++] = place;
        else
            place.owner->familyInstances.Unlink(place.node);
    }
    places.resize(kept);
    for (CObject* at = this; at; at = at->parent) {
        bool listed = false;
        for (const ClassListPlace& place : places)
            listed |= place.owner == at;
        if (!listed) places.push_back(ClassListPlace{at, at->familyInstances.Append(instance)});
    }
}

void CObject::ClearInstanceLists() {
    // The instances forget their places here before the nodes go.
    for (auto* node = instances.head; node; node = node->next)
        node->item->objectListPlace = ClassListPlace{nullptr, nullptr};
    for (auto* node = familyInstances.head; node; node = node->next) {
        std::vector<ClassListPlace>& places = node->item->familyListPlaces;
        // Only the place with this very node is dropped; the instance's places in other classes'
        // family lists stay valid.
        auto place = std::find_if(places.begin(), places.end(),
                                  [&](const ClassListPlace& at) { return at.node == node; });
        if (place != places.end()) places.erase(place);
    }
    instances.Clear();
    familyInstances.Clear();
}
