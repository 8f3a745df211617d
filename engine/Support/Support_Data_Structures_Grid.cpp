// The grid: cells stored row after row, operations over cells, rectangles, disks and other grids, the
// statistics, the searches, the shuffle and the row sort.
#include "Support/Support_Data_Structures.h"

#include "Value/ArgReaders.h"
#include "Value/ValueConversion.h"
#include "Value/Value_Compare.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Platform/Support_OutOfMemory.h"
#include "Support/Support_Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Holds a two-dimensional block of script values and the operations scripts run over it. A region
// call turns its corners or its disk into a clamped range, and one of the two walks hands the
// cells in that range to a visitor, column by column. The visitor changes the cell, adds it up,
// keeps the best one or stops at a match, so the walk order decides which of several equal cells
// is reported. Storage is replaced in SetSize, which drops the old contents; Resize and Copy are
// built on it and put values back afterwards.
constexpr const char* GridTag = "Support_Data_Structures";

bool IsString(const ScriptValue* value) {
    return value->kind == VALUE_STRING;
}

// A real is read straight from the value, and other kinds go through the conversion. The cast is
// there because ValueToReal takes a non-const pointer.
double NumberOf(const ScriptValue* value) {
    return value->kind == VALUE_REAL ? value->real : ValueToReal(const_cast<ScriptValue*>(value));
}

// A missing string object counts as empty text on either side. The joined text is built before the
// cell is changed, because the cell's own text is one of the two inputs.
void AddStrings(ScriptValue* cell, const ScriptValue* value) {
    const char* a = cell->str ? cell->str->text : nullptr;
    const char* b = value->str ? value->str->text : nullptr;
    char* joined = StringConcat(a ? a : "", b ? b : "");
    ValueAdoptString(cell, joined);
}

// Mixed kinds are settled here for cell, region, disk and grid operations alike. Adding 3 to 2
// gives 5 and adding "b" to "a" gives "ab", but adding 3 to "a" replaces the cell with 3. An
// unknown operation leaves the cell alone.
void ApplyOperation(int32_t operation, ScriptValue* cell, const ScriptValue* value) {
    switch (operation) {
    case DS_GRID_SET:
        DS_StoreCopy(cell, value);
        break;
    case DS_GRID_ADD:
        if (IsString(cell) && IsString(value)) {
            AddStrings(cell, value);
        } else if (!IsString(cell) && !IsString(value)) {
            // The sum is taken before the release because both operands must still be intact; when
            // a grid region is added onto itself in place, cell and value are the same object.
            const double sum = NumberOf(cell) + NumberOf(value);
            ValueRelease(cell);
            ValueSetReal(cell, sum);
        } else {
            DS_StoreCopy(cell, value);
        }
        break;
    case DS_GRID_MULTIPLY:
        // There is no product with a string, so if either side is one the cell keeps its value.
        if (!IsString(cell) && !IsString(value)) {
            const double product = NumberOf(cell) * NumberOf(value);
            ValueRelease(cell);
            ValueSetReal(cell, product);
        }
        break;
    default:
        break;
    }
}

// A rectangle of two corners in any order, clamped to the grid; possibly empty.
struct Area {
    // Both corners are inclusive. The area is empty when x1 > x2 or y1 > y2, which is how a
    // rectangle wholly outside the grid comes out.
    int32_t x1, y1, x2, y2;
};

// On a grid 5 wide, the corners 7 and -2 become columns 0 to 4, while 6 and 9 become 6 to 4, which
// the walk treats as empty.
Area Rectangle(const CDS_Grid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)),
            std::min(grid->width - 1, std::max(x1, x2)), std::min(grid->height - 1, std::max(y1, y2))};
}

// Walks the cells column by column (x outer, y inner, both ascending); the visitor answers false to stop.
template <typename Visit> void WalkRectangle(CDS_Grid* grid, const Area& area, Visit visit) {
    // A grid of many columns and no rows has nothing to walk, however wide it is.
    if (area.x1 > area.x2 || area.y1 > area.y2) return;
    for (int32_t x = area.x1; x <= area.x2; ++x)
        for (int32_t y = area.y1; y <= area.y2; ++y)
            if (!visit(x, y, grid->Cell(x, y))) return;
}

