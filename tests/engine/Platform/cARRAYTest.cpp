/*
 * Checks the engine's three array templates for slot reuse, growth, bounds and what happens to the
 * elements when the array is emptied. The pointer array is also compared with a simple model: both
 * receive the same seeded operations, and their length, used count and slots must agree after
 * every step. The tests empty their arrays with SetLength(0) at the end, which in the owning array
 * is also what deletes the objects.
 */
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "Platform/cARRAY_CLASS.h"
#include "Platform/cARRAY_MEMORY.h"
#include "Platform/cARRAY_STRUCTURE.h"

TEST(cARRAY_CLASS, AddFillsEmptySlotsBeforeGrowing) {
    int a, b, c;
    cARRAY_CLASS<int> array;
    // With a step of 2 the first Add makes the length 2, and the third finds it full and makes it
    // 4.
    array.growthStep = 2;
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(&b), 1);
    EXPECT_EQ(array.length, 2);
    EXPECT_EQ(array.Add(&c), 2);
    EXPECT_EQ(array.length, 4);
    // Clearing a slot leaves used at 3, so the next Add takes slot 1 instead of appending.
    array.Set(1, nullptr);
    EXPECT_EQ(array.Add(&a), 1);
    EXPECT_EQ(array.used, 3);
    array.SetLength(0);
    EXPECT_EQ(array.used, 0);
    EXPECT_EQ(array.items, nullptr);
}

// The plain form of the array: every Add searches from slot 0 and the storage is exactly the length.
struct PlainPointerArray {
    int32_t length = 0, used = 0, growthStep = 16;
    std::vector<int*> items;
    void SetLength(int32_t n) {
        // Shrinking to a length above 0 leaves used alone, so used can exceed length: 10 used
        // slots cut to 4 still count as 10.
        if (n <= 0) used = 0;
        length = n > 0 ? n : 0;
        items.resize(size_t(length), nullptr);
    }
    void Set(int32_t index, int* value) {
        if (index < 0 || index >= length) return;
        items[size_t(index)] = value;
        // Storing null raises used as well: null in slot 5 of an empty array of 16 makes it 6.
        if (used < index + 1) used = index + 1;
    }
    int32_t Add(int* value) {
        for (int32_t i = 0; i < used && i < length; ++i)
            if (!items[size_t(i)]) {
                items[size_t(i)] = value;
                return i;
            }
        // Growth starts from the larger of the two numbers. With used 10 and length 4 the new
        // length is 26 and the value goes to slot 10, which would be out of range if growth
        // started from 4 with a small step.
        if (used >= length) SetLength((used > length ? used : length) + growthStep);
        items[size_t(used)] = value;
        return used++;
    }
    void Insert(int32_t index, int* value) {
        // An index equal to the length is allowed and appends.
        if (index < 0 || index > length) return;
        items.insert(items.begin() + index, value);
        length++;
        if (used < length) used++;
    }
};

TEST(cARRAY_CLASS, AnswersAsThePlainArrayOverSeededOperations) {
    int marks[4];
    std::mt19937 random(68);
    cARRAY_CLASS<int> array;
    PlainPointerArray plain;
    for (int step = 0; step < 20000; ++step) {
        // Gives -1 to length + 1, so some calls fall just outside either end and must be ignored
        // by both arrays.
        const int32_t index = int32_t(random() % uint32_t(plain.length + 3)) - 1;
        int* value = random() % 5 == 0 ? nullptr : &marks[random() % 4];
        switch (random() % 16) {
        case 0:
            array.SetLength(int32_t(random() % 40) - 2);
            // Takes the length the array settled on, so a negative request reaches the model
            // already resolved.
            plain.SetLength(array.length);
            break;
        case 1:
            array.Insert(index, value);
            plain.Insert(index, value);
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            int* stored = random() % 2 ? nullptr : value;
            array.Set(index, stored);
            plain.Set(index, stored);
            break;
        }
        // Ten of the sixteen outcomes are Adds, null values included.
        default:
            ASSERT_EQ(array.Add(value), plain.Add(value)) << "step " << step;
        }
        ASSERT_EQ(array.length, plain.length) << "step " << step;
        ASSERT_EQ(array.used, plain.used) << "step " << step;
        for (int32_t i = -1; i <= plain.length; ++i)
            ASSERT_EQ(array.Get(i), i >= 0 && i < plain.length ? plain.items[size_t(i)] : nullptr)
                << "step " << step << " slot " << i;
    }
    array.SetLength(0);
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
    // Static because the member functions of a local struct cannot use the automatic variables of
    // the function around it.
    static int deleted;
    deleted = 0;
    struct Counted {
        ~Counted() { deleted++; }
    };
    cARRAY_CLASS<Counted, true> rooms;
    rooms.SetLength(3);
    rooms.Set(0, new Counted);
    rooms.Set(2, new Counted);
    // The empty slot 1 and the object in slot 2 move up, which puts that object in slot 3.
    rooms.Insert(1, new Counted);
    EXPECT_EQ(rooms.length, 4);
    EXPECT_NE(rooms.Get(3), nullptr);
    rooms.SetLength(0);
    // Three objects and one empty slot: a lost pointer would give fewer deletions, a doubled one
    // more.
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
    // Slot 4 is past the end and reads as 0, just like a cleared element.
    EXPECT_EQ(order.Get(4), 0);
    order.SetLength(0);
    EXPECT_EQ(order.items, nullptr);
}
