/*
 * Paints a screen-sized picture of part of a room from the manifest's assets. DrawCourseShot hands
 * everything to a ShotPainter, which finds the room, draws the shot's view as the backdrop, reads
 * the room's map, and then lays terrain tiles and things over it. Each layer covers the one
 * before, so their order matters. Room positions become screen positions by subtracting the shot's
 * view corner. The first step that fails stops the painting and leaves its message in the caller's
 * error string.
 */
#include "tools/packer/CourseShots.h"

#include "tools/packer/Backdrops.h"
#include "tools/packer/Manifest.h"
#include "tools/packer/RoomMaps.h"

#include <algorithm>
#include <map>

namespace packer {

namespace {

// Holds references to the caller's objects and pointers into the manifest, so it must not outlive
// them; it is built for a single Paint call.
class ShotPainter {
  public:
    ShotPainter(const Manifest& manifest, const std::string& assetFolder, const CourseShot& shot,
                Image& screen, std::string& error)
        : manifest_(manifest), folder_(assetFolder), shot_(shot), screen_(screen), error_(error) {
        // Indexes the assets for lookup by kind and name. emplace keeps the first asset when a
        // kind and name occur twice.
        for (const ManifestAsset& asset : manifest.assets)
            assets_.emplace(std::pair(asset.kind, asset.name), &asset);
    }

    // The room and its fields are checked before the screen is replaced, so a failure there leaves
    // the caller's image as it was.
    bool Paint() {
        const ManifestAsset* room = Asset("room", shot_.room);
        if (!room) return Fail("the manifest has no room \"" + shot_.room + "\"");
        std::vector<int> size;
        const std::string* map = Field(*room, "map");
        if (!map || !Field(*room, "size") || !ParseInts(*Field(*room, "size"), 'x', 2, size))
            return Fail("the room \"" + shot_.room + "\" has no size and map to picture");
        RoomMap roomMap;
        // Lets the map reader turn names into asset indices; a name the manifest lacks gives -1.
        auto lookup = [&](const std::string& kind, const std::string& name) {
            const ManifestAsset* asset = Asset(kind, name);
            return asset ? asset->index : -1;
        };
        // Must come before the painting, since Visible takes the screen's width and height from
        // this image.
        screen_ = Image(kCourseScreenWidth, kCourseScreenHeight);
        return DrawView(folder_, shot_.view, screen_, error_) &&
               ReadRoomMap(room->folder + "/" + *map, size[0], size[1], lookup, roomMap, error_) &&
               PaintGround(roomMap) && PaintThings(roomMap);
    }

  private:
    // Returns false so that a caller can set the message and leave in one statement.
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    // The kind is part of the key, so an object and a sprite may share a name. Null when there is
    // no such asset.
    const ManifestAsset* Asset(const std::string& kind, const std::string& name) const {
        auto found = assets_.find(std::pair(kind, name));
        return found == assets_.end() ? nullptr : found->second;
    }

    // Null means the field is absent, which callers tell apart from an empty value.
    static const std::string* Field(const ManifestAsset& asset, const char* name) {
        auto found = asset.fields.find(name);
        return found == asset.fields.end() ? nullptr : &found->second;
    }

    // The first frame of a picture asset, as the packer draws it for the package.
    bool FirstFrame(const ManifestAsset& asset, Image& out) {
        std::vector<int> size;
        const std::string *gen = Field(asset, "gen"), *sizeText = Field(asset, "size");
        if (!gen || !sizeText || !ParseInts(*sizeText, 'x', 2, size))
            return Fail("\"" + asset.name + "\" is not a picture to show in a course's picture");
        PictureRequest request{*gen, size[0], size[1], 1, 1, asset.folder, &manifest_};
        const std::string* scale = Field(asset, "scale");
        // The scale counts only for a picture whose gen begins with "grid:". atoi gives 0 for text
        // that is no number, and max raises that to 1.
        if (scale && gen->rfind("grid:", 0) == 0) request.scale = std::max(1, std::atoi(scale->c_str()));
        std::vector<Image> frames;
        if (!GeneratePicture(request, frames, error_)) return false;
        out = std::move(frames.front());
        return true;
    }

    // True when the rectangle shares at least one pixel with the screen; touching edges do not
    // count. With viewLeft 100, a picture 16 wide at 84 ends at 100 and is left out, while at 85
    // its last column shows.
    bool Visible(int roomX, int roomY, int width, int height) const {
        return roomX + width > shot_.viewLeft && roomX < shot_.viewLeft + screen_.width &&
               roomY + height > shot_.viewTop && roomY < shot_.viewTop + screen_.height;
    }