// The candidates of a disk, in the same order; a cell belongs when its integer position is within r.
template <typename Visit> void WalkDisk(CDS_Grid* grid, double xm, double ym, double r, Visit visit) {
    // The bounds are rounded outwards, so they may take in cells beyond the radius that the
    // distance test then drops. With xm 2 and r 1.5 on a grid 5 wide, the columns run from 0 to 4,
    // and column 0 fails because 4 is more than 2.25.
    const double left = std::max(0.0, std::floor(xm - r)),
                 right = std::min(grid->width - 1.0, std::ceil(xm + r));
    const double top = std::max(0.0, std::floor(ym - r)),
                 bottom = std::min(grid->height - 1.0, std::ceil(ym + r));
    // This test must come before the casts below. A disk far outside the grid leaves a bound that
    // may not fit an int32, and only a range that passes here is known to lie within the grid on
    // both sides.
    if (!(left <= right && top <= bottom)) return;
    for (int32_t x = int32_t(left); x <= int32_t(right); ++x) {
        for (int32_t y = int32_t(top); y <= int32_t(bottom); ++y) {
            const double dx = x - xm, dy = y - ym;
            // A cell at exactly distance r belongs. The visitor runs only for cells that pass the
            // distance test, and its false ends both loops.
            if (r * r >= dx * dx + dy * dy && !visit(x, y, grid->Cell(x, y))) return;
        }
    }
}

// Counts cells of kind VALUE_REAL alone. Strings and the integer kinds add neither to the sum nor
// to the count, so they do not pull a mean down.
struct NumberSum {
    double sum = 0;
    int32_t count = 0;
    bool Add(const ScriptValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->real;
            ++count;
        }
        // The answer is true for skipped cells too, so the walk goes on to the end.
        return true;
    }
};

// The best cell of a walk by Value_Compare; with checking on, a mix of strings and other kinds is noted.
struct Extreme {
    // Turns one comparison into both searches: with best 3 and a new cell 5, sign 1 takes the 5
    // and sign -1 keeps the 3.
    int32_t sign; // 1 maximum, -1 minimum
    const ScriptValue* best = nullptr;
    bool mixed = false;
    bool Visit(const ScriptValue* cell) {
        if (!best) {
            best = cell;
            return true;
        }
        // Testing against the current best is enough to notice a mix. The best is itself a cell
        // already seen, so the first cell of the other sort meets a best of the first sort.
        if (DS_GridChecking && IsString(cell) != IsString(best)) mixed = true;
        // The comparison is strict, so among equal cells the first in walk order stays.
        if (sign * Value_Compare(best, cell, DS_Precision) < 0) best = cell;
        return true;
    }
    // After an empty walk there is no best cell, and the result keeps whatever the caller had put
    // in it.
    void Finish(ScriptValue* result, const char* warning) const {
        if (!best) return;
        if (mixed) ErrorConsole->Output("%s", warning);
        DS_StoreCopy(result, best);
    }
};

const char* const MaxWarning =
    "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
const char* const MinWarning =
    "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n";
const char* const DiskMinWarning =
    "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n";

// The first cell equal to the value, by the walk's order.
struct Search {
    // Both coordinates stay -1 until a match, so callers can test x alone. Visit answers false on
    // the match, which ends the walk and keeps a later equal cell from replacing it.
    const ScriptValue* value;
    int32_t x = -1, y = -1;
    bool Visit(int32_t cx, int32_t cy, const ScriptValue* cell) {
        if (Value_Compare(cell, value, DS_Precision) != 0) return true;
        x = cx;
        y = cy;
        return false;
    }
};

} // namespace

// A constructor cannot return the refusal of SetSize, so DS_GridCreate tests the size before it
// builds a grid.
CDS_Grid::CDS_Grid(int32_t newWidth, int32_t newHeight) {
    SetSize(newWidth, newHeight);
}

CDS_Grid::~CDS_Grid() {
    Free();
}

