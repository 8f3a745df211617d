#include "Object/RTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Entries are only stored and handed back, never followed: any distinct address names one.
CInstance* Entry(int32_t n) {
    return reinterpret_cast<CInstance*>(static_cast<uintptr_t>(n + 1) * 16);
}

bool Collect(CInstance* instance, void* context) {
    static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
    return true;
}

std::vector<CInstance*> Found(const RTree& tree, const RTreeRect& rect) {
    std::vector<CInstance*> found;
    const int32_t hits = tree.Search(rect, Collect, &found);
    EXPECT_EQ(hits, static_cast<int32_t>(found.size()));
    std::sort(found.begin(), found.end());
    return found;
}

bool Overlaps(const RTreeRect& a, const RTreeRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Every node but the root holds 2 to 6 entries, every level below a node is one less, and each branch
// is exactly the cover of what lies under it (a larger one would steer later insertions elsewhere).
int32_t CheckNode(const RTreeNode* node, bool root) {
    EXPECT_LE(node->count, RTREE_MAX_ENTRIES);
    if (!root) {
        EXPECT_GE(node->count, RTREE_MIN_ENTRIES);
    }
    if (node->level == 0) return node->count;
    int32_t entries = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeNode* child = node->branches[i].child;
        EXPECT_EQ(child->level, node->level - 1);
        EXPECT_EQ(child->parent, node);
        RTreeRect cover = child->branches[0].rect;
        for (int32_t j = 1; j < child->count; ++j) {
            const RTreeRect& inner = child->branches[j].rect;
            cover = {std::min(cover.left, inner.left), std::min(cover.top, inner.top),
                     std::max(cover.right, inner.right), std::max(cover.bottom, inner.bottom)};
        }
        const RTreeRect& outer = node->branches[i].rect;
        EXPECT_TRUE(cover.left == outer.left && cover.top == outer.top && cover.right == outer.right &&
                    cover.bottom == outer.bottom);
        entries += CheckNode(child, false);
    }
    return entries;
}

TEST(RTree, TheSeventhEntrySplitsAFullRootLeaf) {
    RTree tree;
    for (int32_t i = 0; i < 7; ++i) {
        tree.Insert({i * 10, 0, i * 10 + 5, 5}, Entry(i));
        EXPECT_EQ(tree.Root()->level, i < 6 ? 0 : 1);
    }
    const RTreeNode* root = tree.Root();
    ASSERT_EQ(root->count, 2);
    EXPECT_GE(root->branches[0].child->count, 2);
    EXPECT_GE(root->branches[1].child->count, 2);
    EXPECT_EQ(CheckNode(root, true), 7);
    EXPECT_EQ(Found(tree, {0, 0, 1000, 1000}).size(), 7u);
}

TEST(RTree, AnEntryIsRemovedEvenWhenItsBoxChangedUnseen) {
    RTree tree;
    for (int32_t i = 0; i < 40; ++i)
        tree.Insert({i * 10, i * 10, i * 10 + 8, i * 10 + 8}, Entry(i));
    // Entry 3 lies at 30; the caller believes it is far away.
    EXPECT_FALSE(tree.Remove({900, 900, 910, 910}, Entry(3), false));
    EXPECT_TRUE(tree.Remove({900, 900, 910, 910}, Entry(3), true));
    EXPECT_TRUE(Found(tree, {30, 30, 38, 38}).empty());
    EXPECT_FALSE(tree.Remove({30, 30, 38, 38}, Entry(3), true)); // found nowhere: left alone
    EXPECT_EQ(CheckNode(tree.Root(), true), 39);
}

