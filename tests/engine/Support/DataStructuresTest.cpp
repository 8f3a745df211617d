/*
 * Exercises the script data structures directly, then their text form. Values owns the script
 * values a test hands in, and Real and Entries turn stored values into plain numbers for
 * comparison. The text tests write a structure out as hex digits and read it back, or feed in
 * hand-built texts. Apart from the oldest map form, such a text stores numbers low byte first and
 * opens with an id for the kind of structure, followed by sizes and then values that each start
 * with their kind. The last tests damage such texts to check what is refused and what remains.
 */
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Stream.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TestValues.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Values the test made, freed at its end.
class Values {
  public:
    ~Values() {
        for (ScriptValue& value : held)
            ValueFree(&value);
    }
    const ScriptValue* Number(double real) { return Keep(TestNumber(real)); }
    const ScriptValue* Text(const char* text) { return Keep(TestText(text)); }
    // Takes over the value, which is freed together with this holder, and returns an address that
    // stays good until then. A caller must not free it as well.
    const ScriptValue* Keep(ScriptValue value) {
        held.push_back(value);
        return &held.back();
    }

  private:
    // A deque, because push_back leaves its elements where they are; a vector would move them as
    // it grows and spoil pointers already handed out.
    std::deque<ScriptValue> held;
};

double Real(const ScriptValue* value) {
    // A missing value or another kind gives -999, a number these tests do not store, so a
    // comparison fails instead of reading the wrong member.
    return value && ValueKind(value) == VALUE_REAL ? value->real : -999;
}

std::vector<double> Entries(CDS_List& list) {
    std::vector<double> entries;
    for (int32_t i = 0; i < list.Size(); ++i)
        entries.push_back(Real(list.GetValue(i)));
    return entries;
}

// --- sequences ----------------------------------------------------------------------------------------

TEST(DataStructureList, GrowsByAnEighthAtLeastSixteen) {
    Values v;
    struct Case {
        int adds, capacity;
    } cases[] = {{1, 16}, {17, 32}, {33, 48}};
    // An eighth of these small capacities is under 16, so each step adds 16: the 17th entry takes
    // 16 to 32, the 33rd takes 32 to 48.
    for (const Case& c : cases) {
        CDS_List list;
        for (int i = 0; i < c.adds; ++i)
            list.Add(v.Number(i));
        EXPECT_EQ(list.Capacity(), c.capacity) << c.adds;
    }
    CDS_List full;
    // Fills the list to the brim at a capacity of 200 or more, where an eighth is at least 25 and
    // outweighs the minimum of 16. The next Add must then grow it.
    while (full.Capacity() < 200 || full.Size() < full.Capacity())
        full.Add(v.Number(1));
    const int32_t capacity = full.Capacity();
    full.Add(v.Number(1));
    EXPECT_EQ(full.Capacity(), capacity + capacity / 8);
}

TEST(DataStructureList, InsertDeleteAndSetKeepTheirSlots) {
    Values v;
    CDS_List list;
    for (double x : {1, 2, 3})
        list.Add(v.Number(x));
    // Index 3 equals the size and appends; index 5 lies beyond the new size 4 and is ignored.
    list.Insert(3, v.Number(4));
    list.Insert(5, v.Number(5));
    EXPECT_EQ(Entries(list), (std::vector<double>{1, 2, 3, 4}));
    // Deleting slots 3 and 0 leaves 2, 3. Setting slot 3 then stretches the list to four entries,
    // with 0 in the skipped slot 2.
    list.Delete(3);
    list.Delete(0);
    list.Set(3, v.Number(9));
    EXPECT_EQ(Entries(list), (std::vector<double>{2, 3, 0, 9}));
    // Numbers match within a small tolerance, but the text "3" does not match the number 3.
    EXPECT_EQ(list.Find(v.Number(3.000000001)), 1);
    EXPECT_EQ(list.Find(v.Text("3")), -1);
}

TEST(DataStructureList, SortsMixedKindsNumbersFirst) {
    Values v;
    CDS_List list;
    list.Add(v.Number(3));
    list.Add(v.Text("b"));
    list.Add(v.Number(1));
    list.Add(v.Text("a"));
    list.Add(v.Number(2));
    auto order = [&] {
        std::string text;
        for (int32_t i = 0; i < list.Size(); ++i) {
            const ScriptValue* entry = list.GetValue(i);
            text += ValueKind(entry) == VALUE_STRING ? std::string(entry->str->text)
                                                     : std::to_string(int(entry->real));
        }
        return text;
    };
    list.Sort(true);
    EXPECT_EQ(order(), "123ab");
    list.Sort(false);
    EXPECT_EQ(order(), "ba321");
}

