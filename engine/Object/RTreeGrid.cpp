#include "Object/RTreeGrid.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int32_t GridCellShift = 6; // cells of 64 pixels on the first level
// Past this many cells a search walks the tree instead.
constexpr int64_t GridCellsPerSearchLimit = 64;

int64_t GridSpan(int32_t low, int32_t high) {
    return int64_t(high) - low + 1;
}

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

uint64_t GridKey(int64_t column, int64_t row) {
    return (uint64_t(uint32_t(column)) << 32) | uint32_t(row);
}

bool GridOverlap(const RTreeRect& a, const RTreeRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

void RTreeGrid::Insert(const RTreeRect& rect, CInstance* instance) {
    const int32_t level = GridLevelOf(rect);
    Cells& cells = levels_[level];
    for (int64_t column = GridCellOf(rect.left, level); column <= GridCellOf(rect.right, level); ++column) {
        for (int64_t row = GridCellOf(rect.top, level); row <= GridCellOf(rect.bottom, level); ++row) {
            const size_t cellCount = cells.Count();
            std::vector<Entry>& entries = cells[GridKey(column, row)];
            // An emptied cell filled again is no longer one for a purge to drop.
            if (entries.empty() && cells.Count() == cellCount && emptiedCells_[level] > 0)
                --emptiedCells_[level];
            entries.push_back({rect, instance});
        }
    }
    ++entryCounts_[level];
    levelsInUse_ |= 1u << level;
}

void RTreeGrid::Remove(const RTreeRect& rect, CInstance* instance) {
    const int32_t level = GridLevelOf(rect);
    Cells& cells = levels_[level];
    bool removed = false;
    for (int64_t column = GridCellOf(rect.left, level); column <= GridCellOf(rect.right, level); ++column) {
        for (int64_t row = GridCellOf(rect.top, level); row <= GridCellOf(rect.bottom, level); ++row) {
            std::vector<Entry>* cell = cells.Find(GridKey(column, row));
            if (!cell) continue;
            std::vector<Entry>& entries = *cell;
            const auto at = std::find_if(entries.begin(), entries.end(), [instance](const Entry& entry) {
                return entry.instance == instance;
            });
            if (at == entries.end()) continue;
            *at = entries.back();
            entries.pop_back();
            removed = true;
            // Cells left empty stay in the table until there are many of them.
            if (entries.empty() && ++emptiedCells_[level] > cells.Count() / 2 + 64) {
                cells.Purge([](const std::vector<Entry>& kept) { return !kept.empty(); });
                emptiedCells_[level] = 0;
            }
        }
    }
    if (removed && --entryCounts_[level] == 0) levelsInUse_ &= ~(1u << level);
}

bool RTreeGrid::Collect(const RTreeRect& rect, std::vector<CInstance*>& found) const {
    int64_t cellsToVisit = 0;
    for (uint32_t levels = levelsInUse_; levels; levels &= levels - 1) {
        const int32_t level = std::countr_zero(levels);
        cellsToVisit += (GridCellOf(rect.right, level) - GridCellOf(rect.left, level) + 1) *
                        (GridCellOf(rect.bottom, level) - GridCellOf(rect.top, level) + 1);
        if (cellsToVisit > GridCellsPerSearchLimit) return false;
    }
    for (uint32_t levels = levelsInUse_; levels; levels &= levels - 1) {
        const int32_t level = std::countr_zero(levels);
        const Cells& cells = levels_[level];
        for (int64_t column = GridCellOf(rect.left, level); column <= GridCellOf(rect.right, level);
             ++column) {
            for (int64_t row = GridCellOf(rect.top, level); row <= GridCellOf(rect.bottom, level); ++row) {
                const std::vector<Entry>* cell = cells.Find(GridKey(column, row));
                if (!cell) continue;
                for (const Entry& entry : *cell) {
                    if (!GridOverlap(entry.rect, rect)) continue;
                    // An entry in several cells is reported by the one cell holding the overlap's top left.
                    if (GridCellOf(std::max(entry.rect.left, rect.left), level) != column ||
                        GridCellOf(std::max(entry.rect.top, rect.top), level) != row)
                        continue;
                    found.push_back(entry.instance);
                }
            }
        }
    }
    return true;
}
