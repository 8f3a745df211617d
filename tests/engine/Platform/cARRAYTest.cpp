#include <gtest/gtest.h>
#include "Platform/cARRAY_CLASS.h"
#include "Platform/cARRAY_MEMORY.h"
#include "Platform/cARRAY_STRUCTURE.h"

TEST(cARRAY_CLASS, AddFillsEmptySlotsBeforeGrowing) {
    int a, b, c;
    cARRAY_CLASS<int> array;
    array.growthStep = 2;
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(&b), 1);
    EXPECT_EQ(array.length, 2);
    EXPECT_EQ(array.Add(&c), 2);
    EXPECT_EQ(array.length, 4);
    array.items[1] = nullptr;
    EXPECT_EQ(array.Add(&a), 1);
    EXPECT_EQ(array.used, 3);
    array.SetLength(0);
    EXPECT_EQ(array.used, 0);
    EXPECT_EQ(array.items, nullptr);
}

TEST(cARRAY_CLASS, GetAndSetStayInsideTheArray) {
    int a;
    cARRAY_CLASS<int> array;
    array.SetLength(4);
    EXPECT_EQ(array.Get(3), nullptr); // new elements start empty
    array.Set(2, &a);
    EXPECT_EQ(array.used, 3);
    EXPECT_EQ(array.Get(2), &a);
    array.Set(4, &a);
    array.Set(-1, &a);
    EXPECT_EQ(array.length, 4);
    EXPECT_EQ(array.Get(4), nullptr);
    EXPECT_EQ(array.Get(-1), nullptr);
    array.SetLength(0);
}

TEST(cARRAY_CLASS, OwningArrayDeletesItsObjectsWhenEmptied) {
    static int deleted;
    deleted = 0;
    struct Counted {
        ~Counted() { deleted++; }
    };
    cARRAY_CLASS<Counted, true> rooms;
    rooms.SetLength(3);
    rooms.Set(0, new Counted);
    rooms.Set(2, new Counted);
    rooms.Insert(1, new Counted);
    EXPECT_EQ(rooms.length, 4);
    EXPECT_NE(rooms.Get(3), nullptr);
    rooms.SetLength(0);
    EXPECT_EQ(deleted, 3);
}

TEST(cARRAY_MEMORY, InsertMovesLaterElementsUp) {
    char first[] = "a", second[] = "b", middle[] = "m";
    cARRAY_MEMORY<> names;
    names.SetLength(2);
    names.Set(0, first);
    names.Set(1, second);
    names.Insert(1, middle);
    ASSERT_EQ(names.length, 3);
    EXPECT_EQ(names.Get(0), first);
    EXPECT_EQ(names.Get(1), middle);
    EXPECT_EQ(names.Get(2), second);
    names.SetLength(0); // texts that are not blocks are left alone
    EXPECT_EQ(names.length, 0);
}

TEST(cARRAY_STRUCTURE, ResizeKeepsValuesAndClearsNewOnes) {
    cARRAY_STRUCTURE<int32_t> order;
    order.SetLength(2);
    order.Set(0, 7);
    order.Set(1, 9);
    order.SetLength(4);
    EXPECT_EQ(order.Get(0), 7);
    EXPECT_EQ(order.Get(1), 9);
    EXPECT_EQ(order.Get(3), 0);
    EXPECT_EQ(order.Get(4), 0);
    order.SetLength(0);
    EXPECT_EQ(order.items, nullptr);
}
