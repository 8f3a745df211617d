/*
 * Creates, fills, binds and frees the device textures behind CNativeTexture records, and keeps the
 * stack of render targets. A loader or creator makes a record, which joins one global list; its
 * texture is made at once, or later by SetupD3DTexture from encoded bytes, shadow pixels or a fill
 * value. Uploads go straight to a managed texture or through the shadow copy. Binding to a stage
 * makes a waiting texture first, and room changes can give package pages back. Stage, batch and
 * target tables hold bare pointers to records, so dropping or freeing a record has to clear them
 * first.
 */
#include "Graphics_API/TexturesM.h"

#include "Value/RuntimeError.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "Platform/PNG_Decode.h"
#include "Platform/PNG_DecodeQueue.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "host/gpu/Gpu.h"
#include "Base/Bytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gpu = host::gpu;

int32_t TextureGlobalScale = 1;

namespace {

CNativeTexture* g_Textures = nullptr; // every record, newest first
int32_t g_Room = -1;                  // the room whose uses of textures are counted, -1 between rooms
// Compared by address to count texture changes, and holds no reference. ReleaseDeviceObjects
// clears it, or a new texture made at the same address would pass for the one bound before.
gpu::Texture* g_LastBound = nullptr;
constexpr uint32_t kStages = 9;
// These pointers do not keep a record alive. NativeTexture_Free and DropDeviceTexture clear the
// matching slots, and CanGiveBack reads them to see which pages a shader may still sample.
CNativeTexture* g_StageRecords[kStages] = {}; // the record each sampler stage was last given
uint32_t g_TextureChanges = 0;

// The device's targets as they were at one push. The surfaces are counted references that
// ReleaseEntry gives back; the records are bare pointers that DropDeviceTexture nulls when the
// record loses its texture.
struct RenderTargetEntry {
    gpu::Surface* colour[RENDER_TARGET_SLOTS];
    gpu::Surface* depth;
    CNativeTexture* record[RENDER_TARGET_SLOTS];
};
RenderTargetEntry g_TargetStack[RENDER_TARGET_STACK_SIZE];
// Entries in use, so also the index the next push writes. Entries at or above it hold no
// references, because pop and drop release an entry as they lower the depth.
int g_TargetDepth = 0;
CNativeTexture* g_CurrentTargets[RENDER_TARGET_SLOTS] = {};

constexpr uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};

// Asks for 16 bytes because LoadRaw reads three 32-bit words after the four-byte tag, and the
// pixels start right behind them at offset 16.
bool IsRaw(const uint8_t* bytes, int32_t size) {
    return bytes && size >= 16 && memcmp(bytes, "RAW ", 4) == 0;
}

bool IsPng(const uint8_t* bytes, int32_t size) {
    return bytes && size >= 4 && memcmp(bytes, kPngSignature, 4) == 0;
}

uint32_t DeviceFormat(int32_t code) {
    switch (code) {
    case TEXTURE_FORMAT_D32:
        return gpu::FMT_D32;
    case TEXTURE_FORMAT_D24S8:
        return gpu::FMT_D24S8;
    case TEXTURE_FORMAT_R16F:
        return gpu::FMT_R16F;
    case TEXTURE_FORMAT_R32F:
        return gpu::FMT_R32F;
    case TEXTURE_FORMAT_A4R4G4B4:
        return gpu::FMT_A4R4G4B4;
    default:
        // Codes above 11 without a case of their own go to the device unchanged as its own format
        // numbers; the remaining small codes become 32-bit colour.
        return code > 11 ? static_cast<uint32_t>(code) : gpu::FMT_A8R8G8B8;
    }
}

int32_t BytesPerPixel(int32_t code) {
    return code == TEXTURE_FORMAT_A4R4G4B4 ? 2 : 4;
}

bool IsManaged(const CNativeTexture* record) {
    return (record->flags & NATIVE_TEXTURE_POOL_MANAGED) != 0;
}

// Takes four bytes a pixel whatever the format, plus 16 to align the start. A block at 0x1008
// gives pixels at 0x1010; at most 15 bytes are skipped, so the end still fits. Only shadowBlock
// may be freed, since shadowPixels can point inside it.
void AllocateShadow(CNativeTexture* record) {
    const size_t bytes = size_t(record->width) * size_t(record->height) * 4 + 16;
    record->shadowBlock = VEL_ALLOC(bytes, true);
    record->shadowPixels =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(record->shadowBlock) + 15) & ~uintptr_t{15});
}

// Drops the record's own references and nulls the pointers, so a second call does nothing and a
// null texture again means it has to be made. The shadow and the source bytes are left alone.
void ReleaseDeviceObjects(CNativeTexture* record) {
    if (record->colourSurface) record->colourSurface->Release();
    if (record->depthSurface) record->depthSurface->Release();
    if (record->texture) {
        if (g_LastBound == record->texture) g_LastBound = nullptr;
        record->texture->Release();
    }
    record->colourSurface = record->depthSurface = nullptr;
    record->texture = nullptr;
}

void TakeLevelZero(CNativeTexture* record) {
    // The test on colourSurface keeps a reference already held, as a render target has from
    // CreateTargetObjects, from being overwritten and lost.
    if (record->texture && !record->colourSurface) {
        // The level shares the texture's references: the record holds one for it.
        if (gpu::Failed(record->texture->GetSurfaceLevel(0, &record->colourSurface)))
            record->colourSurface = nullptr;
    }
}

// Texture and depth surface of a render target; the result of the last call. The target draws into
// the texture's own level, so drawing the texture afterwards needs no copy of what was drawn.
gpu::Result CreateTargetObjects(CNativeTexture* record) {
    gpu::Device* device = GraphicsDevice;
    const uint32_t width = uint32_t(record->width), height = uint32_t(record->height);
    const uint32_t format = DeviceFormat(record->format);
    // Render target textures have to live in the default pool, which is why a target never takes
    // the pool the display chose for ordinary textures. A failure part way leaves the objects made
    // so far in the record, for the caller to release.
    gpu::Result result = device->CreateTexture(width, height, 1, gpu::USAGE_RENDERTARGET, format,
                                               gpu::POOL_DEFAULT, &record->texture);
    if (gpu::Failed(result)) return result;
    result = record->texture->GetSurfaceLevel(0, &record->colourSurface);
    if (gpu::Failed(result)) return result;
    if (record->flags & NATIVE_TEXTURE_NO_DEPTH) return result;
    return device->CreateDepthStencilSurface(width, height, gpu::FMT_D24S8, 0, 0, true,
                                             &record->depthSurface);
}