// Gives the grid new storage and keeps none of the old values; Resize is the call that does. A
// refused size changes nothing, since the test comes before any release.
bool CDS_Grid::SetSize(int32_t newWidth, int32_t newHeight) {
    // The product is taken in 64 bits because 65536 by 65536 would overflow an int32 before it
    // could be compared with the limit.
    if (newWidth < 0 || newHeight < 0 || int64_t(newWidth) * newHeight > DS_MAX_SLOTS) return false;
    const int64_t cellCount = int64_t(newWidth) * newHeight;
    // This loop needs the old width and height, so the members may change only after it.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        ValueFree(&cells[i]);
    MemoryManager_Free(cells);
    cells = nullptr;
    // A grid with a zero side keeps its width and height but has a null cell block, so code that
    // uses cells directly must allow for that.
    if (cellCount > 0) {
        const size_t bytes = size_t(cellCount) * sizeof(ScriptValue);
        cells = static_cast<ScriptValue*>(MemoryManager_Alloc(uint32_t(bytes), GridTag, __LINE__, true));
        if (!cells) OutOfMemory_Handler(bytes); // zero bytes are the number 0
    }
    width = newWidth;
    height = newHeight;
    return true;
}

// The old storage is parked in a local grid, which leaves this one 0 by 0, so SetSize has nothing
// to release. On success the local's destructor disposes of the old cells; on refusal the swaps
// are undone and the local is empty again.
bool CDS_Grid::Resize(int32_t newWidth, int32_t newHeight) {
    CDS_Grid old(0, 0);
    std::swap(old.cells, cells);
    std::swap(old.width, width);
    std::swap(old.height, height);
    if (!SetSize(newWidth, newHeight)) {
        std::swap(old.cells, cells);
        std::swap(old.width, width);
        std::swap(old.height, height);
        return false;
    }
    // Only the overlap is copied. Going from 3 by 2 to 2 by 4 keeps columns 0 and 1 of rows 0 and
    // 1, and the new rows stay at the number 0.
    for (int32_t y = 0; y < std::min(height, old.height); ++y)
        for (int32_t x = 0; x < std::min(width, old.width); ++x)
            CGrid_SetCell(this, x, y, old.Cell(x, y));
    return true;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    // Copying a grid onto itself has to stop here, because SetSize would release the cells that
    // are about to be read.
    if (!source || source == this) return;
    SetSize(source->width, source->height);
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        DS_StoreCopy(&cells[i], &source->cells[i]);
}

void CDS_Grid::Clear(const ScriptValue* value) {
    if (!cells) return;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            DS_StoreCopy(Cell(x, y), value);
}

// The id serves only the message. A position outside the grid is reported and nothing is written,
// whereas CGrid_SetCell merely answers false.
void CDS_Grid::CellOp(int32_t id, int32_t operation, int32_t x, int32_t y, const ScriptValue* value) {
    if (!Inside(x, y)) {
        ErrorConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y,
                             width, height);
        return;
    }
    ApplyOperation(operation, Cell(x, y), value);
}

void CDS_Grid::RegionOp(int32_t operation, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        const ScriptValue* value) {
    WalkRectangle(this, Rectangle(this, x1, y1, x2, y2), [&](int32_t, int32_t, ScriptValue* cell) {
        ApplyOperation(operation, cell, value);
        return true;
    });
}

void CDS_Grid::DiskOp(int32_t operation, double xm, double ym, double r, const ScriptValue* value) {
    WalkDisk(this, xm, ym, r, [&](int32_t, int32_t, ScriptValue* cell) {
        ApplyOperation(operation, cell, value);
        return true;
    });
}

// Applies a source rectangle to this grid with its low corner placed at (xpos, ypos). The source
// may be this same grid, with overlapping areas. The arithmetic is done in 64 bits so that
// negating or adding extreme positions cannot overflow.
void CDS_Grid::GridRegionOp(int32_t operation, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t xpos, int32_t ypos) {
    if (!source) return;
    int64_t sx1 = std::max(0, std::min(x1, x2)), sx2 = std::min(source->width - 1, std::max(x1, x2));
    int64_t sy1 = std::max(0, std::min(y1, y2)), sy2 = std::min(source->height - 1, std::max(y1, y2));
    int64_t dx = xpos, dy = ypos;
    // A negative destination cuts the matching part off the source. With source columns 0 to 4 and
    // xpos -2, sx1 becomes 2 and dx becomes 0, so column 2 lands in column 0.
    if (dx < 0) {
        sx1 -= dx;
        dx = 0;
    }
    if (dy < 0) {
        sy1 -= dy;
        dy = 0;
    }
    // Trims the far side to what fits. Continuing with source columns 2 to 4, dx 0 and a
    // destination 2 wide, sx2 becomes 3. A destination beyond the grid drives sx2 below sx1, and
    // the test after this ends the call.
    if (sx2 - sx1 + dx > width - 1) sx2 = width - dx + sx1 - 1;
    if (sy2 - sy1 + dy > height - 1) sy2 = height - dy + sy1 - 1;
    if (sx1 > sx2 || sy1 > sy2) return;
    // Walking away from the destination corner reads every source cell before a move within one grid
    // overwrites it.
    const bool xDown = sx1 < dx, yDown = sy1 < dy;
    for (int64_t i = 0; i <= sx2 - sx1; ++i) {
        // Moving columns 0 to 3 of one grid to column 1 has sx1 0 below dx 1, so column 3 is read
        // first and written to 4, then 2 to 3, and no column is overwritten before it is read.
        const int64_t sx = xDown ? sx2 - i : sx1 + i;
        for (int64_t j = 0; j <= sy2 - sy1; ++j) {
            const int64_t sy = yDown ? sy2 - j : sy1 + j;
            const int64_t tx = dx + sx - sx1, ty = dy + sy - sy1;
            if (sx < 0 || sy < 0 || tx < 0 || ty < 0 || tx >= width || ty >= height || sx >= source->width ||
                sy >= source->height)
                continue;
            ApplyOperation(operation, Cell(int32_t(tx), int32_t(ty)), source->Cell(int32_t(sx), int32_t(sy)));
        }
    }
}

