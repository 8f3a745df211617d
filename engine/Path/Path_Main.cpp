/*
 * Owns the paths in a table whose position is the path's index, so slots are emptied in place
 * rather than removed. Loading replaces the table with one slot per record, and paths made later
 * go on the end. Lookups by index or name pass over empty slots, and the pointers handed out stay
 * owned by the table.
 */
#include "Path/Path_Main.h"

#include "Path/Path_Class.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Name word, kind, closed, precision and the point count before the points.
constexpr uint32_t kPathRecordBytes = 20;
constexpr uint32_t kPathPointBytes = 12;

struct PathSlot {
    std::unique_ptr<CPath> path;
    std::optional<std::string> name;
};

std::vector<PathSlot> g_paths;

// The sign is tested first, because a negative index cast to size_t would turn into a huge one.
bool InTable(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_paths.size();
}

int32_t Append(std::unique_ptr<CPath> path) {
    const auto index = static_cast<int32_t>(g_paths.size());
    char name[256];
    snprintf(name, sizeof name, "__newpath%d", index);
    g_paths.push_back(PathSlot{std::move(path), std::string(name)});
    return index;
}

} // namespace

bool PATH_Load(const PackageChunk& chunk) {
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, kPathRecordBytes, records)) return false;
    // The old table goes only once the record list has been read. Damage found later leaves the
    // slots filled up to that record.
    g_paths.clear();
    g_paths.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // A missing record still uses up its slot, so the indexes after it keep their meaning.
        if (!records[i]) continue;
        const auto offset = static_cast<uint32_t>(records[i] - chunk.File());
        const uint64_t points = Package_ReadU32(records[i] + 16);
        // Computed in 64 bits: 357913942 points need 4294967324 bytes, which would wrap to 28 in
        // 32 bits and pass for a tiny record. The file size test comes before the narrowing cast.
        const uint64_t bytes = kPathRecordBytes + points * kPathPointBytes;
        if (bytes > chunk.FileSize() || !chunk.Record(offset, static_cast<uint32_t>(bytes)))
            return Package_ReportDamage(chunk, "path points out of bounds");
        const char* name = nullptr;
        if (!chunk.Text(Package_ReadU32(records[i]), name))
            return Package_ReportDamage(chunk, "path name out of bounds");
        auto path = std::make_unique<CPath>();
        path->LoadFromChunk(records[i]);
        g_paths[i].path = std::move(path);
        if (name) g_paths[i].name = name;
    }
    return true;
}

void Path_Reset() {
    g_paths.clear();
}

int32_t Path_Number() {
    return static_cast<int32_t>(g_paths.size());
}

bool Path_Exists(int32_t index) {
    return InTable(index) && g_paths[size_t(index)].path != nullptr;
}

const char* Path_Name(int32_t index) {
    if (!Path_Exists(index) || !g_paths[size_t(index)].name) return "<undefined>";
    return g_paths[size_t(index)].name->c_str();
}

int32_t Path_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i].path && g_paths[i].name && *g_paths[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

CPath* Path_Data(int32_t index) {
    return InTable(index) ? g_paths[size_t(index)].path.get() : nullptr;
}

int32_t Path_Add() {
    return Append(std::make_unique<CPath>());
}

// The copy takes a generated name, not the source's.
int32_t Path_Duplicate(int32_t index) {
    const CPath* source = Path_Data(index);
    if (!source) return -1;
    auto copy = std::make_unique<CPath>();
    copy->Assign(*source);
    return Append(std::move(copy));
}

bool Path_Assign(int32_t destination, int32_t source) {
    if (destination == source) {
        ReportScriptError("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    const CPath* from = Path_Data(source);
    if (!from || !InTable(destination)) return false;
    PathSlot& slot = g_paths[size_t(destination)];
    // An emptied slot can be filled again this way. The slot's name is left alone, so such a path
    // still reads as "<undefined>".
    if (!slot.path) slot.path = std::make_unique<CPath>();
    slot.path->Assign(*from);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    // The slot stays in the table, so later indexes do not shift and Path_Number still counts it.
    // Pointers from Path_Data to this path end here.
    g_paths[size_t(index)] = PathSlot{};
    return true;
}