// Copies rows of pixels into a level of the texture, through a staging texture outside the managed pool.
bool CopyToTexture(CNativeTexture* record, uint32_t level, const uint8_t* pixels, int32_t sourcePitch) {
    // A managed level takes the rows straight from the caller's memory.
    if (IsManaged(record))
        return !gpu::Failed(record->texture->WriteRect(level, nullptr, pixels, sourcePitch));
    gpu::Device* device = GraphicsDevice;
    const int32_t width = record->width >> level, height = record->height >> level;
    const size_t rowBytes = size_t(width) * size_t(BytesPerPixel(record->format));
    // The reference holder releases the staging texture on each way out, the failed lock included.
    gpu::Ref<gpu::Texture> staging;
    if (gpu::Failed(device->CreateTexture(uint32_t(record->width), uint32_t(record->height), 1, 0,
                                          DeviceFormat(record->format), gpu::POOL_SYSTEMMEM,
                                          staging.Out()))) {
        DebugConsole->Output("Failed CreateTexture on SystemMem");
        return false;
    }
    gpu::LockedRect locked;
    if (gpu::Failed(staging->LockRect(0, locked, nullptr, 0))) return false;
    // Rows are copied one at a time because the device's pitch may be wider than the row, and the
    // caller's pitch may differ from both.
    for (int32_t row = 0; row < height; ++row)
        memcpy(static_cast<uint8_t*>(locked.bits) + int64_t(row) * locked.pitch,
               pixels + int64_t(row) * sourcePitch, rowBytes);
    staging->UnlockRect(0);
    record->texture->AddDirtyRect(nullptr);
    device->UpdateTexture(staging.Get(), record->texture);
    return true;
}

// Whether pixels go from the caller's memory straight to the texture's level, with no shadow copy kept
// for them: the texture exists and is never flushed and made again from a shadow.
bool WritesDirectly(const CNativeTexture* record, int32_t level) {
    // An unmanaged texture is ruled out because its pixels have to pass through a staging copy,
    // and other formats because SendPixels and FillRect count four bytes a pixel.
    return level == 0 && !TexturesCreateOnDemand && record->texture && IsManaged(record) &&
           record->format == TEXTURE_FORMAT_A8R8G8B8;
}

// Sets a rectangle of the level to one pixel value, a band of rows at a time, so that filling a large
// texture needs no buffer of its size.
bool FillRect(CNativeTexture* record, const gpu::Rect& rect, uint32_t value) {
    constexpr int32_t kBandPixels = 16384;
    const int32_t width = rect.right - rect.left;
    if (width <= 0 || rect.bottom <= rect.top) return true;
    // A band holds about 16384 pixels but at least one row and no more than the rectangle has. A
    // width of 1024 gives bands of 16 rows, and a width of 32768 gives single rows.
    const int32_t bandRows = std::min(std::max(1, kBandPixels / width), rect.bottom - rect.top);
    const std::vector<uint32_t> band(size_t(width) * size_t(bandRows), value);
    for (int32_t top = rect.top; top < rect.bottom; top += bandRows) {
        // The last band is cut at the bottom edge: 40 rows in bands of 16 are written as 16, 16
        // and 8.
        const gpu::Rect part{rect.left, top, rect.right, std::min(top + bandRows, rect.bottom)};
        if (gpu::Failed(record->texture->WriteRect(0, &part, band.data(), width * 4))) return false;
    }
    return true;
}

// Zero in the level outside its top-left `columns` x `rows`, as an upload through a fresh shadow leaves it.
bool ZeroOutside(CNativeTexture* record, int32_t columns, int32_t rows) {
    // Two strips that do not overlap. For a 100 x 60 image in a 128 x 64 texture the first covers
    // x 100 to 128 over rows 0 to 60, the second the full width over rows 60 to 64. An empty strip
    // counts as done.
    return FillRect(record, {columns, 0, record->width, rows}, 0) &&
           FillRect(record, {0, rows, record->width, record->height}, 0);
}

// Pixels `width` x `height` into the level's top-left corner straight from the caller's memory.
bool SendPixels(CNativeTexture* record, int32_t width, int32_t height, const uint8_t* pixels) {
    // An image larger than the record is cut at the right and bottom. The source pitch below stays
    // the caller's full width, so that skipping the cut columns still lands on the next row.
    const int32_t columns = std::min(width, record->width), rows = std::min(height, record->height);
    const gpu::Rect image{0, 0, columns, rows};
    return !gpu::Failed(record->texture->WriteRect(0, &image, pixels, width * 4)) &&
           ZeroOutside(record, columns, rows);
}

// The shadow pixels to the device texture, made first when lazy creation left it missing.
bool SendShadow(CNativeTexture* record, uint32_t level) {
    // SetupD3DTexture fills the texture it makes, so no second copy follows, and success is judged
    // by whether a texture is there afterwards.
    if (!record->texture && TexturesCreateOnDemand) {
        SetupD3DTexture(record);
        return record->texture != nullptr;
    }
    if (!record->texture) return false;
    return CopyToTexture(record, level, record->shadowPixels, record->width * BytesPerPixel(record->format));
}

// Once a texture holds its pixels nothing reads its shadow back, so the shadow goes; a record that lazy
// creation may flush and make again keeps it. A later upload makes a new one.
void DropSentShadow(CNativeTexture* record) {
    // Without a texture the shadow may be the one copy of the pixels, so it stays. Both pointers
    // are cleared together, since the pixels lie inside the block and other code tests
    // shadowPixels to learn whether there is a shadow.
    if (TexturesCreateOnDemand || !record->texture || !record->shadowBlock) return;
    MemoryManager_Free(record->shadowBlock);
    record->shadowBlock = nullptr;
    record->shadowPixels = nullptr;
}

