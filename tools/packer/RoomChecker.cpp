/*
 * Fills the package's room records with instances and tiles and refuses contents that break the
 * game's rules. Pinned ids are gathered over all rooms first; then the rooms are taken in the
 * header's order, each one laid out, checked and copied into its record. The checks over the whole
 * package come last, because they read what that loop has gathered. The reachability check turns
 * terrain and platforms into flat surfaces and searches outward from the spawn point, using a jump
 * simulated step by step. The first failure sets the error text and ends the run, and records
 * filled before it stay filled.
 */
#include "tools/packer/RoomChecker.h"

#include "tools/packer/RoomTerrain.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace packer {

namespace {

// The heroine's jump as the player's code moves her: running speed in pixels a step, the jump's first
// vertical speed and the gravity added every step, and how high she stands.
constexpr double kRunSpeed = 4;
// Upward speed counts as positive here, while room coordinates grow downwards, so callers turn a
// difference of tops into a rise.
constexpr double kJumpSpeed = 10;
constexpr double kGravity = 0.35;
// Subtracted from a surface's top to find how high her head is, which decides whether she touches
// the arrow.
constexpr double kHeroineHeight = 64;
// Steps the walk follows a fall before it gives up on it.
constexpr int kLongestFall = 400;
// The platforms that carry her along a track (and the joints of the path platforms' routes): the walk
// rides from one of their places to any other within the longest leg of a route, since where a track
// leads lives in the instances' creation code, which the walk cannot read.
const std::set<std::string> kRideObjects = {"obj_moving_platform", "obj_path_platform",
                                            "obj_circular_platform", "obj_joint"};
// Measured between the nearest edges of two ride places, not between their centres.
constexpr double kRideReach = 520;
constexpr double kRideWidth = 96, kRideHeight = 32;

// The two characters ": " at the end are part of the contract: the messages about a double id or
// code cut exactly two characters off to quote the place inside brackets.
std::string At(const RoomContents& room, int line) {
    return room.file + ":" + std::to_string(line) + ": ";
}

std::string Position(const RoomInstanceRecord& record) {
    return "(" + std::to_string(record.x) + "," + std::to_string(record.y) + ")";
}

// The horizontal distance a running jump covers before it comes down to `rise` pixels above where it
// started (negative: below); -1 when the jump never gets that high.
double JumpReach(double rise) {
    // Gravity is taken off before the first move, so step 1 rises 9.65 pixels, not 10. On level
    // ground (rise 0) the height is still 1.4 after step 56 and -8.55 after step 57, which gives 4
    // * 57 = 228 pixels. For a rise of 64 she comes down past it at step 49, which gives 196.
    double height = 0, speed = kJumpSpeed;
    double apex = 0;
    for (int step = 1; step <= kLongestFall; ++step) {
        speed -= kGravity;
        height += speed;
        apex = std::max(apex, height);
        // Testing for a falling speed keeps the way up from counting as a landing. A rise of 138
        // ends here at step 29, the first falling step, with -1, since the apex is only 137.9.
        if (speed < 0 && height <= rise) return apex >= rise ? kRunSpeed * step : -1;
    }
    // Reached when the fall is longer than the step limit, at a depth of about 24070 pixels; the
    // reach is then capped at 4 * 400 = 1600.
    return apex >= rise ? kRunSpeed * kLongestFall : -1;
}

// Adds up the rising steps alone, in the same order as JumpReach, so both agree on the top: the
// speeds run from 9.65 down to 0.2 in 28 steps and sum to about 137.9 pixels.
double JumpApex() {
    double height = 0, apex = 0;
    for (double speed = kJumpSpeed - kGravity; speed > 0; speed -= kGravity)
        apex = std::max(apex, height += speed);
    return apex;
}

// Objects the game's code creates as it runs (the heroine and her forms, shots, items out of blocks,
// effects, messages, screens' helpers) or never uses; the rooms need not place them.
const std::set<std::string> kCreatedAsTheGameRuns = {
    // the heroine, her forms and shots
    "obj_brisella",
    "obj_brisella_fire",
    "obj_turned_fire",
    "obj_firecrown_fireball",
    "obj_firecrown_firejump",
    "obj_firecrown_glide",
    "obj_brisella_dead",
    "obj_brisella_course_finish",
    "obj_brisella_pipe",
    "obj_brisella_transformation",
    "obj_standin",
    "obj_fake",
    "obj_afterimage",
    // what blocks, coins and enemies give or throw, and the parents of placed objects
    "obj_power_crown",
    "obj_fire_crown",
    "obj_ice_crown",
    "obj_base_mushroom",
    "obj_mushroom",
    "obj_exp_mushroom",
    "obj_1up_mushroom",
    "obj_coin_jump",
    "obj_sparkle",
    "obj_not_solid",
    "obj_special_block",
    "obj_basic_enemy",
    "obj_fake_path_platform",
    "obj_sheer_heart_attack",
    "obj_mage_clown_spell",
    "obj_owl_projectile",
    "obj_bunny_hat",
    // messages, effects and screens
    "obj_message",
    "obj_info_sign_message",
    "obj_fluctuating_text",
    "obj_custom_txtballoon",
    "obj_poof",
    "obj_fade_transition",
    "obj_close_screen_effect",
    "obj_particle_emitter",
    "obj_leaf_particle",
    "obj_pause",
    "obj_cutscene_manager",
    "obj_tester",
    // a castle's door no course has
    "obj_castle_entrance",
};

// Holds the state of a single run. The pinned ids and used codes gather across rooms and are not
// cleared, so a second Run on the same object would report ids and codes as used twice.
class Checker {
  public:
    Checker(const Manifest& manifest, const std::map<int, RoomContents>& contents, PackageContents& package,
            std::string& error)
        : manifest_(manifest), contents_(contents), package_(package), error_(error) {}

