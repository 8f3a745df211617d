/*
 * Wraps the dynamic linker's calls and maps private copies of the program's own data.
 * ImageCopy_Map finds the loaded segment that holds the bytes, turns the address into an offset in
 * the program's file, maps the pages there and compares the ends with memory. ImageCopy_Release
 * must get the same size, as it works out the length of the mapping from it.
 */
#include "host/dl/Dl.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {

namespace {

struct ImageRange {
    uintptr_t address = 0;
    size_t size = 0;
    off_t fileOffset = -1; // where the range starts in the program's file
};

// The program itself comes first: only its loaded segments are looked at.
int FindInProgram(dl_phdr_info* info, size_t, void* data) {
    auto* range = static_cast<ImageRange*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        // The limit is p_filesz, as zero-filled memory beyond it has no bytes in the file.
        // Subtracting instead of adding keeps a huge size from wrapping round.
        if (segment.p_type == PT_LOAD && range->address >= begin &&
            range->address - begin <= segment.p_filesz &&
            range->size <= segment.p_filesz - (range->address - begin))
            range->fileOffset = off_t(segment.p_offset + (range->address - begin));
    }
    // A non-zero result stops dl_iterate_phdr after the first object.
    return 1;
}

uintptr_t PageSize() {
    return uintptr_t(sysconf(_SC_PAGESIZE));
}

} // namespace

void* ImageCopy_Map(const void* address, size_t size) {
    ImageRange range{reinterpret_cast<uintptr_t>(address), size};
    if (!address || size == 0) return nullptr;
    dl_iterate_phdr(FindInProgram, &range);
    if (range.fileOffset < 0) return nullptr;
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (file < 0) return nullptr;
    // mmap takes only page-aligned offsets. With 4096-byte pages, offset 10000 gives a lead of
    // 1808: the mapping starts at 8192 and the copy 1808 bytes into it.
    const size_t lead = size_t(range.fileOffset) % PageSize();
    void* pages =
        mmap(nullptr, size + lead, PROT_READ | PROT_WRITE, MAP_PRIVATE, file, range.fileOffset - off_t(lead));
    // The mapping stays valid without the descriptor.
    close(file);
    if (pages == MAP_FAILED) return nullptr;
    auto* copy = static_cast<uint8_t*>(pages) + lead;
    // The file must be the one the bytes came from: a first and a last block that differ mean it is not.
    const size_t edge = size < 64 ? size : 64;
    if (std::memcmp(copy, address, edge) != 0 ||
        std::memcmp(copy + size - edge, static_cast<const uint8_t*>(address) + size - edge, edge) != 0) {
        munmap(pages, size + lead);
        return nullptr;
    }
    return copy;
}

void ImageCopy_Release(void* copy, size_t size) {
    if (!copy) return;
    // The lead is less than a page, so rounding the pointer down finds the start of the mapping
    // again.
    const uintptr_t at = reinterpret_cast<uintptr_t>(copy);
    const uintptr_t lead = at % PageSize();
    munmap(reinterpret_cast<void*>(at - lead), size + lead);
}

void* Library_Open(const char* path, std::string* error) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* reason = dlerror();
        *error = reason ? reason : "";
    }
    return library;
}

void* Library_Symbol(void* library, const char* name) {
    return library && name ? dlsym(library, name) : nullptr;
}

void Library_Close(void* library) {
    if (library) dlclose(library);
}

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

} // namespace host
