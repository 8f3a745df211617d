#include "Platform/PNG_Decode.h"

#include "Graphics_API/TexturesM.h"
#include "Runner/Console.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct PngState {
    bool error = false;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t cursor = 0;
    int32_t width = 0, height = 0;
    png_structp read = nullptr;
    png_infop info = nullptr, endInfo = nullptr;
    uint8_t* pixels = nullptr;
    std::vector<png_bytep> rows;
};
PngState* g_State = nullptr;

void ReadFromMemory(png_structp png, png_bytep destination, png_size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (count > state->size - state->cursor) png_error(png, "read past the end of the data");
    memcpy(destination, state->bytes + state->cursor, count);
    state->cursor += static_cast<uint32_t>(count);
}

void DestroyStructures(PngState& state) {
    if (state.read) png_destroy_read_struct(&state.read, &state.info, &state.endInfo);
    state.read = nullptr, state.info = state.endInfo = nullptr;
}

// Every form becomes 8-bit B, G, R, A: grey and palettes expand, transparency becomes alpha.
void SetTransforms(png_structp read, png_infop info) {
    const int colourType = png_get_color_type(read, info);
    const bool transparency = png_get_valid(read, info, PNG_INFO_tRNS) != 0;
    if (png_get_bit_depth(read, info) == 16) png_set_strip_16(read);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read);
    if ((colourType == PNG_COLOR_TYPE_GRAY) && png_get_bit_depth(read, info) < 8)
        png_set_expand_gray_1_2_4_to_8(read);
    if (transparency) png_set_tRNS_to_alpha(read);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(read);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    if (!hasAlpha) png_set_add_alpha(read, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(read);
    png_set_interlace_handling(read);
}

bool Fail(PngState& state) {
    state.error = true;
    DestroyStructures(state);
    DebugConsole->Output("ReadPNG :: a PNG error occured");
    return false;
}

bool ReadPNGUpTo(PngState& state, bool headerOnly) {
    if (state.size < 8 || png_sig_cmp(state.bytes, 0, 8) != 0) {
        DebugConsole->Output("Not a PNG");
        return Fail(state);
    }
    state.read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!state.read) return Fail(state);
    state.info = png_create_info_struct(state.read);
    state.endInfo = png_create_info_struct(state.read);
    if (!state.info || !state.endInfo) return Fail(state);
    if (setjmp(png_jmpbuf(state.read))) return Fail(state);
    state.cursor = 8;
    png_set_read_fn(state.read, &state, ReadFromMemory);
    png_set_sig_bytes(state.read, 8);
    png_read_info(state.read, state.info);
    SetTransforms(state.read, state.info);
    state.width = static_cast<int32_t>(png_get_image_width(state.read, state.info));
    state.height = static_cast<int32_t>(png_get_image_height(state.read, state.info));
    png_read_update_info(state.read, state.info);
    if (headerOnly) return true;
    const uint64_t rowBytes = png_get_rowbytes(state.read, state.info);
    const uint64_t total = rowBytes * uint64_t(uint32_t(state.height));
    if (rowBytes != uint64_t(uint32_t(state.width)) * 4 || total > std::numeric_limits<size_t>::max() / 2)
        return Fail(state);
    if (!state.pixels) state.pixels = static_cast<uint8_t*>(malloc(total ? total : 1));
    if (!state.pixels) return Fail(state);
    state.rows.resize(size_t(state.height));
    for (size_t row = 0; row < state.rows.size(); ++row)
        state.rows[row] = state.pixels + row * rowBytes;
    png_read_image(state.read, state.rows.data());
    return true;
}

PngState* NewState(const uint8_t* bytes, uint32_t size) {
    auto* state = new PngState;
    state->bytes = bytes;
    state->size = bytes ? size : 0;
    return state;
}

int32_t Scale(bool useScale) {
    return useScale && TextureGlobalScale > 1 ? TextureGlobalScale : 1;
}

} // namespace

void PNG_FreeDecoded() {
    if (!g_State) return;
    DestroyStructures(*g_State);
    free(g_State->pixels);
    delete g_State;
    g_State = nullptr;
}

uint8_t* PNG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale) {
    int32_t scale = Scale(useScale);
    // A state left by a caller that did not free it belongs to other bytes.
    if (g_State && (g_State->bytes != bytes || g_State->size != size || !g_State->pixels)) PNG_FreeDecoded();
    if (!g_State) {
        g_State = NewState(bytes, size);
        if (!ReadPNGUpTo(*g_State, false)) {
            PNG_FreeDecoded();
            *width = *height = -1;
            return nullptr;
        }
        while (scale > 1 && g_State->width >= 2 && g_State->height >= 2) {
            const int32_t halfWidth = g_State->width / 2, halfHeight = g_State->height / 2;
            Image_Rescale(halfWidth, halfHeight, g_State->pixels, g_State->width, g_State->height,
                          g_State->pixels);
            g_State->width = halfWidth, g_State->height = halfHeight;
            scale /= 2;
        }
    }
    *width = g_State->width;
    *height = g_State->height;
    return g_State->pixels;
}

bool PNG_ReadSize(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale) {
    const int32_t scale = Scale(useScale);
    if (g_State && (g_State->bytes != bytes || g_State->size != size)) PNG_FreeDecoded();
    if (!g_State) {
        g_State = NewState(bytes, size);
        if (!ReadPNGUpTo(*g_State, true)) {
            PNG_FreeDecoded();
            *width = *height = -1;
            return false;
        }
    }
    *width = g_State->width / scale;
    *height = g_State->height / scale;
    PNG_FreeDecoded();
    return true;
}

void Image_Rescale(int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination,
                   int32_t sourceWidth, int32_t sourceHeight, const uint8_t* source) {
    if (destinationHeight < 1 || destinationWidth < 1) return;
    const int64_t stepX = int64_t(sourceWidth) * 65536 / destinationWidth;
    const int64_t stepY = int64_t(sourceHeight) * 65536 / destinationHeight;
    for (int32_t y = 0; y < destinationHeight; ++y) {
        const int32_t row = static_cast<int32_t>((y * stepY) >> 16);
        const int32_t below = row + 1 < sourceHeight ? row + 1 : row;
        int64_t columnFixed = 0;
        for (int32_t x = 0; x < destinationWidth; ++x, columnFixed += stepX) {
            const int32_t column = static_cast<int32_t>(columnFixed >> 16);
            const int32_t right = column + 1 < sourceWidth ? column + 1 : column;
            const uint8_t* corners[4] = {source + (int64_t(row) * sourceWidth + column) * 4,
                                         source + (int64_t(row) * sourceWidth + right) * 4,
                                         source + (int64_t(below) * sourceWidth + column) * 4,
                                         source + (int64_t(below) * sourceWidth + right) * 4};
            uint8_t* out = destination + (int64_t(y) * destinationWidth + x) * 4;
            for (int channel = 0; channel < 4; ++channel)
                out[channel] = static_cast<uint8_t>(
                    (corners[0][channel] + corners[1][channel] + corners[2][channel] + corners[3][channel]) /
                    4);
        }
    }
}