    // Free ids are handed out in the order of roomOrder, so moving a room or adding an instance
    // shifts the unpinned ids after it. A room without contents is skipped and its record is left
    // as it was.
    bool Run() {
        // Must come before any id is given out: a later room may pin an id that an earlier room's
        // unpinned instance would otherwise take.
        if (!CheckPinnedIds()) return false;
        int nextFree = kFirstFreeInstanceId;
        // Starting from the header's value means the last id can grow but not shrink, even if all
        // the ids placed here are smaller.
        int largest = int(package_.header.lastInstanceId);
        uint32_t tileId = package_.header.lastTileId;
        for (uint32_t roomIndex : package_.header.roomOrder) {
            auto found = contents_.find(int(roomIndex));
            if (found == contents_.end()) continue;
            const RoomContents& room = found->second;
            RoomRecord& record = package_.rooms[roomIndex];
            LaidTerrain laid;
            // The layout comes before the checks because the walk to the arrow needs its grids and
            // things, and both come before the copying, so a room that fails gets none of the
            // instances appended below.
            if (!LayOutTerrain(manifest_, package_, room, record, laid, error_) ||
                !CheckRoom(room, record, laid))
                return false;
            auto place = [&](const PlacedInstance& placed) {
                RoomInstanceRecord instance = placed.record;
                if (placed.pinnedId >= 0) {
                    instance.id = placed.pinnedId;
                } else {
                    // Steps over ids pinned in any room: with 100001 pinned, three unpinned
                    // instances get 100000, 100002 and 100003.
                    while (pinned_.count(nextFree))
                        ++nextFree;
                    instance.id = nextFree++;
                }
                largest = std::max(largest, instance.id);
                record.instances.push_back(instance);
            };
            // The order of these three loops is the order of the instances in the record: the
            // map's terrain, then the text file's lines, then the map's things. The order checks
            // in CheckRoom look at the text file's part alone.
            for (const PlacedInstance& placed : laid.terrain)
                place(placed);
            for (const PlacedInstance& placed : room.instances)
                place(placed);
            for (const PlacedInstance& placed : laid.things)
                place(placed);
            for (const PlacedTile& placed : room.tiles) {
                record.tiles.push_back(placed.record);
                // Counts up before use, so the first new tile gets the header's last tile id plus
                // one, and the numbering runs on through all the rooms.
                record.tiles.back().id = int32_t(++tileId);
            }
            for (const RoomTileRecord& tile : laid.tiles) {
                record.tiles.push_back(tile);
                record.tiles.back().id = int32_t(++tileId);
            }
        }
        // Written once the rooms are done, so a failure inside the loop leaves the header's last
        // ids unchanged. The two checks below run after this and can still fail with the new
        // values in place.
        package_.header.lastInstanceId = uint32_t(largest);
        package_.header.lastTileId = tileId;
        return CheckEveryCreationCodePlaced() && CheckEveryObjectPlaced();
    }

