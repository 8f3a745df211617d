#include "Object/RTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include "Object/RTreeGrid.h"

static_assert(sizeof(RTreeNode) == 192, "a node spans three cache lines");

namespace {

// Areas in floating point: integer spans of extreme boxes would overflow. These three run in the
// innermost loops of every insertion and split, so they are always inlined.
[[gnu::always_inline]] inline float Area(const RTreeRect& r) {
    return static_cast<float>(double(r.right) - r.left) * static_cast<float>(double(r.bottom) - r.top);
}

[[gnu::always_inline]] inline RTreeRect Combine(const RTreeRect& a, const RTreeRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

[[gnu::always_inline]] inline bool Overlap(const RTreeRect& a, const RTreeRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

RTreeRect Cover(const RTreeNode* node) {
    RTreeRect cover = node->branches[0].rect;
    for (int32_t i = 1; i < node->count; ++i)
        cover = Combine(cover, node->branches[i].rect);
    return cover;
}

// The branch that grows least to take the rectangle; the smaller one on a tie, else the first.
int32_t PickBranch(const RTreeRect& rect, const RTreeNode* node) {
    int32_t best = 0;
    float bestGrowth = 0, bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const float area = Area(node->branches[i].rect);
        const float growth = Area(Combine(rect, node->branches[i].rect)) - area;
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            best = i;
            bestGrowth = growth;
            bestArea = area;
        }
    }
    return best;
}

void DisconnectBranch(RTreeNode* node, int32_t index) {
    node->branches[index] = node->branches[node->count - 1];
    node->records[index] = node->records[node->count - 1];
    --node->count;
}

constexpr int32_t SplitTotal = RTREE_MAX_ENTRIES + 1;
constexpr int32_t GroupLimit = SplitTotal - RTREE_MIN_ENTRIES;

struct Partition {
    RTreeBranch branches[SplitTotal];
    uint32_t records[SplitTotal];
    int32_t group[SplitTotal];
    int32_t count[2] = {0, 0};
    RTreeRect cover[2];
    float area[2] = {0, 0};

