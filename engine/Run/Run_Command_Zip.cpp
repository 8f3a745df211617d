// Zip extraction: entries are written into the save area, never outside the target folder.
#include <zip.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "Buffer/IBuffer.h"
#include "IO/LoadSave.h"
#include "Run/Run_Command.h"
#include "Runner/Console.h"

namespace {
// Absolute names, drives and ".." parts would lead out of the target folder.
bool StaysInsideTarget(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The whole entry; false when it could not be opened. The block grows as bytes arrive, so a size
// that the archive only claims costs nothing.
bool ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, std::vector<char>* bytes) {
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) return false;
    constexpr zip_uint64_t Chunk = 1 << 20;
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_uint64_t asked = std::min(Chunk, size - done);
        bytes->resize(static_cast<size_t>(done + asked));
        const zip_int64_t read = zip_fread(entry, bytes->data() + done, asked);
        if (read <= 0) break;
        if (static_cast<zip_uint64_t>(read) < asked) printf("read underflow detected");
        done += static_cast<zip_uint64_t>(read);
    }
    zip_fclose(entry);
    bytes->resize(static_cast<size_t>(done));
    return true;
}
} // namespace

int32_t Command_ZipUnzip(const char* archivePath, const char* folder, int32_t nameSlots, int32_t slotSize,
                         char* nameBuffer) {
    int error = 0;
    zip_t* archive = archivePath ? zip_open(archivePath, 0, &error) : nullptr;
    if (!archive) {
        DebugConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(archive, ZIP_FL_UNCHANGED);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_UNCHANGED);
        const std::string name = stored ? stored : "";
        const std::string path = std::string(folder) + "/" + name;
        if (i < nameSlots && nameBuffer && slotSize > 0)
            snprintf(nameBuffer + i * slotSize, static_cast<size_t>(slotSize), "%s", path.c_str());
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.size == 0) continue;
        if (!StaysInsideTarget(name)) {
            DebugConsole->Output("UNZIP: Skipping entry %s outside the target folder\n", name.c_str());
            continue;
        }
        if (stat.size > static_cast<zip_uint64_t>(BUFFER_MAX_SIZE)) {
            DebugConsole->Output("UNZIP: Skipping entry %s, too large\n", name.c_str());
            continue;
        }
        std::vector<char> bytes;
        if (!ReadEntry(archive, static_cast<zip_uint64_t>(i), stat.size, &bytes) || path.size() > 1023 ||
            !LoadSave_WriteSaveFile(path.c_str(), bytes.data(), static_cast<int>(bytes.size())))
            DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    zip_discard(archive);
    return static_cast<int32_t>(count);
}