  private:
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    // Ids are unique across the whole game, not within one room, so this goes through all the
    // contents and remembers where each id was first pinned for the message.
    bool CheckPinnedIds() {
        std::map<int, std::string> where;
        for (const auto& [index, room] : contents_)
            for (const PlacedInstance& placed : room.instances) {
                if (placed.pinnedId < 0) continue;
                auto [at, added] = where.emplace(placed.pinnedId, At(room, placed.line));
                if (!added)
                    return Fail(At(room, placed.line) + "id " + std::to_string(placed.pinnedId) +
                                " is pinned twice (first at " + at->second.substr(0, at->second.size() - 2) +
                                ")");
                pinned_.insert(placed.pinnedId);
            }
        return true;
    }

    // Stops at the first failing check. The instance loop also records the creation codes that
    // CheckEveryCreationCodePlaced later reads, so that check has to wait until the rooms are
    // done.
    bool CheckRoom(const RoomContents& room, const RoomRecord& record, const LaidTerrain& laid) {
        for (const PlacedInstance& placed : room.instances)
            if (!CheckInside(room, record, placed) || !CheckCreationCode(room, record, placed)) return false;
        return CheckFirstRoomOrder(room, record) &&
               CheckComesBefore(room, "obj_checkpoint", "obj_spawn_point",
                                "its Create reads the checkpoint's position") &&
               CheckComesBefore(room, "obj_gatekeeper_block", "obj_c4_gatekeeper",
                                "its Create collects them") &&
               CheckArrowReachable(room, laid);
    }

    // An index out of range yields a shared empty name instead of an error. It is static because
    // the function returns a reference, which must outlive the call.
    const std::string& ObjectName(int index) const {
        static const std::string none;
        return index >= 0 && size_t(index) < package_.objects.size() ? package_.objects[size_t(index)].name
                                                                     : none;
    }

    bool CheckInside(const RoomContents& room, const RoomRecord& record, const PlacedInstance& placed) {
        const RoomInstanceRecord& r = placed.record;
        // Tests the instance's position, not the area it covers. The right and bottom edges are
        // already outside: in a room 1024 wide, x = 1023 passes and x = 1024 fails.
        if (placed.outside || (r.x >= 0 && r.y >= 0 && r.x < record.width && r.y < record.height))
            return true;
        return Fail(At(room, placed.line) + ObjectName(r.objectIndex) + " at " + Position(r) +
                    " lies outside the room (" + std::to_string(record.width) + "x" +
                    std::to_string(record.height) + "); mark it \"outside\" if it belongs there");
    }