    void Classify(int32_t index, int32_t g) {
        group[index] = g;
        cover[g] = count[g] == 0 ? branches[index].rect : Combine(branches[index].rect, cover[g]);
        area[g] = Area(cover[g]);
        ++count[g];
    }
};

void PickSeeds(Partition& p) {
    float areas[SplitTotal];
    for (int32_t i = 0; i < SplitTotal; ++i)
        areas[i] = Area(p.branches[i].rect);
    float worst = -std::numeric_limits<float>::infinity();
    int32_t seed0 = 0, seed1 = 1;
    for (int32_t i = 0; i < SplitTotal - 1; ++i) {
        for (int32_t j = i + 1; j < SplitTotal; ++j) {
            const float waste = Area(Combine(p.branches[i].rect, p.branches[j].rect)) - areas[i] - areas[j];
            if (waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
        }
    }
    p.Classify(seed0, 0);
    p.Classify(seed1, 1);
}

void ChoosePartition(Partition& p) {
    std::fill(std::begin(p.group), std::end(p.group), -1);
    PickSeeds(p);
    while (p.count[0] + p.count[1] < SplitTotal && p.count[0] < GroupLimit && p.count[1] < GroupLimit) {
        float biggest = -1;
        int32_t chosen = 0, better = 0;
        for (int32_t i = 0; i < SplitTotal; ++i) {
            if (p.group[i] >= 0) continue;
            const float growth0 = Area(Combine(p.branches[i].rect, p.cover[0])) - p.area[0];
            const float growth1 = Area(Combine(p.branches[i].rect, p.cover[1])) - p.area[1];
            float difference = growth1 - growth0;
            int32_t g = 0;
            if (difference < 0) {
                g = 1;
                difference = -difference;
            }
            if (difference > biggest) {
                biggest = difference;
                chosen = i;
                better = g;
            } else if (difference == biggest && p.count[g] < p.count[better]) {
                chosen = i;
                better = g;
            }
        }
        p.Classify(chosen, better);
    }
    if (p.count[0] + p.count[1] < SplitTotal) {
        const int32_t rest = p.count[0] >= GroupLimit ? 1 : 0;
        for (int32_t i = 0; i < SplitTotal; ++i)
            if (p.group[i] < 0) p.Classify(i, rest);
    }
}

} // namespace

RTree::RTree(int32_t nodesPerPage)
    : nodesPerPage_(nodesPerPage > 0 ? nodesPerPage : RTREE_NODES_PER_PAGE), grid_(new RTreeGrid) {
    root_ = TakeNode();
    root_->level = 0;
}

RTree::~RTree() {
    for (RTreeNode* page : pages_)
        delete[] page;
}

RTreeNode* RTree::TakeNode() {
    RTreeNode* node;
    if (freeList_) {
        node = freeList_;
        freeList_ = node->branches[0].child;
    } else {
        if (pages_.empty() || usedInLastPage_ == nodesPerPage_) {
            pages_.push_back(new RTreeNode[static_cast<size_t>(nodesPerPage_)]);
            usedInLastPage_ = 0;
        }
        node = &pages_.back()[usedInLastPage_++];
    }
    node->count = 0;
    node->level = -1;
    node->parent = nullptr;
    return node;
}

void RTree::FreeNode(RTreeNode* node) {
    node->branches[0].child = freeList_; // the free list runs through the first branch
    freeList_ = node;
}

uint32_t RTree::Insert(const RTreeRect& rect, CInstance* instance, const RTreeKey& key) {
    uint32_t slot = RTREE_NO_SLOT;
    if (LocatesEntries()) {
        if (SlotOf(instance, RTREE_NO_SLOT) != RTREE_NO_SLOT) {
            StopLocatingEntries();
        } else {
            slot = TakeSlot(instance, key);
            grid_->Insert(rect, slot);
        }
    }
    InsertAtLevel(RTreeBranch::ToEntry(rect, instance), slot, 0);
    return slot;
}

uint32_t RTree::TakeSlot(CInstance* instance, const RTreeKey& key) {
    uint32_t slot;
    if (freeSlots_.empty()) {
        slot = static_cast<uint32_t>(records_.size());
        records_.push_back({});
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    records_[slot] = {instance, nullptr, key};
    const size_t inUse = records_.size() - freeSlots_.size();
    if (slotOf_.Count() > 2 * inUse + 64) {
        slotOf_.Purge([this](const CInstance* known, uint32_t at) {
            return at > 0 && records_[at - 1].instance == known;
        });
    }
    slotOf_[instance] = slot + 1; // 0 stands for none
    return slot;
}

void RTree::FreeSlot(uint32_t slot) {
    records_[slot] = {nullptr, nullptr, {}};
    freeSlots_.push_back(slot);
}

uint32_t RTree::SlotOf(const CInstance* instance, uint32_t hint) const {
    if (hint < records_.size() && records_[hint].instance == instance) return hint;
    const uint32_t* known = slotOf_.Find(instance);
    if (known && *known > 0 && records_[*known - 1].instance == instance) return *known - 1;
    return RTREE_NO_SLOT;
}

RTreeKey* RTree::KeyOf(const CInstance* instance, uint32_t slot) {
    if (!LocatesEntries()) return nullptr;
    const uint32_t at = SlotOf(instance, slot);
    return at == RTREE_NO_SLOT ? nullptr : &records_[at].key;
}

void RTree::InsertAtLevel(const RTreeBranch& branch, uint32_t record, int32_t level) {
    RTreeNode* split = nullptr;
    if (!InsertRecursive(branch, record, root_, &split, level)) return;
    RTreeNode* newRoot = TakeNode();
    newRoot->level = root_->level + 1;
    AddBranch(RTreeBranch::ToChild(Cover(root_), root_), RTREE_NO_SLOT, newRoot, nullptr);
    AddBranch(RTreeBranch::ToChild(Cover(split), split), RTREE_NO_SLOT, newRoot, nullptr);
    root_ = newRoot;
}

void RTree::StopLocatingEntries() {
    entryTwice_ = true;
    records_ = {};
    freeSlots_ = {};
    slotOf_ = {};
    grid_.reset(new RTreeGrid);
}

// True when the node split; the new sibling is in *split.
bool RTree::InsertRecursive(const RTreeBranch& branch, uint32_t record, RTreeNode* node, RTreeNode** split,
                            int32_t level) {
    if (node->level == level) return AddBranch(branch, record, node, split);
    const int32_t i = PickBranch(branch.rect, node);
    RTreeNode* child = node->branches[i].child;
    RTreeNode* sibling = nullptr;
    if (!InsertRecursive(branch, record, child, &sibling, level)) {
        node->branches[i].rect = Combine(branch.rect, node->branches[i].rect);
        return false;
    }
    node->branches[i].rect = Cover(child);
    return AddBranch(RTreeBranch::ToChild(Cover(sibling), sibling), RTREE_NO_SLOT, node, split);
}

bool RTree::AddBranch(const RTreeBranch& branch, uint32_t record, RTreeNode* node, RTreeNode** split) {
    if (node->count < RTREE_MAX_ENTRIES) {
        node->records[node->count] = record;
        node->branches[node->count++] = branch;
        if (node->level > 0)
            branch.child->parent = node;
        else if (LocatesEntries())
            records_[record].leaf = node;
        return false;
    }
    SplitNode(node, branch, record, split);
    return true;
}

void RTree::SplitNode(RTreeNode* node, const RTreeBranch& branch, uint32_t record, RTreeNode** split) {
    Partition p;
    std::copy(node->branches, node->branches + RTREE_MAX_ENTRIES, p.branches);
    std::copy(node->records, node->records + RTREE_MAX_ENTRIES, p.records);
    p.branches[RTREE_MAX_ENTRIES] = branch;
    p.records[RTREE_MAX_ENTRIES] = record;
    ChoosePartition(p);
    *split = TakeNode();
    (*split)->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < SplitTotal; ++i) {
        RTreeNode* to = p.group[i] == 0 ? node : *split;
        if (to == node && i < RTREE_MAX_ENTRIES && node->level == 0) {
            // An entry staying in its leaf: its record names the leaf already.
            node->records[node->count] = p.records[i];
            node->branches[node->count++] = p.branches[i];
        } else {
            AddBranch(p.branches[i], p.records[i], to, nullptr);
        }
    }
}

bool RTree::Remove(const RTreeRect& rect, CInstance* instance, bool searchWholeTreeOnMiss, uint32_t slot) {
    if (LocatesEntries()) return RemoveFromLeaf(rect, instance, searchWholeTreeOnMiss, slot);
    std::vector<RTreeNode*> orphans;
    bool found = RemoveRecursive(rect, instance, root_, orphans);
    if (!found && searchWholeTreeOnMiss && root_->count > 0)
        found = RemoveRecursive(Cover(root_), instance, root_, orphans);
    if (!found) return false;
    ReinsertOrphans(orphans);
    return true;
}

namespace {

int32_t TreeChildSlot(const RTreeNode* parent, const RTreeNode* child) {
    int32_t slot = 0;
    while (parent->branches[slot].child != child)
        ++slot;
    return slot;
}

bool SameTreeRect(const RTreeRect& a, const RTreeRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int32_t TreeEntrySlot(const RTreeNode* leaf, const CInstance* instance) {
    int32_t slot = 0;
    while (leaf->branches[slot].data != instance)
        ++slot;
    return slot;
}

// Whether a descent under the rectangle reaches the node: every branch above it overlaps the rectangle.
bool TreeDescentReaches(const RTreeRect& rect, const RTreeNode* node) {
    for (; node->parent; node = node->parent)
        if (!Overlap(rect, node->parent->branches[TreeChildSlot(node->parent, node)].rect)) return false;
    return true;
}

} // namespace

// The same removal as the descent from the root, started at the entry's own leaf: a descent under the
// rectangle finds it exactly when every branch above the leaf overlaps the rectangle, and the whole
// tree's cover overlaps them all.
bool RTree::RemoveFromLeaf(const RTreeRect& rect, CInstance* instance, bool searchWholeTreeOnMiss,
                           uint32_t slotHint) {
    const uint32_t slot = SlotOf(instance, slotHint);
    if (slot == RTREE_NO_SLOT) return false;
    RTreeNode* leaf = records_[slot].leaf;
    if (!searchWholeTreeOnMiss && !TreeDescentReaches(rect, leaf)) return false;
    const int32_t entry = TreeEntrySlot(leaf, instance);
    grid_->Remove(leaf->branches[entry].rect, slot);
    FreeSlot(slot);
    DetachFromLeaf(leaf, entry);
    return true;
}

// Takes the entry out of its leaf, narrows the covers above it and puts back the entries of nodes left
// too small.
void RTree::DetachFromLeaf(RTreeNode* leaf, int32_t entry) {
    DisconnectBranch(leaf, entry);
    std::vector<RTreeNode*> orphans;
    for (RTreeNode* node = leaf; node->parent; node = node->parent) {
        RTreeNode* parent = node->parent;
        const int32_t at = TreeChildSlot(parent, node);
        if (node->count >= RTREE_MIN_ENTRIES) {
            // Every branch holds its child's exact cover, so once one stays the same the rest above do.
            const RTreeRect cover = Cover(node);
            if (SameTreeRect(cover, parent->branches[at].rect)) break;
            parent->branches[at].rect = cover;
        } else {
            orphans.push_back(node);
            DisconnectBranch(parent, at);
        }
    }
    ReinsertOrphans(orphans);
}

// The same as removing the entry and inserting it again, keeping its record and slot (a removal frees
// the slot that the insertion then takes again) and the grid's cells when they stay the same.
uint32_t RTree::Move(const RTreeRect& from, const RTreeRect& to, CInstance* instance, const RTreeKey& key,
                     uint32_t slotHint) {
    const uint32_t slot = LocatesEntries() ? SlotOf(instance, slotHint) : RTREE_NO_SLOT;
    if (slot == RTREE_NO_SLOT) {
        Remove(from, instance, true, slotHint);
        return Insert(to, instance, key);
    }
    RTreeNode* leaf = records_[slot].leaf;
    const int32_t entry = TreeEntrySlot(leaf, instance);
    grid_->Move(leaf->branches[entry].rect, to, slot);
    records_[slot].key = key;
    DetachFromLeaf(leaf, entry);
    InsertAtLevel(RTreeBranch::ToEntry(to, instance), slot, 0);
    return slot;
}

void RTree::ReinsertOrphans(const std::vector<RTreeNode*>& orphans) {
    for (RTreeNode* orphan : orphans) {
        for (int32_t i = 0; i < orphan->count; ++i)
            InsertAtLevel(orphan->branches[i], orphan->records[i], orphan->level);
        FreeNode(orphan);
    }
    if (root_->count == 1 && root_->level > 0) {
        RTreeNode* child = root_->branches[0].child;
        FreeNode(root_);
        root_ = child;
        root_->parent = nullptr;
    }
}

bool RTree::RemoveRecursive(const RTreeRect& rect, CInstance* instance, RTreeNode* node,
                            std::vector<RTreeNode*>& orphans) {
    if (node->level == 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branches[i].data != instance) continue;
            DisconnectBranch(node, i);
            return true;
        }
        return false;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (!Overlap(rect, node->branches[i].rect)) continue;
        RTreeNode* child = node->branches[i].child;
        if (!RemoveRecursive(rect, instance, child, orphans)) continue;
        if (child->count >= RTREE_MIN_ENTRIES) {
            node->branches[i].rect = Cover(child);
        } else {
            orphans.push_back(child);
            DisconnectBranch(node, i);
        }
        return true;
    }
    return false;
}