// Rewrites the pixels in place. Kind 0 swaps the first and third byte of each four-byte pixel;
// kind 1 reverses the four nibbles of each 16-bit pixel, so 0xABCD becomes 0xDCBA. Both are their
// own inverse: converting the same bytes twice would bring the stored order back.
void ConvertRaw(uint8_t* pixels, uint32_t count, uint32_t kind) {
    if (kind == 0) {
        for (uint32_t i = 0; i < count; ++i)
            std::swap(pixels[4 * i], pixels[4 * i + 2]);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t word = uint16_t(pixels[2 * i] | pixels[2 * i + 1] << 8);
        const uint16_t reversed =
            uint16_t((word >> 12) | ((word >> 4) & 0xF0) | ((word << 4) & 0xF00) | (word << 12));
        pixels[2 * i] = uint8_t(reversed), pixels[2 * i + 1] = uint8_t(reversed >> 8);
    }
}

void FillInfo(TextureInfo* info, int32_t width, int32_t height, int32_t depth, int32_t format,
              int32_t fileFormat) {
    if (info) *info = TextureInfo{width, height, depth, 0, format, -1, fileFormat};
}

CNativeTexture* LoadRaw(uint8_t* bytes, int32_t size, TextureInfo* info, bool lazy) {
    const uint32_t width = Bytes_ReadU32(bytes + 4), height = Bytes_ReadU32(bytes + 8),
                   kind = Bytes_ReadU32(bytes + 12);
    // Kind 0 has four bytes a pixel and kind 1 two. A 256 x 256 image thus needs 262160 bytes with
    // its header as kind 0, and 131088 as kind 1.
    if (kind > 1) return nullptr;
    // Held in 64 bits so the size test cannot overflow: the largest sides let through, 32767 each,
    // come to 4294705156 bytes of kind 0, more than a signed 32-bit size can express.
    const uint64_t bytesPerPixel = kind == 0 ? 4 : 2;
    // A header that claims more pixels than the data holds is refused before anything is touched.
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF ||
        16 + uint64_t(width) * height * bytesPerPixel > uint64_t(size))
        return nullptr;
    const int32_t code = kind == 0 ? TEXTURE_FORMAT_A8R8G8B8 : TEXTURE_FORMAT_A4R4G4B4;
    FillInfo(info, int32_t(width), int32_t(height), kind == 0 ? 32 : 16, code, code);
    // Done before the lazy branch, so that SetupD3DTexture can later upload straight from the
    // source bytes without knowing whether they were converted.
    ConvertRaw(bytes + 16, width * height, kind);
    if (lazy) {
        auto* record = new CNativeTexture(int32_t(width), int32_t(height), 1);
        // The record keeps the caller's pointer and no copy, so the bytes must stay valid and
        // unchanged for as long as the texture may still be made from them.
        record->sourceBytes = bytes;
        record->sourceSize = size;
        record->format = code;
        NativeTexture_SetPoolBits(record, Display_TexturePool());
        return record;
    }
    CNativeTexture* record = NativeTexture_CreateD3D(int32_t(width), int32_t(height), 0, 0, code);
    if (record) NativeTexture_UploadPixels(record, 0, int32_t(width), int32_t(height), bytes + 16);
    return record;
}

CNativeTexture* LoadPng(const uint8_t* bytes, int32_t size, TextureInfo* info, bool lazy) {
    if (lazy) {
        // The 1 x 1 size is a placeholder until NativeTexture_ReadSourceSize puts in the size from
        // the image's header; nothing is decoded yet.
        auto* record = new CNativeTexture(1, 1, 1);
        record->sourceBytes = bytes;
        record->sourceSize = size;
        NativeTexture_ReadSourceSize(record);
        // A failed read leaves the format as the constructor set it, so the format doubles as the
        // sign of success. Deleting is enough here, as the record owns nothing yet, and the
        // destructor takes it off the list.
        if (record->format != TEXTURE_FORMAT_A8R8G8B8) {
            delete record;
            return nullptr;
        }
        FillInfo(info, record->width, record->height, record->format == TEXTURE_FORMAT_A8R8G8B8 ? 32 : 16,
                 record->format, record->format);
        NativeTexture_SetPoolBits(record, Display_TexturePool());
        return record;
    }
    return NativeTexture_LoadDecodedPng(
        PNG_DecodeImage(bytes, uint32_t(size), NativeTexture_ShadowBlockSize()), info);
}

bool LoadsLazily() {
    // Images loaded before the device exists are made when first drawn.
    return TexturesCreateOnDemand || !GraphicsDevice;
}

} // namespace

// True for a PNG that would be decoded right away. With on-demand creation or no device the image
// is loaded lazily instead, and the answer is false.
bool NativeTexture_ChecksPngAtLoad(const uint8_t* bytes, int32_t size) {
    return !LoadsLazily() && IsPng(bytes, size);
}

CNativeTexture* NativeTexture_CreateWaiting(const uint8_t* bytes, int32_t size, const DecodedPng& check,
                                            TextureInfo* info) {
    PNG_ReportProblems(check);
    // A negative width is how the check says the image cannot be decoded.
    if (check.width < 0 || !GraphicsDevice) return nullptr;
    // The caller is told the image's own size while the record gets the rounded one: a 300 x 200
    // image is reported as such and lives in a 512 x 256 texture.
    FillInfo(info, check.width, check.height, 32, TEXTURE_FORMAT_A8R8G8B8, TEXTURE_FORMAT_A8R8G8B8);
    auto* record =
        new CNativeTexture(NativeTexture_RoundSize(check.width), NativeTexture_RoundSize(check.height), 1);
    record->format = TEXTURE_FORMAT_A8R8G8B8;
    record->sourceBytes = bytes;
    record->sourceSize = size;
    // Marks a page for MakeWaitingPage, which decodes it into the corner of the rounded texture,
    // and lets CanGiveBack drop that texture again, since the source can rebuild it.
    record->sourceAtRoundedSize = true;
    NativeTexture_SetPoolBits(record, Display_TexturePool());
    return record;
}