    bool CheckCreationCode(const RoomContents& room, const RoomRecord& record, const PlacedInstance& placed) {
        const int code = placed.record.creationCode;
        if (code < 0) return true;
        const std::string at = At(room, placed.line);
        const std::string index = std::to_string(code);
        // The code's number is matched against each entry's own index, not against its place in
        // the list, so the list may have gaps or any order.
        auto entry = std::find_if(manifest_.code.code.begin(), manifest_.code.code.end(),
                                  [&](const CodeEntry& e) { return e.index == code; });
        if (entry == manifest_.code.code.end())
            return Fail(at + "creation code " + index + " names no compiled code");
        // Room name and code index are both part of the symbol: code 12 in rm_menu has to be
        // vel_RoomCC_rm_menu_12_Create. This catches a code that belongs to another room.
        const std::string expected = "vel_RoomCC_" + record.name + "_" + index + "_Create";
        if (entry->symbol.rfind("vel_RoomCC_", 0) != 0)
            return Fail(at + "code " + index + " is " + entry->symbol + ", not an instance creation code");
        if (entry->symbol != expected)
            return Fail(at + "creation code " + index + " is " + entry->symbol + ", not one of " +
                        record.name);
        auto [first, added] = usedCodes_.emplace(code, at);
        if (!added)
            return Fail(at + "creation code " + index + " is used twice (first at " +
                        first->second.substr(0, first->second.size() - 2) + ")");
        return true;
    }

    // The reverse of CheckCreationCode: that one starts from the instances, this one from the
    // compiled code, so a creation code left behind when its instance was removed is reported too.
    bool CheckEveryCreationCodePlaced() {
        for (const CodeEntry& entry : manifest_.code.code)
            if (entry.symbol.rfind("vel_RoomCC_", 0) == 0 && !usedCodes_.count(entry.index))
                return Fail(manifest_.sourceName + ":" + std::to_string(entry.line) + ": " + entry.symbol +
                            " is placed in no room");
        return true;
    }

    // With "rooms place_every_object", an object no room of the game places is one a player never meets,
    // unless the game's code creates it as it runs.
    bool CheckEveryObjectPlaced() {
        if (!manifest_.placeEveryObjectLine) return true;
        // Rooms a manifest added (a test variant's) are no part of the game.
        std::set<std::string> shipped;
        // A room counts as the game's own when its asset line comes from the main manifest source.
        for (const ManifestAsset& asset : manifest_.assets)
            if (asset.kind == "room" && asset.source == manifest_.sourceName) shipped.insert(asset.name);
        std::set<std::string> placed;
        // Reads the finished records, not the text files, so objects that the map's layout placed
        // count as well. This is why the check runs after the room loop.
        for (const RoomRecord& room : package_.rooms)
            if (shipped.count(room.name))
                for (const RoomInstanceRecord& instance : room.instances)
                    placed.insert(ObjectName(instance.objectIndex));
        const std::string at =
            manifest_.sourceName + ":" + std::to_string(manifest_.placeEveryObjectLine) + ": ";
        std::string missing;
        for (const ObjectRecord& object : package_.objects)
            if (!object.empty && !placed.count(object.name) && !kCreatedAsTheGameRuns.count(object.name))
                missing += (missing.empty() ? "" : ", ") + object.name;
        if (missing.empty()) return true;
        return Fail(at + "no room places " + missing);
    }

    // The controller and the developer objects are carried from the first room by these ids' order.
    bool CheckFirstRoomOrder(const RoomContents& room, const RoomRecord& record) {
        if (record.name != "rm_menu") return true;
        static const std::vector<std::string> order = {"obj_menu", "obj_controller", "obj_debug",
                                                       "obj_hotloom"};
        std::vector<std::string> names;
        for (const PlacedInstance& placed : room.instances)
            names.push_back(ObjectName(placed.record.objectIndex));
        // Compares the whole list, so a missing, repeated or additional instance fails just as a
        // wrong order does.
        if (names == order) return true;
        return Fail(room.file + ": rm_menu holds exactly obj_menu, obj_controller, obj_debug, obj_hotloom, "
                                "in this order");
    }

