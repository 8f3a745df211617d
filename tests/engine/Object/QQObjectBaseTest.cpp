/*
 * Checks how script objects keep numbered and named properties in a map made on demand, how they
 * share counted strings, and how objects are registered, pooled and freed. Tests that name
 * properties run between creating and shutting down the variable tables. Several take a baseline
 * of used cells, string references or live objects first and compare against it afterwards, so a
 * leak or a double release shows as a wrong count. The last part loads sample packages and checks
 * that a global mode follows the header's flag.
 */
#include <gtest/gtest.h>

#include "Code/Code_Variable.h"
#include "Value/ScriptValue.h"
#include "Object/QQObjectBase.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/Manifest.h"
#include "tools/packer/Samples.h"

namespace {

// Plain objects look their property names up in the instance-name table.
struct ObjectBase : testing::Test {
    // Property objects are locals of the test bodies, so they are destroyed before TearDown shuts
    // the tables down.
    void SetUp() override { Variable_InitTables(4, 4); }
    void TearDown() override { Variable_Shutdown(); }
};

TEST_F(ObjectBase, PropertyMapIsMadeOnFirstUseAndGrowsAtTheSixthSlot) {
    QQObjectBase object;
    EXPECT_EQ(object.propertyMap, nullptr);
    object.GetSlotRef(0);
    ASSERT_NE(object.propertyMap, nullptr);
    EXPECT_EQ(object.propertyMap->capacity, 8);
    for (int32_t slot = 1; slot < 5; ++slot)
        object.GetSlotRef(slot);
    EXPECT_EQ(object.propertyMap->capacity, 8);
    // Slots 0 to 4 make five entries and fit in a capacity of 8; the sixth entry doubles it to 16.
    // Pointers are compared only after this growth, and asking for slot 2 again adds nothing, so
    // the count stays 6.
    object.GetSlotRef(5);
    EXPECT_EQ(object.propertyMap->capacity, 16);
    ScriptValue* again = object.GetSlotRef(2);
    EXPECT_EQ(again, object.GetSlotRef(2));
    EXPECT_EQ(object.propertyMap->count, 6);
}

TEST_F(ObjectBase, ANewCellHoldsTheDefaultKindAndNoStaleFlags) {
    QQObjectBase object(0, VALUE_UNDEFINED);
    ScriptValue* cell = object.GetSlotRef(9);
    EXPECT_EQ(cell->kind, VALUE_UNDEFINED);
    EXPECT_EQ(cell->flags, 0u);
    EXPECT_EQ(cell->i64, 0);
}

TEST_F(ObjectBase, ALookedUpButNeverSetPropertyDoesNotExist) {
    QQObjectBase object;
    EXPECT_FALSE(object.HasProperty("speed_bonus")); // no map yet
    // The lookup adds a cell but leaves it unset, and HasProperty goes by the value rather than by
    // the presence of a cell.
    ScriptValue* value = object.FindOrAddProperty("speed_bonus");
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(object.HasProperty("speed_bonus"));
    ValueSetReal(value, 3);
    EXPECT_TRUE(object.HasProperty("speed_bonus"));
    EXPECT_EQ(object.FindProperty("no_such_name"), nullptr);
}

TEST_F(ObjectBase, NamedSettersStoreKindAndAttributes) {
    QQObjectBase object;
    QQObjectBase other;
    object.AddReal("r", 2.5, 7);
    object.AddInt("i", -4, 1);
    object.AddBool("b", true, 0);
    object.AddString("s", "text", 3);
    object.AddValue("o", &other, 0);
    struct Case {
        const char* name;
        uint32_t kind;
        double real;
        // Integers are stored as reals, so -4 comes back as VALUE_REAL; a bool keeps its own kind
        // but holds its value as the real 1.
        uint32_t flags;
    } cases[] = {{"r", VALUE_REAL, 2.5, 7}, {"i", VALUE_REAL, -4, 1}, {"b", VALUE_BOOL, 1, 0}};
    for (const Case& c : cases) {
        ScriptValue* value = object.FindProperty(c.name);
        EXPECT_EQ(value->kind, c.kind) << c.name;
        EXPECT_EQ(value->real, c.real) << c.name;
        EXPECT_EQ(value->flags, c.flags) << c.name;
    }
    EXPECT_STREQ(object.FindProperty("s")->str->text, "text");
    EXPECT_EQ(object.FindProperty("s")->flags, 3u);
    EXPECT_EQ(object.FindProperty("o")->obj, &other);
    // Replacing a string releases it.
    StringRecord* record = object.FindProperty("s")->str;
    // The extra reference keeps the record alive to be inspected: the count goes from 1 to 2,
    // overwriting the property takes it back to 1, and the final release gives up the test's own
    // hold.
    record->references++;
    object.AddReal("s", 1, 0);
    EXPECT_EQ(record->references, 1);
    StringRecordRelease(record);
}

TEST_F(ObjectBase, ANonExtensibleObjectTakesNoNewProperties) {
    QQObjectBase object;
    object.flags &= ~OBJECT_FLAG_EXTENSIBLE;
    object.AddReal("r", 1, 0);
    EXPECT_FALSE(object.HasProperty("r"));
}

TEST_F(ObjectBase, CopyPropertiesSharesStringsAndReleasesTheOldMap) {
    QQObjectBase source, copy;
    source.AddString("s", "shared", 0);
    copy.AddString("old", "replaced", 0);
    StringRecord* old = copy.FindProperty("old")->str;
    old->references++;
    // Taken while both objects hold one string each, so an equal count after the copy means the
    // old cell went back as the new one was taken.
    const int32_t cellsBefore = ValueCell_UsedCount();
    copy.CopyProperties(&source);
    EXPECT_EQ(old->references, 1); // the replaced map let go of it
    StringRecordRelease(old);
    EXPECT_EQ(ValueCell_UsedCount(), cellsBefore); // one cell given back, one taken
    EXPECT_EQ(copy.FindProperty("s")->str, source.FindProperty("s")->str);
    EXPECT_EQ(source.FindProperty("s")->str->references, 2);
    EXPECT_FALSE(copy.HasProperty("old"));
}

TEST_F(ObjectBase, ReleasingGivesEveryCellBack) {
    const int32_t cellsBefore = ValueCell_UsedCount();
    {
        QQObjectBase object;
        // Forty slots force the map to grow several times, yet growth itself must use no cells:
        // the count rises by exactly one per slot.
        for (int32_t slot = 0; slot < 40; ++slot)
            ValueSetString(object.GetSlotRef(slot), "x");
        EXPECT_EQ(ValueCell_UsedCount(), cellsBefore + 40);
    }
    EXPECT_EQ(ValueCell_UsedCount(), cellsBefore);
}

TEST(ObjectRegistryRecord, GrowsByHalfWhenFull) {
    ObjectRegistryRecord registry;
    registry.capacity = 8;
    registry.items = static_cast<QQObjectBase**>(VEL_ALLOC(8 * sizeof(QQObjectBase*), true));
    std::vector<std::unique_ptr<QQObjectBase>> objects;
    for (int i = 0; i < 9; ++i) {
        objects.push_back(std::make_unique<QQObjectBase>());
        EXPECT_EQ(ObjectRegistry_Insert(&registry, objects.back().get()), i);
        // Index 7 takes the eighth and last place without growing; the ninth insertion raises the
        // capacity by half, 8 + 4 = 12.
        if (i == 7) {
            EXPECT_EQ(registry.capacity, 8);
        }
    }
    EXPECT_EQ(registry.capacity, 12);
    EXPECT_EQ(registry.liveCount, 9);
    // Removal clears this index to -1 and leaves searchStart at the gap, so the next insertion
    // returns 2 rather than 9.
    objects[2]->registryIndex = 2;
    ObjectRegistry_Remove(&registry, objects[2].get());
    EXPECT_EQ(objects[2]->registryIndex, -1);
    EXPECT_EQ(registry.searchStart, 2);
    EXPECT_EQ(ObjectRegistry_Insert(&registry, objects[2].get()), 2);
    MemoryManager_Free(registry.items);
    // With no item array the insertion reports -1 for the place, but the object is still counted
    // as live.
    ObjectRegistryRecord empty;
    EXPECT_EQ(ObjectRegistry_Insert(&empty, objects[0].get()), -1);
    EXPECT_EQ(empty.liveCount, 1);
}

TEST_F(ObjectBase, PlainObjectsComeBackFromThePool) {
    QQObjectBase* first = QQObject_Alloc(3, VALUE_UNSET, false);
    EXPECT_GE(first->registryIndex, 0);
    EXPECT_EQ(ObjectRegistry.items[first->registryIndex], first);
    first->AddReal("r", 1, 0);
    first->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    QQObject_Free(first);
    // The freed object can still be read because the pool keeps its memory until
    // QQObject_FreePool.
    EXPECT_EQ(first->registryIndex, -1);
    QQObjectBase* locals = NewLocalsObject(2);
    // Getting the same address back proves reuse, so the checks below show that the property map
    // and the cleared extensible flag do not leak into the next owner.
    EXPECT_EQ(locals, first);
    EXPECT_STREQ(locals->className, "Locals");
    EXPECT_TRUE(locals->IsExtensible());
    EXPECT_EQ(locals->propertyMap, nullptr);
    EXPECT_EQ(locals->slotCount, 2);
    QQObject_Free(locals);
    QQObject_FreePool();
}

TEST_F(ObjectBase, ScriptReferencesAreRegisteredAndDeletedWhenFreed) {
    ScriptValue value;
    ValueSetNewScriptRef(&value);
    ASSERT_EQ(value.kind, VALUE_OBJECT);
    EXPECT_EQ(value.obj->objectKind, OBJECT_KIND_SCRIPT_REF);
    // Read after the reference was created, so the count already includes it and must drop by one.
    const int32_t live = ObjectRegistry.liveCount;
    QQObject_Free(value.obj);
    EXPECT_EQ(ObjectRegistry.liveCount, live - 1);
}

} // namespace

namespace {

class ObjectStyle : public PackageTest {};

TEST_F(ObjectStyle, ModeFollowsTheFlagOfTheLoadedHeader) {
    // The flagged package goes first, so the second load must also clear a mode that the first one
    // switched on.
    for (const bool flagged : {true, false}) {
        packer::PackageContents contents = packer::SampleContents();
        contents.header.infoFlags = flagged ? 0x8A2 | kInfoObjectStyle : 0x8A2;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
        EXPECT_TRUE(LoadPackageBytes(bytes).secondPass);
        EXPECT_EQ(ObjectStyleMode, flagged);
    }
}

} // namespace