TEST(RTree, ASearchStopsWhenTheCallbackSaysSo) {
    RTree tree;
    for (int32_t i = 0; i < 20; ++i)
        tree.Insert({0, 0, 10, 10}, Entry(i));
    int32_t calls = 0;
    auto stopAtThird = [](CInstance*, void* context) { return ++*static_cast<int32_t*>(context) < 3; };
    EXPECT_EQ(tree.Search({5, 5, 5, 5}, stopAtThird, &calls), 3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(tree.Search({11, 0, 20, 10}, nullptr, nullptr), 0); // edges are inclusive: 11 is past 10
    EXPECT_EQ(tree.Search({10, 10, 20, 20}, nullptr, nullptr), 20);
}

TEST(RTree, ExtremeRectanglesKeepTheTreeSound) {
    RTree tree;
    for (int32_t i = 0; i < 30; ++i)
        tree.Insert({INT32_MIN + i, INT32_MIN, INT32_MAX - i, INT32_MAX}, Entry(i));
    EXPECT_EQ(CheckNode(tree.Root(), true), 30);
    EXPECT_EQ(Found(tree, {0, 0, 0, 0}).size(), 30u);
}

TEST(RTree, RandomWorkAnswersAsABruteForceList) {
    std::mt19937 random(1234);
    auto coordinate = [&](int32_t range) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(range));
    };
    auto randomRect = [&] {
        const int32_t left = coordinate(2000) - 200, top = coordinate(1200) - 200;
        return RTreeRect{left, top, left + coordinate(64), top + coordinate(64)};
    };
    RTree tree(16); // small pages, so that pages are added and nodes reused
    std::map<CInstance*, RTreeRect> reference;
    int32_t next = 0;
    for (int32_t step = 0; step < 10000; ++step) {
        const uint32_t operation = random() % 10;
        if (operation < 4 || reference.empty()) {
            const RTreeRect rect = randomRect();
            tree.Insert(rect, Entry(next));
            reference[Entry(next++)] = rect;
        } else if (operation < 8) {
            auto it = std::next(reference.begin(), static_cast<long>(random() % reference.size()));
            ASSERT_TRUE(tree.Remove(it->second, it->first, false));
            if (operation < 6) {
                reference.erase(it);
            } else { // a move
                it->second = randomRect();
                tree.Insert(it->second, it->first);
            }
        } else {
            const RTreeRect query = randomRect();
            std::vector<CInstance*> expected;
            for (const auto& [entry, rect] : reference)
                if (Overlaps(rect, query)) expected.push_back(entry);
            ASSERT_EQ(Found(tree, query), expected) << "step " << step;
        }
    }
    EXPECT_EQ(CheckNode(tree.Root(), true), static_cast<int32_t>(reference.size()));
    EXPECT_GT(tree.PageCount(), 1);
}

// The entries under a rectangle as a walk from the root meets them: the order searches must keep, since
// the collision phase raises its events in it.
void WalkInOrder(const RTreeNode* node, const RTreeRect& rect, std::vector<CInstance*>& met) {
    for (int32_t i = 0; i < node->count; ++i) {
        if (!Overlaps(node->branches[i].rect, rect)) continue;
        if (node->level > 0)
            WalkInOrder(node->branches[i].child, rect, met);
        else
            met.push_back(node->branches[i].data);
    }
}

bool AdmitsEveryOtherEntry(CInstance* entry, void*) {
    return reinterpret_cast<uintptr_t>(entry) / 16 % 2 == 0;
}