// Unlike GetDiskSum, which skips cells that are not VALUE_REAL, this converts each cell through
// ArgReal. An empty rectangle gives 0.
void CDS_Grid::GetSum(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    WalkRectangle(this, Rectangle(this, x1, y1, x2, y2), [&](int32_t, int32_t, ScriptValue* cell) {
        sum += ArgReal(cell, 0); // a cell that is no number is the script's error, as an argument would be
        return true;
    });
    ValueRelease(result);
    ValueSetReal(result, sum);
}

// The divisor is the number of real cells, not the size of the area: 2, "a" and 4 give 6 / 2 = 3.
// With no real cell the answer is 0, which also avoids dividing by zero.
void CDS_Grid::GetMean(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    NumberSum numbers;
    WalkRectangle(this, Rectangle(this, x1, y1, x2, y2),
                  [&](int32_t, int32_t, ScriptValue* cell) { return numbers.Add(cell); });
    ValueRelease(result);
    ValueSetReal(result, numbers.count ? numbers.sum / numbers.count : 0);
}

// An empty rectangle leaves the result untouched, so the caller must set a default beforehand. The
// same holds for the other maximum and minimum calls.
void CDS_Grid::GetMax(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme extreme{1};
    WalkRectangle(this, Rectangle(this, x1, y1, x2, y2),
                  [&](int32_t, int32_t, ScriptValue* cell) { return extreme.Visit(cell); });
    extreme.Finish(result, MaxWarning);
}

void CDS_Grid::GetMin(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme extreme{-1};
    WalkRectangle(this, Rectangle(this, x1, y1, x2, y2),
                  [&](int32_t, int32_t, ScriptValue* cell) { return extreme.Visit(cell); });
    extreme.Finish(result, MinWarning);
}

void CDS_Grid::GetDiskSum(ScriptValue* result, double xm, double ym, double r) {
    NumberSum numbers;
    WalkDisk(this, xm, ym, r, [&](int32_t, int32_t, ScriptValue* cell) { return numbers.Add(cell); });
    ValueRelease(result);
    ValueSetReal(result, numbers.sum);
}

// As in GetMean, cells that are not VALUE_REAL count on neither side of the division, and a disk
// without real cells gives 0.
void CDS_Grid::GetDiskMean(ScriptValue* result, double xm, double ym, double r) {
    NumberSum numbers;
    WalkDisk(this, xm, ym, r, [&](int32_t, int32_t, ScriptValue* cell) { return numbers.Add(cell); });
    ValueRelease(result);
    ValueSetReal(result, numbers.count ? numbers.sum / numbers.count : 0);
}

void CDS_Grid::GetDiskMax(ScriptValue* result, double xm, double ym, double r) {
    Extreme extreme{1};
    WalkDisk(this, xm, ym, r, [&](int32_t, int32_t, ScriptValue* cell) { return extreme.Visit(cell); });
    extreme.Finish(result, MaxWarning);
}

void CDS_Grid::GetDiskMin(ScriptValue* result, double xm, double ym, double r) {
    Extreme extreme{-1};
    WalkDisk(this, xm, ym, r, [&](int32_t, int32_t, ScriptValue* cell) { return extreme.Visit(cell); });
    extreme.Finish(result, DiskMinWarning);
}

