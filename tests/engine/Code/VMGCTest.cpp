/*
 * Builds small graphs of script objects, runs GC_MarkAndSweep over them and looks in
 * ObjectRegistry to see which are still there. A link is an object value written straight into a
 * holder's slot, so each test decides exactly what reaches what from the global object, a room
 * instance, an array or a script reference. Called with nullptr the collector sweeps, and called
 * with an object it only answers whether that object is unreachable. Collection happens only while
 * ObjectStyleMode is set, which the tests that need it do themselves. Objects that survive to the
 * end of a test are unhooked and freed by hand.
 */
#include <gtest/gtest.h>

#include "Code/Code_Variable.h"
#include "Value/ScriptValue.h"
#include "Code/VM_GC.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Graphics/Graphics_Camera.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"

namespace {

// Gives each test a fresh global object installed as GlobalObject. ObjectStyleMode, GlobalObject
// and the current room are process-wide, so TearDown resets them; the mode-off test relies on
// finding ObjectStyleMode false.
struct Collector : testing::Test {
    void SetUp() override {
        Variable_InitTables(0, 4);
        global = QQObject_Alloc(0, VALUE_UNSET, false);
        GlobalObject = global;
    }
    void TearDown() override {
        ObjectStyleMode = false;
        GlobalObject = nullptr;
        // A test may install a room that is a local of its own body, so the pointer must not carry
        // over into the next test.
        SetCurrentRoom(nullptr);
        QQObject_Free(global);
        QQObject_FreePool();
        Variable_Shutdown();
    }
    // Overwrites the slot without releasing what it held, so the old object stays alive until a
    // sweep or an explicit free. With a null object the slot still has kind VALUE_OBJECT, so the
    // collector has to accept an object value that points nowhere.
    static void Hold(QQObjectBase* holder, int32_t slot, QQObjectBase* object) {
        ScriptValue* value = holder->GetSlotRef(slot);
        value->obj = object;
        value->flags = 0;
        value->kind = VALUE_OBJECT;
    }
    // Checks the registry entry as well as the index, because an index that now belongs to another
    // object must not count as registered.
    static bool Registered(QQObjectBase* object) {
        return object->registryIndex >= 0 && ObjectRegistry.items[object->registryIndex] == object;
    }
    QQObjectBase* global = nullptr;
};

TEST_F(Collector, WithObjectStyleModeOffNothingIsFreed) {
    QQObjectBase* orphan = QQObject_Alloc(0, VALUE_UNSET, false);
    EXPECT_FALSE(GC_MarkAndSweep(nullptr));
    EXPECT_FALSE(GC_MarkAndSweep(orphan));
    EXPECT_TRUE(Registered(orphan));
    QQObject_Free(orphan);
}

TEST_F(Collector, UnreachableObjectsAreFreedWithWhatOnlyTheyReach) {
    ObjectStyleMode = true;
    QQObjectBase* kept = QQObject_Alloc(0, VALUE_UNSET, false);
    QQObjectBase* keptChild = QQObject_Alloc(0, VALUE_UNSET, false);
    QQObjectBase* lost = QQObject_Alloc(0, VALUE_UNSET, false);
    QQObjectBase* lostChild = QQObject_Alloc(0, VALUE_UNSET, false);
    Hold(global, 0, kept);
    Hold(kept, 1, keptChild);
    Hold(lost, 0, lostChild);
    Hold(lostChild, 0, lost); // a loop is no reason to survive

    // Queries come before the sweep, while both graphs are still whole.
    EXPECT_FALSE(GC_MarkAndSweep(keptChild)); // reachable: marked
    EXPECT_TRUE(GC_MarkAndSweep(lostChild));  // unreachable, but the query frees nothing
    EXPECT_TRUE(Registered(lostChild));

    EXPECT_FALSE(GC_MarkAndSweep(nullptr));
    EXPECT_TRUE(Registered(kept));
    EXPECT_TRUE(Registered(keptChild));
    EXPECT_FALSE(Registered(lost));
    EXPECT_FALSE(Registered(lostChild));
    // The global slot is cleared before its target is freed, so it never points at a released
    // object; the child is freed separately from its parent.
    Hold(global, 0, nullptr);
    QQObject_Free(kept);
    QQObject_Free(keptChild);
}

TEST_F(Collector, RoomInstancesAndReferenceTargetsAreRoots) {
    ObjectStyleMode = true;
    CRoom room;
    SetCurrentRoom(&room);
    CInstance instance(100001);
    InstanceList_InsertByDepth(&room.activeInstances, &instance);
    QQObjectBase* fromInstance = QQObject_Alloc(0, VALUE_UNSET, false);
    Hold(&instance, 3, fromInstance);
    ScriptValue reference;
    ValueSetNewScriptRef(&reference);
    Hold(global, 0, reference.obj);
    QQObjectBase* target = QQObject_Alloc(0, VALUE_UNSET, false);
    auto* scriptRef = static_cast<CScriptRef*>(reference.obj);
    // Both fields are needed to make the scope an object value: the pointer names the target and
    // the kind makes it count.
    scriptRef->enclosingScope.obj = target;
    scriptRef->enclosingScope.kind = VALUE_OBJECT;
    CInstance detached(100002); // instances belong to rooms, never to the collector

    GC_MarkAndSweep(nullptr);
    EXPECT_TRUE(Registered(fromInstance));
    EXPECT_TRUE(Registered(target));
    EXPECT_TRUE(Registered(scriptRef));
    EXPECT_TRUE(Registered(&detached));

    // The instance still holds fromInstance in slot 3, but has left the active list and so no
    // longer counts as a root.
    InstanceList_Remove(&room.activeInstances, &instance);
    // Only the kind changes and obj still points at target, so the collector must go by the kind.
    scriptRef->enclosingScope.kind = VALUE_UNDEFINED;
    GC_MarkAndSweep(nullptr);
    EXPECT_FALSE(Registered(fromInstance));
    EXPECT_FALSE(Registered(target));
    EXPECT_TRUE(Registered(scriptRef));
    Hold(global, 0, nullptr);
    QQObject_Free(scriptRef);
}

// An array element is as good a holder as a variable, at any depth of nesting.
TEST_F(Collector, ObjectsHeldOnlyByArrayElementsSurvive) {
    ObjectStyleMode = true;
    QQObjectBase* inArray = QQObject_Alloc(0, VALUE_UNSET, false);
    QQObjectBase* inNested = QQObject_Alloc(0, VALUE_UNSET, false);
    ScriptValue element{}, inner{}, outer{};
    ValueSetUndefined(&inner);
    ValueSetUndefined(&outer);
    element.kind = VALUE_OBJECT;
    element.obj = inNested;
    ValueArraySet(&inner, &element, 2);
    element.obj = inArray;
    ValueArraySet(&outer, &element, 0);
    ValueArraySet(&outer, &inner, 1);
    // Once the locals are freed below, the global slot is the sole holder of the nested arrays.
    ValueAssign(global->GetSlotRef(0), &outer);
    ValueFree(&inner);
    ValueFree(&outer);

    GC_MarkAndSweep(nullptr);
    EXPECT_TRUE(Registered(inArray));
    EXPECT_TRUE(Registered(inNested));

    ValueFree(global->GetSlotRef(0));
    GC_MarkAndSweep(nullptr);
    EXPECT_FALSE(Registered(inArray));
    EXPECT_FALSE(Registered(inNested));
}

TEST_F(Collector, ALongChainIsMarkedWithoutDeepRecursion) {
    ObjectStyleMode = true;
    QQObjectBase* previous = global;
    std::vector<QQObjectBase*> chain;
    for (int i = 0; i < 200000; ++i) {
        QQObjectBase* next = QQObject_Alloc(0, VALUE_UNSET, false);
        // Each object hangs from slot 0 of the one before, so marking with one call per link would
        // need 200000 nested calls.
        Hold(previous, 0, next);
        chain.push_back(next);
        previous = next;
    }
    GC_MarkAndSweep(nullptr);
    EXPECT_TRUE(Registered(chain.back()));
    // Cutting the first link makes the whole chain unreachable at once.
    Hold(global, 0, nullptr);
    GC_MarkAndSweep(nullptr);
    EXPECT_FALSE(Registered(chain.front()));
    EXPECT_FALSE(Registered(chain.back()));
}

// The instances that layer and camera scripts run as are the runner's own, in no room list: what they hold
// lives on while no room instance or global holds it.
TEST_F(Collector, TheLayerAndCameraScriptInstancesAreRoots) {
    ObjectStyleMode = true;
    Layer_EnsureScriptInstance();
    g_CameraManager.ResetForRoom();
    struct Holder {
        const char* name;
        CInstance* instance;
    };
    for (const Holder& holder :
         {Holder{"layer", g_LayerScriptInstance}, Holder{"camera", g_CameraManager.ScriptInstance()}}) {
        ASSERT_NE(holder.instance, nullptr) << holder.name;
        QQObjectBase* held = QQObject_Alloc(0, VALUE_UNSET, false);
        Hold(holder.instance, 0, held);
        EXPECT_FALSE(GC_MarkAndSweep(nullptr));
        EXPECT_TRUE(Registered(held)) << holder.name << "'s object was collected";
        // Marks the slot as empty without touching the object, which the next line then frees by
        // hand.
        holder.instance->GetSlotRef(0)->kind = VALUE_UNDEFINED;
        QQObject_Free(held);
    }
    Layer_FreeScriptInstance();
    g_CameraManager.FreeScriptInstance();
}

} // namespace
