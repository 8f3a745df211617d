// The game family's motion-planning grid built-ins: a bad grid id makes each do nothing.

#include "Value/ScriptValue.h"
#include "Function/Function_Game_Builtins.h"
#include "Path/Motion_Grid.h"
#include "Path/Path_Main.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Argument 0 is the grid id in every built-in here but F_MpGridCreate. The pointer can be null, so
// each caller tests it before use.
CGrid* GridOf(ScriptValue* args, int32_t argc) {
    return MPGrid_Data(GivenInt32(args, argc, 0));
}

// The clear and add forms of a cell differ only in the value: 0 clears the cell, -1 marks it as
// taken.
void SetCell(ScriptValue* args, int32_t argc, int32_t value) {
    if (CGrid* grid = GridOf(args, argc))
        grid->SetCell(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), value);
}

void SetRectangle(ScriptValue* args, int32_t argc, int32_t value) {
    if (CGrid* grid = GridOf(args, argc))
        grid->SetRectangle(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                           GivenInt32(args, argc, 4), value);
}

// The table is indexed directly, so the id is checked against both ends first: with a count of 3,
// ids 0 to 2 reach a slot, while -1 and 3 give null. A slot that holds null is passed on as null,
// so one test by the caller covers both cases.
CDS_Grid* DsGridOf(int32_t id) {
    int count = 0;
    CDS_Grid** table = DS_GridTable(&count);
    return id >= 0 && id < count ? table[id] : nullptr;
}

} // namespace

VEL_BUILTIN(F_MpGridCreate) {
    ValueSetReal(result, MPGrid_Create(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                       GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                                       GivenInt32(args, argc, 4), GivenInt32(args, argc, 5)));
}

VEL_BUILTIN(F_MpGridDestroy) {
    MPGrid_Destroy(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_MpGridClearAll) {
    if (CGrid* grid = GridOf(args, argc)) grid->SetAll(0);
}

VEL_BUILTIN(F_MpGridClearCell) {
    SetCell(args, argc, 0);
}

VEL_BUILTIN(F_MpGridClearRectangle) {
    SetRectangle(args, argc, 0);
}

VEL_BUILTIN(F_MpGridAddCell) {
    SetCell(args, argc, -1);
}

VEL_BUILTIN(F_MpGridGetCell) {
    const CGrid* grid = GridOf(args, argc);
    // A bad grid answers -1, the same value F_MpGridAddCell writes, so a script can't tell a taken
    // cell from a missing grid by this answer alone.
    ValueSetReal(result, grid ? grid->GetCell(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)) : -1);
}

VEL_BUILTIN(F_MpGridAddRectangle) {
    SetRectangle(args, argc, -1);
}

VEL_BUILTIN(F_MpGridAddInstances) {
    if (CGrid* grid = GridOf(args, argc))
        grid->AddInstances(GivenInt32(args, argc, 1), GivenBool(args, argc, 2));
}

VEL_BUILTIN(F_MpGridPath) {
    const int32_t pathIndex = GivenInt32(args, argc, 1);
    // The path is checked before the grid because Path_Data is dereferenced below. A missing path
    // is reported and leaves the result as it was; a bad grid is not reported and answers 0.
    if (!Path_Exists(pathIndex)) {
        ReportScriptError("Trying to assign to a non-existing path.", false);
        return;
    }
    CGrid* grid = GridOf(args, argc);
    const bool found = grid && grid->FindPath(*Path_Data(pathIndex), GivenInt32(args, argc, 2),
                                              GivenInt32(args, argc, 3), GivenInt32(args, argc, 4),
                                              GivenInt32(args, argc, 5), GivenBool(args, argc, 6));
    ValueSetReal(result, found ? 1 : 0);
}

VEL_BUILTIN(F_MpGridDraw) {
    if (const CGrid* grid = GridOf(args, argc)) grid->Draw();
}

VEL_BUILTIN(F_MpGridToDsGrid) {
    const CGrid* grid = GridOf(args, argc);
    CDS_Grid* target = DsGridOf(GivenInt32(args, argc, 1));
    if (!grid || !target) {
        ReportScriptError("Invalid source or destination grid", false);
        return;
    }
    // The loop below uses the source's cell numbers as the target's coordinates, so both sizes
    // must agree, each in its own direction: a 10 by 8 source needs a target of width 10 and
    // height 8, and one of 8 by 10 is refused before any cell is written.
    if (target->width != grid->HCells() || target->height != grid->VCells()) {
        ReportScriptError("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t h = 0; h < grid->HCells(); ++h) {
        for (int32_t v = 0; v < grid->VCells(); ++v) {
            ScriptValue cell;
            // The cell's number is copied as it stands, so free cells arrive as 0 and those marked
            // by the add forms as -1.
            ValueSetReal(&cell, grid->GetCell(h, v));
            CGrid_SetCell(target, h, v, &cell);
        }
    }
}