namespace {

// Visits the leaf entries under the node whose boxes `meets` admits, following only branches it admits.
template <typename Meets>
bool SearchNode(const RTreeNode* node, const Meets& meets, RTree::SearchCallback admits,
                RTree::SearchCallback callback, void* context, int32_t& hits) {
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeBranch& branch = node->branches[i];
        if (!meets(branch.rect)) continue;
        if (node->level > 0) {
            if (!SearchNode(branch.child, meets, admits, callback, context, hits)) return false;
        } else {
            if (admits && !admits(branch.data, context)) continue;
            ++hits;
            if (callback && !callback(branch.data, context)) return false;
        }
    }
    return true;
}

struct Segment {
    double x1, y1, x2, y2;
};

// Whether the segment meets the box, clipping its parameter range against each slab. The box is widened
// by one pixel on every side beyond its inclusive span, so a segment that the callers' whole-pixel end
// points moved by less than a pixel is still admitted.
bool SegmentMeets(const RTreeRect& box, const Segment& s) {
    double enter = 0, leave = 1;
    auto clip = [&](double direction, double distance) {
        if (direction == 0) return distance >= 0;
        const double t = distance / direction;
        if (direction < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    return clip(-dx, s.x1 - (box.left - 1.0)) && clip(dx, box.right + 2.0 - s.x1) &&
           clip(-dy, s.y1 - (box.top - 1.0)) && clip(dy, box.bottom + 2.0 - s.y1);
}

} // namespace

int32_t RTree::SearchLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SearchCallback callback,
                          void* context) const {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int32_t hits = 0;
    const Segment segment{double(x1), double(y1), double(x2), double(y2)};
    SearchNode(
        root_, [&segment](const RTreeRect& box) { return SegmentMeets(box, segment); }, nullptr, callback,
        context, hits);
    return hits;
}

