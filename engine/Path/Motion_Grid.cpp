/*
 * Keeps grids of cells laid over a room area and finds routes through them. A negative cell is
 * forbidden, and positive values serve as step distances while a search runs. FindPath spreads
 * outward from the start cell through one shared queue, walks back from the goal along falling
 * distances, writes the route into a path and then clears the distances again. Because the queue
 * is shared and the distances live in the cells themselves, searches must run one at a time. The
 * MPGrid functions hand out slot indices as ids and own the grids.
 */
#include "Path/Motion_Grid.h"

#include "Graphics/Graphics_Draw.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Path/Path_Class.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace {

// In the 0xBBGGRR order of script colours, 255 fills the red byte and 32768 (0x8000) sets green to
// 128.
constexpr uint32_t kColourRed = 255;
constexpr uint32_t kColourGreen = 32768;
constexpr uint32_t kFirstQueueCapacity = 4096;

std::vector<std::unique_ptr<CGrid>> g_grids;

// One ring of cell indices serves every search; its room is kept and doubles when it fills.
class SearchQueue {
  public:
    // Only the positions are cleared; the ring keeps its size for the next search.
    void Reset() { head_ = tail_ = count_ = 0; }
    bool Empty() const { return count_ == 0; }
    void Push(int32_t cell) {
        if (ring_.empty()) ring_.assign(kFirstQueueCapacity, 0);
        // One entry stays unused so that a full ring never has head and tail equal: 4096 entries
        // hold 4095 cells, and the next push grows the ring first.
        if (((head_ + 1) & Mask()) == tail_) Grow();
        ring_[head_] = cell;
        head_ = (head_ + 1) & Mask();
        ++count_;
    }
    int32_t Pop() {
        // There is no check for an empty ring here, so the caller must ask Empty first.
        const int32_t cell = ring_[tail_];
        tail_ = (tail_ + 1) & Mask();
        --count_;
        return cell;
    }
    size_t Capacity() const { return ring_.size(); }

  private:
    // Masking stands in for a modulo and works only for powers of two, which starting at 4096 and
    // doubling guarantees.
    size_t Mask() const { return ring_.size() - 1; }
    // The waiting entries move to the front of a ring twice the size.
    void Grow() {
        std::vector<int32_t> bigger(ring_.size() * 2, 0);
        // The copy must come before the swap, because Mask still has to wrap by the old size while
        // the entries are read in waiting order.
        for (size_t i = 0; i < count_; ++i)
            bigger[i] = ring_[(tail_ + i) & Mask()];
        ring_.swap(bigger);
        tail_ = 0;
        head_ = count_;
    }

    std::vector<int32_t> ring_;
    size_t head_ = 0, tail_ = 0, count_ = 0;
};
SearchQueue g_queue;

// (a - origin) / size truncated toward zero, clamped into 0..cells - 1 by the caller.
int64_t CellSpan(int64_t a, int32_t origin, int32_t size) {
    // The subtraction runs in 64 bits, so coordinates at opposite ends of the 32-bit range do not
    // overflow.
    return (a - origin) / size;
}

// The count must be at least 1, since std::clamp needs its lower bound not to exceed the upper;
// callers leave early when the grid has no cells.
int32_t Clamp(int64_t value, int32_t count) {
    return int32_t(std::clamp<int64_t>(value, 0, int64_t(count) - 1));
}

} // namespace

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : left_(left), top_(top), cellWidth_(cellWidth), cellHeight_(cellHeight), hcells_(hcells),
      vcells_(vcells), cells_(size_t(int64_t(hcells) * vcells), 0) {}

int32_t CGrid::GetCell(int32_t h, int32_t v) const {
    return Inside(h, v) ? cells_[size_t(IndexOf(h, v))] : -1;
}

void CGrid::SetCell(int32_t h, int32_t v, int32_t value) {
    if (Inside(h, v)) cells_[size_t(IndexOf(h, v))] = value;
}

