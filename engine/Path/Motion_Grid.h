#pragma once
// Motion-planning grids: a rectangle of the room cut into equal cells, each free (0) or forbidden
// (negative), searched breadth first for a shortest route of cells that is written into a path. A grid's
// id is its slot in the grid table.

#include <cstddef>
#include <cstdint>
#include <vector>

class CPath;

class CGrid {
  public:
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    int32_t HCells() const { return hcells_; }
    int32_t VCells() const { return vcells_; }
    // The cell's value; -1 outside the grid.
    int32_t GetCell(int32_t h, int32_t v) const;
    // Outside the grid nothing changes.
    void SetCell(int32_t h, int32_t v, int32_t value);
    void SetAll(int32_t value);
    // Every cell the rectangle (room coordinates, corners in any order) touches.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Forbids the cells of the object's (or instance's) instances: those their boxes touch, or with
    // precise only the free ones their shapes meet.
    void AddInstances(int32_t target, bool precise);
    // A route from start to goal through free cells into the path (straight, open): the start point,
    // the centres of the cells between, the goal point. False when there is none.
    bool FindPath(CPath& path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                  bool allowDiagonal);
    // Forbidden cells red, free ones green.
    void Draw() const;

  private:
    struct Cell {
        int32_t h, v;
    };
    int64_t IndexOf(int32_t h, int32_t v) const { return int64_t(h) * vcells_ + v; }
    bool Inside(int32_t h, int32_t v) const { return h >= 0 && h < hcells_ && v >= 0 && v < vcells_; }
    // The cell holding the room point; false when the point lies outside the grid.
    bool CellAt(int32_t x, int32_t y, Cell& cell) const;
    // Inside the grid and not yet reached: free.
    bool Open(int32_t h, int32_t v) const { return Inside(h, v) && cells_[size_t(IndexOf(h, v))] == 0; }
    void Reach(int32_t h, int32_t v, int32_t distance);
    bool Search(Cell start, Cell goal, bool allowDiagonal);
    Cell StepBack(Cell from, bool allowDiagonal) const;
    void ForgetSearch();

    int32_t left_, top_;
    int32_t cellWidth_, cellHeight_;
    int32_t hcells_, vcells_;
    std::vector<int32_t> cells_; // column h, row v at h * vcells + v
};

// A new grid in the lowest free slot; -1 (with a message) for a cell size below 1, a negative count or
// more cells than a data-structure grid may hold.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
// Null for an id outside the table or an empty slot.
CGrid* MPGrid_Data(int32_t id);
void MPGrid_DestroyAll();
// The search queue's room, kept between searches (0 before the first).
int32_t MPGrid_QueueCapacity();