TEST(DataStructureList, ArraysKeepTheirOwnerWhenEntriesMove) {
    ScriptValue array, element = TestNumber(1);
    ValueSetUndefined(&array);
    ValueArraySet(&array, &element, 0);
    CDS_List list;
    list.Add(&array);
    ValueFree(&array); // the list's entry is the only holder now
    // Forty inserts at the front shift the array from slot 0 to slot 40 and make the storage grow
    // on the way. If the array names an owner, that must be the entry at its new place.
    for (int i = 0; i < 40; ++i)
        list.Insert(0, &element);
    ScriptValue* moved = list.GetValue(40);
    ASSERT_EQ(ValueKind(moved), uint32_t(VALUE_ARRAY));
    EXPECT_TRUE(!moved->arr->owned || ValueOwnsArray(moved));
}

// --- maps ---------------------------------------------------------------------------------------------

TEST(DataStructureMap, SetReplacesTheStoredKeyWithTheGivenOne) {
    Values v;
    CDS_Map map;
    map.Add(v.Number(5), v.Text("five"));
    // The integer 5 counts as the same key as the real 5: the size stays 1, but the stored key
    // becomes the integer one. Deleting by the real 5 below still finds it.
    map.Set(v.Keep(TestOfKind(VALUE_INT32, 5)), v.Number(6));
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(map.FindFirst()->kind, uint32_t(VALUE_INT32));
    EXPECT_FALSE(map.Delete(v.Number(7)));
    EXPECT_TRUE(map.Delete(v.Number(5)));
    EXPECT_EQ(map.FindFirst(), nullptr);
}

TEST(DataStructureMap, ManyKeysKeepTheirPairsThroughDeletes) {
    Values v;
    CDS_Map map;
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i)
        keys.push_back("key" + std::to_string(i));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(map.Add(v.Text(keys[size_t(i)].c_str()), v.Number(i)));
    for (int i = 0; i < 3000; i += 2)
        ASSERT_TRUE(map.Delete(v.Text(keys[size_t(i)].c_str())));
    for (int i = 0; i < 3000; ++i) {
        CDS_MapElement* found = map.Find(v.Text(keys[size_t(i)].c_str()));
        ASSERT_EQ(found != nullptr, i % 2 == 1) << i;
        if (found) {
            EXPECT_EQ(found->value.real, i);
        }
    }
    int walked = 0;
    for (const CDS_MapElement* element = map.FirstElement(); element; element = map.NextElement(element))
        ++walked;
    EXPECT_EQ(walked, 1500);
}

TEST(DataStructureMap, CreatedMapsKeepTheFirstValueOfAKey) {
    // The same key comes twice, first with the number 1, then with a text; the later pair is
    // dropped.
    const int32_t id = CreateDsMap(2, "k", 1.0, static_cast<const char*>(nullptr), "k", 0.0, "text");
    CDS_Map* map = DS_GetMap(id);
    ASSERT_NE(map, nullptr);
    ScriptValue key = TestText("k");
    EXPECT_EQ(Real(&map->Find(&key)->value), 1);
    ValueFree(&key);
    // Adding does not overwrite: the second "n" returns false, as does an id that names no map.
    // The size of 2 counts "k" and "n".
    DS_MapAddDoubleLocked(id, "n", 2);
    EXPECT_FALSE(DS_MapAddDoubleLocked(id, "n", 3));
    EXPECT_FALSE(DsMapAddDouble(id + 100, "n", 3));
    EXPECT_EQ(map->Size(), 2);
    // Take removes the map from the table and leaves the caller to delete it.
    delete DS_Maps.Take(id);
}

// --- grids --------------------------------------------------------------------------------------------

