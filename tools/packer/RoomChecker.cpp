#include "tools/packer/RoomChecker.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace packer {

namespace {

// The heroine's jump as the player's code moves her: running speed in pixels a step, the jump's first
// vertical speed and the gravity added every step, and how high she stands.
constexpr double kRunSpeed = 4;
constexpr double kJumpSpeed = 10;
constexpr double kGravity = 0.35;
constexpr double kHeroineHeight = 64;
// Steps the walk follows a fall before it gives up on it.
constexpr int kLongestFall = 400;

std::string At(const RoomContents& room, int line) {
    return room.file + ":" + std::to_string(line) + ": ";
}

std::string Position(const RoomInstanceRecord& record) {
    return "(" + std::to_string(record.x) + "," + std::to_string(record.y) + ")";
}

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The horizontal distance a running jump covers before it comes down to `rise` pixels above where it
// started (negative: below); -1 when the jump never gets that high.
double JumpReach(double rise) {
    double height = 0, speed = kJumpSpeed;
    double apex = 0;
    for (int step = 1; step <= kLongestFall; ++step) {
        speed -= kGravity;
        height += speed;
        apex = std::max(apex, height);
        if (speed < 0 && height <= rise) return apex >= rise ? kRunSpeed * step : -1;
    }
    return apex >= rise ? kRunSpeed * kLongestFall : -1;
}

double JumpApex() {
    double height = 0, apex = 0;
    for (double speed = kJumpSpeed - kGravity; speed > 0; speed -= kGravity)
        apex = std::max(apex, height += speed);
    return apex;
}

class Checker {
  public:
    Checker(const Manifest& manifest, const std::map<int, RoomContents>& contents, PackageContents& package,
            std::string& error)
        : manifest_(manifest), contents_(contents), package_(package), error_(error) {}

    bool Run() {
        if (!CheckPinnedIds()) return false;
        int nextFree = kFirstFreeInstanceId;
        int largest = int(package_.header.lastInstanceId);
        uint32_t tileId = package_.header.lastTileId;
        for (uint32_t roomIndex : package_.header.roomOrder) {
            auto found = contents_.find(int(roomIndex));
            if (found == contents_.end()) continue;
            const RoomContents& room = found->second;
            RoomRecord& record = package_.rooms[roomIndex];
            if (!CheckRoom(room, record)) return false;
            for (const PlacedInstance& placed : room.instances) {
                RoomInstanceRecord instance = placed.record;
                if (placed.pinnedId >= 0) {
                    instance.id = placed.pinnedId;
                } else {
                    while (pinned_.count(nextFree))
                        ++nextFree;
                    instance.id = nextFree++;
                }
                largest = std::max(largest, instance.id);
                record.instances.push_back(instance);
            }
            for (const PlacedTile& placed : room.tiles) {
                record.tiles.push_back(placed.record);
                record.tiles.back().id = int32_t(++tileId);
            }
        }
        package_.header.lastInstanceId = uint32_t(largest);
        package_.header.lastTileId = tileId;
        return CheckEveryCreationCodePlaced();
    }

  private:
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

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

    bool CheckRoom(const RoomContents& room, const RoomRecord& record) {
        for (const PlacedInstance& placed : room.instances)
            if (!CheckInside(room, record, placed) || !CheckCreationCode(room, record, placed)) return false;
        return CheckFirstRoomOrder(room, record) &&
               CheckComesBefore(room, "obj_checkpoint", "obj_spawn_point",
                                "its Create reads the checkpoint's position") &&
               CheckComesBefore(room, "obj_gatekeeper_block", "obj_c4_gatekeeper",
                                "its Create collects them") &&
               CheckArrowReachable(room);
    }

    const std::string& ObjectName(int index) const {
        static const std::string none;
        return index >= 0 && size_t(index) < package_.objects.size() ? package_.objects[size_t(index)].name
                                                                     : none;
    }

