/*
 * Lays out the ground of one room from its instance list and, if it has one, its map. The map's
 * terrain becomes merged, scaled instances and its things become placed ones, while terrain from
 * the list is only recorded on grids, since its instances exist already. Grid 0 is the map's, or
 * an empty one; list terrain at other offsets from the 32-px raster gets further grids. Tiles are
 * laid last, over all grids, so they depend on the list's terrain having been entered. A room
 * without a map gets grids but no new instances or tiles.
 */
#include "tools/packer/RoomTerrain.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace packer {

// Gives the upright rectangle of an instance's mask, or of its sprite when it has no mask, leaving
// rotation out. False means that there is no object or sprite to measure.
bool InstanceCover(const PackageContents& package, const RoomInstanceRecord& r, Rect& out) {
    if (r.objectIndex < 0 || size_t(r.objectIndex) >= package.objects.size()) return false;
    const ObjectRecord& object = package.objects[size_t(r.objectIndex)];
    const int sprite = object.mask >= 0                  ? object.mask
                       : object.spriteWord == 0xFFFFFFFF ? -1
                                                         : int(object.spriteWord);
    if (sprite < 0 || size_t(sprite) >= package.sprites.size()) return false;
    const SpriteRecord& s = package.sprites[size_t(sprite)];
    // The origin is the fixed point of the scaling: at x 100, a sprite 32 wide with origin 16 and
    // scale 2 covers 68 to 132.
    out.left = r.x + (0 - s.originX) * double(r.xscale);
    out.right = r.x + (s.width - s.originX) * double(r.xscale);
    out.top = r.y + (0 - s.originY) * double(r.yscale);
    out.bottom = r.y + (s.height - s.originY) * double(r.yscale);
    // A negative scale mirrors the sprite and swaps its edges; callers count on left <= right and
    // top <= bottom.
    if (out.left > out.right) std::swap(out.left, out.right);
    if (out.top > out.bottom) std::swap(out.top, out.bottom);
    return true;
}

std::string CellPlace(const RoomContents& room, const LaidTerrain& laid, size_t grid, int column, int row) {
    const TerrainGrid& g = laid.grids[grid];
    const int listLine = g.Inside(column, row) ? laid.listLines[grid][size_t(row * g.columns + column)] : 0;
    if (listLine > 0 || !room.map || grid != 0) return room.file + ":" + std::to_string(listLine) + ": ";
    // With firstLine 4, the cell at column 5, row 2 is reported as 6:6, since columns are counted
    // from 1 in messages.
    return room.map->file + ":" + std::to_string(g.firstLine + row) + ":" + std::to_string(column + 1) + ": ";
}