    // Fails if any `first` stands after the earliest `then`. A room that has only one of the two,
    // or neither, passes: the rule is about order, not presence.
    bool CheckComesBefore(const RoomContents& room, const std::string& first, const std::string& then,
                          const std::string& why) {
        const PlacedInstance* seen = nullptr;
        for (const PlacedInstance& placed : room.instances) {
            const std::string& name = ObjectName(placed.record.objectIndex);
            if (name == then && !seen) seen = &placed;
            if (name == first && seen)
                return Fail(At(room, placed.line) + first + " comes after " + then + " (line " +
                            std::to_string(seen->line) + "): " + why);
        }
        return true;
    }

    bool HasAncestor(int object, const std::string& name) const {
        // The object itself counts as its own ancestor. The limit of 64 steps ends the climb even
        // if the parents form a loop, and an index outside the object list ends it as well.
        for (int depth = 0; object >= 0 && depth < 64; ++depth) {
            if (ObjectName(object) == name) return true;
            object = size_t(object) < package_.objects.size() ? package_.objects[size_t(object)].parent : -1;
        }
        return false;
    }

    bool Cover(const RoomInstanceRecord& r, Rect& out) const { return InstanceCover(package_, r, out); }

    // Ground that stays where it is: solids and the plain one-way platforms.
    bool IsGround(int object) const {
        // Solids count through their parents, but the two platforms by exact name, so an object
        // derived from obj_plat is not ground unless it also descends from obj_solid.
        const std::string& name = ObjectName(object);
        return HasAncestor(object, "obj_solid") || name == "obj_plat" || name == "obj_ice_plat";
    }

    // Where she can stand: the open tops of the grids' terrain, a run of flat cells or one slope each, and
    // the ground that lies on no grid.
    struct Surface {
        // The walk stands her on `top` and measures gaps from `left` and `right`; `bottom` matters
        // only for the distance between two ride places.
        Rect rect;
        size_t grid = 0;
        int row = -1, first = 0, last = 0; // on a grid: its row and columns; row -1 off the grids
        bool ride = false;                 // a place of a carrying platform
    };

    // Joining flat cells keeps the search small: open flat cells in columns 3 to 6 of a row become
    // one surface with first = 3 and last = 6, whose right edge is the left edge of column 7.
    static std::vector<Surface> GridSurfaces(const LaidTerrain& laid) {
        std::vector<Surface> surfaces;
        for (size_t grid = 0; grid < laid.grids.size(); ++grid) {
            const TerrainGrid& g = laid.grids[grid];
            for (int row = 0; row < g.rows; ++row)
                for (int column = 0; column < g.columns; ++column) {
                    if (!StandsOpen(g, column, row)) continue;
                    const Terrain terrain = g.At(column, row);
                    int last = column, rise = 0;
                    // A slope stands alone and is treated as flat at its highest point: rows count
                    // downwards, so the smallest surface row over the cell's width is the top.
                    if (IsSlope(terrain)) {
                        rise = kTileSize;
                        for (int x = 0; x < kTileSize; ++x)
                            rise = std::min(rise, SlopeSurfaceRow(SlopeName(terrain), x));
                    } else {
                        // There is no column limit in this loop; the two cell tests alone end the
                        // run at the grid's right edge.
                        while (StandsOpen(g, last + 1, row) && !IsSlope(g.At(last + 1, row)))
                            ++last;
                    }
                    Surface surface;
                    surface.rect = {double(g.originX + column * kTileSize),
                                    double(g.originY + row * kTileSize + rise),
                                    double(g.originX + (last + 1) * kTileSize),
                                    double(g.originY + (row + 1) * kTileSize)};
                    surface.grid = grid;
                    surface.row = row;
                    surface.first = column;
                    surface.last = last;
                    surfaces.push_back(surface);
                    // Resumes the scan after the run, since the loop's own increment moves on from
                    // the last joined cell.
                    column = last;
                }
        }
        return surfaces;
    }