void CGrid::SetAll(int32_t value) {
    std::fill(cells_.begin(), cells_.end(), value);
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    if (cells_.empty()) return;
    // The corners may come in any order. With left 0 and cells 32 wide, x from 100 to 40 covers
    // columns 1 to 3.
    const int32_t h1 = Clamp(CellSpan(std::min(x1, x2), left_, cellWidth_), hcells_);
    const int32_t h2 = Clamp(CellSpan(std::max(x1, x2), left_, cellWidth_), hcells_);
    const int32_t v1 = Clamp(CellSpan(std::min(y1, y2), top_, cellHeight_), vcells_);
    const int32_t v2 = Clamp(CellSpan(std::max(y1, y2), top_, cellHeight_), vcells_);
    // A rectangle wholly before the grid still ends in column or row 0; one wholly after it ends in the last.
    for (int32_t h = h1; h <= h2; ++h)
        for (int32_t v = v1; v <= v2; ++v)
            SetCell(h, v, value);
}

void CGrid::AddInstances(int32_t target, bool precise) {
    if (cells_.empty()) return;
    InstanceIterator it;
    for (it.Begin(target, nullptr, nullptr, false); CInstance* instance = it.Current(); it.Next()) {
        if (instance->marked || instance->deactivated) continue;
        // The cell range below is read from the bounding box, so a stale one has to be recomputed
        // first.
        if (instance->bboxDirty) instance->Compute_BoundingBox(true);
        const int32_t h1 = Clamp(CellSpan(instance->bboxLeft, left_, cellWidth_), hcells_);
        const int32_t h2 = Clamp(CellSpan(instance->bboxRight, left_, cellWidth_), hcells_);
        const int32_t v1 = Clamp(CellSpan(instance->bboxTop, top_, cellHeight_), vcells_);
        const int32_t v2 = Clamp(CellSpan(instance->bboxBottom, top_, cellHeight_), vcells_);
        for (int32_t h = h1; h <= h2; ++h) {
            for (int32_t v = v1; v <= v2; ++v) {
                if (!precise) {
                    SetCell(h, v, -1);
                    continue;
                }
                // Cells that already hold a value are passed over, which spares the collision test
                // where an earlier instance has closed the cell.
                if (GetCell(h, v) != 0) continue;
                const float x1 = float(int64_t(left_) + int64_t(h) * cellWidth_);
                const float y1 = float(int64_t(top_) + int64_t(v) * cellHeight_);
                // The far edge is one less than the cell size, so a 32 wide cell at 64 is tested
                // from 64 to 95 and does not reach into its neighbour.
                if (instance->CollisionRectangle(x1, y1, x1 + float(cellWidth_ - 1),
                                                 y1 + float(cellHeight_ - 1), true))
                    SetCell(h, v, -1);
            }
        }
    }
}

bool CGrid::CellAt(int32_t x, int32_t y, Cell& cell) const {
    const int64_t dx = int64_t(x) - left_, dy = int64_t(y) - top_;
    // The range is checked before dividing, because division truncates toward zero: an offset of
    // -5 with cells 32 wide would otherwise land in column 0.
    if (dx < 0 || dx >= int64_t(hcells_) * cellWidth_ || dy < 0 || dy >= int64_t(vcells_) * cellHeight_)
        return false;
    cell = Cell{int32_t(dx / cellWidth_), int32_t(dy / cellHeight_)};
    return true;
}

void CGrid::Reach(int32_t h, int32_t v, int32_t distance) {
    // The distance is stored together with the queueing, since Search reads it back when the cell
    // is popped and adds one for the neighbours.
    cells_[size_t(IndexOf(h, v))] = distance;
    g_queue.Push(int32_t(IndexOf(h, v))); // the cell count fits an i32
}

