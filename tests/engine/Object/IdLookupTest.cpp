#include <gtest/gtest.h>
#include "Object/Instance.h"
#include "Object/Object_Class.h"

namespace {
struct IdLookups : testing::Test {
    void SetUp() override {
        CHashChain_Init(&ObjectMap, OBJECT_MAP_BUCKETS);
        CHashChain_Init(&InstanceIdMap, INSTANCE_ID_MAP_BUCKETS);
    }
    void TearDown() override {
        CHashChain_Free(&ObjectMap, nullptr);
        CHashChain_Free(&InstanceIdMap, nullptr);
    }
};
} // namespace

TEST_F(IdLookups, InstanceByIdFindsOnlyItsOwnId) {
    CInstance first(100001), sameBucket(100001 + 512);
    CHashChain_Insert(&InstanceIdMap, first.id, &first);
    CHashChain_Insert(&InstanceIdMap, sameBucket.id, &sameBucket);
    EXPECT_EQ(InstanceById(100001), &first);
    EXPECT_EQ(InstanceById(100001 + 512), &sameBucket);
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
