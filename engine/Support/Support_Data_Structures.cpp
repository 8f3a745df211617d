#include "Support/Support_Data_Structures.h"
#include <cstddef>
#include <vector>

namespace {
std::vector<CDS_Grid*> grids;

void FreeGrid(CDS_Grid* grid) {
    for (int32_t i = 0; i < grid->width * grid->height; ++i)
        ValueFree(&grid->cells[i]);
    delete[] grid->cells;
    delete grid;
}
} // namespace

int DS_GridCreate(int width, int height) {
    if (width <= 0 || height <= 0 || width > (1 << 24) / height) return -1;
    CDS_Grid* grid = new CDS_Grid{new ScriptValue[static_cast<size_t>(width) * height], width, height};
    for (int32_t i = 0; i < width * height; ++i)
        ValueSetReal(&grid->cells[i], 0.0);
    for (size_t slot = 0; slot < grids.size(); ++slot) {
        if (!grids[slot]) {
            grids[slot] = grid;
            return static_cast<int>(slot);
        }
    }
    grids.push_back(grid);
    return static_cast<int>(grids.size() - 1);
}

CDS_Grid** DS_GridTable(int* count) {
    if (count) *count = static_cast<int>(grids.size());
    return grids.data();
}

bool CGrid_SetCell(CDS_Grid* grid, int x, int y, const ScriptValue* value) {
    if (!grid || !value || x < 0 || y < 0 || x >= grid->width || y >= grid->height) return false;
    ScriptValue* cell = &grid->cells[grid->width * y + x];
    ValueFree(cell);
    ValueCopy(cell, value);
    return true;
}

void DS_GridDestroy(int index) {
    if (index < 0 || index >= static_cast<int>(grids.size()) || !grids[index]) return;
    FreeGrid(grids[index]);
    grids[index] = nullptr;
}
