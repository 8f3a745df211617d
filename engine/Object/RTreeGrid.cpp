/*
 * Files rectangles under the cells they cover, so that a small search reads a few cells. Insert
 * picks a level from the box's size and stores a copy of the entry in each cell it touches. Remove
 * and Move work out the level and cells again from the rectangle, so they must be given the one
 * the entry was stored with. Collect goes through the levels marked in levelsInUse_, or declines
 * when that would take too many cells.
 */
#include "Object/RTreeGrid.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int32_t GridCellShift = 6; // cells of 64 pixels on the first level
// Past this many cells a search walks the tree instead.
constexpr int64_t GridCellsPerSearchLimit = 64;

// Both edges are inclusive, so the full 32-bit range spans 2^32, which needs the 64-bit type.
int64_t GridSpan(int32_t low, int32_t high) {
    return int64_t(high) - low + 1;
}

// Picks the smallest cell side, 64 doubled level times, that is no shorter than the box's longer
// side: a span of 64 gives level 0, 65 gives level 1. The widest span, 2^32, stops at level 26,
// the last index of levels_.
int32_t GridLevelOf(const RTreeRect& rect) {
    const int64_t span = std::max(GridSpan(rect.left, rect.right), GridSpan(rect.top, rect.bottom));
    int32_t level = 0;
    while ((int64_t(1) << (GridCellShift + level)) < span)
        ++level;
    return level;
}

// The cell of a coordinate on a level; the shift rounds towards minus infinity.
int64_t GridCellOf(int32_t coordinate, int32_t level) {
    return int64_t(coordinate) >> (GridCellShift + level);
}

// Packs the block's column and row into the high and low halves. The cut to 32 bits loses nothing,
// as cell numbers come from 32-bit coordinates shifted right; block -1 becomes 0xFFFFFFFF.
uint64_t GridBlockKey(int64_t column, int64_t row) {
    return (uint64_t(uint32_t(column >> RTreeGrid::BlockShift)) << 32) |
           uint32_t(row >> RTreeGrid::BlockShift);
}

// Row by row within the block: column 9, row 2 gives 2 * 8 + 1 = 17. The mask also brings negative
// cells into range, so column -1 gives 7.
int32_t GridCellInBlock(int64_t column, int64_t row) {
    constexpr int64_t mask = RTreeGrid::BlockSide - 1;
    return int32_t((row & mask) * RTreeGrid::BlockSide + (column & mask));
}

// Calls visit(column, row) for every cell of the level under the rectangle.
template <typename Visit> void GridForEachCell(const RTreeRect& rect, int32_t level, const Visit& visit) {
    for (int64_t column = GridCellOf(rect.left, level); column <= GridCellOf(rect.right, level); ++column)
        for (int64_t row = GridCellOf(rect.top, level); row <= GridCellOf(rect.bottom, level); ++row)
            visit(column, row);
}