TEST(DataStructureGrid, ResizeKeepsTheOverlap) {
    Values v;
    CDS_Grid grid(3, 2);
    // The values run from 1 at (0, 0) to 22 at (2, 1) and are never 0, so the zeros found after
    // Resize can only be new cells.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            CGrid_SetCell(&grid, x, y, v.Number(1 + x * 10 + y));
    ASSERT_TRUE(grid.Resize(2, 4));
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(Real(grid.Cell(x, y)), y < 2 ? 1 + x * 10 + y : 0) << x << "," << y;
    EXPECT_FALSE(grid.Resize(-1, 4));
    EXPECT_EQ(grid.width, 2);
    // A width of 0 leaves no cell storage, yet the height is still recorded.
    ASSERT_TRUE(grid.SetSize(0, 5));
    EXPECT_EQ(grid.cells, nullptr);
    EXPECT_EQ(grid.height, 5);
}

TEST(DataStructureGrid, CellOperationsByKind) {
    Values v;
    // Adding a number to a text replaces the text, adding a text joins the two, and multiplying
    // leaves a text alone. An undefined cell takes the number, and the unknown operation 9 changes
    // nothing.
    struct Case {
        const ScriptValue* start;
        int32_t operation;
        const ScriptValue* value;
        std::string expected;
    } cases[] = {
        {v.Text("ab"), DS_GRID_ADD, v.Number(2), "2"},
        {v.Text("ab"), DS_GRID_ADD, v.Text("cd"), "abcd"},
        {v.Text("ab"), DS_GRID_MULTIPLY, v.Number(2), "ab"},
        {v.Number(3), DS_GRID_MULTIPLY, v.Number(2), "6"},
        {v.Keep(TestOfKind(VALUE_UNDEFINED)), DS_GRID_ADD, v.Number(5), "5"},
        {v.Number(3), 9, v.Number(2), "3"},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(1, 1);
        CGrid_SetCell(&grid, 0, 0, c.start);
        grid.CellOp(0, c.operation, 0, 0, c.value);
        const ScriptValue* cell = grid.Cell(0, 0);
        const std::string got =
            ValueKind(cell) == VALUE_STRING ? std::string(cell->str->text) : std::to_string(int(cell->real));
        EXPECT_EQ(got, c.expected) << c.expected;
    }
}

TEST(DataStructureGrid, SearchesTakeTheLeastColumnFirst) {
    Values v;
    CDS_Grid grid(4, 4);
    // Both cells hold 7. Scanning column by column meets (1, 3) before (2, 0), so ValueX gives 1
    // and ValueY gives 3, the two halves of the same cell.
    CGrid_SetCell(&grid, 2, 0, v.Number(7));
    CGrid_SetCell(&grid, 1, 3, v.Number(7));
    ScriptValue result;
    ValueSetUndefined(&result);
    grid.ValueX(&result, 0, 0, 3, 3, v.Number(7));
    EXPECT_EQ(result.real, 1);
    grid.ValueY(&result, 0, 0, 3, 3, v.Number(7));
    EXPECT_EQ(result.real, 3);
    grid.ValueDiskExists(&result, 0, 0, 1, v.Number(7));
    EXPECT_EQ(result.real, 0);
}

TEST(DataStructureGrid, SortsRowsByAColumn) {
    Values v;
    CDS_Grid grid(2, 3);
    const double column1[] = {5, 9, 1};
    for (int y = 0; y < 3; ++y) {
        CGrid_SetCell(&grid, 0, y, v.Number(y));
        CGrid_SetCell(&grid, 1, y, v.Number(column1[y]));
    }
    // The -1 sorts falling by column 1, whose 5, 9, 1 become 9, 5, 1. Whole rows move, so column 0
    // shows the former rows 1, 0, 2.
    grid.SortColumn(1, -1);
    EXPECT_EQ(Real(grid.Cell(0, 0)), 1);
    EXPECT_EQ(Real(grid.Cell(0, 1)), 0);
    EXPECT_EQ(Real(grid.Cell(0, 2)), 2);
    // Column 2 lies outside the width of 2, so the grid stays as it was sorted.
    grid.SortColumn(2, 1);
    EXPECT_EQ(Real(grid.Cell(1, 0)), 9);
}

// --- text form ----------------------------------------------------------------------------------------