int32_t RTree::Search(const RTreeRect& rect, SearchCallback callback, void* context) const {
    return SearchAdmitted(rect, nullptr, callback, context);
}

int32_t RTree::SearchAdmitted(const RTreeRect& rect, SearchCallback admits, SearchCallback callback,
                              void* context, KeyTest admitsKey) const {
    int32_t hits = 0;
    if (SearchThroughGrid(rect, admits, admitsKey, callback, context, hits)) return hits;
    SearchNode(
        root_, [&rect](const RTreeRect& box) { return Overlap(rect, box); }, admits, callback, context, hits);
    return hits;
}

// Whether a walk from the root meets the first entry before the second: in one leaf by their slots, else
// by the slots of their ancestors just below the nearest node above both, often only a level or two up.
bool RTree::WalkedBefore(const LocatedEntry& a, const LocatedEntry& b) {
    if (a.leaf == b.leaf) return TreeEntrySlot(a.leaf, a.instance) < TreeEntrySlot(b.leaf, b.instance);
    const RTreeNode *aboveA = a.leaf, *aboveB = b.leaf;
    while (aboveA->parent != aboveB->parent) {
        aboveA = aboveA->parent;
        aboveB = aboveB->parent;
    }
    return TreeChildSlot(aboveA->parent, aboveA) < TreeChildSlot(aboveB->parent, aboveB);
}

