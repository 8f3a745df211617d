#pragma once
// Native textures: every image the runner draws, made from "RAW " data, PNG or pixels, created on the
// device at once or when first used; and the device render-target stack.

#include <cstdint>

namespace host::gpu {
class Texture;
class Surface;
} // namespace host::gpu
#include "Platform/PNG_Decode.h"

// Texture format codes.
constexpr int32_t TEXTURE_FORMAT_FROM_IMAGE = 0;
constexpr int32_t TEXTURE_FORMAT_A8R8G8B8 = 6;
constexpr int32_t TEXTURE_FORMAT_D32 = 7;
constexpr int32_t TEXTURE_FORMAT_D24S8 = 8;
constexpr int32_t TEXTURE_FORMAT_R16F = 9;
constexpr int32_t TEXTURE_FORMAT_R32F = 10;
constexpr int32_t TEXTURE_FORMAT_A4R4G4B4 = 11;

constexpr uint32_t NATIVE_TEXTURE_RESOLVE = 0x1;
constexpr uint32_t NATIVE_TEXTURE_POOL_DEFAULT = 0x10000;
constexpr uint32_t NATIVE_TEXTURE_POOL_MANAGED = 0x20000;
constexpr uint32_t NATIVE_TEXTURE_CREATE_TARGET = 0x2;
// A render target made without a depth buffer (kept in the record's flags for a lazy re-creation).
constexpr uint32_t NATIVE_TEXTURE_NO_DEPTH = 0x4;
constexpr int RENDER_TARGET_STACK_SIZE = 8;
constexpr int RENDER_TARGET_SLOTS = 4;

class CNativeTexture {
  public:
    CNativeTexture(int32_t width, int32_t height, int32_t mipLevels);
    CNativeTexture(host::gpu::Texture* texture, int32_t width, int32_t height, int32_t mipLevels,
                   int32_t format);
    ~CNativeTexture();
    CNativeTexture(const CNativeTexture&) = delete;
    CNativeTexture& operator=(const CNativeTexture&) = delete;

    int32_t format = 0;
    int32_t width = 0, height = 0;
    int32_t mipLevels = 1;
    uint32_t flags = 0;
    host::gpu::Texture* texture = nullptr;
    host::gpu::Surface* colourSurface = nullptr;
    host::gpu::Surface* depthSurface = nullptr;
    void* shadowBlock = nullptr;
    uint8_t* shadowPixels = nullptr;
    const uint8_t* sourceBytes = nullptr;
    int32_t sourceSize = 0;
    bool ownsSource = false; // the source bytes were copied for this record
    // A package page waiting for its first use: its PNG source is decoded at the record's rounded size,
    // zero around the image, as a page made at load holds it.
    bool sourceAtRoundedSize = false;
    // A texture of one pixel value over fillWidth x fillHeight, zero around it, made when first used.
    bool filled = false;
    uint32_t fillPixel = 0;
    int32_t fillWidth = 0, fillHeight = 0;
    // The first room that used the texture and whether another room has used it since: a package page
    // that only one room uses is given back as that room ends.
    int32_t firstRoom = -1;
    bool usedByOtherRooms = false;
    // Pixels were written into the texture after it was made, which its source does not hold.
    bool rewritten = false;
    CNativeTexture* next = nullptr;
};

// What a load or creation reports: width, height, bit depth, mip levels, format code, resource type, file
// format.
struct TextureInfo {
    int32_t width = 0, height = 0, depth = 0, mipLevels = 0, format = 0, resourceType = 0, fileFormat = 0;
};

// Textures are made when first used instead of at once (options.ini "CreateTexturesOnDemand").
extern bool TexturesCreateOnDemand;
// Images are made at their size divided by this (a power of two).
extern int32_t TextureGlobalScale;

CNativeTexture* NativeTexture_LoadFromMemory(uint8_t* bytes, int32_t size, TextureInfo* info, int32_t format,
                                             int);