bool CGrid::Search(Cell start, Cell goal, bool allowDiagonal) {
    // Distances begin at 1 and not 0, so that even the start cell is a positive mark which
    // ForgetSearch can recognise.
    Reach(start.h, start.v, 1);
    while (!g_queue.Empty()) {
        const int32_t index = g_queue.Pop();
        // Cells are numbered down each column: with 10 rows, index 23 is column 2, row 3.
        const auto h = int32_t(index / vcells_), v = int32_t(index % vcells_);
        if (h == goal.h && v == goal.v) return true;
        // All eight are judged before any is reached, so a diagonal needs both cells beside it open now.
        const bool left = Open(h - 1, v), right = Open(h + 1, v), up = Open(h, v - 1), down = Open(h, v + 1);
        const bool leftDown = Open(h - 1, v + 1), leftUp = Open(h - 1, v - 1);
        const bool rightDown = Open(h + 1, v + 1), rightUp = Open(h + 1, v - 1);
        // A diagonal step counts the same as a straight one, so the route found has the fewest
        // steps, not necessarily the least length.
        const int32_t next = cells_[size_t(index)] + 1;
        if (left) Reach(h - 1, v, next);
        if (right) Reach(h + 1, v, next);
        if (up) Reach(h, v - 1, next);
        if (down) Reach(h, v + 1, next);
        if (!allowDiagonal) continue;
        if (leftDown && left && down) Reach(h - 1, v + 1, next);
        if (leftUp && left && up) Reach(h - 1, v - 1, next);
        if (rightDown && right && down) Reach(h + 1, v + 1, next);
        if (rightUp && right && up) Reach(h + 1, v - 1, next);
    }
    // The queue ran dry, so no chain of steps leads from the start to the goal.
    return false;
}

// A neighbour one step nearer the start. A diagonal is taken only between two cells that are not
// forbidden, so the route never cuts the corner of a forbidden cell; the cell's own parent always is one.
CGrid::Cell CGrid::StepBack(Cell from, bool allowDiagonal) const {
    // The search raised the distance by one per step, so a cell marked 5 was reached from one
    // marked 4.
    const int32_t want = GetCell(from.h, from.v) - 1;
    const auto isWanted = [&](int32_t h, int32_t v) { return Inside(h, v) && GetCell(h, v) == want; };
    const Cell orthogonal[] = {
        {from.h - 1, from.v}, {from.h + 1, from.v}, {from.h, from.v - 1}, {from.h, from.v + 1}};
    // Straight neighbours are tried first, so a diagonal is taken only when no straight one has
    // the wanted distance.
    for (const Cell& c : orthogonal)
        if (isWanted(c.h, c.v)) return c;
    if (allowDiagonal) {
        const Cell diagonal[] = {{from.h - 1, from.v + 1},
                                 {from.h + 1, from.v + 1},
                                 {from.h - 1, from.v - 1},
                                 {from.h + 1, from.v - 1}};
        for (const Cell& c : diagonal)
            if (isWanted(c.h, c.v) && GetCell(c.h, from.v) >= 0 && GetCell(from.h, c.v) >= 0) return c;
    }
    // Returning the cell itself signals that no parent was found; FindPath stops its walk on that.
    return from;
}

void CGrid::ForgetSearch() {
    // Negative cells are left alone, so the forbidden ones survive a search.
    for (int32_t& cell : cells_)
        if (cell > 0) cell = 0;
}