TEST(DataStructureText, QueueWritesEveryAllocatedSlot) {
    Values v;
    CDS_Queue queue;
    for (int i = 1; i <= 20; ++i)
        queue.Enqueue(v.Number(i));
    for (int i = 1; i <= 10; ++i)
        queue.Dequeue();
    const std::string text = TakeText(queue.WriteToString());
    // After the id come the end index 20, the first index 10 and the capacity 32, in hex 14, 0A
    // and 20.
    EXPECT_EQ(text.substr(0, 32), "CA000000"
                                  "14000000"
                                  "0A000000"
                                  "20000000");
    // Sixteen header bytes, then 12 bytes a slot, four for the kind and eight for the number. The
    // ten slots already dequeued and the twelve unused ones are written too: 16 + 32 * 12 = 400
    // bytes, or 800 digits.
    EXPECT_EQ(text.size(), size_t(2 * (16 + 20 * 12 + 12 * 12)));
    CDS_Queue read;
    ASSERT_TRUE(read.ReadFromString(text.c_str(), false));
    EXPECT_EQ(read.Size(), 10);
    EXPECT_EQ(Real(read.Dequeue()), 11);
}

TEST(DataStructureText, AnotherKindsTextIsRefused) {
    Values v;
    CDS_Stack stack;
    stack.Push(v.Number(4));
    // The id of a list makes the stack refuse and keep its entry. The map below refuses as well
    // but ends up empty.
    EXPECT_FALSE(stack.ReadFromString("2E0100000100000005000000", false));
    EXPECT_EQ(stack.Size(), 1);
    CDS_Map map;
    map.Add(v.Text("k"), v.Number(1));
    EXPECT_FALSE(map.ReadFromString("6600000000000000", false));
    EXPECT_EQ(map.Size(), 0);
}

TEST(DataStructureText, MalformedTextsLeaveTheStructureAsItWas) {
    Values v;
    // Each turn adds an array of one row with one entry, which is again an array, so the text
    // nests 300 deep.
    std::string deep = "2E01000001000000";
    for (int i = 0; i < 300; ++i)
        deep += "0200000001000000"
                "01000000";
    const char* texts[] = {
        "2E01000000000080",                                 // negative count
        "2E010000FFFFFF7F",                                 // a count no text could hold
        "2E0100000300000005000000",                         // three values in four bytes
        "2E01000001000000020000000000008000",               // negative row count
        "2E0100000100000002000000010000000000A00F05000000", // a row longer than what is left
        deep.c_str(),
    };
    for (const char* text : texts) {
        CDS_List list;
        list.Add(v.Number(8));
        EXPECT_FALSE(list.ReadFromString(text, false)) << text;
        EXPECT_EQ(Entries(list), std::vector<double>{8}) << text;
    }
    CDS_Grid grid(1, 1);
    // 65535 by 65535 cells exceed a 32-bit count and no cell data follows; the second text has a
    // width of -1.
    EXPECT_FALSE(grid.ReadFromString("5A020000FFFF0000FFFF0000", false));
    EXPECT_FALSE(grid.ReadFromString("5A020000FFFFFFFF01000000", false));
    EXPECT_EQ(grid.width, 1);
    CDS_Queue queue;
    EXPECT_FALSE(queue.ReadFromString("CA000000"
                                      "02000000"
                                      "03000000"
                                      "04000000",
                                      false)); // head after tail
}

TEST(DataStructureText, ValuesCutShortReadAsZeros) {
    CDS_List list;
    // The one number has two of its eight payload bytes. Unlike a count too large for its text,
    // this is accepted and the value becomes 0.
    ASSERT_TRUE(list.ReadFromString("2E01000001000000"
                                    "00000000"
                                    "0000",
                                    false));
    EXPECT_EQ(Entries(list), std::vector<double>{0});
}

TEST(DataStructureText, PointersAndMarksDoNotSurviveATextButKeepItAligned) {
    ConsoleCapture consoles;
    ScriptValue pointer = TestOfKind(VALUE_PTR);
    pointer.ptr = reinterpret_cast<void*>(uintptr_t(0x1122334455667788ull));
    CDS_List list;
    list.Add(&pointer);
    const std::string text = TakeText(list.WriteToString());
    EXPECT_EQ(text, "2E01000001000000"
                    "03000000"
                    "8877665544332211");
    CDS_List read;
    // Reading takes in the eight address bytes, which keeps later values in step, but the pointer
    // itself comes back null.
    ASSERT_TRUE(read.ReadFromString(text.c_str(), false));
    EXPECT_EQ(ValueKind(read.GetValue(0)), uint32_t(VALUE_PTR));
    EXPECT_EQ(read.GetValue(0)->ptr, nullptr);

    Values v;
    CDS_Map map;
    ScriptValue marked = TestNumber(3);
    // A mark stands in place of a kind. Writing puts out just its four bytes, 00000040 for
    // 1073741824, and reports it; reading reports it too and gives undefined.
    marked.kind = DS_MARK_LIST;
    map.Add(v.Text("a"), &marked);
    const std::string mapText = TakeText(map.WriteToString());
    EXPECT_EQ(mapText, "9201000001000000"
                       "0100000001000000"
                       "61"
                       "00000040");
    EXPECT_EQ(consoles.debug.text, "Attempting to WriteValue for unsupported type 1073741824\n");
    map.Clear(); // the mark names list 3, which does not exist
    ASSERT_TRUE(map.ReadFromString(mapText.c_str(), false));
    EXPECT_EQ(ValueKind(&map.Find(v.Text("a"))->value), uint32_t(VALUE_UNDEFINED));
    EXPECT_NE(consoles.debug.text.find("Attempting to ReadValue for unsupported type 1073741824\n"),
              std::string::npos);
}