// Raw images are converted inside the caller's buffer by LoadRaw, so the buffer has to be writable
// and should not be loaded a second time.
bool NativeTexture_ConvertsInPlace(const uint8_t* bytes, int32_t size) {
    return IsRaw(bytes, size);
}

CNativeTexture::CNativeTexture(int32_t width, int32_t height, int32_t mipLevels)
    : width(width), height(height), mipLevels(mipLevels), next(g_Textures) {
    g_Textures = this;
}

// Takes over a texture that already exists. No reference is added, so the caller's one becomes the
// record's and is released with it.
CNativeTexture::CNativeTexture(gpu::Texture* texture, int32_t width, int32_t height, int32_t mipLevels,
                               int32_t format)
    : format(format), width(width), height(height), mipLevels(mipLevels), texture(texture), next(g_Textures) {
    g_Textures = this;
}

// Only unlinks the record; device objects, shadow and source are released by NativeTexture_Free.
// Walking the links rather than the records lets the head of the list be replaced like any other
// entry.
CNativeTexture::~CNativeTexture() {
    for (CNativeTexture** link = &g_Textures; *link; link = &(*link)->next)
        if (*link == this) {
            *link = next;
            break;
        }
}

int32_t Texture_MaxSize() {
    gpu::Caps caps;
    if (!GraphicsDevice || gpu::Failed(GraphicsDevice->GetDeviceCaps(caps)) || caps.maxTextureWidth == 0 ||
        caps.maxTextureHeight == 0)
        return 8192;
    // The smaller of the two limits, because one number is used for both sides.
    return static_cast<int32_t>(std::min(caps.maxTextureWidth, caps.maxTextureHeight));
}

namespace {
// The next power of two, capped at the largest side: 300 gives 512, and 5000 with a limit of 4096
// gives 4096. Sizes of 1 or less give 1. Rounding a result again leaves it unchanged, which
// callers that round twice depend on.
int32_t RoundSide(int32_t size, int32_t largest) {
    int32_t side = 1;
    while (side < size) {
        side *= 2;
        if (side > largest) return largest;
    }
    return side;
}
} // namespace

int32_t NativeTexture_RoundSize(int32_t size) {
    return RoundSide(size, Texture_MaxSize());
}

PngBlockSize NativeTexture_ShadowBlockSize() {
    if (LoadsLazily()) return {};
    const int32_t largest = Texture_MaxSize();
    // The same rounding as CreateRecord, so the decoded block has the record's size and an upload
    // of it leaves no strip to zero. The limit is captured by value, so the function asks nothing
    // of the device when it is called.
    return [largest](int32_t& width, int32_t& height) {
        width = RoundSide(width, largest);
        height = RoundSide(height, largest);
    };
}

// Clears both bits first, so a record never claims two pools. A pool other than these two leaves
// neither bit set, and SetupD3DTexture then treats the record as default pool.
void NativeTexture_SetPoolBits(CNativeTexture* record, uint32_t pool) {
    record->flags &= ~(NATIVE_TEXTURE_POOL_DEFAULT | NATIVE_TEXTURE_POOL_MANAGED);
    if (pool == gpu::POOL_DEFAULT) record->flags |= NATIVE_TEXTURE_POOL_DEFAULT;
    if (pool == gpu::POOL_MANAGED) record->flags |= NATIVE_TEXTURE_POOL_MANAGED;
}

namespace {
// A decoded image laid out as the record's shadow pixels becomes them.
bool AdoptShadow(CNativeTexture* record, DecodedPng* image) {
    if (!image || !image->shaped || image->blockWidth != record->width ||
        image->blockHeight != record->height)
        return false;
    // Ownership moves to the record, which frees the block later. The image's now empty block is
    // how NativeTexture_LoadDecodedPng learns that the pixels were taken.
    record->shadowBlock = image->block.release();
    record->shadowPixels = image->pixels;
    return true;
}

// NativeTexture_CreateD3D, with the shadow pixels taken from the image when they fit.
CNativeTexture* CreateRecord(int32_t width, int32_t height, uint32_t flags, int32_t format,
                             DecodedPng* image) {
    if (!GraphicsDevice) return nullptr;
    const bool target = (flags & NATIVE_TEXTURE_CREATE_TARGET) != 0;
    // Render targets keep the exact size asked for, and so do textures made on demand; only
    // ordinary textures made at once are rounded up.
    if (!target && !TexturesCreateOnDemand) {
        width = NativeTexture_RoundSize(width);
        height = NativeTexture_RoundSize(height);
    }
    const uint32_t pool = target ? gpu::POOL_DEFAULT : Display_TexturePool();
    auto* record = new CNativeTexture(width, height, 1);
    record->format = format;
    if (target) record->flags |= flags & NATIVE_TEXTURE_NO_DEPTH;
    // Only a record that lazy creation may flush and make again keeps a shadow of its pixels from the
    // start; others get one when an upload needs it.
    if (TexturesCreateOnDemand && !target && !AdoptShadow(record, image)) AllocateShadow(record);
    if (!TexturesCreateOnDemand) {
        const gpu::Result result =
            target ? CreateTargetObjects(record)
                   : GraphicsDevice->CreateTexture(uint32_t(width), uint32_t(height), 1, 0,
                                                   DeviceFormat(format), pool, &record->texture);
        if (gpu::Failed(result)) {
            DebugConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(result));
            // A plain delete would leak here, because a target can fail after its texture or
            // surface was already made.
            NativeTexture_Free(record);
            return nullptr;
        }
        TakeLevelZero(record);
    }
    NativeTexture_SetPoolBits(record, pool);
    return record;
}
} // namespace

