#pragma once
// An R-tree of instances over inclusive integer rectangles: Guttman's tree with the quadratic split, at
// most 6 and at least 2 entries a node, nodes drawn from pages of a pool with a free list. Beside it a
// grid of the same entries answers small searches, in the order the tree's own walk would give.

#include <cstdint>
#include <memory>
#include <vector>
#include "Object/RTreeTable.h"

class CInstance;
class RTreeGrid;

struct RTreeRect {
    int32_t left, top, right, bottom;
};

constexpr int32_t RTREE_MAX_ENTRIES = 6;
constexpr int32_t RTREE_MIN_ENTRIES = 2;
constexpr int32_t RTREE_NODES_PER_PAGE = 1024;

struct RTreeNode;
// A branch leads to a child node in an internal node and holds an instance in a leaf, never both, so
// the two share a word: a node then spans three cache lines rather than four or five.
struct RTreeBranch {
    RTreeRect rect;
    union {
        RTreeNode* child;
        CInstance* data;
    };
    static RTreeBranch ToChild(const RTreeRect& rect, RTreeNode* child) {
        RTreeBranch branch{rect, {}};
        branch.child = child;
        return branch;
    }
    static RTreeBranch ToEntry(const RTreeRect& rect, CInstance* data) {
        RTreeBranch branch{rect, {}};
        branch.data = data;
        return branch;
    }
};
// What a search may test of an entry without reading its instance: the caller's own description of it
// (say, what decides its events) and a mark the caller sets and reads back.
struct RTreeKey {
    const void* kind = nullptr;
    int32_t tag = 0;
    int32_t mark = -1;
};
// One entry of a tree that locates its entries, in a dense table: its instance, its leaf and its key.
struct RTreeRecord {
    CInstance* instance;
    RTreeNode* leaf; // null while the slot is free
    RTreeKey key;
};
constexpr uint32_t RTREE_NO_SLOT = UINT32_MAX;

// A leaf also keeps its entries' slots in the table of records, so that moving an entry between leaves
// updates its record without looking its instance up; the node still spans three cache lines.
struct alignas(64) RTreeNode {
    int32_t count;
    int32_t level; // 0 a leaf; -1 while a new node has none yet
    RTreeNode* parent;
    RTreeBranch branches[RTREE_MAX_ENTRIES];
    uint32_t records[RTREE_MAX_ENTRIES];
};

class RTree {
  public:
    explicit RTree(int32_t nodesPerPage = RTREE_NODES_PER_PAGE);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Answers the entry's slot in the table of records, or RTREE_NO_SLOT once the tree has met an
    // instance twice and walks itself.
    uint32_t Insert(const RTreeRect& rect, CInstance* instance, const RTreeKey& key = {});
    // False when the entry was found nowhere; a miss under the rectangle searches the whole tree when
    // asked (the instance's box may have changed unseen). The slot Insert answered, when known, saves
    // looking the instance up; a stale one is only a hint.
    bool Remove(const RTreeRect& rect, CInstance* instance, bool searchWholeTreeOnMiss,
                uint32_t slot = RTREE_NO_SLOT);
    // Remove (searching the whole tree on a miss) followed by Insert, in one step that spares the work
    // the two would undo; answers what Insert would.
    uint32_t Move(const RTreeRect& from, const RTreeRect& to, CInstance* instance, const RTreeKey& key,
                  uint32_t slot);
    // The key of the instance's entry, or null when it has none in the table.
    RTreeKey* KeyOf(const CInstance* instance, uint32_t slot);
    // Calls the callback for every entry overlapping the rectangle, in the order of a walk of the tree
    // from its root, until it answers false; answers the number of entries visited.
    using SearchCallback = bool (*)(CInstance* instance, void* context);
    int32_t Search(const RTreeRect& rect, SearchCallback callback, void* context) const;
    // The same for only the entries that `admits` accepts, and answers how many it accepted. `admits` is
    // asked first, in no set order, so it must answer alike whenever asked; what it refuses is never put
    // in order, which makes a search that keeps few entries cheap.
    // Where the grid answers, `admitsKey` (when given) stands for `admits`, asked of the entry's record
    // instead of its instance, so it must answer as `admits` would.
    using KeyTest = bool (*)(const RTreeRecord& record, void* context);
    int32_t SearchAdmitted(const RTreeRect& rect, SearchCallback admits, SearchCallback callback,
                           void* context, KeyTest admitsKey = nullptr) const;
    // The same along the segment between two points: every entry the segment may touch is visited (a
    // few more may be, so callers test each one exactly).
    int32_t SearchLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SearchCallback callback,
                       void* context) const;

    const RTreeNode* Root() const { return root_; }
    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }

  private:
    RTreeNode* TakeNode();
    void FreeNode(RTreeNode* node);
    // `record` is the slot of a leaf's entry, unused above the leaves.
    bool InsertRecursive(const RTreeBranch& branch, uint32_t record, RTreeNode* node, RTreeNode** split,
                         int32_t level);
    void InsertAtLevel(const RTreeBranch& branch, uint32_t record, int32_t level);
    bool AddBranch(const RTreeBranch& branch, uint32_t record, RTreeNode* node, RTreeNode** split);
    void SplitNode(RTreeNode* node, const RTreeBranch& branch, uint32_t record, RTreeNode** split);
    bool RemoveRecursive(const RTreeRect& rect, CInstance* instance, RTreeNode* node,
                         std::vector<RTreeNode*>& orphans);
    bool RemoveFromLeaf(const RTreeRect& rect, CInstance* instance, bool searchWholeTreeOnMiss,
                        uint32_t slotHint);
    void DetachFromLeaf(RTreeNode* leaf, int32_t entry);
    void ReinsertOrphans(const std::vector<RTreeNode*>& orphans);
    bool LocatesEntries() const { return !entryTwice_; }
    void StopLocatingEntries();
    uint32_t SlotOf(const CInstance* instance, uint32_t hint) const;
    uint32_t TakeSlot(CInstance* instance, const RTreeKey& key);
    void FreeSlot(uint32_t slot);
    struct LocatedEntry {
        const RTreeNode* leaf;
        CInstance* instance;
    };
    static bool WalkedBefore(const LocatedEntry& a, const LocatedEntry& b);
    bool GridAnswers(const RTreeRect& rect) const;
    bool SearchThroughGrid(const RTreeRect& rect, SearchCallback admits, KeyTest admitsKey,
                           SearchCallback callback, void* context, int32_t& hits) const;

    int32_t nodesPerPage_;
    std::vector<RTreeNode*> pages_;
    int32_t usedInLastPage_ = 0;
    RTreeNode* freeList_ = nullptr;
    RTreeNode* root_ = nullptr;

    // The records and the grid hold while no instance has two entries (never in a room; a tree given
    // one twice walks itself from then on). An instance's slot in slotOf_ may be stale (its record freed
    // or taken by another), so a record answers for an instance only when it names it; stale ones are
    // purged when they outnumber the records in use.
    bool entryTwice_ = false;
    std::vector<RTreeRecord> records_;
    std::vector<uint32_t> freeSlots_;
    RTreeTable<const CInstance*, uint32_t> slotOf_;
    std::unique_ptr<RTreeGrid> grid_;
    mutable bool gridSearching_ = false;
    mutable std::vector<uint32_t> gridFound_;
    mutable std::vector<LocatedEntry> gridOrder_;
};