    // Every terrain cell of the map on the screen in the tile its neighbours choose, as the room lays it.
    bool PaintGround(const RoomMap& map) {
        const ManifestAsset* tiles = Asset("background", map.tileSetName);
        Image set;
        if (!tiles) return Fail(map.file + ": the manifest has no tile set \"" + map.tileSetName + "\"");
        if (!FirstFrame(*tiles, set)) return false;
        const TerrainGrid& grid = map.grid;
        for (int row = 0; row < grid.rows; ++row)
            for (int column = 0; column < grid.columns; ++column) {
                const int x = column * kTileSize, y = row * kTileSize;
                // Empty cells let the backdrop show through, and cells outside the view need no
                // tile.
                if (grid.At(column, row) == Terrain::None || !Visible(x, y, kTileSize, kTileSize)) continue;
                // The result is a cell of the tile set, not of the room, so its column and row are
                // scaled by kTileSize to find the pixels.
                const TileCell cell = ChooseTile(grid, column, row);
                Image tile(kTileSize, kTileSize);
                // Copied row by row because the set is wider than a tile can be; each pixel takes
                // 4 bytes.
                for (int ty = 0; ty < kTileSize; ++ty)
                    std::copy_n(set.At(cell.column * kTileSize, cell.row * kTileSize + ty), kTileSize * 4,
                                tile.At(0, ty));
                // A tile cut by the left or top edge of the view gets a negative position here.
                Paste(screen_, tile, x - shot_.viewLeft, y - shot_.viewTop);
            }
        return true;
    }

    // Each thing stands on its cell's floor, centred on the cell, the deepest drawn first as the room does.
    bool PaintThings(const RoomMap& map) {
        struct Shown {
            int depth;
            const MapThing* thing;
        };
        std::vector<Shown> shown;
        // Things whose object is unknown, has no sprite or has visible set to "0" are passed over
        // without an error. A missing visible field counts as shown and a missing depth as 0.
        for (const MapThing& thing : map.things) {
            const ManifestAsset* object = Asset("object", thing.objectName);
            const std::string* visible = object ? Field(*object, "visible") : nullptr;
            const std::string* depth = object ? Field(*object, "depth") : nullptr;
            if (object && Field(*object, "sprite") && !(visible && *visible == "0"))
                shown.push_back({depth ? std::atoi(depth->c_str()) : 0, &thing});
        }
        // Stable, so things of equal depth keep the map's order and the later one covers the
        // earlier. Depths 0, 10, 0 are drawn as the 10, then the first 0, then the second.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Shown& a, const Shown& b) { return a.depth > b.depth; });
        for (const Shown& one : shown) {
            // Both lookups can be dereferenced because the loop above kept only things whose
            // object and sprite field exist.
            const std::string& spriteName = *Field(*Asset("object", one.thing->objectName), "sprite");
            // Each sprite's frame is generated once and then reused for every thing that shows it.
            auto drawn = sprites_.find(spriteName);
            if (drawn == sprites_.end()) {
                const ManifestAsset* sprite = Asset("sprite", spriteName);
                Image frame;
                if (!sprite) return Fail("the manifest has no sprite \"" + spriteName + "\"");
                if (!FirstFrame(*sprite, frame)) return false;
                drawn = sprites_.emplace(spriteName, std::move(frame)).first;
            }
            const Image& picture = drawn->second;
            // Puts the middle of the picture's bottom edge on the middle of the cell's bottom
            // edge, so a tall picture reaches up into the cells above. If kTileSize were 32, a 24
            // by 40 picture in column 2, row 3 would go to x = 64 + 16 - 12 = 68 and y = 96 + 32 -
            // 40 = 88.
            const int x = one.thing->column * kTileSize + kTileSize / 2 - picture.width / 2,
                      y = one.thing->row * kTileSize + kTileSize - picture.height;
            if (Visible(x, y, picture.width, picture.height))
                Paste(screen_, picture, x - shot_.viewLeft, y - shot_.viewTop);
        }
        return true;
    }

    const Manifest& manifest_;
    const std::string& folder_;
    const CourseShot& shot_;
    Image& screen_;
    std::string& error_;
    std::map<std::pair<std::string, std::string>, const ManifestAsset*> assets_; // by kind and name
    // First frames by sprite name, filled by PaintThings as sprites are needed.
    std::map<std::string, Image> sprites_;
};

} // namespace

bool DrawCourseShot(const Manifest& manifest, const std::string& assetFolder, const CourseShot& shot,
                    Image& screen, std::string& error) {
    return ShotPainter(manifest, assetFolder, shot, screen, error).Paint();
}

} // namespace packer