CNativeTexture* NativeTexture_CreateD3D(int32_t width, int32_t height, int, uint32_t flags, int32_t format) {
    return CreateRecord(width, height, flags, format, nullptr);
}

CNativeTexture* NativeTexture_LoadDecodedPng(DecodedPng image, TextureInfo* info) {
    PNG_ReportProblems(image);
    if (!image.block) return nullptr;
    FillInfo(info, image.width, image.height, 32, TEXTURE_FORMAT_A8R8G8B8, TEXTURE_FORMAT_A8R8G8B8);
    CNativeTexture* record = CreateRecord(image.width, image.height, 0, TEXTURE_FORMAT_A8R8G8B8, &image);
    if (!record) return nullptr;
    // Rows not taken as the shadow pixels are copied there; the block is zero around the image.
    if (image.block) {
        NativeTexture_UploadPixels(record, 0, image.blockWidth, image.blockHeight, image.pixels);
    } else {
        // The adopted block already is the shadow, so it only has to be sent, not copied.
        SendShadow(record, 0);
        DropSentShadow(record);
    }
    return record;
}

namespace {
// A waiting package page: decoded a band of rows at a time on a worker, each band written to the device as
// it comes while the next ones decode, zero around the image. The check at load printed what the decoder
// had to say.
void MakeWaitingPage(CNativeTexture* record, uint32_t pool) {
    constexpr int32_t kBandRows = 32;
    const int32_t width = record->width, height = record->height;
    const gpu::Result result = GraphicsDevice->CreateTexture(uint32_t(width), uint32_t(height), 1, 0,
                                                             gpu::FMT_A8R8G8B8, pool, &record->texture);
    if (gpu::Failed(result)) {
        DebugConsole->Output("SetupD3DTexture failed - %08x\n", static_cast<uint32_t>(result));
        return;
    }
    // The texture exists before decoding starts, so the whole image is never needed in memory at
    // once for the upload. The function given here refuses a band that would not fit the record
    // and stops at a failed write.
    const DecodedPng image = PNG_DecodeInBandsAhead(
        record->sourceBytes, uint32_t(record->sourceSize), kBandRows, [record](const PngBand& band) {
            if (band.width > record->width || band.height > record->height) return false;
            // Right and bottom edges are exclusive: a band with first 32 and count 32 covers rows
            // 32 to 63.
            const gpu::Rect rows{0, band.first, band.width, band.first + band.count};
            if (gpu::Failed(record->texture->WriteRect(0, &rows, band.rows, band.pitch))) return false;
            if (NativeTexture_PagePixelsSeen) NativeTexture_PagePixelsSeen(record, band);
            return true;
        });
    if (image.width < 0 || !ZeroOutside(record, image.width, image.height)) {
        // Bytes whose checksums hold but whose image data does not inflate: the page is given up rather
        // than decoded again at every draw.
        PNG_ReportProblems(image);
        ReleaseDeviceObjects(record);
        record->sourceBytes = nullptr;
        record->sourceSize = 0;
        record->sourceAtRoundedSize = false;
        return;
    }
    TakeLevelZero(record);
}
} // namespace

namespace {
// A filled record's texture, with its pixel value over its fill size and zero around it.
void MakeFilled(CNativeTexture* record, uint32_t pool) {
    const gpu::Result result = GraphicsDevice->CreateTexture(
        uint32_t(record->width), uint32_t(record->height), 1, 0, gpu::FMT_A8R8G8B8, pool, &record->texture);
    if (gpu::Failed(result)) {
        DebugConsole->Output("SetupD3DTexture failed - %08x\n", static_cast<uint32_t>(result));
        return;
    }
    FillRect(record, {0, 0, record->fillWidth, record->fillHeight}, record->fillPixel);
    ZeroOutside(record, record->fillWidth, record->fillHeight);
    TakeLevelZero(record);
}
} // namespace

// Called with each band of a waiting page once it is on the device; null when nobody listens.
PagePixelsObserver NativeTexture_PagePixelsSeen = nullptr;

// Picks the way to make the texture from what the record holds, and the order of the tests
// matters: a waiting page also has source bytes, so it must be caught before the plain encoded
// image. Does nothing without a device. Failures leave the texture null, which callers test.
void SetupD3DTexture(CNativeTexture* record) {
    gpu::Device* device = GraphicsDevice;
    if (!device || !record) return;
    const bool raw = IsRaw(record->sourceBytes, record->sourceSize);
    // A record with no source, no shadow and no fill has nothing to draw its pixels from, and is
    // taken for a render target.
    if (!record->sourceBytes && !record->shadowPixels && !record->filled) {
        const gpu::Result result = CreateTargetObjects(record);
        if (gpu::Failed(result))
            DebugConsole->Output("SetupD3DTexture failed - %08x\n", static_cast<uint32_t>(result));
        return;
    }
    const uint32_t pool = IsManaged(record) ? gpu::POOL_MANAGED : gpu::POOL_DEFAULT;
    if (record->sourceAtRoundedSize) {
        MakeWaitingPage(record, pool);
        return;
    }
    if (record->filled) {
        MakeFilled(record, pool);
        return;
    }
    if (record->sourceBytes && !raw) {
        // An encoded image: decoded at the record's size.
        int32_t width = 0, height = 0;
        const uint8_t* pixels =
            PNG_Decode(record->sourceBytes, uint32_t(record->sourceSize), &width, &height, true);
        if (pixels) {
            const gpu::Result result =
                device->CreateTexture(uint32_t(record->width), uint32_t(record->height), 1, 0,
                                      gpu::FMT_A8R8G8B8, pool, &record->texture);
            if (!gpu::Failed(result)) {
                record->format = TEXTURE_FORMAT_A8R8G8B8;
                // Copying from an image smaller than the record would read past its rows, so such
                // an image leaves the texture unfilled.
                if (width >= record->width && height >= record->height)
                    CopyToTexture(record, 0, pixels, width * 4);
            }
        }
        // The pixels belong to the decoder, so they are given back only after the copy, and also
        // when decoding or creation failed.
        PNG_FreeDecoded();
        TakeLevelZero(record);
        return;
    }
    const gpu::Result result =
        device->CreateTexture(uint32_t(record->width), uint32_t(record->height), uint32_t(record->mipLevels),
                              0, DeviceFormat(record->format), pool, &record->texture);
    if (gpu::Failed(result)) {
        DebugConsole->Output("SetupD3DTexture failed - %08x\n", static_cast<uint32_t>(result));
        return;
    }
    // Raw pixels start behind the 16-byte header and were put in device order when they were
    // loaded.
    const uint8_t* pixels = raw ? record->sourceBytes + 16 : record->shadowPixels;
    CopyToTexture(record, 0, pixels,
                  record->width * BytesPerPixel(raw ? record->format : TEXTURE_FORMAT_A8R8G8B8));
    TakeLevelZero(record);
}

