// The ds_grid_* built-ins, the cell accessors of compiled code and the switch between checked and fast
// single-cell access.
#include "Function/Function_Data_Structures.h"

#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Function/Function_Data_Structures_Args.h"
#include "Base/Console.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Looks the id up and reports a bad one in the same step, so callers only have to skip their work
// on null. The index is there for the built-ins that take two grids, whose source id sits in
// args[1].
CDS_Grid* ArgGrid(ScriptValue* args, int32_t index = 0) {
    return DS_ArgStructure(DS_Grids, args, index);
}

// Only prints; the caller decides what the script gets instead. The grid must have been found
// already, because its width and height are printed beside the rejected cell.
void ReportOutside(bool writing, int32_t id, int32_t x, int32_t y, const CDS_Grid* grid) {
    if (writing)
        ErrorConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y,
                             grid->width, grid->height);
    else
        ErrorConsole->Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", id, x, y,
                             grid->width, grid->height);
}

// The cell a checked write may change, or null after the bad-id report or the writing message.
ScriptValue* CheckedCell(int32_t id, int32_t x, int32_t y) {
    CDS_Grid* grid = DS_Grids.Get(id);
    if (!grid) {
        DS_ReportBadIndex();
        return nullptr;
    }
    // Cell is asked only after Inside has accepted the pair. A rejected write ends here with the
    // message, and the null tells the caller to leave the grid alone.
    if (!grid->Inside(x, y)) {
        ReportOutside(true, id, x, y, grid);
        return nullptr;
    }
    return grid->Cell(x, y);
}

// Indexes the table and the grid with no test at all. The id must name a live grid and x and y
// must lie inside it, since an emptied slot would be dereferenced on the next line.
ScriptValue* FastCell(ScriptValue* args) {
    CDS_Grid* grid = DS_Grids.items[ArgInt32(args, 0)];
    return grid->Cell(ArgInt32(args, 1), ArgInt32(args, 2));
}

// The id is an integer that goes to the script as a real; the other built-ins turn it back with
// ArgInt32.
DS_BUILTIN(F_DsGridCreate) {
    ValueAssignReal(result, DS_GridCreate(ArgInt32(args, 0), ArgInt32(args, 1)));
}

// Stricter than the quiet destroy of lists and maps: the grid is looked up first, so an id whose
// slot is empty is reported even when it lies inside the table.
DS_BUILTIN(F_DsGridDestroy) {
    if (ArgGrid(args)) DS_GridDestroy(ArgInt32(args, 0));
}

// Both grids are looked up before either is tested. Two bad ids therefore give one report, and a
// bad source leaves the destination unchanged.
DS_BUILTIN(F_DsGridCopy) {
    const int32_t destinationId = ArgInt32(args, 0), sourceId = ArgInt32(args, 1);
    CDS_Grid* destination = DS_Grids.Get(destinationId);
    CDS_Grid* source = DS_Grids.Get(sourceId);
    if (!destination || !source)
        DS_ReportBadIndex();
    else
        destination->Copy(source);
}

DS_BUILTIN(F_DsGridResize) {
    if (CDS_Grid* grid = ArgGrid(args)) grid->Resize(ArgInt32(args, 1), ArgInt32(args, 2));
}

// The 0 goes in before the lookup, so after a bad id the script still reads a number.
// F_DsGridHeight keeps the same order.
DS_BUILTIN(F_DsGridWidth) {
    ValueAssignReal(result, 0);
    if (CDS_Grid* grid = ArgGrid(args)) ValueAssignReal(result, grid->width);
}

DS_BUILTIN(F_DsGridHeight) {
    ValueAssignReal(result, 0);
    if (CDS_Grid* grid = ArgGrid(args)) ValueAssignReal(result, grid->height);
}

// The fill value is passed on as a whole script value, not reduced to a number, so a grid can be
// filled with text as well.
DS_BUILTIN(F_DsGridClear) {
    if (CDS_Grid* grid = ArgGrid(args)) grid->Clear(&args[1]);
}

// Serves ds_grid_set until DS_SetGridChecking puts the fast form in its place. When the check
// fails, neither the grid nor the result changes.
DS_BUILTIN(F_DsGridSetChecked) {
    if (ScriptValue* cell = CheckedCell(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2)))
        DS_StoreCopy(cell, &args[3]);
}

