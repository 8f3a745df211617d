#pragma once
// Cells over the instance tree's entries, so that a search of a small rectangle costs the same however
// many entries the tree holds. Levels of square cells double in size from 64 pixels; an entry lies on
// the first level whose cells are as large as its box, in each of the (at most four) cells it overlaps.

#include <cstdint>
#include <vector>
#include "Object/RTree.h"
#include "Object/RTreeTable.h"

class RTreeGrid {
  public:
    void Insert(const RTreeRect& rect, CInstance* instance);
    void Remove(const RTreeRect& rect, CInstance* instance);
    // Appends every entry overlapping the rectangle, each once and in no set order. False, with nothing
    // appended, when the rectangle spans so many cells that the tree answers it faster.
    bool Collect(const RTreeRect& rect, std::vector<CInstance*>& found) const;

  private:
    struct Entry {
        RTreeRect rect;
        CInstance* instance;
    };
    using Cells = RTreeTable<uint64_t, std::vector<Entry>>;
    static constexpr int32_t LevelCount = 27; // the last level's cells span any 32-bit box

    Cells levels_[LevelCount];
    int32_t entryCounts_[LevelCount] = {};
    uint32_t levelsInUse_ = 0; // bit n: level n holds entries
    size_t emptiedCells_[LevelCount] = {};
};