void NativeTexture_CreateIfMissing(CNativeTexture* record) {
    if (record && !record->texture) SetupD3DTexture(record);
}

namespace {
void NoteUseInRoom(CNativeTexture* record) {
    // With room 3 current, a new record gets firstRoom 3 and further uses there change nothing; a
    // use in room 5 then sets usedByOtherRooms, which keeps CanGiveBack from dropping the page.
    // Uses between rooms are not counted.
    if (record->firstRoom == g_Room || g_Room < 0) return;
    if (record->firstRoom < 0)
        record->firstRoom = g_Room;
    else
        record->usedByOtherRooms = true;
}
} // namespace

// Besides on-demand records this makes those with source bytes or a fill value, and it notes the
// use for the current room. NativeTexture_EnsureCreated does neither.
void NativeTexture_CreateIfWaiting(CNativeTexture* record) {
    if (!record) return;
    NoteUseInRoom(record);
    if (TexturesCreateOnDemand || record->sourceBytes || record->filled)
        NativeTexture_CreateIfMissing(record);
}

void NativeTexture_EnsureCreated(CNativeTexture* record) {
    if (TexturesCreateOnDemand) NativeTexture_CreateIfMissing(record);
}

void NativeTexture_ReadSourceSize(CNativeTexture* record) {
    int32_t width = 0, height = 0;
    if (!PNG_ReadSize(record->sourceBytes, uint32_t(record->sourceSize), &width, &height, true)) {
        DebugConsole->Output("an error occured");
        return;
    }
    record->width = width, record->height = height;
    record->format = TEXTURE_FORMAT_A8R8G8B8;
}

// Tells the image kind by its leading bytes and returns null for unknown ones. Records loaded
// lazily go on pointing at these bytes, so the caller may not free them early.
CNativeTexture* NativeTexture_LoadFromMemory(uint8_t* bytes, int32_t size, TextureInfo* info, int32_t format,
                                             int) {
    if (!bytes || size <= 0) return nullptr;
    const bool lazy = LoadsLazily();
    if (IsRaw(bytes, size)) return LoadRaw(bytes, size, info, lazy);
    if (IsPng(bytes, size)) return LoadPng(bytes, size, info, lazy);
    (void)format;
    return nullptr;
}

namespace {
// The size the device gets for an image made from pixels in memory.
void SizeForPixels(int32_t& width, int32_t& height, TextureInfo* info) {
    if (!TexturesCreateOnDemand) {
        width = NativeTexture_RoundSize(width);
        height = NativeTexture_RoundSize(height);
    }
    // Reports the rounded size, unlike the loaders of encoded images, which report the image's
    // own.
    if (info) *info = TextureInfo{width, height, 32, 0, 6, -1, 6};
}
} // namespace

CNativeTexture* NativeTexture_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height,
                                               TextureInfo* info) {
    int32_t roundedWidth = width, roundedHeight = height;
    SizeForPixels(roundedWidth, roundedHeight, info);
    CNativeTexture* record =
        NativeTexture_CreateD3D(roundedWidth, roundedHeight, 0, 0, TEXTURE_FORMAT_A8R8G8B8);
    // The unrounded size goes along because it sets the step between the caller's rows.
    if (record) NativeTexture_UploadPixels(record, 0, width, height, pixels);
    return record;
}

// Keeps only the value and the size to fill; the texture is made at first use by MakeFilled, so an
// unused one costs no pixel memory.
CNativeTexture* NativeTexture_CreateFilled(int32_t width, int32_t height, uint32_t pixel, TextureInfo* info) {
    if (!GraphicsDevice) return nullptr;
    int32_t roundedWidth = width, roundedHeight = height;
    SizeForPixels(roundedWidth, roundedHeight, info);
    auto* record = new CNativeTexture(roundedWidth, roundedHeight, 1);
    record->format = TEXTURE_FORMAT_A8R8G8B8;
    record->filled = true;
    record->fillPixel = pixel;
    // Rounding can also shrink a side, when it hits the device's limit, so the fill is kept inside
    // the record.
    record->fillWidth = std::min(width, roundedWidth);
    record->fillHeight = std::min(height, roundedHeight);
    NativeTexture_SetPoolBits(record, Display_TexturePool());
    return record;
}

bool NativeTexture_UploadPixels(CNativeTexture* record, int32_t level, int32_t width, int32_t height,
                                const uint8_t* pixels) {
    if (!record || !pixels) return false;
    // The texture no longer equals its source, so the page must not be dropped at a room change
    // and made again without this content.
    record->rewritten = true;
    if (WritesDirectly(record, level) && width > 0 && height > 0)
        return SendPixels(record, width, height, pixels);
    if (!record->shadowPixels && record->texture) AllocateShadow(record);
    // A record that has neither a texture nor a shadow has nothing to write into, so its texture
    // has to be made before pixels are uploaded.
    if (!record->shadowPixels) return false;
    if (record->format == TEXTURE_FORMAT_A4R4G4B4) {
        memcpy(record->shadowPixels, pixels,
               size_t(std::min(width, record->width)) * size_t(std::min(height, record->height)) * 2);
    } else {
        const int32_t rows = std::min(height, record->height);
        const size_t rowBytes = size_t(std::min(width, record->width)) * 4;
        // Source and shadow rows step by different widths: an image 300 wide in a record 512 wide
        // moves 1200 bytes in the source and 2048 in the shadow per row.
        for (int32_t row = 0; row < rows; ++row)
            memcpy(record->shadowPixels + size_t(row) * size_t(record->width) * 4,
                   pixels + size_t(row) * size_t(width) * 4, rowBytes);
    }
    const bool sent = SendShadow(record, uint32_t(level));
    DropSentShadow(record);
    return sent;
}