// Whether the grid may answer a search of the rectangle: an upside-down rectangle meets boxes by the
// overlap rule that the cells do not follow.
bool RTree::GridAnswers(const RTreeRect& rect) const {
    return LocatesEntries() && !gridSearching_ && rect.left <= rect.right && rect.top <= rect.bottom;
}

// The grid's entries under the rectangle, put in the walk's order. A search from a callback or over many
// cells walks the tree instead.
bool RTree::SearchThroughGrid(const RTreeRect& rect, SearchCallback admits, KeyTest admitsKey,
                              SearchCallback callback, void* context, int32_t& hits) const {
    if (!GridAnswers(rect)) return false;
    gridFound_.clear();
    if (!grid_->Collect(rect, gridFound_)) return false;
    gridSearching_ = true;
    if (admitsKey)
        std::erase_if(gridFound_, [this, admitsKey, context](uint32_t slot) {
            return !admitsKey(records_[slot], context);
        });
    else if (admits)
        std::erase_if(gridFound_, [this, admits, context](uint32_t slot) {
            return !admits(records_[slot].instance, context);
        });
    gridOrder_.clear();
    for (const uint32_t slot : gridFound_)
        gridOrder_.push_back({records_[slot].leaf, records_[slot].instance});
    if (gridOrder_.size() > 1) std::sort(gridOrder_.begin(), gridOrder_.end(), WalkedBefore);
    for (const auto& [leaf, instance] : gridOrder_) {
        ++hits;
        if (callback && !callback(instance, context)) break;
    }
    gridSearching_ = false;
    return true;
}