TEST(DataStructureText, OlderAndLegacyEncodings) {
    struct Case {
        const char* text;
        bool legacy;
        uint32_t kind;
        std::string shown;
    } cases[] = {
        {"2D0100000100000007000000", false, VALUE_INT32, "0"},            // no payload in the older ids
        {"2D0100000100000000000040", false, VALUE_UNDEFINED, ""},         // a mark from outside names nothing
        {"2E0100000100000001000000020000006869", true, VALUE_STRING, ""}, // the legacy form wants more bytes
        {"2E01000001000000"
         "01000000"
         "0000000000000000"
         "01000000"
         "7A",
         true, VALUE_STRING, "z"},
        {"2E01000001000000"
         "0D000000"
         "000000000000F03F"
         "00000000",
         true, VALUE_BOOL, "1"},
    };
    // A legacy value is the kind, an eight-byte number and a four-byte text length, even for a
    // bool, so "hi" in the current layout comes out empty there while the padded "z" is read.
    // Under the older id 2D01 an integer has no payload and becomes 0.
    for (const Case& c : cases) {
        CDS_List list;
        ASSERT_TRUE(list.ReadFromString(c.text, c.legacy)) << c.text;
        const ScriptValue* entry = list.GetValue(0);
        EXPECT_EQ(entry->kind, c.kind) << c.text;
        if (c.kind == VALUE_STRING) {
            // The text pointer may be null for an empty text, and std::string cannot be built from
            // null.
            EXPECT_EQ(entry->str->text ? entry->str->text : std::string(), c.shown);
        } else if (c.kind == VALUE_INT32) {
            EXPECT_EQ(entry->i32, 0);
        } else if (c.kind == VALUE_BOOL) {
            EXPECT_EQ(entry->real, 1);
        }
    }
}

TEST(DataStructureText, AnArrayHoldingItselfIsWrittenOnce) {
    ScriptValue array, element = TestNumber(1);
    ValueSetUndefined(&array);
    // Setting index 1 also creates index 0, which the next lines turn into a link back to the
    // array. That second holder is counted by hand.
    ValueArraySet(&array, &element, 1);
    ScriptValue* inner = ArrayRecordElement(array.arr, 0);
    inner->kind = VALUE_ARRAY; // element 0 is the array itself
    inner->arr = array.arr;
    array.arr->references++;
    CDS_List list;
    list.Add(&array);
    // list of one array of one row: [itself as undefined, 1]
    EXPECT_EQ(TakeText(list.WriteToString()), "2E01000001000000"
                                              "02000000"
                                              "01000000"
                                              "02000000"
                                              "05000000"
                                              "00000000"
                                              "000000000000F03F");
    // The hand-made link and its count must go together; otherwise the array would still count
    // itself as a holder when ValueFree lets go of it.
    ValueSetReal(inner, 0); // the cycle is broken before the values go
    array.arr->references--;
    ValueFree(&array);
}