// Whether package pages of these bytes are PNGs made on the device now rather than on demand: they are
// checked at load (on any thread, with PNG_CheckImage) and made with NativeTexture_CreateWaiting.
bool NativeTexture_ChecksPngAtLoad(const uint8_t* bytes, int32_t size);
// The record of a package page whose PNG decoded in a check: its rounded size, its texture made from the
// bytes (which must outlive the record) when the page is first drawn or read, so pages the game never
// shows cost neither decoded pixels nor device memory. The check's messages are printed first; null when
// the image did not decode or there is no device.
CNativeTexture* NativeTexture_CreateWaiting(const uint8_t* bytes, int32_t size, const DecodedPng& check,
                                            TextureInfo* info);
// Whether loading these bytes converts them where they lie ("RAW " data).
bool NativeTexture_ConvertsInPlace(const uint8_t* bytes, int32_t size);
// The record of a decoded PNG as NativeTexture_LoadFromMemory makes it at once; the decoder's messages
// are printed first. Null when the image did not decode or the device could not make it.
CNativeTexture* NativeTexture_LoadDecodedPng(DecodedPng image, TextureInfo* info);
// The block size under which a decoded image becomes the shadow pixels of its texture as they are
// (empty when images are made on demand); computed here, usable on any thread.
PngBlockSize NativeTexture_ShadowBlockSize();
CNativeTexture* NativeTexture_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height,
                                               TextureInfo* info);
// The record of a texture as NativeTexture_CreateFromPixels makes it from pixels that are all `pixel`;
// the texture is made, and filled a band at a time, when it is first drawn, read or written, so one that
// is never used costs no device memory. Null when there is no device.
CNativeTexture* NativeTexture_CreateFilled(int32_t width, int32_t height, uint32_t pixel, TextureInfo* info);
CNativeTexture* NativeTexture_CreateD3D(int32_t width, int32_t height, int, uint32_t flags, int32_t format);
bool NativeTexture_UploadPixels(CNativeTexture* record, int32_t level, int32_t width, int32_t height,
                                const uint8_t* pixels);
bool NativeTexture_UploadRect(CNativeTexture* record, int32_t x, int32_t y, int32_t width, int32_t height);
void SetupD3DTexture(CNativeTexture* record);
void NativeTexture_CreateIfMissing(CNativeTexture* record);
// Before a use of the texture: made when textures are made on demand or the record waits for its source.
void NativeTexture_CreateIfWaiting(CNativeTexture* record);
void NativeTexture_EnsureCreated(CNativeTexture* record);
void NativeTexture_ReadSourceSize(CNativeTexture* record);
void NativeTexture_SetPoolBits(CNativeTexture* record, uint32_t pool);
void NativeTexture_SetStage(uint32_t stage, CNativeTexture* record);
void NativeTexture_Resolve(CNativeTexture* record);
void NativeTexture_Flush(CNativeTexture* record);
void NativeTexture_Free(CNativeTexture* record);
// Flushes every record; without `all`, records flagged 0x40 stay.
void NativeTexture_FlushAll(bool all);
// The room now played (-1: none), to which the uses of textures that follow are counted.
void NativeTexture_SetRoom(int32_t room);
// As a room ends: drops the device textures of the package pages that no two rooms have used (they are
// made again from the package when next drawn); pages that several rooms use stay.
void NativeTexture_DropRoomPages();
int32_t Texture_MaxSize();
// The side a texture of that size gets: the next power of two, at most the largest side.
int32_t NativeTexture_RoundSize(int32_t size);
// Texture changes since the frame began.
uint32_t NativeTexture_ChangeCount();
void NativeTexture_ResetChangeCount();

bool RenderTarget_Push();
bool RenderTarget_Pop();
void RenderTarget_PopAll();
bool RenderTarget_Set(int slot, CNativeTexture* record);
int RenderTarget_Depth();
// Forgets the stack's entries (and their references) without restoring any of them.
void RenderTarget_DropAll();
// The record bound as render target 0, or null for the back buffer.
CNativeTexture* RenderTarget_Current(int slot);
// Told the pixels of each package page as they go to the device, a band of rows at a time from the top:
// 32 bits a pixel with alpha in the fourth byte.
using PagePixelsObserver = void (*)(const CNativeTexture* page, const PngBand& band);
extern PagePixelsObserver NativeTexture_PagePixelsSeen;
void TextureStage_SetCombiner(bool textured);