bool CGrid::FindPath(CPath& path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool allowDiagonal) {
    // The previous search may have stopped at its goal with cells still waiting, and their indices
    // would leak into this one.
    g_queue.Reset();
    Cell start{}, goal{};
    if (!CellAt(xstart, ystart, start) || GetCell(start.h, start.v) < 0) return false;
    if (!CellAt(xgoal, ygoal, goal) || GetCell(goal.h, goal.v) < 0) return false;
    const bool found = Search(start, goal, allowDiagonal);
    if (found) {
        // The route is gathered from goal to start and reversed at the end. Its two ends are the
        // exact points asked for, not cell centres, so a start and goal in the same cell give just
        // these two points.
        std::vector<PathPoint> route{{float(xgoal), float(ygoal), 100}};
        Cell at = goal;
        while (at.h != start.h || at.v != start.v) {
            const Cell back = StepBack(at, allowDiagonal);
            if (back.h == at.h && back.v == at.v) break; // cannot happen: every reached cell has a parent
            at = back;
            // The start cell's centre is left out, as the exact start point is added after the
            // loop.
            if (at.h == start.h && at.v == start.v) break;
            // Cells in between contribute their centres: with left 0 and width 32, column 2 gives
            // 64 + 16 = 80.
            route.push_back(PathPoint{float(int64_t(left_) + int64_t(at.h) * cellWidth_ + cellWidth_ / 2),
                                      float(int64_t(top_) + int64_t(at.v) * cellHeight_ + cellHeight_ / 2),
                                      100});
        }
        route.push_back(PathPoint{float(xstart), float(ystart), 100});
        std::reverse(route.begin(), route.end());
        // The path is emptied only once a route exists, so a failed search leaves its old points
        // untouched.
        path.Clear();
        path.SetKind(0);
        path.SetClosed(false);
        path.AddPoints(route);
    }
    // This must follow a failed search too, or its distances would stay behind in the cells.
    ForgetSearch();
    return found;
}

void CGrid::Draw() const {
    for (int32_t h = 0; h < hcells_; ++h) {
        for (int32_t v = 0; v < vcells_; ++v) {
            const uint32_t colour = GetCell(h, v) < 0 ? kColourRed : kColourGreen;
            const float x1 = float(int64_t(left_) + int64_t(h) * cellWidth_);
            const float y1 = float(int64_t(top_) + int64_t(v) * cellHeight_);
            Draw_RectangleColour(x1, y1, x1 + float(cellWidth_), y1 + float(cellHeight_), colour, colour,
                                 colour, colour, 0);
        }
    }
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight) {
    // Cell sizes are used as divisors, so they must be at least 1. The product is taken in 64 bits
    // because 65536 by 65536 would overflow 32. Zero columns or rows are accepted and give a grid
    // without cells.
    if (cellWidth < 1 || cellHeight < 1 || hcells < 0 || vcells < 0 ||
        int64_t(hcells) * vcells > DS_MAX_SLOTS) {
        ReportScriptError("mp_grid_create :: invalid cell size or cell count", false);
        return -1;
    }
    std::unique_ptr<CGrid> grid;
    try {
        // The grid is built before a slot is chosen, so running out of memory leaves the table
        // unchanged.
        grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    } catch (const std::bad_alloc&) {
        ReportScriptError("mp_grid_create :: out of memory for the cells", false);
        return -1;
    }
    // The first slot emptied by MPGrid_Destroy is used again before the table grows.
    const auto slot = std::find(g_grids.begin(), g_grids.end(), nullptr);
    if (slot != g_grids.end()) {
        *slot = std::move(grid);
        return int32_t(slot - g_grids.begin());
    }
    g_grids.push_back(std::move(grid));
    return int32_t(g_grids.size() - 1);
}

void MPGrid_Destroy(int32_t id) {
    // The emptied slot stays in the table, so the ids of the other grids remain valid.
    if (MPGrid_Data(id)) g_grids[size_t(id)].reset();
}

CGrid* MPGrid_Data(int32_t id) {
    // The result is null both for an id outside the table and for a destroyed grid; the table
    // keeps ownership of what it returns.
    return id >= 0 && size_t(id) < g_grids.size() ? g_grids[size_t(id)].get() : nullptr;
}

void MPGrid_DestroyAll() {
    // The search queue is not part of this and keeps its room.
    g_grids.clear();
    g_grids.shrink_to_fit();
}

int32_t MPGrid_QueueCapacity() {
    // This is 0 until the first cell is pushed, then 4096 or a doubling of it.
    return int32_t(g_queue.Capacity());
}