TEST(RTree, SearchesMeetEntriesInTheOrderOfAWalkFromTheRoot) {
    struct Workload {
        const char* name;
        int32_t largestBox; // boxes from 1 to this many pixels a side
        int32_t largestQuery;
    };
    const Workload workloads[] = {
        {"sprites", 40, 40},
        {"sprites and walls", 3000, 200},
        {"queries over the room", 40, 5000},
    };
    for (const Workload& workload : workloads) {
        std::mt19937 random(77);
        auto coordinate = [&](int32_t range) {
            return static_cast<int32_t>(random() % static_cast<uint32_t>(range));
        };
        auto randomRect = [&](int32_t largest) {
            const int32_t left = coordinate(4000) - 1000, top = coordinate(3000) - 1000;
            return RTreeRect{left, top, left + coordinate(largest), top + coordinate(largest)};
        };
        RTree tree;
        std::map<CInstance*, RTreeRect> boxes;
        int32_t next = 0;
        for (int32_t step = 0; step < 6000; ++step) {
            const uint32_t operation = random() % 10;
            if (operation < 4 || boxes.empty()) {
                boxes[Entry(next)] = randomRect(workload.largestBox);
                tree.Insert(boxes[Entry(next)], Entry(next));
                ++next;
            } else if (operation < 7) {
                auto it = std::next(boxes.begin(), static_cast<long>(random() % boxes.size()));
                ASSERT_TRUE(tree.Remove(it->second, it->first, true));
                if (operation == 4) {
                    boxes.erase(it);
                } else { // a move
                    it->second = randomRect(workload.largestBox);
                    tree.Insert(it->second, it->first);
                }
            } else {
                const RTreeRect query = randomRect(workload.largestQuery);
                std::vector<CInstance*> walked, found, admitted;
                WalkInOrder(tree.Root(), query, walked);
                tree.Search(query, Collect, &found);
                ASSERT_EQ(found, walked) << workload.name << ", step " << step;
                // A filtered search keeps the walk's order among what it admits.
                std::erase_if(walked,
                              [](CInstance* entry) { return !AdmitsEveryOtherEntry(entry, nullptr); });
                const int32_t hits = tree.SearchAdmitted(query, AdmitsEveryOtherEntry, Collect, &admitted);
                ASSERT_EQ(admitted, walked) << workload.name << ", step " << step;
                ASSERT_EQ(hits, static_cast<int32_t>(admitted.size()));
            }
        }
        EXPECT_EQ(CheckNode(tree.Root(), true), static_cast<int32_t>(boxes.size())) << workload.name;
    }
}

// Searches through cells that hold many entries, and through regions that entries have left: crowds
// spill past what a cell keeps inline and must still be found and removed; cells emptied by a march
// across the room (many times over, so that empty ones are dropped) must not answer for entries that
// have gone, nor lose those that came back.
TEST(RTree, CrowdedAndDesertedCellsAnswerAsAWalk) {
    RTree tree;
    std::map<CInstance*, RTreeRect> boxes;
    auto check = [&](const RTreeRect& query, const char* stage) {
        std::vector<CInstance*> walked, found;
        WalkInOrder(tree.Root(), query, walked);
        tree.Search(query, Collect, &found);
        ASSERT_EQ(found, walked) << stage;
        std::vector<CInstance*> expected;
        for (const auto& [entry, rect] : boxes)
            if (Overlaps(rect, query)) expected.push_back(entry);
        ASSERT_EQ(Found(tree, query), expected) << stage;
    };
    for (int32_t i = 0; i < 40; ++i) { // one crowd inside a single cell
        boxes[Entry(i)] = {i % 7, i % 5, i % 7 + 20, i % 5 + 20};
        tree.Insert(boxes[Entry(i)], Entry(i));
    }
    check({0, 0, 30, 30}, "crowd");
    for (int32_t i = 0; i < 40; i += 3) {
        ASSERT_TRUE(tree.Remove(boxes[Entry(i)], Entry(i), true));
        boxes.erase(Entry(i));
    }
    check({0, 0, 30, 30}, "thinned crowd");
    for (int32_t step = 1; step <= 200; ++step) { // the rest march right, a block or more a step
        for (auto& [entry, rect] : boxes) {
            ASSERT_TRUE(tree.Remove(rect, entry, true));
            rect.left += 700;
            rect.right += 700;
            tree.Insert(rect, entry);
        }
        check({step * 700 - 100, -50, step * 700 + 100, 50}, "march");
        check({(step - 1) * 700, 0, (step - 1) * 700 + 30, 30}, "left behind");
    }
}