// Sends a part of the shadow that the caller has already changed; it takes no pixels of its own
// and fails when no shadow is kept.
bool NativeTexture_UploadRect(CNativeTexture* record, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!record || !record->shadowPixels) return false;
    record->rewritten = true;
    if (!record->texture) return true;
    // The rectangle is clipped to the record: x of -4 with width 10 becomes columns 0 to 6. One
    // that ends up empty counts as success.
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + width, record->width), bottom = std::min(y + height, record->height);
    if (right <= left || bottom <= top) return true;
    // An ordinary default-pool texture cannot be locked, so the whole shadow goes through a
    // staging texture instead of just the rectangle.
    if (!IsManaged(record)) return CopyToTexture(record, 0, record->shadowPixels, record->width * 4);
    gpu::LockedRect locked;
    const gpu::Rect rect{left, top, right, bottom};
    if (gpu::Failed(record->texture->LockRect(0, locked, &rect, 0))) return false;
    // The locked bits begin at the rectangle's own corner, so the target row counts from zero
    // while the shadow is addressed from the record's corner.
    for (int32_t row = top; row < bottom; ++row)
        memcpy(static_cast<uint8_t*>(locked.bits) + int64_t(row - top) * locked.pitch,
               record->shadowPixels + (size_t(row) * size_t(record->width) + size_t(left)) * 4,
               size_t(right - left) * 4);
    record->texture->UnlockRect(0);
    return true;
}

void NativeTexture_SetStage(uint32_t stage, CNativeTexture* record) {
    gpu::Device* device = GraphicsDevice;
    if (stage >= kStages || !device) return;
    g_StageRecords[stage] = record;
    if (!record) {
        device->SetTexture(stage, nullptr);
        return;
    }
    // Records made before the device existed and package pages waiting for their first use get their
    // texture here too.
    NativeTexture_CreateIfWaiting(record);
    // A texture drawn into since its last use is resolved before it is read.
    if (record->flags & NATIVE_TEXTURE_RESOLVE) NativeTexture_Resolve(record);
    device->SetTexture(stage, record->texture);
    // One remembered texture serves all stages, so switching between two textures on two stages
    // counts as a change each time.
    if (record->texture != g_LastBound) {
        ++g_TextureChanges;
        g_LastBound = record->texture;
    }
}

void NativeTexture_Resolve(CNativeTexture* record) {
    if (!record->texture) return;
    record->flags &= ~NATIVE_TEXTURE_RESOLVE;
    gpu::Surface* level = nullptr;
    if (gpu::Failed(record->texture->GetSurfaceLevel(0, &level)) || !level) return;
    // A target that draws into its texture's own level has nothing to copy; only a separate colour
    // surface is stretched into the texture.
    if (level != record->colourSurface) {
        const gpu::Rect whole{0, 0, record->width, record->height};
        GraphicsDevice->StretchRect(record->colourSurface, &whole, level, &whole, gpu::TEXF_LINEAR);
    }
    // GetSurfaceLevel added a reference, which has to go even when the level is the surface the
    // record already holds.
    level->Release();
}

namespace {
// The record stays, and its texture is made again on next use.
void DropDeviceTexture(CNativeTexture* record) {
    Graphics_ForgetBatchTexture(record);
    // A saved entry loses its record but keeps its surface references, so a later pop can still
    // restore the device's target.
    for (int entry = 0; entry < g_TargetDepth; ++entry)
        for (CNativeTexture*& saved : g_TargetStack[entry].record)
            if (saved == record) saved = nullptr;
    for (CNativeTexture*& current : g_CurrentTargets)
        if (current == record) current = nullptr;
    // A texture left bound would live on in the device until another takes its stage.
    for (uint32_t stage = 0; stage < kStages; ++stage)
        if (g_StageRecords[stage] == record) {
            if (GraphicsDevice) GraphicsDevice->SetTexture(stage, nullptr);
            g_StageRecords[stage] = nullptr;
        }
    ReleaseDeviceObjects(record);
}
} // namespace

void NativeTexture_Flush(CNativeTexture* record) {
    // Without on-demand creation the shadow is normally gone after the upload, so the texture
    // could not be rebuilt and is kept.
    if (TexturesCreateOnDemand && record) DropDeviceTexture(record);
}

void NativeTexture_Free(CNativeTexture* record) {
    if (!record) return;
    Graphics_ForgetBatchTexture(record);
    for (int entry = 0; entry < g_TargetDepth; ++entry)
        for (CNativeTexture* saved : g_TargetStack[entry].record)
            if (saved == record) {
                // A later pop would put this record back as the current target, so the call is
                // refused and the record stays valid.
                ReportScriptError(
                    "Cannot free this surface - call surface_reset_target before calling surface_free\n",
                    false);
                return;
            }
    // Being the current target does not prevent freeing; the record is just forgotten here, as it
    // is in the stage table below.
    for (CNativeTexture*& current : g_CurrentTargets)
        if (current == record) current = nullptr;
    for (CNativeTexture*& staged : g_StageRecords)
        if (staged == record) staged = nullptr;
    ReleaseDeviceObjects(record);
    if (record->ownsSource) MemoryManager_Free(const_cast<uint8_t*>(record->sourceBytes));
    MemoryManager_Free(record->shadowBlock);
    delete record;
}

void NativeTexture_FlushAll(bool all) {
    for (CNativeTexture* record = g_Textures; record; record = record->next)
        if (all || !(record->flags & 0x40)) NativeTexture_Flush(record);
}

