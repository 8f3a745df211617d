/*
 * Tests the hash functions and the three maps built on them: the string map, the bucket chain and
 * the slot map. The maps with open slots look for an entry by hash and then by key, while the
 * chain selects a bucket from the low bits of the key. Each fixture sets up a small map before a
 * test and frees it after, so that collisions and growth come about with few keys.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Platform/Hash.h"

TEST(Hash, PublishedMurmurHash3Vectors) {
    EXPECT_EQ(HashString(""), 0u);
    EXPECT_EQ(HashString("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
    EXPECT_EQ(HashString("x"), 0x3E9A9B1Bu);
    EXPECT_EQ(HashString("y"), 0x477D9216u);
    // The empty text gives 0 from HashString but not with seed 1, so HashString starts from seed
    // 0.
    EXPECT_EQ(MurmurHash3("", 0, 1), 0x514E28B7u);
}

TEST(Hash, ZeroHashesAreStoredAsOne) {
    EXPECT_EQ(CHashMap_HashString(""), 1u);
    // -1 + 1 is 0, and 0x7FFFFFFF + 1 has just the top bit, which is cleared. Both would be 0 and
    // become 1, so they share a hash with key 0.
    EXPECT_EQ(CHashMap_HashInt(-1), 1u);
    EXPECT_EQ(CHashMap_HashInt(0x7FFFFFFF), 1u);
    EXPECT_EQ(CHashMap_HashInt(5), 6u);
    EXPECT_EQ(CHashMap_HashString("x"), 0x3E9A9B1Bu);
}

TEST(Hash, StringEquals) {
    EXPECT_TRUE(StringEquals("abc", "abc"));
    EXPECT_FALSE(StringEquals("abc", "abd"));
    EXPECT_FALSE(StringEquals("abc", "ABC"));
    EXPECT_FALSE(StringEquals("abc", nullptr));
}

struct NameMap : testing::Test {
    CHashMapString map;
    void SetUp() override {
        map.capacity = 8;
        CHashMap_Init(&map);
    }
    void TearDown() override { CHashMap_FreeString(&map); }
    // Returns -1 for a missing key, so the tests store values from 0 upwards to keep the two cases
    // apart.
    int32_t ValueOf(const char* key) {
        int32_t at = CHashMap_FindString(&map, key);
        return at < 0 ? -1 : map.entries[at].value;
    }
};

TEST_F(NameMap, InitSetsMaskAndThreshold) {
    EXPECT_EQ(map.mask, 7);
    EXPECT_EQ(map.threshold, 4);
    EXPECT_EQ(map.count, 0);
}

TEST_F(NameMap, KeepsEveryKeyAcrossGrowth) {
    std::vector<std::string> names;
    // All names are made before the first insertion. Growing the vector later could move the texts
    // and leave pointers given to the map dangling.
    for (int i = 0; i < 300; ++i)
        names.push_back("name" + std::to_string(i));
    for (int i = 0; i < 300; ++i)
        CHashMap_InsertString(&map, names[i].c_str(), i);
    EXPECT_EQ(map.count, 300);
    // A map of 256 has a threshold of 153, too low for 300 keys, while 512 allows 307.
    EXPECT_EQ(map.capacity, 512);
    EXPECT_EQ(map.threshold, 307);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(ValueOf(names[i].c_str()), i) << names[i];
    EXPECT_EQ(ValueOf("name300"), -1);
}

TEST_F(NameMap, SixthKeyGrowsEightToSixteen) {
    const char* keys[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 5; ++i)
        CHashMap_InsertString(&map, keys[i], i);
    EXPECT_EQ(map.capacity, 8);
    CHashMap_InsertString(&map, keys[5], 5);
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.threshold, 9);
}

TEST_F(NameMap, ReinsertingAKeyReplacesItsValue) {
    // A text at another address than the literal, so the second insertion can match only by
    // content.
    std::string copy = "speed";
    CHashMap_InsertString(&map, "speed", 1);
    CHashMap_InsertString(&map, copy.c_str(), 2);
    EXPECT_EQ(map.count, 1);
    EXPECT_EQ(ValueOf("speed"), 2);
}

TEST_F(NameMap, EmptyTextIsAKeyLikeAnyOther) {
    CHashMap_InsertString(&map, "", 9);
    EXPECT_EQ(ValueOf(""), 9);
}

TEST_F(NameMap, KeysWithTheSameHashAreToldApartByText) {
    // These two names share their 31-bit hash.
    ASSERT_EQ(CHashMap_HashString("var47053"), CHashMap_HashString("var66952"));
    CHashMap_InsertString(&map, "var47053", 1);
    // The lookup meets an entry with an equal hash and must still compare the texts; otherwise it
    // would return 1 here.
    EXPECT_EQ(ValueOf("var66952"), -1);
    CHashMap_InsertString(&map, "var66952", 2);
    EXPECT_EQ(ValueOf("var47053"), 1);
    EXPECT_EQ(ValueOf("var66952"), 2);
}

struct ChainMap : testing::Test {
    CHashChain map;
    int values[8] = {};
    void SetUp() override { CHashChain_Init(&map, 4); }
    // The values are members of the fixture, so no disposer is passed to free them.
    void TearDown() override { CHashChain_Free(&map, nullptr); }
};

TEST_F(ChainMap, FindsKeysThatShareABucket) {
    // With four buckets the bucket is key AND 3, so 1, 5 and the missing 9 all lead to bucket 1.
    CHashChain_Insert(&map, 1, &values[0]);
    CHashChain_Insert(&map, 5, &values[1]);
    CHashChain_Insert(&map, -3, &values[2]); // -3 AND 3 is bucket 1 too
    EXPECT_EQ(CHashChain_Find(&map, 5), &values[1]);
    EXPECT_EQ(CHashChain_Find(&map, -3), &values[2]);
    EXPECT_EQ(CHashChain_Find(&map, 9), nullptr);
    EXPECT_EQ(map.count, 3);
}

TEST_F(ChainMap, RemoveKeepsTheValueAndTheOtherNodes) {
    // Keys 0, 4 and 8 share bucket 0, which makes 4 the middle node, with links on both sides to
    // mend.
    for (int i = 0; i < 3; ++i)
        CHashChain_Insert(&map, i * 4, &values[i]);
    EXPECT_EQ(CHashChain_Remove(&map, 4), &values[1]);
    EXPECT_EQ(CHashChain_Remove(&map, 4), nullptr);
    EXPECT_EQ(CHashChain_Find(&map, 0), &values[0]);
    EXPECT_EQ(CHashChain_Find(&map, 8), &values[2]);
    EXPECT_EQ(map.count, 2);
    CHashChain_Insert(&map, 12, &values[3]);
    // The new node must hang at the end of the chain, which shows that the removal left the last
    // pointer right.
    EXPECT_EQ(map.buckets[0].last->value, &values[3]);
}

TEST_F(ChainMap, IteratorVisitsEveryValueOnce) {
    for (int i = 0; i < 8; ++i)
        CHashChain_Insert(&map, i, &values[i]);
    std::set<void*> seen;
    CHashChainIterator it = CHashChainIterator_Start(&map);
    while (void* value = CHashChainIterator_Next(&it))
        EXPECT_TRUE(seen.insert(value).second);
    EXPECT_EQ(seen.size(), 8u);
    // A bucket of -1 marks the finished iterator, so further calls keep returning null.
    EXPECT_EQ(it.bucket, -1);
    EXPECT_EQ(CHashChainIterator_Next(&it), nullptr);
}

TEST_F(ChainMap, ClearHandsEveryValueToTheDisposer) {
    // Static because a lambda passed as a plain function pointer cannot capture a local. It is
    // reset since it outlives one run of the test.
    static int disposed;
    disposed = 0;
    for (int i = 0; i < 5; ++i)
        CHashChain_Insert(&map, i, &values[i]);
    CHashChain_Clear(&map, [](void*) { disposed++; });
    EXPECT_EQ(disposed, 5);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(CHashChain_Find(&map, 2), nullptr);
}

TEST(SlotMap, FindsKeysAtTheirHomeEntryAndDisplacedOnes) {
    CHashMap map;
    map.capacity = 8;
    CHashMap_InitSlots(&map);
    EXPECT_EQ(CHashMap_Find(&map, 3), nullptr);
    // 0 and -1 share the hash 1 (home entry 1); 6 and 14 share the home entry 7 of eight, and 14 wraps.
    const int32_t keys[] = {0, -1, 6, 14};
    int values[4];
    for (int i = 0; i < 4; ++i)
        CHashMap_Insert(&map, keys[i], &values[i]);
    for (int i = 0; i < 4; ++i) {
        void** cell = CHashMap_Find(&map, keys[i]);
        ASSERT_NE(cell, nullptr) << keys[i];
        EXPECT_EQ(*cell, &values[i]) << keys[i];
    }
    EXPECT_EQ(CHashMap_Find(&map, 22), nullptr); // its home holds a key of another hash
    EXPECT_EQ(CHashMap_Find(&map, 1), nullptr);
    CHashMap_Free(&map);
}
