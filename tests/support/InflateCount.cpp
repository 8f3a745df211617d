/*
 * Defines an inflate that passes each call on to the next definition in the dynamic linker's
 * search order and adds the growth of total_out to an atomic counter.
 */
#include "tests/support/InflateCount.h"

#include <zlib.h>

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<uint64_t> g_inflated{0};
} // namespace

extern "C" int inflate(z_streamp stream, int flush) {
    using Inflate = int (*)(z_streamp, int);
    // RTLD_NEXT skips this definition, which would otherwise call itself.
    static const auto zlibInflate = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const uLong before = stream->total_out;
    const int result = zlibInflate(stream, flush);
    g_inflated += stream->total_out - before;
    return result;
}

uint64_t InflatedBytes() {
    return g_inflated;
}