void NativeTexture_SetRoom(int32_t room) {
    g_Room = room;
}

namespace {
// A package page that is the same when made again from its source, used by one room so far, and not
// held by a sampler stage that a shader may read again without setting it (stage 0, which batches draw
// from, is set again for every batch).
bool CanGiveBack(const CNativeTexture* record) {
    // A rewritten page would lose its new pixels, and one used by several rooms would soon be
    // decoded again.
    if (!record->texture || !record->sourceAtRoundedSize || record->rewritten || record->usedByOtherRooms)
        return false;
    for (uint32_t stage = 1; stage < kStages; ++stage)
        if (g_StageRecords[stage] == record) return false;
    return true;
}
} // namespace

void NativeTexture_DropRoomPages() {
    bool flushed = false;
    for (CNativeTexture* record = g_Textures; record; record = record->next) {
        if (!CanGiveBack(record)) continue;
        // Vertices waiting for the page are drawn with it first.
        if (!flushed) GraphicsFlush();
        flushed = true;
        DropDeviceTexture(record);
    }
}

uint32_t NativeTexture_ChangeCount() {
    return g_TextureChanges;
}

void NativeTexture_ResetChangeCount() {
    g_TextureChanges = 0;
}

bool RenderTarget_Push() {
    gpu::Device* device = GraphicsDevice;
    if (g_TargetDepth == RENDER_TARGET_STACK_SIZE || !device) return false;
    RenderTargetEntry& entry = g_TargetStack[g_TargetDepth];
    // Emptied first, because only the slots the display supports are filled below while
    // ReleaseEntry walks all of them.
    entry = RenderTargetEntry{};
    for (int slot = 0; slot < Display_RenderTargetsAtOnce(); ++slot) {
        if (gpu::Failed(device->GetRenderTarget(uint32_t(slot), &entry.colour[slot])))
            entry.colour[slot] = nullptr;
        entry.record[slot] = g_CurrentTargets[slot];
    }
    if (gpu::Failed(device->GetDepthStencilSurface(&entry.depth))) entry.depth = nullptr;
    // Raised last, once the entry is complete.
    ++g_TargetDepth;
    return true;
}

namespace {
void ReleaseEntry(RenderTargetEntry& entry) {
    for (gpu::Surface*& surface : entry.colour) {
        if (surface) surface->Release();
        surface = nullptr;
    }
    if (entry.depth) entry.depth->Release();
    entry.depth = nullptr;
}
} // namespace

bool RenderTarget_Pop() {
    gpu::Device* device = GraphicsDevice;
    if (!device || g_TargetDepth == 0) return false;
    // Vertices still queued belong to the target being left and must be drawn before it changes.
    GraphicsFlush();
    // The depth drops before anything can fail, so each pop with a device uses up an entry, and
    // the loop in RenderTarget_PopAll is sure to end.
    RenderTargetEntry& entry = g_TargetStack[--g_TargetDepth];
    bool ok = true;
    for (int slot = 0; slot < Display_RenderTargetsAtOnce() && ok; ++slot) {
        ok = !gpu::Failed(device->SetRenderTarget(uint32_t(slot), entry.colour[slot]));
        if (!ok) break;
        CNativeTexture* record = entry.record[slot];
        g_CurrentTargets[slot] = record;
        if (record) {
            if (TexturesCreateOnDemand) NativeTexture_CreateIfMissing(record);
            // The restored target may be drawn into again, so it is marked to be resolved before
            // its next use as a texture.
            record->flags |= NATIVE_TEXTURE_RESOLVE;
        }
    }
    if (ok) ok = !gpu::Failed(device->SetDepthStencilSurface(entry.depth));
    // A failed pop still drops its entry: its references go with it.
    ReleaseEntry(entry);
    return ok;
}

void RenderTarget_PopAll() {
    while (g_TargetDepth > 0 && GraphicsDevice)
        RenderTarget_Pop();
    // Takes care of entries left over when there is no device to restore them on.
    RenderTarget_DropAll();
}

// Gives back the saved references without touching the device's targets or the current records.
void RenderTarget_DropAll() {
    while (g_TargetDepth > 0)
        ReleaseEntry(g_TargetStack[--g_TargetDepth]);
}

int RenderTarget_Depth() {
    return g_TargetDepth;
}

CNativeTexture* RenderTarget_Current(int slot) {
    return slot >= 0 && slot < RENDER_TARGET_SLOTS ? g_CurrentTargets[slot] : nullptr;
}

// Sets a target without saving the old one; RenderTarget_Push has to come first if it is to be
// restored.
bool RenderTarget_Set(int slot, CNativeTexture* record) {
    gpu::Device* device = GraphicsDevice;
    if (!device) return false;
    GraphicsFlush();
    if (TexturesCreateOnDemand) NativeTexture_CreateIfMissing(record);
    if (slot < 0 || slot >= Display_RenderTargetsAtOnce() || !record) return false;
    gpu::Result result = device->SetRenderTarget(uint32_t(slot), record->colourSurface);
    // The depth surface follows slot 0 alone. A record made without depth passes null, which takes
    // the depth surface off the device.
    if (slot == 0) result = device->SetDepthStencilSurface(record->depthSurface);
    g_CurrentTargets[slot] = record;
    record->flags |= NATIVE_TEXTURE_RESOLVE;
    // What is drawn here cannot be made again from source bytes, so CanGiveBack must leave the
    // record alone.
    record->rewritten = true;
    return !gpu::Failed(result);
}

void TextureStage_SetCombiner(bool textured) {
    gpu::Device* device = GraphicsDevice;
    if (!device) return;
    // Modulating multiplies texture and vertex colour, alpha likewise: a texel of 0.5 under a
    // vertex value of 0.5 gives 0.25, and white vertices leave the texture unchanged.
    if (textured) {
        device->SetTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
        device->SetTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        device->SetTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
        device->SetTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
        device->SetTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
        device->SetTextureStageState(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
        return;
    }
    device->SetTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    device->SetTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
}
