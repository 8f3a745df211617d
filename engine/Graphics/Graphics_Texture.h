#pragma once
// The texture table: a small integer id for every texture, the TXTR reader that makes the package's
// texture pages, and the embedded images of the EMBI chunk.

#include <cstdint>
#include <vector>

class PackageChunk;

struct TextureSlot {
    void* texture; // the device texture record; null until the display makes it
    int16_t width;
    int16_t height;
    float inverseWidth;
    float inverseHeight;
    uint8_t inUse;
};

// Id of the first slot not in use; the table grows by one when every slot is taken.
int32_t Texture_AllocSlot();
// A texture from a complete PNG file of at most `size` bytes; -1 when the bytes are not a PNG.
int32_t Texture_CreateFromPNG(const uint8_t* bytes, uint32_t size, int unused, bool lazy);
// Puts a device texture record into a new slot of that size.
int32_t Texture_AddDevice(void* texture, int32_t width, int32_t height);
bool Texture_Exists(int32_t id);
const TextureSlot* Texture_GetSlot(int32_t id);
void Texture_FreeSlot(int32_t id);
// Forgets every slot without touching device textures.
void Texture_ResetTable();
// Frees every texture and empties the table (runner shut-down).
void Texture_Shutdown();
int32_t Texture_Count();

// Set from options.ini: textures are made when first drawn instead of at load.
extern bool TexturesCreateOnDemand;

// The runner texture id of each TXTR record of the package.
extern std::vector<int32_t> PackageTextureIds;
// Makes a texture per TXTR record, then turns the texture index of every entry of the kept TPAG chunk
// into the runner's texture id. An index outside the records prints "what!!!!" and stays.
bool TXTR_Load(const PackageChunk& chunk, const PackageChunk* texturePages);

// An entry of the TPAG chunk: where a trimmed image lies on a texture page. Records of the package are
// read with Texture_ReadPageEntry, since the texture loader rewrites their texture field in place.
struct TexturePageEntry {
    int16_t x, y, width, height;       // source rectangle on the page
    int16_t xOffset, yOffset;          // the trimmed area's place in the full frame
    int16_t targetWidth, targetHeight; // the trimmed area's size in the full frame
    int16_t frameWidth, frameHeight;   // the full frame
    int16_t texture;                   // texture id once the pages are loaded
};
constexpr uint32_t TEXTURE_PAGE_ENTRY_BYTES = 22;
// The entry of a 22-byte package record.
TexturePageEntry Texture_ReadPageEntry(const uint8_t* record);

// A corner of a textured quad as the vertex batch takes it (24 bytes).
struct TexturedVertex {
    float x, y, z;
    uint32_t colour; // 0xAARRGGBB
    float u, v;
};

// Receives the textured quads: six vertices (top-left, top-right, bottom-right, bottom-right,
// bottom-left, top-left) of one texture, and the points where the batch must be drawn before a
// texture's pixels change. The renderer's vertex batch is the sink of a running game.
class IQuadSink {
  public:
    virtual ~IQuadSink() = default;
    virtual void Quad(int32_t texture, const TexturedVertex (&vertices)[6]) = 0;
    virtual void Flush() = 0;
};
// Null: quads go nowhere.
void Texture_SetQuadSink(IQuadSink* sink);
// One quad of the texture: corners top-left, top-right, bottom-right, bottom-left; colours 0xAARRGGBB
// in the same order. False (nothing drawn) for a texture id not in use.
bool Texture_EmitQuad(int32_t texture, const float corners[4][2], float leftU, float topV, float rightU,
                      float bottomV, const uint32_t colours[4]);
// Draws what the batch holds (before a texture that it uses is written).
void Texture_FlushBatch();
// A white texture of that size with the 8-bit image as alpha; -1 when it cannot be made.
int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha);

struct EmbeddedImage {
    const char* name;
    const uint8_t* data;
};
// Version 1, a count, then {name, data} offsets; false for another version.
bool EMBI_Load(const PackageChunk& chunk);
// The first image whose name equals the text (or contains it); null when none.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool contains);
void EmbeddedImage_Reset();