    std::vector<Surface> Surfaces(const RoomContents& room, const LaidTerrain& laid) const {
        std::vector<Surface> surfaces = GridSurfaces(laid);
        auto add = [&](const PlacedInstance& placed) {
            Surface surface;
            // Tested before the ground, so a carrying platform becomes a ride place even if it
            // also descends from obj_solid.
            if (kRideObjects.count(ObjectName(placed.record.objectIndex))) {
                surface.rect = RidePlace(placed.record);
                surface.ride = true;
                surfaces.push_back(surface);
            } else if (IsGround(placed.record.objectIndex) && Cover(placed.record, surface.rect)) {
                surfaces.push_back(surface);
            }
        };
        // onGrid runs parallel to the room's instances, by index. Those already on a grid are left
        // out because GridSurfaces has given their tops.
        for (size_t i = 0; i < room.instances.size(); ++i)
            if (!laid.onGrid[i]) add(room.instances[i]);
        for (const PlacedInstance& placed : laid.things)
            add(placed);
        return surfaces;
    }

    // Where a carrying platform stands: a joint marks the centre of the platform that passes it, the
    // platforms stand with their top-left corner at their place.
    Rect RidePlace(const RoomInstanceRecord& r) const {
        const bool joint = ObjectName(r.objectIndex) == "obj_joint";
        // A joint at (100,200) gives a platform from (52,184) to (148,216); a platform placed at
        // (100,200) covers (100,200) to (196,232).
        const double left = joint ? r.x - kRideWidth / 2 : r.x, top = joint ? r.y - kRideHeight / 2 : r.y;
        return {left, top, left + kRideWidth, top + kRideHeight};
    }

    // Both ends must be ride places; getting on or off is an ordinary jump. Overlap on an axis
    // counts as distance 0, so places 312 apart across and 416 apart down are exactly 520 apart
    // and still connected.
    static bool Rides(const Surface& from, const Surface& to) {
        if (!from.ride || !to.ride) return false;
        const double dx = std::max({0.0, to.rect.left - from.rect.right, from.rect.left - to.rect.right});
        const double dy = std::max({0.0, to.rect.top - from.rect.bottom, from.rect.top - to.rect.bottom});
        return std::hypot(dx, dy) <= kRideReach;
    }

    // A breadth-first search over the surfaces. Nothing that lies between two surfaces is looked
    // at, so a wall in the way does not stop the walk; it finds gaps too wide and ledges too high.
    bool CheckArrowReachable(const RoomContents& room, const LaidTerrain& laid) {
        const PlacedInstance* spawn = nullptr;
        const PlacedInstance* arrow = nullptr;
        for (const PlacedInstance& placed : room.instances) {
            const std::string& name = ObjectName(placed.record.objectIndex);
            if (name == "obj_spawn_point" && !spawn) spawn = &placed;
            if (name == "obj_end_course_arrow" && !arrow) arrow = &placed;
        }
        // A room lacking either end has no course to walk and passes.
        if (!spawn || !arrow) return true;
        const std::vector<Surface> surfaces = Surfaces(room, laid);
        const double x = spawn->record.x, y = spawn->record.y;
        // Picks the highest surface under the spawn point, allowing its top to lie up to 8 pixels
        // above the point. For a spawn at y = 400, tops at 396 and 480 both qualify and 396 wins,
        // while 390 is too high.
        int start = -1;
        for (size_t i = 0; i < surfaces.size(); ++i) {
            const Rect& s = surfaces[i].rect;
            if (s.left <= x && x < s.right && s.top >= y - 8 &&
                (start < 0 || s.top < surfaces[size_t(start)].rect.top))
                start = int(i);
        }
        if (start < 0)
            return Fail(At(room, spawn->line) + "the spawn point at " + Position(spawn->record) +
                        " stands over no ground");
        Rect goal;
        if (!Cover(arrow->record, goal)) return true;
        const double apex = JumpApex();
        std::vector<bool> reached(surfaces.size());
        std::deque<size_t> queue{size_t(start)};
        reached[size_t(start)] = true;
        while (!queue.empty()) {
            // Refers into `surfaces`, which does not change during the search, so taking the index
            // off the queue leaves it valid.
            const Surface& fromSurface = surfaces[queue.front()];
            const Rect& from = fromSurface.rect;
            queue.pop_front();
            // She touches the arrow if the surface overlaps it sideways, lies below its top, and
            // her head at the top of a jump gets above its bottom. Standing on y = 400, her head
            // reaches 400 - 64 - 137.9 = 198.1, so the arrow's bottom must be lower on the screen
            // than that.
            if (from.right > goal.left && from.left < goal.right && from.top > goal.top &&
                from.top - kHeroineHeight - apex < goal.bottom)
                return true;
            for (size_t i = 0; i < surfaces.size(); ++i) {
                if (reached[i]) continue;
                const Rect& to = surfaces[i].rect;
                const double gap = std::max({0.0, to.left - from.right, from.left - to.right});
                // Going from a top at 400 to one at 336 is a rise of 64, which allows a gap of 196
                // pixels. A drop gives a negative rise and a longer reach, so the link between two
                // surfaces may hold in one direction only.
                const double reach = JumpReach(from.top - to.top);
                if ((reach >= 0 && gap <= reach) || Rides(fromSurface, surfaces[i])) {
                    // Marked when queued, not when taken out, so no surface enters the queue twice
                    // and the search ends.
                    reached[i] = true;
                    queue.push_back(i);
                }
            }
        }
        const std::string unreachable = "the arrow at " + Position(arrow->record) +
                                        " cannot be reached from the spawn point at " +
                                        Position(spawn->record);
        if (room.map) return Fail(WhereTheWalkEnds(room, laid, surfaces, reached, goal) + unreachable);
        return Fail(At(room, arrow->line) + unreachable);
    }

