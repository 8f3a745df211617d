#pragma once
// The data-structure tables: ds_grid.

#include <cstdint>
#include "Code/ScriptValue.h"

struct CDS_Grid {
    ScriptValue* cells; // width * height values, cell (x, y) at width * y + x
    int32_t width;
    int32_t height;
};

// A new grid of that size with every cell the number 0; its index, or -1 for a bad size.
int DS_GridCreate(int width, int height);
// The grid table (null for destroyed grids); count receives the number of slots.
CDS_Grid** DS_GridTable(int* count);
// Stores a copy of the value; false outside the grid.
bool CGrid_SetCell(CDS_Grid* grid, int x, int y, const ScriptValue* value);
void DS_GridDestroy(int index);
