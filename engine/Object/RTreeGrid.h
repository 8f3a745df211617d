#pragma once
// Cells over the instance tree's entries, so that a search of a small rectangle costs the same however
// many entries the tree holds. Levels of square cells double in size from 64 pixels; an entry lies on
// the first level whose cells are as large as its box, in each of the (at most four) cells it overlaps.
// Cells lie in blocks of 8 by 8 that hold their first entries inline, so that the cells of one search
// are a few cache lines of one block rather than scattered allocations.

#include <cstdint>
#include <memory>
#include <vector>
#include "Object/RTree.h"
#include "Object/RTreeTable.h"

class RTreeGrid {
  public:
    // Entries are named by their slots in the tree's table of records.
    void Insert(const RTreeRect& rect, uint32_t slot);
    void Remove(const RTreeRect& rect, uint32_t slot);
    // Remove and Insert; an entry that stays in the same cells only has its rectangle rewritten.
    void Move(const RTreeRect& from, const RTreeRect& to, uint32_t slot);
    // Appends the slot of every entry overlapping the rectangle, each once and in no set order. False,
    // with nothing appended, when the rectangle spans so many cells that the tree answers it faster.
    bool Collect(const RTreeRect& rect, std::vector<uint32_t>& found) const;

    static constexpr int32_t BlockShift = 3; // blocks of 8 by 8 cells
    static constexpr int32_t BlockSide = 1 << BlockShift;

  private:
    struct Entry {
        RTreeRect rect;
        uint32_t slot;
    };
    // A cell's entries: the first few inline, the rest in an overflow array; order is not kept. Five
    // entries fill the cell's two cache lines.
    struct alignas(64) Cell {
        static constexpr uint32_t InlineCount = 5;
        uint32_t count = 0;
        Entry near[InlineCount];
        std::vector<Entry> far;

        Entry& At(uint32_t i) { return i < InlineCount ? near[i] : far[i - InlineCount]; }
        const Entry& At(uint32_t i) const { return i < InlineCount ? near[i] : far[i - InlineCount]; }
        void Push(const Entry& entry);
        // The slot's place among the entries, or count when the cell does not hold it.
        uint32_t IndexOf(uint32_t slot) const;
        void RemoveAt(uint32_t i);
    };
    static_assert(sizeof(Cell) == 128, "a cell spans two cache lines");
    struct Block {
        Cell cells[BlockSide * BlockSide];
        int32_t entryCount = 0;
    };

    static constexpr int32_t LevelCount = 27; // the last level's cells span any 32-bit box
    using Blocks = RTreeTable<uint64_t, std::unique_ptr<Block>>;

    // The cells of one level; the block last looked up is kept at hand, as a search's cells mostly share
    // one.
    class Level {
      public:
        const Cell* Find(int64_t column, int64_t row) const;
        void Add(int64_t column, int64_t row, const Entry& entry);
        // False when the cell does not hold the instance.
        bool Drop(int64_t column, int64_t row, uint32_t slot);
        // The slot's entry in the cell, or null.
        Entry* EntryOf(int64_t column, int64_t row, uint32_t slot);

        // Asks the memory for the cells under the rectangle at once, before they are read one by one.
        void PrefetchCells(const RTreeRect& rect, int32_t level) const;

      private:
        Block* FindBlock(int64_t column, int64_t row) const;
        Blocks blocks_;
        size_t emptiedBlocks_ = 0; // blocks left without entries, dropped all at once when many
        mutable uint64_t lastKey_ = 0;
        mutable Block* lastBlock_ = nullptr;
    };

    Level levels_[LevelCount];
    int32_t entryCounts_[LevelCount] = {};
    uint32_t levelsInUse_ = 0; // bit n: level n holds entries
};
