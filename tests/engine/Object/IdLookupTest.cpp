#include <gtest/gtest.h>
#include "Object/Instance.h"
#include "Object/Object_Class.h"

namespace {
struct IdLookups : testing::Test {
    void SetUp() override {
        // Maps an earlier test made (and grew) go first: made again over them, their buckets would leak.
        CHashChain_Free(&ObjectMap, nullptr);
        CHashChain_Free(&InstanceIdMap, nullptr);
        CHashChain_Init(&ObjectMap, OBJECT_MAP_BUCKETS);
        CHashChain_Init(&InstanceIdMap, 512);
    }
    void TearDown() override {
        CHashChain_Free(&ObjectMap, nullptr);
        CHashChain_Free(&InstanceIdMap, nullptr);
    }
};

TEST_F(IdLookups, InstanceByIdFindsOnlyItsOwnId) {
    // The lookup only hands back what the map holds, so two addresses stand in for instances.
    static char storage[2];
    auto* first = reinterpret_cast<CInstance*>(&storage[0]);
    auto* sameBucket = reinterpret_cast<CInstance*>(&storage[1]);
    CHashChain_Insert(&InstanceIdMap, 100001, first);
    CHashChain_Insert(&InstanceIdMap, 100001 + 512, sameBucket);
    EXPECT_EQ(InstanceById(100001), first);
    EXPECT_EQ(InstanceById(100001 + 512), sameBucket);
    EXPECT_EQ(InstanceById(100001 + 1024), nullptr); // its bucket holds other ids only
    EXPECT_EQ(InstanceById(-5), nullptr);
}

TEST_F(IdLookups, ObjectByIndex) {
    CObject player(3);
    CHashChain_Insert(&ObjectMap, player.index, &player);
    EXPECT_EQ(ObjectByIndex(3), &player);
    EXPECT_EQ(ObjectByIndex(515), nullptr);
    EXPECT_EQ(ObjectByIndex(-1), nullptr);
    CHashChain_Remove(&ObjectMap, 3);
    EXPECT_EQ(ObjectByIndex(3), nullptr);
}

TEST(IdLookupsBeforeTheMapsExist, AnswerNull) {
    EXPECT_EQ(InstanceById(100001), nullptr);
    EXPECT_EQ(ObjectByIndex(0), nullptr);
}

} // namespace
