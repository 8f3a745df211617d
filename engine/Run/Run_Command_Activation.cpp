// Deactivating and activating instances: the flag changes at once and every changed instance is noted
// for the list update, which moves it between the room's two lists.

#include <vector>
#include "Value/ValueConversion.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Step.h"
#include "Sprite/Sprite_Main.h"

namespace {

// The flag isn't compared with its old value here, so an instance is noted even when nothing
// changes; callers that want real changes only must test first.
void SetActive(CInstance* instance, bool active) {
    Run_ActivationChangeList.Add(instance);
    instance->SetDeactivated(!active);
}

// Both room lists are walked: an instance whose change is still pending sits in the other one.
template <typename Visit> void ForEachActiveOrDeactivatedInstance(Visit visit) {
    // Without a room there are no lists, and every command built on this walk does nothing.
    if (!Run_Room) return;
    // The pointers are gathered before the first visit, so nothing a visit does can disturb the
    // depthNext links being followed.
    std::vector<CInstance*> collected;
    for (InstanceList* list : {&Run_Room->activeInstances, &Run_Room->deactivatedInstances})
        for (CInstance* at = list->head; at; at = at->depthNext)
            collected.push_back(at);
    for (CInstance* instance : collected)
        visit(instance);
}

// A marked instance never counts as deactivated, which keeps the activation walks from bringing it
// back.
bool Deactivated(const CInstance* instance) {
    return instance->deactivated && !instance->marked;
}

// Matches the object itself or a descendant of it; an instance without an object can match by its
// index only.
bool OfObject(const CInstance* instance, int32_t objectIndex) {
    return instance->objectIndex == objectIndex ||
           (instance->object && instance->object->IsChildOf(objectIndex));
}

} // namespace

void Command_DeactivateAll(CInstance* caller, bool notMe) {
    ForEachActiveOrDeactivatedInstance([](CInstance* instance) {
        if (Instance_IsLive(instance)) SetActive(instance, false);
    });
    // The walk has switched the caller off with the rest, so it is switched on afterwards. Its
    // flag isn't tested, so a caller that was already deactivated also ends up active.
    if (notMe && caller && !caller->marked) SetActive(caller, true);
}

void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target) {
    // The flags change while the iterator runs, but the notes wait in this vector until it has
    // finished.
    std::vector<CInstance*> changed;
    InstanceIterator it;
    for (it.Begin(target, self, other, false); CInstance* instance = it.Current(); it.Next()) {
        if (!Instance_IsLive(instance)) continue;
        instance->SetDeactivated(true);
        changed.push_back(instance);
    }
    for (CInstance* instance : changed)
        Run_ActivationChangeList.Add(instance);
}

void Command_ActivateAll() {
    ForEachActiveOrDeactivatedInstance([](CInstance* instance) {
        if (Deactivated(instance)) SetActive(instance, true);
    });
}

void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target) {
    // These two targets use the pointers passed in and test only the mark, so an instance that is
    // already active is noted again.
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* instance = target == TARGET_SELF ? self : other;
        if (instance && !instance->marked) SetActive(instance, true);
        return;
    }
    // From INSTANCE_ID_BASE up the target names one instance; an id that finds none, or one not
    // deactivated, is ignored.
    if (target >= INSTANCE_ID_BASE) {
        CInstance* instance = InstanceById(target);
        if (instance && Deactivated(instance)) SetActive(instance, true);
        return;
    }
    // What remains is TARGET_ALL or an object index, where instances of child objects count too.
    ForEachActiveOrDeactivatedInstance([target](CInstance* instance) {
        if (Deactivated(instance) && (target == TARGET_ALL || OfObject(instance, target)))
            SetActive(instance, true);
    });
}

namespace {

// Whether the region calls act on the instance: those touching the region when acting inside, the
// others when acting outside. Without a sprite or mask an activation tests the position instead.
bool RegionSelects(const ActivationRegion& region, CInstance* instance, bool positionWithoutShape) {
    float left, top, right, bottom;
    if (positionWithoutShape && !Sprite_Exists(instance->MaskSpriteIndex())) {
        // The position becomes a box without size, so the overlap test below serves both cases.
        left = right = instance->x;
        top = bottom = instance->y;
    } else {
        // The box fields are read directly, so they must be brought up to date first.
        instance->RefreshBoundingBox();
        left = float(instance->bboxLeft), right = float(instance->bboxRight);
        top = float(instance->bboxTop), bottom = float(instance->bboxBottom);
    }
    // The comparisons are strict, so a shared edge counts as touching: with region.right at 100, a
    // box whose left is 100 touches and one at 101 is outside.
    const bool outside =
        region.left > right || left > region.right || region.top > bottom || top > region.bottom;
    // Selected when the two differ: a touching box (outside false) with inside true, or a box
    // clear of the region with inside false.
    return outside != region.inside;
}

// Runs after a region walk and acts only if that left the caller deactivated, so a caller the
// region missed isn't noted again.
void KeepCallerActive(CInstance* caller, bool notMe) {
    if (notMe && caller && !caller->marked && caller->deactivated) SetActive(caller, true);
}

// An element may be an instance id or an object index, the latter covering child objects. An empty
// list names nothing.
bool ListNames(const std::vector<double>& list, const CInstance* instance) {
    for (const double element : list) {
        const int32_t named = TruncateToInt32(element);
        if (named == instance->id || OfObject(instance, named)) return true;
    }
    return false;
}

} // namespace

ActivationRegion ActivationRegion_Make(float left, float top, float width, float height, bool inside) {
    return {left, top, left + width, top + height, inside};
}

void Command_DeactivateRegion(CInstance* caller, const ActivationRegion& region, bool notMe) {
    ForEachActiveOrDeactivatedInstance([&region](CInstance* instance) {
        if (Instance_IsLive(instance) && RegionSelects(region, instance, false)) SetActive(instance, false);
    });
    // Must follow the walk, which treats the caller like any other instance.
    KeepCallerActive(caller, notMe);
}

void Command_ActivateRegion(const ActivationRegion& region) {
    ForEachActiveOrDeactivatedInstance([&region](CInstance* instance) {
        if (Deactivated(instance) && RegionSelects(region, instance, true)) SetActive(instance, true);
    });
}

void Command_DeactivateRegionSpecial(CInstance* caller, const ActivationRegion& region, bool notMe,
                                     const std::vector<double>& keep, const std::vector<double>& always) {
    ForEachActiveOrDeactivatedInstance([&](CInstance* instance) {
        if (!Instance_IsLive(instance)) return;
        // The always list is asked first and ignores the region, so an instance named in both
        // lists is deactivated; keep only spares instances the region would have selected.
        if (ListNames(always, instance) ||
            (!ListNames(keep, instance) && RegionSelects(region, instance, false)))
            SetActive(instance, false);
    });
    KeepCallerActive(caller, notMe);
}