    bool CheckInside(const RoomContents& room, const RoomRecord& record, const PlacedInstance& placed) {
        const RoomInstanceRecord& r = placed.record;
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
        auto entry = std::find_if(manifest_.code.code.begin(), manifest_.code.code.end(),
                                  [&](const CodeEntry& e) { return e.index == code; });
        if (entry == manifest_.code.code.end())
            return Fail(at + "creation code " + index + " names no compiled code");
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

    bool CheckEveryCreationCodePlaced() {
        for (const CodeEntry& entry : manifest_.code.code)
            if (entry.symbol.rfind("vel_RoomCC_", 0) == 0 && !usedCodes_.count(entry.index))
                return Fail(manifest_.sourceName + ":" + std::to_string(entry.line) + ": " + entry.symbol +
                            " is placed in no room");
        return true;
    }

    // The controller and the developer objects are carried from the first room by these ids' order.
    bool CheckFirstRoomOrder(const RoomContents& room, const RoomRecord& record) {
        if (record.name != "rm_menu") return true;
        static const std::vector<std::string> order = {"obj_menu", "obj_controller", "obj_debug",
                                                       "obj_hotloom"};
        std::vector<std::string> names;
        for (const PlacedInstance& placed : room.instances)
            names.push_back(ObjectName(placed.record.objectIndex));
        if (names == order) return true;
        return Fail(room.file + ": rm_menu holds exactly obj_menu, obj_controller, obj_debug, obj_hotloom, "
                                "in this order");
    }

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
        for (int depth = 0; object >= 0 && depth < 64; ++depth) {
            if (ObjectName(object) == name) return true;
            object = size_t(object) < package_.objects.size() ? package_.objects[size_t(object)].parent : -1;
        }
        return false;
    }

    // The rectangle an instance covers, from its mask or sprite and its scale; false with no sprite.
    bool Cover(const RoomInstanceRecord& r, Rect& out) const {
        const ObjectRecord& object = package_.objects[size_t(r.objectIndex)];
        int sprite = object.mask >= 0                  ? object.mask
                     : object.spriteWord == 0xFFFFFFFF ? -1
                                                       : int(object.spriteWord);
        if (sprite < 0 || size_t(sprite) >= package_.sprites.size()) return false;
        const SpriteRecord& s = package_.sprites[size_t(sprite)];
        out.left = r.x + (0 - s.originX) * double(r.xscale);
        out.right = r.x + (s.width - s.originX) * double(r.xscale);
        out.top = r.y + (0 - s.originY) * double(r.yscale);
        out.bottom = r.y + (s.height - s.originY) * double(r.yscale);
        if (out.left > out.right) std::swap(out.left, out.right);
        if (out.top > out.bottom) std::swap(out.top, out.bottom);
        return true;
    }

    // Ground that stays where it is: solids and the plain one-way platforms.
    bool IsGround(int object) const {
        const std::string& name = ObjectName(object);
        return HasAncestor(object, "obj_solid") || name == "obj_plat" || name == "obj_ice_plat";
    }

    bool CheckArrowReachable(const RoomContents& room) {
        const PlacedInstance* spawn = nullptr;
        const PlacedInstance* arrow = nullptr;
        std::vector<Rect> surfaces;
        for (const PlacedInstance& placed : room.instances) {
            const std::string& name = ObjectName(placed.record.objectIndex);
            if (name == "obj_spawn_point" && !spawn) spawn = &placed;
            if (name == "obj_end_course_arrow" && !arrow) arrow = &placed;
            Rect cover;
            if (IsGround(placed.record.objectIndex) && Cover(placed.record, cover)) surfaces.push_back(cover);
        }
        if (!spawn || !arrow) return true;
        const double x = spawn->record.x, y = spawn->record.y;
        int start = -1;
        for (size_t i = 0; i < surfaces.size(); ++i)
            if (surfaces[i].left <= x && x < surfaces[i].right && surfaces[i].top >= y - 8 &&
                (start < 0 || surfaces[i].top < surfaces[size_t(start)].top))
                start = int(i);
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
            const Rect& from = surfaces[queue.front()];
            queue.pop_front();
            if (from.right > goal.left && from.left < goal.right && from.top > goal.top &&
                from.top - kHeroineHeight - apex < goal.bottom)
                return true;
            for (size_t i = 0; i < surfaces.size(); ++i) {
                if (reached[i]) continue;
                const Rect& to = surfaces[i];
                const double gap = std::max({0.0, to.left - from.right, from.left - to.right});
                const double reach = JumpReach(from.top - to.top);
                if (reach >= 0 && gap <= reach) {
                    reached[i] = true;
                    queue.push_back(i);
                }
            }
        }
        return Fail(At(room, arrow->line) + "the arrow at " + Position(arrow->record) +
                    " cannot be reached from the spawn point at " + Position(spawn->record));
    }

    const Manifest& manifest_;
    const std::map<int, RoomContents>& contents_;
    PackageContents& package_;
    std::string& error_;
    std::set<int> pinned_;
    std::map<int, std::string> usedCodes_; // code index: where it is placed
};

} // namespace

bool PlaceRoomContents(const Manifest& manifest, const std::map<int, RoomContents>& contents,
                       PackageContents& package, std::string& error) {
    return Checker(manifest, contents, package, error).Run();
}

} // namespace packer