namespace {

// The existence, x and y queries each run this search afresh. They agree on one cell because the
// walk order is fixed: a value at (2,0) and at (1,3) is reported at (1,3), since column 1 comes
// first.
Search SearchRectangle(CDS_Grid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const ScriptValue* value) {
    Search search{value};
    WalkRectangle(grid, Rectangle(grid, x1, y1, x2, y2),
                  [&](int32_t x, int32_t y, ScriptValue* cell) { return search.Visit(x, y, cell); });
    return search;
}

Search SearchDisk(CDS_Grid* grid, double xm, double ym, double r, const ScriptValue* value) {
    Search search{value};
    WalkDisk(grid, xm, ym, r,
             [&](int32_t x, int32_t y, ScriptValue* cell) { return search.Visit(x, y, cell); });
    return search;
}

} // namespace

void CDS_Grid::ValueExists(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const ScriptValue* value) {
    ValueAssignReal(result, SearchRectangle(this, x1, y1, x2, y2, value).x >= 0 ? 1 : 0);
}

// Gives -1 when the value is not in the rectangle, as does ValueY.
void CDS_Grid::ValueX(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const ScriptValue* value) {
    ValueAssignReal(result, SearchRectangle(this, x1, y1, x2, y2, value).x);
}

void CDS_Grid::ValueY(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const ScriptValue* value) {
    ValueAssignReal(result, SearchRectangle(this, x1, y1, x2, y2, value).y);
}

void CDS_Grid::ValueDiskExists(ScriptValue* result, double xm, double ym, double r,
                               const ScriptValue* value) {
    ValueAssignReal(result, SearchDisk(this, xm, ym, r, value).x >= 0 ? 1 : 0);
}

void CDS_Grid::ValueDiskX(ScriptValue* result, double xm, double ym, double r, const ScriptValue* value) {
    ValueAssignReal(result, SearchDisk(this, xm, ym, r, value).x);
}

void CDS_Grid::ValueDiskY(ScriptValue* result, double xm, double ym, double r, const ScriptValue* value) {
    ValueAssignReal(result, SearchDisk(this, xm, ym, r, value).y);
}

// Makes eight swap attempts per cell, so a 3 by 2 grid takes 48 rounds. Each attempt exchanges two
// cells at random positions anywhere in the grid.
void CDS_Grid::Shuffle() {
    if (width <= 0 || height <= 0) return;
    for (int64_t round = 0; round < int64_t(width) * height * 8; ++round) {
        const int32_t a = int32_t(Random_Int(width)), b = int32_t(Random_Int(width));
        const int32_t c = int32_t(Random_Int(height)), d = int32_t(Random_Int(height));
        // The four draws are already made when a round is skipped, so the number of random values
        // used depends on the grid's size alone.
        if (a == b && c == d) continue;
        DS_SwapValues(Cell(a, c), Cell(b, d));
    }
}

// Reorders whole rows by the values in one column. Direction 1 sorts ascending and -1 descending,
// and rows that compare equal keep their order. Row numbers are sorted first, so the cells stay in
// place while they are being compared.
void CDS_Grid::SortColumn(int32_t column, int32_t direction) {
    if (column < 0 || column >= width || height < 2) return;
    std::vector<int32_t> rows(static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r)
        rows[size_t(r)] = r;
    // A stable merge sort: it never reads outside the rows, whatever the comparison answers.
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t p, int32_t q) {
        return direction * Value_Compare(Cell(column, p), Cell(column, q), DS_Precision) < 0;
    });
    std::vector<ScriptValue> copy(size_t(width) * size_t(height));
    // The cells go to a scratch block first, since filling a row in place would destroy one still
    // needed. For column values 30, 10, 20 the sorted numbers are 1, 2, 0, so row 0 receives old
    // row 1.
    DS_MoveValues(copy.data(), cells, width * height);
    for (int32_t r = 0; r < height; ++r)
        DS_MoveValues(Cell(0, r), &copy[size_t(rows[size_t(r)]) * size_t(width)], width);
}

bool CGrid_SetCell(CDS_Grid* grid, int x, int y, const ScriptValue* value) {
    if (!grid || !value || !grid->Inside(x, y)) return false;
    DS_StoreCopy(grid->Cell(x, y), value);
    return true;
}