namespace {

// PutOnGrid goes through this table to recognise terrain by its object's name, so a kind left out
// here would never be found in the list.
constexpr Terrain kAllTerrain[] = {
    Terrain::Ground, Terrain::Ice,      Terrain::Platform, Terrain::IcePlatform,
    Terrain::Up1,    Terrain::Down1,    Terrain::Up2,      Terrain::Down2,
    Terrain::Up3,    Terrain::Down3,    Terrain::Up1Ice,   Terrain::Down1Ice,
    Terrain::Up2Ice, Terrain::Down2Ice, Terrain::Up3Ice,   Terrain::Down3Ice,
};

// Rounds down for negative values too, where plain division rounds towards zero: -1 by 32 gives
// -1, and -33 gives -2. The divisor must be positive.
int FloorDiv(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

class TerrainLayout {
  public:
    TerrainLayout(const Manifest& manifest, const PackageContents& package, const RoomContents& room,
                  const RoomRecord& record, LaidTerrain& out, std::string& error)
        : manifest_(manifest), package_(package), room_(room), record_(record), out_(out), error_(error) {
        for (size_t i = 0; i < package.objects.size(); ++i)
            objects_[package.objects[i].name] = int(i);
    }

    bool Run() {
        out_ = LaidTerrain();
        const RoomMap* map = room_.map.get();
        // A copy, so that list terrain can be added to it while the map's own grid stays as drawn.
        out_.grids.push_back(map ? map->grid : NewGrid(0, 0));
        // Kept in step with grids, one number per cell; 0 means the cell's terrain did not come
        // from the list.
        out_.listLines.emplace_back(out_.grids[0].cells.size());
        // Must run before list terrain is entered: CellPlace then finds no list line on grid 0 and
        // names the map's cell.
        if (map && !CheckMapLeavesTheListFree(*map)) return false;
        out_.onGrid.assign(room_.instances.size(), false);
        for (size_t i = 0; i < room_.instances.size(); ++i)
            PutOnGrid(room_.instances[i], i);
        // Tiles come last and read the grids filled above. A failure in one step skips the rest.
        if (map && !(MakeTerrain(*map) && MakeThings(*map) && LayTiles(*map))) return false;
        return true;
    }

  private:
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    // One column and one row more than the room needs, so terrain that reaches just past the right
    // or bottom edge still has cells: a width of 640 at offset 0 gives 20 + 1 = 21 columns.
    TerrainGrid NewGrid(int x, int y) const {
        return TerrainGrid(x, y, (record_.width - x + kTileSize - 1) / kTileSize + 1,
                           (record_.height - y + kTileSize - 1) / kTileSize + 1);
    }

    int Object(const std::string& name) const {
        auto found = objects_.find(name);
        return found == objects_.end() ? -1 : found->second;
    }

    // No terrain or thing of the map lies over the middle of what an instance of the list shows (its
    // position, when it shows nothing), unless the instance is buried on purpose.
    bool CheckMapLeavesTheListFree(const RoomMap& map) {
        // One slot per cell, null where no thing stands; the parser keeps things inside the grid,
        // so the index holds.
        std::vector<const MapThing*> things(map.grid.cells.size());
        for (const MapThing& thing : map.things)
            things[size_t(thing.row * map.grid.columns + thing.column)] = &thing;
        for (const PlacedInstance& placed : room_.instances) {
            if (placed.buried) continue;
            double x = placed.record.x, y = placed.record.y;
            Rect cover;
            if (InstanceCover(package_, placed.record, cover)) {
                x = (cover.left + cover.right) / 2;
                y = (cover.top + cover.bottom) / 2;
            }
            // Floor, not a cast: an x of -5 must land in column -1 and be skipped, while a cast
            // would move it into column 0.
            const int column = int(std::floor(x / kTileSize)), row = int(std::floor(y / kTileSize));
            if (!map.grid.Inside(column, row)) continue;
            if (map.grid.At(column, row) == Terrain::None && !things[size_t(row * map.grid.columns + column)])
                continue;
            const std::string& name = package_.objects[size_t(placed.record.objectIndex)].name;
            return Fail(CellPlace(room_, out_, 0, column, row) + "this cell lies over " + name + " at (" +
                        std::to_string(placed.record.x) + "," + std::to_string(placed.record.y) + ") of " +
                        room_.file + ":" + std::to_string(placed.line) +
                        "; leave it empty, or mark that instance \"buried\"");
        }
        return true;
    }

    // Terrain of the list in whole cells joins the grid of its offset, for its tiles and the walk.
    void PutOnGrid(const PlacedInstance& placed, size_t index) {
        const RoomInstanceRecord& r = placed.record;
        const std::string& name = package_.objects[size_t(r.objectIndex)].name;
        Terrain terrain = Terrain::None;
        for (Terrain t : kAllTerrain)
            if (TerrainObject(t) == name) terrain = t;
        Rect cover;
        if (terrain == Terrain::None || r.x < 0 || r.y < 0 || !InstanceCover(package_, r, cover)) return;
        const double width = cover.right - cover.left, height = cover.bottom - cover.top;
        // Only terrain that starts exactly at its position and spans whole cells can be shown by
        // cells. A 32-px sprite scaled by 2.5 is 80 wide, which leaves 16 over, so it stays off
        // the grids and its onGrid entry stays false.
        if (cover.left != r.x || cover.top != r.y || std::fmod(width, kTileSize) != 0 ||
            std::fmod(height, kTileSize) != 0 || width <= 0 || height <= 0)
            return;
        // The offset picks the grid: an instance at (48,64) has offset (16,0) and lands in column
        // 1, row 2 of that grid. Offset (0,0) finds grid 0 and so shares the map's cells.
        const int x = r.x % kTileSize, y = r.y % kTileSize;
        size_t grid = 0;
        while (grid < out_.grids.size() && (out_.grids[grid].originX != x || out_.grids[grid].originY != y))
            ++grid;
        if (grid == out_.grids.size()) {
            out_.grids.push_back(NewGrid(x, y));
            out_.listLines.emplace_back(out_.grids.back().cells.size());
        }
        // Taken only after the push above, which may move the grids in memory.
        TerrainGrid& g = out_.grids[grid];
        const int column = FloorDiv(r.x - x, kTileSize), row = FloorDiv(r.y - y, kTileSize);
        for (int dr = 0; dr < int(height) / kTileSize; ++dr)
            for (int dc = 0; dc < int(width) / kTileSize; ++dc) {
                // Cells beyond the grid are dropped one by one; the instance still counts as being
                // on the grid.
                if (!g.Inside(column + dc, row + dr)) continue;
                // Replaces what the cell held, so where list instances overlap, the later one
                // decides the tile and the line in messages.
                g.Set(column + dc, row + dr, terrain);
                out_.listLines[grid][size_t((row + dr) * g.columns + column + dc)] = placed.line;
            }
        out_.onGrid[index] = true;
    }

    bool MakeTerrain(const RoomMap& map) {
        // Merges the map's own grid, not grid 0: that one holds list terrain by now, which would
        // be created a second time.
        for (const TerrainPiece& piece : MergeTerrain(map.grid)) {
            PlacedInstance placed;
            placed.line = map.grid.firstLine + piece.row;
            placed.record.objectIndex = Object(TerrainObject(piece.terrain));
            if (placed.record.objectIndex < 0)
                return Fail(CellPlace(room_, out_, 0, piece.column, piece.row) + "no object is named \"" +
                            TerrainObject(piece.terrain) + "\"");
            placed.record.x = piece.column * kTileSize;
            placed.record.y = piece.row * kTileSize;
            // The scale is a number of cells, which fits as long as the terrain object's sprite is
            // one cell in size with its origin at the top left.
            placed.record.xscale = float(piece.width);
            placed.record.yscale = float(piece.height);
            out_.terrain.push_back(placed);
        }
        return true;
    }

    // Each thing stands on its cell's floor, centred on the cell.
    bool MakeThings(const RoomMap& map) {
        for (const MapThing& thing : map.things) {
            PlacedInstance placed;
            placed.line = thing.line;
            placed.record.objectIndex = thing.objectIndex;
            placed.record.x = thing.column * kTileSize;
            placed.record.y = thing.row * kTileSize;
            const ObjectRecord& object = package_.objects[size_t(thing.objectIndex)];
            // Goes by the sprite and not the mask, unlike InstanceCover. A thing without a sprite
            // stays at its cell's top left corner.
            if (object.spriteWord != 0xFFFFFFFF && object.spriteWord < package_.sprites.size()) {
                const SpriteRecord& s = package_.sprites[object.spriteWord];
                // Adding the origin turns the wanted corner of the sprite into an instance
                // position. In column 2, row 3, a 16x24 sprite with origin (8,24) goes to x 64 +
                // 16 - 8 + 8 = 80 and y 96 + 32 - 24 + 24 = 128, so it covers 72 to 88 and ends on
                // the floor at 128.
                placed.record.x += kTileSize / 2 - s.width / 2 + s.originX;
                placed.record.y += kTileSize - s.height + s.originY;
            }
            out_.things.push_back(placed);
        }
        return true;
    }

    // Finds the pixel size in the manifest's "size" field, written like 256x320; false if the
    // background, the field or a readable pair is missing.
    bool TileSetSize(const RoomMap& map, int& width, int& height) const {
        for (const ManifestAsset& asset : manifest_.assets) {
            if (asset.kind != "background" || asset.index != map.tileSet) continue;
            auto size = asset.fields.find("size");
            std::vector<int> parts;
            if (size == asset.fields.end() || !ParseInts(size->second, 'x', 2, parts)) return false;
            width = parts[0];
            height = parts[1];
            return true;
        }
        return false;
    }

    // Every terrain cell gets the tile its neighbours choose, behind every instance; runs of the ground's
    // top or inside share one tile of the set's strips.
    bool LayTiles(const RoomMap& map) {
        int width = 0, height = 0;
        const bool sized = map.tileSet >= 0 && TileSetSize(map, width, height);
        for (size_t grid = 0; grid < out_.grids.size(); ++grid) {
            const TerrainGrid& g = out_.grids[grid];
            for (int row = 0; row < g.rows; ++row)
                for (int column = 0; column < g.columns; ++column) {
                    if (g.At(column, row) == Terrain::None) continue;
                    // Tested per terrain cell rather than up front, so a map without any terrain
                    // needs no tiles line.
                    if (map.tileSet < 0)
                        return Fail(
                            CellPlace(room_, out_, grid, column, row) +
                            "this terrain has no tile: the map names no tile set (tiles <background>)");
                    const TileCell cell = ChooseTile(g, column, row);
                    RoomTileRecord tile;
                    tile.background = map.tileSet;
                    tile.left = cell.column * kTileSize;
                    tile.top = cell.row * kTileSize;
                    tile.width = tile.height = kTileSize;
                    tile.x = g.originX + column * kTileSize;
                    tile.y = g.originY + row * kTileSize;
                    tile.depth = kTerrainTileDepth;
                    int run = 1;
                    if (StripRow(cell) >= 0) {
                        // The run goes on while the next cell has terrain and would choose the
                        // very same tile, up to the length of the strip.
                        while (run < kLongestStrip && g.At(column + run, row) != Terrain::None &&
                               ChooseTile(g, column + run, row) == cell)
                            ++run;
                        // A run reads its strip from the left edge of the set, so three cells
                        // become one tile 96 wide; a single cell keeps the tile it chose.
                        if (run > 1) {
                            tile.left = 0;
                            tile.top = StripRow(cell) * kTileSize;
                            tile.width = run * kTileSize;
                        }
                    }
                    // Checked after the strip has replaced the source rectangle, so it covers what
                    // is really read. A set of unknown size is refused as well.
                    if (!sized || tile.left + tile.width > width || tile.top + tile.height > height)
                        return Fail(CellPlace(room_, out_, grid, column, row) +
                                    "this terrain has no tile: " + map.tileSetName + " holds no cell at (" +
                                    std::to_string(tile.left) + "," + std::to_string(tile.top) +
                                    "); a tile set is 256x320 (gen=tiles:<theme>)");
                    out_.tiles.push_back(tile);
                    // Skips the cells the run has covered; the loop's own step accounts for the
                    // last one.
                    column += run - 1;
                }
        }
        return true;
    }

    const Manifest& manifest_;
    const PackageContents& package_;
    const RoomContents& room_;
    const RoomRecord& record_;
    LaidTerrain& out_;
    std::string& error_;
    std::map<std::string, int> objects_;
};

} // namespace

// Clears the result before it starts. On false, the error names the place and the result may be
// partly filled.
bool LayOutTerrain(const Manifest& manifest, const PackageContents& package, const RoomContents& room,
                   const RoomRecord& record, LaidTerrain& out, std::string& error) {
    return TerrainLayout(manifest, package, room, record, out, error).Run();
}

} // namespace packer