// Reached under the name ds_grid_set only while checking is off; the caller then owes FastCell a
// live grid and a cell inside it.
DS_BUILTIN(F_DsGridSetFast) {
    DS_StoreCopy(FastCell(args), &args[3]);
}

// Hands back the value just stored: with 5 in the cell and 6 given, the result is 6. A failed
// check leaves the result as the caller set it.
DS_BUILTIN(F_DsGridSetPre) {
    if (ScriptValue* cell = CheckedCell(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2))) {
        DS_StoreCopy(cell, &args[3]);
        DS_StoreCopy(result, &args[3]);
    }
}

DS_BUILTIN(F_DsGridSetPost) {
    if (ScriptValue* cell = CheckedCell(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2))) {
        // The old value has to leave the cell before the new one goes in. With 5 in the cell and 6
        // given, the result gets 5 and the cell ends as 6; in the other order both would be 6.
        DS_StoreCopy(result, cell);
        DS_StoreCopy(cell, &args[3]);
    }
}

// No Inside test is made at this level. CellOp receives the id beside the coordinates and the
// operand, which stays a full script value in args[3].
void CellOperation(ScriptValue* args, int32_t operation) {
    const int32_t id = ArgInt32(args, 0);
    if (CDS_Grid* grid = ArgGrid(args))
        grid->CellOp(id, operation, ArgInt32(args, 1), ArgInt32(args, 2), &args[3]);
}

DS_BUILTIN(F_DsGridAdd) {
    CellOperation(args, DS_GRID_ADD);
}

DS_BUILTIN(F_DsGridMultiply) {
    CellOperation(args, DS_GRID_MULTIPLY);
}

// The arguments are the id, four whole coordinates and the operand in args[5], which is why the
// region built-ins are registered with 6 arguments.
void RegionOperation(ScriptValue* args, int32_t operation) {
    if (CDS_Grid* grid = ArgGrid(args))
        grid->RegionOp(operation, ArgInt32(args, 1), ArgInt32(args, 2), ArgInt32(args, 3), ArgInt32(args, 4),
                       &args[5]);
}

DS_BUILTIN(F_DsGridSetRegion) {
    RegionOperation(args, DS_GRID_SET);
}
DS_BUILTIN(F_DsGridAddRegion) {
    RegionOperation(args, DS_GRID_ADD);
}
DS_BUILTIN(F_DsGridMultiplyRegion) {
    RegionOperation(args, DS_GRID_MULTIPLY);
}

// The three numbers after the id are read as reals, so a fraction such as 2.5 reaches DiskOp
// intact. With three numbers instead of a region's four, the operand moves up to args[4].
void DiskOperation(ScriptValue* args, int32_t operation) {
    if (CDS_Grid* grid = ArgGrid(args))
        grid->DiskOp(operation, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), &args[4]);
}

DS_BUILTIN(F_DsGridSetDisk) {
    DiskOperation(args, DS_GRID_SET);
}
DS_BUILTIN(F_DsGridAddDisk) {
    DiskOperation(args, DS_GRID_ADD);
}
DS_BUILTIN(F_DsGridMultiplyDisk) {
    DiskOperation(args, DS_GRID_MULTIPLY);
}

// The source is looked up only once the destination is found, so two bad ids give one report. The
// operands come from another grid, so six whole numbers follow the two ids and no value is passed.
// Both ids may name the same grid, in which case destination and source are one object.
void GridRegionOperation(ScriptValue* args, int32_t operation) {
    CDS_Grid* destination = ArgGrid(args, 0);
    CDS_Grid* source = destination ? ArgGrid(args, 1) : nullptr;
    if (source)
        destination->GridRegionOp(operation, source, ArgInt32(args, 2), ArgInt32(args, 3), ArgInt32(args, 4),
                                  ArgInt32(args, 5), ArgInt32(args, 6), ArgInt32(args, 7));
}

DS_BUILTIN(F_DsGridSetGridRegion) {
    GridRegionOperation(args, DS_GRID_SET);
}
DS_BUILTIN(F_DsGridAddGridRegion) {
    GridRegionOperation(args, DS_GRID_ADD);
}
DS_BUILTIN(F_DsGridMultiplyGridRegion) {
    GridRegionOperation(args, DS_GRID_MULTIPLY);
}