TEST(DataStructureText, NestedArraysAndEmptyGridsRoundTrip) {
    const char* texts[] = {
        // a list holding an array of rows [1, "x"] and [2]
        "2E0100000100000002000000020000000200000000000000000000000000F03F01000000010000007801000000"
        "000000000000000000000040",
        "5A0200000000000003000000",
    };
    CDS_List list;
    ASSERT_TRUE(list.ReadFromString(texts[0], false));
    EXPECT_EQ(TakeText(list.WriteToString()), texts[0]);
    CDS_Grid grid(2, 2);
    ASSERT_TRUE(grid.ReadFromString(texts[1], false));
    EXPECT_EQ(grid.height, 3);
    EXPECT_EQ(TakeText(grid.WriteToString()), texts[1]);
    // Very many columns of no rows: nothing to read, write or walk, and no time spent on the columns.
    const char* wide = "5A0200000000001000000000";
    ASSERT_TRUE(grid.ReadFromString(wide, false));
    EXPECT_EQ(grid.width, 1 << 28);
    EXPECT_EQ(TakeText(grid.WriteToString()), wide);
    ScriptValue sum = TestNumber(0);
    grid.GetSum(&sum, 0, 0, 1 << 30, 0);
    grid.Clear(&sum);
    EXPECT_EQ(sum.real, 0);
}

TEST(DataStructureText, OldestMapFormRefusesWhatItCannotRead) {
    // In order: a key cut short with no value, a key of kind 4, a number key longer than sixteen
    // digits, a character that is not a hex digit, and a number key that is too short.
    const char* texts[] = {"1:6", "4:61:00", "0:3FF0000000000000000000:00", "1:6G:00", "0:3F0:00"};
    for (const char* text : texts) {
        CDS_Map map;
        EXPECT_FALSE(map.ReadFromString(text, false)) << text;
        EXPECT_EQ(map.Size(), 0) << text;
    }
}

} // namespace

namespace {

// Damaged copies of texts every kind writes, read into every kind: each reader either takes a text or
// refuses it, never reading or allocating beyond it (the sanitizer build checks the memory side).
TEST(DataStructureText, DamagedTextsNeverReachOutsideTheirBytes) {
    ConsoleCapture consoles;
    const std::string seeds[] = {
        "6600000000000000",
        "CA000000020000000000000010000000" + std::string(16 * 24, '0'),
        "2E0100000200000002000000020000000200000000000000000000000000F03F01000000010000007801000000"
        "000000000000000000000040"
        "01000000020000006869",
        "9201000002000000010000000100000061000000000000000000000040"
        "0700000005000000"
        "0D000000000000000000F03F",
        "F601000001000000000000000000000000F03F0A000000FFFFFFFFFFFFFFFF",
        "5A020000020000000100000000000000000000000000F03F000000000000000000000040",
        "1:61:4000000000000000,0:3FF0000000000000:0000000000000000",
    };
    // A fixed seed gives the same damage on each run, so a failing text can be reproduced.
    std::mt19937 random(26);
    // The colon and comma separate the parts of the oldest map form. The modulus below leaves out
    // the array's terminating zero.
    const char digits[] = "0123456789ABCDEF:,";
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[random() % std::size(seeds)];
        const int edits = 1 + int(random() % 4);
        // A cut at 0 empties the text, and a modulo by its size would then divide by zero, so
        // editing stops.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = digits[random() % (sizeof digits - 1)];
                break;
            case 1:
                text.resize(at);
                break;
            default:
                // Eight equal digits fill a whole 32-bit field when they fall on its border: F
                // gives -1, 7 gives the huge 0x77777777.
                text.insert(at, 8, random() % 2 ? 'F' : '7');
                break;
            }
        }
        CDS_Stack stack;
        CDS_Queue queue;
        CDS_List list;
        CDS_Map map;
        CDS_Priority priority;
        CDS_Grid grid(1, 1);
        // The results are ignored, since a damaged text may still be a valid one; the flags vary
        // with the round to reach the legacy form as well.
        stack.ReadFromString(text.c_str(), round % 2);
        queue.ReadFromString(text.c_str(), false);
        list.ReadFromString(text.c_str(), round % 3 == 0);
        map.ReadFromString(text.c_str(), false);
        priority.ReadFromString(text.c_str(), false);
        grid.ReadFromString(text.c_str(), false);
        // What was read is whole: it writes again and reads back into its own kind.
        CDS_List again;
        // The list writes the current form whichever form it was read from, so the legacy flag is
        // false here.
        EXPECT_TRUE(again.ReadFromString(TakeText(list.WriteToString()).c_str(), false));
        EXPECT_EQ(again.Size(), list.Size());
        // Taking an entry out puts the head index that came from the damaged text to use.
        if (queue.Size() > 0) queue.Dequeue();
    }
}

} // namespace
