#include "Graphics/Graphics_PNG.h"

#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Function/Function_File.h"
#include "Base/Console.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace {

constexpr int kNameBufferSize = 2048;

using ByteSink = void (*)(void* destination, const uint8_t* bytes, size_t count);

// The structures of one encoding, destroyed on every path.
struct PngWriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStructs() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

struct SinkTarget {
    ByteSink sink;
    void* destination;
};

void WriteToSink(png_structp png, png_bytep bytes, png_size_t count) {
    const auto* target = static_cast<const SinkTarget*>(png_get_io_ptr(png));
    target->sink(target->destination, bytes, count);
}

void FlushNothing(png_structp) {}

// One stage of the encoding; a libpng error inside it prints the stage's message and answers false.
// The jump lands in this frame, which owns nothing that needs a destructor.
template <typename Stage> bool GuardedStage(png_structp png, const char* failure, Stage&& stage) {
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole->Output("%s", failure);
        return false;
    }
    stage();
    return true;
}

bool Encode(const uint8_t* pixels, int32_t width, int32_t height, SinkTarget target) {
    PngWriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!structs.png) {
        DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info) {
        DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        return false;
    }
    png_structp png = structs.png;
    png_infop info = structs.info;
    if (!GuardedStage(png, "[write_png_file] Error during init_io\n",
                      [&] { png_set_write_fn(png, &target, WriteToSink, FlushNothing); }))
        return false;
    if (!GuardedStage(png, "[write_png_file] Error during writing header\n", [&] {
            png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                         PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            // Images written here are mostly read back by this program soon after: a quick encoding
            // costs a few bytes more on disk and far less time. One filter for every row, where libpng
            // would try all five on each, makes the encoding about three times quicker; the row above
            // is the one that pays for sprites on clear backgrounds.
            png_set_compression_level(png, Z_BEST_SPEED);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
            png_write_info(png, info);
        }))
        return false;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
    if (!GuardedStage(png, "[write_png_file] Error during writing bytes",
                      [&] { png_write_image(png, rows.data()); }))
        return false;
    return GuardedStage(png, "[write_png_file] Error during end of write",
                        [&] { png_write_end(png, nullptr); });
}

void AppendToVector(void* destination, const uint8_t* bytes, size_t count) {
    auto& out = *static_cast<std::vector<uint8_t>*>(destination);
    out.insert(out.end(), bytes, bytes + count);
}

void AppendToFile(void* destination, const uint8_t* bytes, size_t count) {
    LoadSave_fwrite(bytes, 1, static_cast<int32_t>(count), static_cast<LoadSaveFile*>(destination));
}

bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height) {
    return pixels && width > 0 && height > 0;
}

} // namespace

bool PNG_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    if (!ValidImage(pixels, width, height)) return false;
    return Encode(pixels, width, height, SinkTarget{AppendToVector, &out});
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!ValidImage(pixels, width, height)) return false;
    char path[kNameBufferSize];
    if (!LoadSave_GetSaveFileName(path, sizeof path, fileName)) return false;
    File_CreateParentDirectory(path);
    LoadSaveFile* file = LoadSave_fopen(path, "wb");
    if (!file) return false;
    const bool encoded = Encode(pixels, width, height, SinkTarget{AppendToFile, file});
    // The file layer writes at close, through a temporary renamed over the name: a failed encoding
    // drops its bytes there, so no partial image replaces what was at the name.
    if (!encoded) file->writeMode = false;
    return LoadSave_fclose(file) && encoded;
}