bool GridOverlap(const RTreeRect& a, const RTreeRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

void RTreeGrid::Cell::Push(const Entry& entry) {
    if (count < InlineCount)
        near[count] = entry;
    else
        far.push_back(entry);
    ++count;
}

uint32_t RTreeGrid::Cell::IndexOf(uint32_t slot) const {
    uint32_t at = 0;
    while (at < count && At(at).slot != slot)
        ++at;
    return at;
}

// Fills the gap with the last entry, so an index found earlier may now name another entry. The
// overflow array shrinks only if the last entry lay there: going from 6 to 5 pops it, from 5 to 4
// does not.
void RTreeGrid::Cell::RemoveAt(uint32_t i) {
    At(i) = At(count - 1);
    if (--count >= InlineCount) far.pop_back();
}

RTreeGrid::Block* RTreeGrid::Level::FindBlock(int64_t column, int64_t row) const {
    const uint64_t key = GridBlockKey(column, row);
    // Blocks are separate allocations, so lastBlock_ stays valid when the table grows and moves
    // its pointers. Misses are not remembered, so a block made by Add is found by the next lookup.
    if (lastBlock_ && lastKey_ == key) return lastBlock_;
    const std::unique_ptr<Block>* block = blocks_.Find(key);
    if (!block) return nullptr;
    lastKey_ = key;
    lastBlock_ = block->get();
    return lastBlock_;
}

const RTreeGrid::Cell* RTreeGrid::Level::Find(int64_t column, int64_t row) const {
    const Block* block = FindBlock(column, row);
    return block ? &block->cells[GridCellInBlock(column, row)] : nullptr;
}

void RTreeGrid::Level::Add(int64_t column, int64_t row, const Entry& entry) {
    Block* block = FindBlock(column, row);
    if (!block) {
        std::unique_ptr<Block>& made = blocks_[GridBlockKey(column, row)];
        made = std::make_unique<Block>();
        block = made.get();
    } else if (block->entryCount == 0) {
        --emptiedBlocks_; // an emptied block filled again is no longer one for a purge to drop
    }
    ++block->entryCount;
    block->cells[GridCellInBlock(column, row)].Push(entry);
}

RTreeGrid::Entry* RTreeGrid::Level::EntryOf(int64_t column, int64_t row, uint32_t slot) {
    Block* block = FindBlock(column, row);
    if (!block) return nullptr;
    Cell& cell = block->cells[GridCellInBlock(column, row)];
    const uint32_t at = cell.IndexOf(slot);
    return at < cell.count ? &cell.At(at) : nullptr;
}

bool RTreeGrid::Level::Drop(int64_t column, int64_t row, uint32_t slot) {
    Block* block = FindBlock(column, row);
    if (!block) return false;
    Cell& cell = block->cells[GridCellInBlock(column, row)];
    const uint32_t at = cell.IndexOf(slot);
    if (at == cell.count) return false;
    cell.RemoveAt(at);
    // Blocks left empty stay in the table until there are many of them.
    if (--block->entryCount == 0 && ++emptiedBlocks_ > blocks_.Count() / 2 + 64) {
        // Runs once the empty blocks outnumber half the table plus 64: with 200 blocks the 165th
        // empty one sets it off.
        blocks_.Purge([](uint64_t, const std::unique_ptr<Block>& kept) { return kept->entryCount > 0; });
        emptiedBlocks_ = 0;
        // The purge may just have freed the remembered block.
        lastBlock_ = nullptr;
    }
    return true;
}

void RTreeGrid::Level::PrefetchCells(const RTreeRect& rect, int32_t level) const {
    for (int64_t row = GridCellOf(rect.top, level); row <= GridCellOf(rect.bottom, level); ++row) {
        for (int64_t column = GridCellOf(rect.left, level); column <= GridCellOf(rect.right, level);
             ++column) {
            // A cell spans two lines: its count with the first entry, and the rest of those inline.
            if (const Cell* cell = Find(column, row)) {
                __builtin_prefetch(cell);
                __builtin_prefetch(reinterpret_cast<const char*>(cell) + 64);
            }
        }
    }
}

void RTreeGrid::Insert(const RTreeRect& rect, uint32_t slot) {
    const int32_t level = GridLevelOf(rect);
    GridForEachCell(rect, level, [&](int64_t column, int64_t row) {
        levels_[level].Add(column, row, {rect, slot});
    });
    // Counted once however many cells hold the entry; Remove likewise takes off one, so the
    // level's bit clears with its last entry.
    ++entryCounts_[level];
    levelsInUse_ |= 1u << level;
}

void RTreeGrid::Remove(const RTreeRect& rect, uint32_t slot) {
    const int32_t level = GridLevelOf(rect);
    levels_[level].PrefetchCells(rect, level);
    bool removed = false;
    GridForEachCell(rect, level,
                    [&](int64_t column, int64_t row) { removed |= levels_[level].Drop(column, row, slot); });
    if (removed && --entryCounts_[level] == 0) levelsInUse_ &= ~(1u << level);
}

namespace {

bool GridSameCells(const RTreeRect& a, const RTreeRect& b, int32_t level) {
    return GridCellOf(a.left, level) == GridCellOf(b.left, level) &&
           GridCellOf(a.right, level) == GridCellOf(b.right, level) &&
           GridCellOf(a.top, level) == GridCellOf(b.top, level) &&
           GridCellOf(a.bottom, level) == GridCellOf(b.bottom, level);
}

} // namespace

void RTreeGrid::Move(const RTreeRect& from, const RTreeRect& to, uint32_t slot) {
    const int32_t level = GridLevelOf(from);
    // The stored copies can be rewritten in place only when the level and all four edge cells
    // agree.
    if (level != GridLevelOf(to) || !GridSameCells(from, to, level)) {
        Remove(from, slot);
        Insert(to, slot);
        return;
    }
    GridForEachCell(to, level, [&](int64_t column, int64_t row) {
        if (Entry* entry = levels_[level].EntryOf(column, row, slot)) entry->rect = to;
    });
}

bool RTreeGrid::Collect(const RTreeRect& rect, std::vector<uint32_t>& found) const {
    int64_t cellsToVisit = 0;
    for (uint32_t levels = levelsInUse_; levels; levels &= levels - 1) {
        const int32_t level = std::countr_zero(levels);
        // The limit covers all levels together and is checked before anything is appended. A
        // search of 0 to 299 both ways takes 5 * 5 cells on level 0 and 3 * 3 on level 1, 34 in
        // all.
        cellsToVisit += (GridCellOf(rect.right, level) - GridCellOf(rect.left, level) + 1) *
                        (GridCellOf(rect.bottom, level) - GridCellOf(rect.top, level) + 1);
        if (cellsToVisit > GridCellsPerSearchLimit) return false;
    }
    for (uint32_t levels = levelsInUse_; levels; levels &= levels - 1) {
        const int32_t level = std::countr_zero(levels);
        levels_[level].PrefetchCells(rect, level);
    }
    for (uint32_t levels = levelsInUse_; levels; levels &= levels - 1) {
        const int32_t level = std::countr_zero(levels);
        for (int64_t row = GridCellOf(rect.top, level); row <= GridCellOf(rect.bottom, level); ++row) {
            for (int64_t column = GridCellOf(rect.left, level); column <= GridCellOf(rect.right, level);
                 ++column) {
                const Cell* cell = levels_[level].Find(column, row);
                if (!cell) continue;
                for (uint32_t i = 0; i < cell->count; ++i) {
                    const Entry& entry = cell->At(i);
                    if (!GridOverlap(entry.rect, rect)) continue;
                    // An entry in several cells is reported by the one cell holding the overlap's top left.
                    if (GridCellOf(std::max(entry.rect.left, rect.left), level) != column ||
                        GridCellOf(std::max(entry.rect.top, rect.top), level) != row)
                        continue;
                    // An entry over x 60 to 100, searched with 0 to 200, overlaps from 60, so
                    // column 0 reports it and column 1 skips it.
                    found.push_back(entry.slot);
                }
            }
        }
    }
    return true;
}