DS_BUILTIN(F_DsGridGetChecked) {
    const int32_t id = ArgInt32(args, 0), x = ArgInt32(args, 1), y = ArgInt32(args, 2);
    CDS_Grid* grid = ArgGrid(args);
    // After a bad id the result stays as the caller set it, unlike the outside case below, which
    // sets it to undefined.
    if (!grid) return;
    if (!grid->Inside(x, y)) {
        ReportOutside(false, id, x, y, grid);
        ValueFree(result);
        return;
    }
    DS_StoreCopy(result, grid->Cell(x, y));
}

DS_BUILTIN(F_DsGridGetFast) {
    DS_StoreCopy(result, FastCell(args));
}

using RectangleStatistic = void (CDS_Grid::*)(ScriptValue*, int32_t, int32_t, int32_t, int32_t);
using DiskStatistic = void (CDS_Grid::*)(ScriptValue*, double, double, double);
using RectangleSearch = void (CDS_Grid::*)(ScriptValue*, int32_t, int32_t, int32_t, int32_t,
                                           const ScriptValue*);
using DiskSearch = void (CDS_Grid::*)(ScriptValue*, double, double, double, const ScriptValue*);

// One unpacker serves every rectangle statistic, and the member pointer picks the computation. Its
// type also picks the overload: four whole coordinates lead here, three reals lead to the one
// below. A new statistic needs only a matching signature and a one-line built-in.
void Statistic(ScriptValue* result, ScriptValue* args, RectangleStatistic statistic) {
    if (CDS_Grid* grid = ArgGrid(args))
        (grid->*statistic)(result, ArgInt32(args, 1), ArgInt32(args, 2), ArgInt32(args, 3),
                           ArgInt32(args, 4));
}

// The disk form reads one number less than the rectangle form, hence 4 registered arguments
// against 5.
void Statistic(ScriptValue* result, ScriptValue* args, DiskStatistic statistic) {
    if (CDS_Grid* grid = ArgGrid(args))
        (grid->*statistic)(result, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3));
}

// The sought value goes along by address from args[5], behind the four coordinates, so the grid
// compares whole script values. On a bad id the result is not touched.
void Search(ScriptValue* result, ScriptValue* args, RectangleSearch search) {
    if (CDS_Grid* grid = ArgGrid(args))
        (grid->*search)(result, ArgInt32(args, 1), ArgInt32(args, 2), ArgInt32(args, 3), ArgInt32(args, 4),
                        &args[5]);
}

// Here the sought value sits in args[4], because only three numbers come before it.
void Search(ScriptValue* result, ScriptValue* args, DiskSearch search) {
    if (CDS_Grid* grid = ArgGrid(args))
        (grid->*search)(result, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), &args[4]);
}

DS_BUILTIN(F_DsGridGetSum) {
    Statistic(result, args, &CDS_Grid::GetSum);
}
DS_BUILTIN(F_DsGridGetMax) {
    Statistic(result, args, &CDS_Grid::GetMax);
}
DS_BUILTIN(F_DsGridGetMin) {
    Statistic(result, args, &CDS_Grid::GetMin);
}
DS_BUILTIN(F_DsGridGetMean) {
    Statistic(result, args, &CDS_Grid::GetMean);
}
DS_BUILTIN(F_DsGridGetDiskSum) {
    Statistic(result, args, &CDS_Grid::GetDiskSum);
}
DS_BUILTIN(F_DsGridGetDiskMax) {
    Statistic(result, args, &CDS_Grid::GetDiskMax);
}
DS_BUILTIN(F_DsGridGetDiskMin) {
    Statistic(result, args, &CDS_Grid::GetDiskMin);
}
DS_BUILTIN(F_DsGridGetDiskMean) {
    Statistic(result, args, &CDS_Grid::GetDiskMean);
}
DS_BUILTIN(F_DsGridValueExists) {
    Search(result, args, &CDS_Grid::ValueExists);
}
DS_BUILTIN(F_DsGridValueX) {
    Search(result, args, &CDS_Grid::ValueX);
}
DS_BUILTIN(F_DsGridValueY) {
    Search(result, args, &CDS_Grid::ValueY);
}
DS_BUILTIN(F_DsGridValueDiskExists) {
    Search(result, args, &CDS_Grid::ValueDiskExists);
}
DS_BUILTIN(F_DsGridValueDiskX) {
    Search(result, args, &CDS_Grid::ValueDiskX);
}
DS_BUILTIN(F_DsGridValueDiskY) {
    Search(result, args, &CDS_Grid::ValueDiskY);
}

