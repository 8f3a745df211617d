// Zip extraction: entries are written into the save area, never outside the target folder.
#include <zip.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "Buffer/IBuffer.h"
#include "Base/LoadSave.h"
#include "Run/Run_Command.h"
#include "Base/Console.h"
#include "host/dl/Dl.h"

namespace {

// libzip and the compression and crypto libraries it pulls in are loaded by the first extraction,
// not by every start-up.
struct ZipApi {
    // decltype takes each signature from zip.h without evaluating its operand, so naming the
    // functions here does not link the program to the library.
    decltype(&::zip_open) open;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_get_name) get_name;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_discard) discard;
};

// Stops at the first function that cannot be bound and answers false, so a table counts as usable
// only with all eight pointers filled.
bool BindAll(void* library, ZipApi& api) {
    return host::Library_Bind(library, "zip_open", api.open) &&
           host::Library_Bind(library, "zip_get_num_entries", api.get_num_entries) &&
           host::Library_Bind(library, "zip_get_name", api.get_name) &&
           host::Library_Bind(library, "zip_stat_index", api.stat_index) &&
           host::Library_Bind(library, "zip_fopen_index", api.fopen_index) &&
           host::Library_Bind(library, "zip_fread", api.fread) &&
           host::Library_Bind(library, "zip_fclose", api.fclose) &&
           host::Library_Bind(library, "zip_discard", api.discard);
}

// Null when the library cannot be loaded.
const ZipApi* Zip() {
    // The static is initialised once, on the first call. A failed load is remembered too, so later
    // extractions do not try again.
    static const host::LoadedLibrary<ZipApi> zip = host::Library_Load<ZipApi>("libzip.so.4", BindAll);
    return zip.loaded ? &zip.api : nullptr;
}
// Absolute names, drives and ".." parts would lead out of the target folder.
bool StaysInsideTarget(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    // A colon in second place is taken as a drive, as in "C:x".
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // Checks the name part by part, splitting at both kinds of slash. "a/../b" is refused at its
    // second part, while "a..b/c" passes because only a part that is exactly ".." counts.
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
bool ReadEntry(const ZipApi& zip, zip_t* archive, zip_uint64_t index, zip_uint64_t size,
               std::vector<char>* bytes) {
    zip_file_t* entry = zip.fopen_index(archive, index, 0);
    if (!entry) return false;
    constexpr zip_uint64_t Chunk = 1 << 20;
    zip_uint64_t done = 0;
    while (done < size) {
        // Asks for at most 1 MiB a round: an entry of 2.5 MiB is read as 1, 1 and 0.5.
        const zip_uint64_t asked = std::min(Chunk, size - done);
        bytes->resize(static_cast<size_t>(done + asked));
        const zip_int64_t read = zip.fread(entry, bytes->data() + done, asked);
        if (read <= 0) break;
        if (static_cast<zip_uint64_t>(read) < asked) printf("read underflow detected");
        done += static_cast<zip_uint64_t>(read);
    }
    zip.fclose(entry);
    // The block was sized for what was asked, so after a short read its tail holds no entry data
    // and is cut off here.
    bytes->resize(static_cast<size_t>(done));
    return true;
}
} // namespace

int32_t Command_ZipUnzip(const char* archivePath, const char* folder, int32_t nameSlots, int32_t slotSize,
                         char* nameBuffer) {
    int error = 0;
    const ZipApi* zip = Zip();
    // A null path, a library that did not load and an archive that did not open all end in the
    // same message and the answer 0.
    zip_t* archive = archivePath && zip ? zip->open(archivePath, 0, &error) : nullptr;
    if (!archive) {
        DebugConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const zip_int64_t count = zip->get_num_entries(archive, ZIP_FL_UNCHANGED);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* stored = zip->get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_UNCHANGED);
        const std::string name = stored ? stored : "";
        // folder must not be null: unlike archivePath it is used without a test.
        const std::string path = std::string(folder) + "/" + name;
        // Written before the entry is checked, so slot i belongs to entry i even when that entry
        // is skipped below. With slots of 256 bytes, entry 2 starts at byte 512 and a longer path
        // is cut to 255 characters and a terminator.
        if (i < nameSlots && nameBuffer && slotSize > 0)
            snprintf(nameBuffer + i * slotSize, static_cast<size_t>(slotSize), "%s", path.c_str());
        zip_stat_t stat;
        // Entries of size 0, such as folder entries, get their name slot but no file.
        if (zip->stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.size == 0) continue;
        if (!StaysInsideTarget(name)) {
            DebugConsole->Output("UNZIP: Skipping entry %s outside the target folder\n", name.c_str());
            continue;
        }
        if (stat.size > static_cast<zip_uint64_t>(BUFFER_MAX_SIZE)) {
            DebugConsole->Output("UNZIP: Skipping entry %s, too large\n", name.c_str());
            continue;
        }
        std::vector<char> bytes;
        // The tests run in this order, so nothing is written for an entry that did not open or
        // whose path is over 1023 characters. A failure is logged and the loop goes on to the next
        // entry.
        if (!ReadEntry(*zip, archive, static_cast<zip_uint64_t>(i), stat.size, &bytes) ||
            path.size() > 1023 ||
            !LoadSave_WriteSaveFile(path.c_str(), bytes.data(), static_cast<int>(bytes.size())))
            DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    // Closes the archive without writing anything back, which suits one that was only read.
    zip->discard(archive);
    // This is the number of entries in the archive, including those that were skipped or failed.
    return static_cast<int32_t>(count);
}
