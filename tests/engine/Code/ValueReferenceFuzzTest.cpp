// Random sequences of assignment, copy, release, move and array writes, checked against a count of every
// record's holders. Leaf arrays hold only numbers and strings and are only ever stored as elements, so
// no array can come to contain itself.
#include "Value/ScriptValue.h"
#include "tests/support/RuntimeErrorCapture.h"
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

constexpr int MainSlots = 8;
constexpr int LeafSlots = 4;

// The expected counts, rebuilt from the slots for each check. Keying by record address makes
// values that share a record add to the same entry.
struct Holders {
    std::map<const StringRecord*, int> strings;
    std::map<const ArrayRecord*, int> arrays;
    std::map<const ArrayRecord*, std::set<const ScriptValue*>> arrayHolders;
};

// Counts this value as a holder and descends into an array's elements. A record held by two slots
// gets a count of 2, while the elements it holds are counted a single time.
void CountHolder(const ScriptValue* value, Holders* holders) {
    if (ValueKind(value) == VALUE_STRING && value->str) holders->strings[value->str]++;
    if (ValueKind(value) != VALUE_ARRAY || !value->arr) return;
    const ArrayRecord* record = value->arr;
    // Noted before the early return below, so that a second holder of the same record also takes
    // part in the owner check.
    holders->arrayHolders[record].insert(value);
    if (holders->arrays[record]++ > 0) return; // its elements are counted once
    for (int32_t r = 0; r < record->rowCount; r++)
        for (int32_t c = 0; c < record->rows[r].length; c++)
            CountHolder(&record->rows[r].values[c], holders);
}

// The fatal assertions end just this function, so the caller wraps it in ASSERT_NO_FATAL_FAILURE
// to stop the test as well.
void ExpectCountsMatch(const ScriptValue* mains, const ScriptValue* leaves) {
    Holders holders;
    for (int i = 0; i < MainSlots; i++)
        CountHolder(&mains[i], &holders);
    for (int i = 0; i < LeafSlots; i++)
        CountHolder(&leaves[i], &holders);
    for (const auto& [record, count] : holders.strings)
        ASSERT_EQ(record->references, count);
    for (const auto& [record, count] : holders.arrays) {
        ASSERT_EQ(record->references, count);
        // An owned array has exactly one holder marked as its owner; any other has none.
        int32_t marked = 0;
        for (const ScriptValue* holder : holders.arrayHolders[record])
            marked += ValueOwnsArray(holder) ? 1 : 0;
        ASSERT_EQ(marked, record->owned ? 1 : 0);
    }
}

// Holds the slots that the random steps work on. Leaf arrays may be stored inside main arrays, but
// no step stores a main array as an element, which keeps the recursion in CountHolder finite.
class Fuzzer {
  public:
    explicit Fuzzer(uint32_t seed) : random(seed) {
        // Assigning and freeing look at what a slot already holds, so the slots need a valid kind
        // before the first step.
        for (ScriptValue& v : mains)
            ValueSetUndefined(&v);
        for (ScriptValue& v : leaves)
            ValueSetUndefined(&v);
    }
    ~Fuzzer() {
        for (ScriptValue& v : mains)
            ValueFree(&v);
        for (ScriptValue& v : leaves)
            ValueFree(&v);
    }

    void Step() {
        ScriptValue& main = mains[Pick(MainSlots)];
        ScriptValue& leaf = leaves[Pick(LeafSlots)];
        switch (Pick(10)) {
        case 0:
            // Both picks may name the same slot, so assigning a value to itself is covered too.
            ValueAssign(&main, &mains[Pick(MainSlots)]);
            break;
        case 1:
            AssignScalar(&main);
            break;
        case 2: {
            ScriptValue copy;
            // The copy is taken before main is released because the source may be main itself. The
            // move then passes the copy's hold to main, so copy needs no release.
            ValueCopy(&copy, &mains[Pick(MainSlots)]);
            ValueFree(&main);
            ValueMove(&main, &copy);
            break;
        }
        case 3:
            ValueFree(&main);
            break;
        case 4:
        // Two of the ten cases lead here, so element writes come up twice as often as the other
        // operations. One write in three stores a leaf array instead of a scalar.
        case 5: {
            ScriptValue element;
            MakeScalar(&element);
            if (Pick(3) == 0) {
                ValueFree(&element);
                ValueCopy(&element, &leaves[Pick(LeafSlots)]);
            }
            ValueArraySet(&main, &element, Index());
            // The array keeps a hold of its own on the stored element, so the local one is given
            // up here.
            ValueFree(&element);
            break;
        }
        case 6: {
            ScriptValue read;
            // The target gets a valid kind first, since the read may fail when main is no array.
            ValueSetUndefined(&read);
            ValueArrayGet(&read, &main, Index());
            ValueFree(&read);
            break;
        }
        case 7:
            // Leaves are assigned from leaves alone; taking one from the mains could build a
            // cycle.
            ValueAssign(&leaf, &leaves[Pick(LeafSlots)]);
            break;
        case 8: {
            ScriptValue element;
            MakeScalar(&element);
            ValueArraySet(&leaf, &element, Index());
            ValueFree(&element);
            break;
        }
        case 9:
            if (Pick(2)) {
                ValueFree(&leaf);
            } else {
                AssignScalar(&leaf);
            }
            break;
        }
    }

    ScriptValue mains[MainSlots];
    ScriptValue leaves[LeafSlots];

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    int32_t Index() {
        // One index in eight comes from here: two negative ones, the start of the second row, and
        // 64003, which is column 3 of the third row.
        static const int32_t far[] = {-1, -32000, 32000, 32000 * 2 + 3};
        return Pick(8) == 0 ? far[Pick(4)] : Pick(12);
    }
    void MakeScalar(ScriptValue* value) {
        if (Pick(2)) {
            ValueSetReal(value, Pick(100));
        } else {
            // Only fifty different texts are used, so equal strings in separate records occur
            // often.
            std::string text = "s" + std::to_string(Pick(50));
            ValueMakeString(value, text.c_str());
        }
    }
    void AssignScalar(ScriptValue* value) {
        ScriptValue scalar;
        MakeScalar(&scalar);
        ValueAssign(value, &scalar);
        ValueFree(&scalar);
    }
    std::mt19937 random;
};

TEST(ValueReferenceFuzz, RandomSequencesKeepEveryCountAndOwnerRight) {
    RuntimeErrorCapture errors; // reading an element of a value that is no array is a run-time error
    // A fixed seed replays the same sequence with the same standard library, so a failing step can
    // be reproduced.
    Fuzzer fuzzer(20261212);
    for (int step = 1; step <= 100000; step++) {
        fuzzer.Step();
        // A check walks each reachable record, so it runs every 500 steps, 200 times in all. The
        // step number is printed on failure.
        if (step % 500 == 0) {
            ASSERT_NO_FATAL_FAILURE(ExpectCountsMatch(fuzzer.mains, fuzzer.leaves)) << step;
        }
    }
}

} // namespace
