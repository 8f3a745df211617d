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
struct alignas(32) RTreeNode {
    int32_t count;
    int32_t level; // 0 a leaf; -1 while a new node has none yet
    RTreeNode* parent;
    RTreeBranch branches[RTREE_MAX_ENTRIES];
};

class RTree {
  public:
    explicit RTree(int32_t nodesPerPage = RTREE_NODES_PER_PAGE);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const RTreeRect& rect, CInstance* instance);
    // False when the entry was found nowhere; a miss under the rectangle searches the whole tree when
    // asked (the instance's box may have changed unseen).
    bool Remove(const RTreeRect& rect, CInstance* instance, bool searchWholeTreeOnMiss);
    // Calls the callback for every entry overlapping the rectangle, in the order of a walk of the tree
    // from its root, until it answers false; answers the number of entries visited.
    using SearchCallback = bool (*)(CInstance* instance, void* context);
    int32_t Search(const RTreeRect& rect, SearchCallback callback, void* context) const;
    // The same for only the entries that `admits` accepts, and answers how many it accepted. `admits` is
    // asked first, in no set order, so it must answer alike whenever asked; what it refuses is never put
    // in order, which makes a search that keeps few entries cheap.
    int32_t SearchAdmitted(const RTreeRect& rect, SearchCallback admits, SearchCallback callback,
                           void* context) const;
    // The same along the segment between two points: every entry the segment may touch is visited (a
    // few more may be, so callers test each one exactly).
    int32_t SearchLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SearchCallback callback,
                       void* context) const;

    const RTreeNode* Root() const { return root_; }
    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }

  private:
    RTreeNode* TakeNode();
    void FreeNode(RTreeNode* node);
    bool InsertRecursive(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split, int32_t level);
    void InsertAtLevel(const RTreeBranch& branch, int32_t level);
    bool AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split);
    void SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** split);
    bool RemoveRecursive(const RTreeRect& rect, CInstance* instance, RTreeNode* node,
                         std::vector<RTreeNode*>& orphans);
    bool RemoveFromLeaf(const RTreeRect& rect, CInstance* instance, bool searchWholeTreeOnMiss);
    void ReinsertOrphans(const std::vector<RTreeNode*>& orphans);
    bool LocatesEntries() const { return !entryTwice_; }
    void StopLocatingEntries();
    RTreeNode* LeafOf(CInstance* instance) const;
    struct LocatedEntry {
        const RTreeNode* leaf;
        CInstance* instance;
    };
    static bool WalkedBefore(const LocatedEntry& a, const LocatedEntry& b);
    bool GridAnswers(const RTreeRect& rect) const;
    bool SearchThroughGrid(const RTreeRect& rect, SearchCallback admits, SearchCallback callback,
                           void* context, int32_t& hits) const;

    int32_t nodesPerPage_;
    std::vector<RTreeNode*> pages_;
    int32_t usedInLastPage_ = 0;
    RTreeNode* freeList_ = nullptr;
    RTreeNode* root_ = nullptr;

    // Each entry's leaf and the grid hold while no instance has two entries (never in a room; a tree
    // given one twice walks itself from then on). Removed entries keep a null leaf until purged.
    bool entryTwice_ = false;
    RTreeTable<CInstance*, RTreeNode*> leafOf_;
    size_t removedLeaves_ = 0;
    std::unique_ptr<RTreeGrid> grid_;
    mutable bool gridSearching_ = false;
    mutable std::vector<CInstance*> gridFound_;
    mutable std::vector<LocatedEntry> gridOrder_;
};