// A tree given the same instance twice holds both entries, finds both and removes them one at a time.
TEST(RTree, AnInstanceEnteredTwiceIsFoundTwiceAndRemovedOnce) {
    RTree tree;
    for (int32_t i = 0; i < 20; ++i)
        tree.Insert({i * 10, 0, i * 10 + 8, 8}, Entry(i));
    tree.Insert({500, 0, 508, 8}, Entry(3));
    std::vector<CInstance*> found;
    tree.Search({0, 0, 600, 8}, Collect, &found);
    EXPECT_EQ(std::count(found.begin(), found.end(), Entry(3)), 2);
    EXPECT_TRUE(tree.Remove({500, 0, 508, 8}, Entry(3), true));
    found.clear();
    tree.Search({0, 0, 600, 8}, Collect, &found);
    EXPECT_EQ(std::count(found.begin(), found.end(), Entry(3)), 1);
    EXPECT_EQ(CheckNode(tree.Root(), true), 20);
}

// An entry's tag, as a caller's key would describe its instance.
int32_t TagOf(const CInstance* entry) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(entry) / 16 % 3);
}

bool TagIsNotZero(CInstance* entry, void*) {
    return TagOf(entry) != 0;
}

bool KeyTagIsNotZero(const RTreeRecord& record, void*) {
    return record.key.tag != 0;
}

// A move is a removal and an insertion in one: a tree that moves its entries must hold the same nodes in
// the same order as one that removes and inserts them, whether a move stays in its cells, crosses them
// or changes the box's size, and keep each entry's key through the splits and reinsertions it causes.
TEST(RTree, AMoveLeavesTheTreeAsARemovalAndAnInsertionWould) {
    struct Mover {
        const char* name;
        int32_t largestStep; // how far a move goes, each way
        int32_t largestBox;
    };
    const Mover movers[] = {
        {"within a cell", 2, 20},
        {"across cells", 300, 20},
        {"growing and shrinking", 40, 600},
    };
    for (const Mover& mover : movers) {
        std::mt19937 random(5);
        auto coordinate = [&](int32_t range) {
            return static_cast<int32_t>(random() % static_cast<uint32_t>(range));
        };
        RTree moved, reinserted;
        std::map<CInstance*, RTreeRect> boxes;
        std::map<CInstance*, uint32_t> slots;
        auto place = [&](CInstance* entry, const RTreeRect& rect) {
            boxes[entry] = rect;
            slots[entry] = moved.Insert(rect, entry, {nullptr, TagOf(entry), -1});
            reinserted.Insert(rect, entry);
        };
        for (int32_t i = 0; i < 400; ++i) {
            const int32_t left = coordinate(2000), top = coordinate(2000);
            place(Entry(i),
                  {left, top, left + coordinate(mover.largestBox), top + coordinate(mover.largestBox)});
        }
        for (int32_t step = 0; step < 1500; ++step) {
            auto it = std::next(boxes.begin(), static_cast<long>(random() % boxes.size()));
            const RTreeRect from = it->second;
            const int32_t dx = coordinate(2 * mover.largestStep + 1) - mover.largestStep;
            const int32_t dy = coordinate(2 * mover.largestStep + 1) - mover.largestStep;
            const int32_t size = step % 5 == 0 ? coordinate(mover.largestBox) : from.right - from.left;
            it->second = {from.left + dx, from.top + dy, from.left + dx + size, from.top + dy + size};
            // Every seventh move names another entry's slot: a stale slot is only a hint.
            const uint32_t hint = step % 7 == 0 ? slots.begin()->second : slots[it->first];
            slots[it->first] =
                moved.Move(from, it->second, it->first, {nullptr, TagOf(it->first), step}, hint);
            ASSERT_TRUE(reinserted.Remove(from, it->first, true));
            reinserted.Insert(it->second, it->first);
            const RTreeKey* key = moved.KeyOf(it->first, slots[it->first]);
            ASSERT_NE(key, nullptr);
            ASSERT_EQ(key->mark, step);

            const RTreeRect all{-1000, -1000, 4000, 4000};
            std::vector<CInstance*> walkedMoved, walkedReinserted;
            WalkInOrder(moved.Root(), all, walkedMoved);
            WalkInOrder(reinserted.Root(), all, walkedReinserted);
            ASSERT_EQ(walkedMoved, walkedReinserted) << mover.name << ", step " << step;

            const RTreeRect query{it->second.left - 30, it->second.top - 30, it->second.left + 30,
                                  it->second.top + 30};
            std::vector<CInstance*> byInstance, byKey, expected;
            WalkInOrder(reinserted.Root(), query, expected);
            std::erase_if(expected, [](CInstance* entry) { return !TagIsNotZero(entry, nullptr); });
            moved.SearchAdmitted(query, TagIsNotZero, Collect, &byInstance);
            moved.SearchAdmitted(query, TagIsNotZero, Collect, &byKey, KeyTagIsNotZero);
            ASSERT_EQ(byInstance, expected) << mover.name << ", step " << step;
            ASSERT_EQ(byKey, expected) << mover.name << ", step " << step;
        }
        // A move of an entry the tree does not hold inserts it.
        const RTreeRect fresh{10, 10, 20, 20};
        moved.Move(fresh, fresh, Entry(999), {nullptr, TagOf(Entry(999)), 0}, RTREE_NO_SLOT);
        EXPECT_EQ(Found(moved, fresh).size(), Found(reinserted, fresh).size() + 1) << mover.name;
        EXPECT_EQ(CheckNode(moved.Root(), true), static_cast<int32_t>(boxes.size()) + 1) << mover.name;
    }
}

