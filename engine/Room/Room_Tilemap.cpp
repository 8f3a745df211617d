// Tilemap grids: resizing and the mapping from room pixels to cells.

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Room/Room_Layers.h"

// Gives the element a zeroed grid and drops the old contents; Tilemap_Resize is the one that keeps
// them. A size without cells leaves a null grid, and a size over the limit fails with the element
// untouched.
bool Tilemap_AllocateCells(CLayerElement* element, int32_t width, int32_t height) {
    const int64_t cells = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0));
    if (cells > TILEMAP_MAX_CELLS) return false;
    // Cells that lie in the package were not allocated here and must not be deleted.
    if (!element->cellsInPackage) delete[] element->cells;
    element->cells = cells > 0 ? new uint32_t[static_cast<size_t>(cells)]() : nullptr;
    element->cellsInPackage = false;
    element->width = width;
    element->height = height;
    return true;
}

bool Tilemap_Resize(CLayerElement* element, int32_t width, int32_t height) {
    // Compared before the clamp, so a 0 by 0 grid asked for 0 by 0 stays as it is, while a
    // different request below 1 is raised to 1.
    if (width == element->width && height == element->height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int64_t cells = int64_t(width) * int64_t(height);
    if (cells > TILEMAP_MAX_CELLS) return false;
    auto* grid = new uint32_t[static_cast<size_t>(cells)]();
    if (element->cells) {
        const int32_t rows = std::min(std::max(element->height, 0), height);
        const int32_t columns = std::min(std::max(element->width, 0), width);
        // Copied row by row because the row length changes. From 4 by 3 to 6 by 2, two rows of 4
        // cells are kept: row 1 moves from cell 4 to cell 6, and the two new cells at each row's
        // end stay 0.
        for (int32_t row = 0; row < rows; ++row)
            memcpy(grid + int64_t(row) * width, element->cells + int64_t(row) * element->width,
                   static_cast<size_t>(columns) * 4);
    }
    if (!element->cellsInPackage) delete[] element->cells;
    element->cells = grid;
    element->cellsInPackage = false;
    element->width = width;
    element->height = height;
    return true;
}

bool Tilemap_PixelToCell(const CLayerElement* element, const CLayer* layer, float px, float py,
                         int32_t& column, int32_t& row) {
    const CBackground* tileSet = Background_Data(element->tileSet);
    if (!tileSet || tileSet->tileWidth <= 0 || tileSet->tileHeight <= 0) return false;
    const float originX = element->x + layer->x, originY = element->y + layer->y;
    const float lx = px - originX, ly = py - originY;
    const float mapWidth = static_cast<float>(int64_t(element->width) * tileSet->tileWidth);
    const float mapHeight = static_cast<float>(int64_t(element->height) * tileSet->tileHeight);
    // Written as a negated test so that a NaN position also fails. The right and bottom edges lie
    // outside the map, and column and row are left unwritten on failure.
    if (!(lx >= 0 && lx < mapWidth && ly >= 0 && ly < mapHeight)) return false;
    const float inverseWidth = 1.0f / static_cast<float>(tileSet->tileWidth);
    const float inverseHeight = 1.0f / static_cast<float>(tileSet->tileHeight);
    // With tiles 16 pixels wide, lx = 40 gives 40 * 0.0625 = 2.5, which is column 2.
    column = static_cast<int32_t>(std::floor(static_cast<float>(lx * inverseWidth)));
    row = static_cast<int32_t>(std::floor(static_cast<float>(ly * inverseHeight)));
    return true;
}