DS_BUILTIN(F_DsGridShuffle) {
    if (CDS_Grid* grid = ArgGrid(args)) grid->Shuffle();
}

DS_BUILTIN(F_DsGridWrite) {
    if (CDS_Grid* grid = ArgGrid(args)) ValueAdoptString(result, grid->WriteToString());
}

DS_BUILTIN(F_DsGridRead) {
    const char* text = ArgString(args, 1);
    // The third argument is read only when exactly three were passed; with two, the && stops
    // before args[2] is touched. A flag of 0 or less means the same as no flag.
    const bool legacy = argc == 3 && ArgInt32(args, 2) > 0;
    if (CDS_Grid* grid = ArgGrid(args)) grid->ReadFromString(text, legacy);
}

// The script's boolean becomes a sign for SortColumn: true gives 1, false gives -1.
DS_BUILTIN(F_DsGridSort) {
    if (CDS_Grid* grid = ArgGrid(args)) grid->SortColumn(ArgInt32(args, 1), ArgBool(args, 2) ? 1 : -1);
}

// What a checked read hands out when there is no cell to give.
ScriptValue SharedUndefined = {{0}, 0, VALUE_UNDEFINED};

// The counts include the grid id. The two fast handlers have no row of their own: they get in only
// when DS_SetGridChecking replaces ds_grid_set and ds_grid_get, so those two names must stay the
// same in both places.
const DS_Registration Grids[] = {
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSetChecked, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGetChecked, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};

} // namespace

// The table carries the checked handlers, so a program that wants fast access calls
// DS_SetGridChecking(false) after this.
void Function_Data_Structures_InitGrids() {
    DS_Register(Grids);
}

// Two routes lead to a cell and both must switch together: the flag steers the accessors of
// compiled code below, the replacements steer calls by built-in name. The pre and post forms of
// ds_grid_set stay checked in either mode.
void DS_SetGridChecking(bool checking) {
    DS_GridChecking = checking;
    BuiltinFunction_Replace("ds_grid_set", checking ? F_DsGridSetChecked : F_DsGridSetFast);
    BuiltinFunction_Replace("ds_grid_get", checking ? F_DsGridGetChecked : F_DsGridGetFast);
}

// Returns a pointer to the stored cell, not a copy, so what it shows changes with the grid.
ScriptValue* DS_GridGetCell(int32_t id, int32_t x, int32_t y) {
    // The fast path comes before any lookup and needs a live id and a cell inside the grid, as
    // FastCell does.
    if (!DS_GridChecking) return DS_Grids.items[id]->Cell(x, y);
    CDS_Grid* grid = DS_Grids.Get(id);
    if (!grid) {
        DS_ReportBadIndex();
        // This one object serves every such failure, so callers must only read through the
        // pointer. A value written to it would turn up in later failed reads.
        return &SharedUndefined;
    }
    if (!grid->Inside(x, y)) {
        ReportOutside(false, id, x, y, grid);
        // Outside the grid the caller gets the first stored cell, and the shared undefined only
        // when the grid has no cells. The built-in ds_grid_get differs here and gives undefined in
        // both cases.
        return grid->cells ? grid->cells : &SharedUndefined;
    }
    return grid->Cell(x, y);
}

// Checks only while DS_GridChecking is on; otherwise the store goes straight through the table and
// has the same preconditions as the fast built-in.
void DS_GridSetChecked(int32_t id, int32_t x, int32_t y, const ScriptValue* value) {
    if (!DS_GridChecking) {
        DS_StoreCopy(DS_Grids.items[id]->Cell(x, y), value);
        return;
    }
    // CheckedCell has already reported the failure, so a null needs no further handling.
    if (ScriptValue* cell = CheckedCell(id, x, y)) DS_StoreCopy(cell, value);
}