// Sampled densely, a segment that comes within the pixels of a box (minimum to maximum + 1) must find
// it, and nothing it finds may lie much more than two pixels away.
TEST(RTree, LineSearchFindsEveryBoxTheSegmentTouches) {
    std::mt19937 random(99);
    auto coordinate = [&](int32_t range) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(range));
    };
    RTree tree;
    std::map<CInstance*, RTreeRect> boxes;
    for (int32_t i = 0; i < 300; ++i) {
        const int32_t left = coordinate(500), top = coordinate(500);
        boxes[Entry(i)] = {left, top, left + coordinate(20), top + coordinate(20)};
        tree.Insert(boxes[Entry(i)], Entry(i));
    }
    auto near = [](const RTreeRect& box, double x, double y, double margin) {
        return x >= box.left - margin && x <= box.right + 1 + margin && y >= box.top - margin &&
               y <= box.bottom + 1 + margin;
    };
    for (int32_t query = 0; query < 100; ++query) {
        const int32_t x1 = coordinate(520), y1 = coordinate(520);
        const int32_t x2 = query % 10 == 0 ? x1 : coordinate(520), y2 = query % 7 == 0 ? y1 : coordinate(520);
        std::vector<CInstance*> found;
        const int32_t hits = tree.SearchLine(x1, y1, x2, y2, Collect, &found);
        EXPECT_EQ(hits, static_cast<int32_t>(found.size()));
        const std::set<CInstance*> visited(found.begin(), found.end());
        for (const auto& [entry, box] : boxes) {
            bool touches = false, close = false;
            for (int32_t k = 0; k <= 1024; ++k) {
                const double t = k / 1024.0, x = x1 + (x2 - x1) * t, y = y1 + (y2 - y1) * t;
                touches = touches || near(box, x, y, 0);
                close = close || near(box, x, y, 2.5);
            }
            if (touches) {
                EXPECT_TRUE(visited.count(entry)) << query;
            }
            if (visited.count(entry)) {
                EXPECT_TRUE(close) << query;
            }
        }
    }
    std::vector<CInstance*> first;
    tree.SearchLine(
        0, 0, 520, 520,
        [](CInstance* instance, void* context) {
            static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
            return false;
        },
        &first);
    EXPECT_LE(first.size(), 1u); // a callback that answers false ends the search
}

} // namespace