    // The map's cell just beyond the reached ground nearest the arrow, and whether a pit lies there.
    static std::string WhereTheWalkEnds(const RoomContents& room, const LaidTerrain& laid,
                                        const std::vector<Surface>& surfaces,
                                        const std::vector<bool>& reached, const Rect& goal) {
        const Surface* nearest = nullptr;
        double distance = 0;
        for (size_t i = 0; i < surfaces.size(); ++i) {
            const Surface& s = surfaces[i];
            // Only the first grid is considered, because the message names a cell of that grid;
            // ground off the grids has no row or column to name.
            if (!reached[i] || s.row < 0 || s.grid != 0) continue;
            const double d = std::max({0.0, goal.left - s.rect.right, s.rect.left - goal.right});
            if (!nearest || d < distance) {
                nearest = &s;
                distance = d;
            }
        }
        if (!nearest) return room.map->file + ": ";
        const TerrainGrid& grid = laid.grids[0];
        // Steps one cell towards the arrow: past the right end if the arrow begins there or
        // beyond, otherwise before the left end. A surface over columns 3 to 6 gives column 7 or
        // column 2.
        const int column = goal.left >= nearest->rect.right ? nearest->last + 1 : nearest->first - 1;
        // It is a pit when the column is empty from the surface's row down to the bottom of the
        // grid; any terrain further down makes it an ordinary end.
        bool pit = true;
        for (int row = nearest->row; row < grid.rows; ++row)
            if (grid.At(column, row) != Terrain::None) pit = false;
        return CellPlace(room, laid, 0, column, nearest->row) +
               (pit ? "the walk ends at this pit: " : "the walk ends here: ");
    }

    // The references belong to the caller and must outlive the checker; the package and the error
    // text are written through them.
    const Manifest& manifest_;
    const std::map<int, RoomContents>& contents_;
    PackageContents& package_;
    std::string& error_;
    std::set<int> pinned_;
    std::map<int, std::string> usedCodes_; // code index: where it is placed
};

} // namespace

// Needs the contents of all rooms in one call, since double ids and unplaced codes can only be
// found by looking at them together.
bool PlaceRoomContents(const Manifest& manifest, const std::map<int, RoomContents>& contents,
                       PackageContents& package, std::string& error) {
    return Checker(manifest, contents, package, error).Run();
}

} // namespace packer
