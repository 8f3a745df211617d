#pragma once
// The texture table: a small integer id for every texture, the TXTR reader that makes the package's
// texture pages, and the embedded images of the EMBI chunk.

#include <cstdint>
#include <vector>

class PackageChunk;
class CNativeTexture;
struct DecodedPng;

struct TextureSlot {
    CNativeTexture* texture; // null when the device could not make it
    int16_t width;           // the image's size
    int16_t height;
    float inverseWidth; // 1 / the device texture's size
    float inverseHeight;
    uint8_t inUse;
};

// An entry of the TPAG chunk: where a trimmed image lies on a texture page. Records of the package are
// read with Texture_ReadPageEntry, since the texture loader rewrites their texture field in place.
struct TexturePageEntry {
    int16_t x, y, width, height;     // source rectangle on the page
    int16_t xOffset, yOffset;        // the trimmed area's place in the full frame
    int16_t cropWidth, cropHeight;   // the trimmed area's size in the full frame
    int16_t frameWidth, frameHeight; // the full frame
    int16_t texture;                 // texture id once the pages are loaded
};
constexpr uint32_t TEXTURE_PAGE_ENTRY_BYTES = 22;
static_assert(sizeof(TexturePageEntry) == TEXTURE_PAGE_ENTRY_BYTES);
// The entry of a 22-byte package record.
TexturePageEntry Texture_ReadPageEntry(const uint8_t* record);

// Id of the first slot not in use; the table grows by one when every slot is taken.
int32_t Texture_AllocSlot();
// A texture from PNG or "RAW " image bytes ("RAW " pixels are converted where they lie); -1 when the
// device layer could not make it.
int32_t Texture_CreateFromPNG(uint8_t* bytes, uint32_t size, int unused, bool lazy);
// A package page whose PNG bytes passed PNG_CheckImage (`check`), made on the device when first used;
// -1 when the check failed.
int32_t Texture_CreateWaitingPage(const uint8_t* bytes, uint32_t size, const DecodedPng& check);
// 32-bit pixels when the byte count is width x height x 4, otherwise encoded image bytes.
int32_t Texture_CreateFromPixels(const uint8_t* bytes, int32_t width, int32_t height, uint32_t byteCount);
int32_t Texture_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height);
// A texture for drawing into (renderTarget) or an empty one; the slot stays (null texture, inverses 1.0)
// when the device could not make it. kind 1 and 2 select special formats, else 32-bit colour.
int32_t Texture_CreateSurface(int32_t width, int32_t height, bool renderTarget, bool extra, int kind);
// Puts a device texture record into a new slot of that size.
int32_t Texture_AddDevice(CNativeTexture* texture, int32_t width, int32_t height);
CNativeTexture* Texture_GetTexture(int32_t id);
float Texture_GetUMax(int32_t id);
float Texture_GetVMax(int32_t id);
bool Texture_Exists(int32_t id);
const TextureSlot* Texture_GetSlot(int32_t id);
void Texture_FreeSlot(int32_t id);
// Forgets every slot without touching device textures.
void Texture_ResetTable();
// Frees every texture and empties the table (runner shut-down).
void Texture_Shutdown();
int32_t Texture_Count();
// Makes the texture of an id in use resident now (a texture made on demand is made).
void Texture_Preload(int32_t id);

// Set from options.ini: textures are made when first drawn instead of at load.
extern bool TexturesCreateOnDemand;

// shader_enable_corner_id: while set, each quad's vertex colours carry their corner's number.
extern bool Texture_CornerIdEnabled;

// Textured quads: six vertices (two triangles) in the batch. False when the texture is not valid.
bool Texture_Draw(int32_t id, float x, float y);
bool Texture_DrawTPE(const TexturePageEntry* entry, float x, float y);
bool Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha);
// A target width or height of 0 is drawn (and kept) as 1.
bool Texture_DrawExtTPE(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                        float yScale, float angle, uint32_t colour, float alpha);
// The texel rectangle at (x, y), scaled and turned about (x, y); the TPE form takes it in full-frame
// coordinates and clips it to the trimmed area.
bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xScale, float yScale, float angle, uint32_t colour, float alpha);
bool Texture_DrawPartTPE(const TexturePageEntry* entry, float left, float top, float width, float height,
                         float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                         float alpha);
// As the part forms with one colour per corner (top-left, top-right, bottom-right, bottom-left).
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, const uint32_t colours[4], float alpha);
bool Texture_DrawGeneralTPE(const TexturePageEntry* entry, float left, float top, float width, float height,
                            float x, float y, float xScale, float yScale, float angle,
                            const uint32_t colours[4], float alpha);
// The entry's source rectangle stretched onto four points (top-left, top-right, bottom-right, bottom-left).
bool Texture_DrawPosTPE(const TexturePageEntry* entry, const float points[8], uint32_t colour, float alpha);
// The whole texture repeated over the rectangle along the flagged axes.
bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool horizontal, bool vertical, float left, float top, float width, float height,
                       uint32_t colour, float alpha);
// The entry repeated over the view's area along the flagged axes.
bool Texture_DrawTiledTPE(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y,
                          float xScale, float yScale, bool horizontal, bool vertical, uint32_t colour,
                          float alpha);
// The quad as given: corners as x, y pairs from the top-left clockwise, UVs and four ARGB colours.
bool Texture_EmitQuad(CNativeTexture* texture, const float points[8], float leftU, float topV, float rightU,
                      float bottomV, const uint32_t colours[4]);
// Drops the device objects of every texture (they come back when next drawn).
void Texture_FlushAll(bool all);

// The runner texture id of each TXTR record of the package.
extern std::vector<int32_t> PackageTextureIds;
// Makes a texture per TXTR record, then turns the texture index of every entry of the kept TPAG chunk
// into the runner's texture id. An index outside the records prints "what!!!!" and stays.
bool TXTR_Load(const PackageChunk& chunk, const PackageChunk* texturePages);

// A corner of a textured quad as the vertex batch takes it (24 bytes).
struct TexturedVertex {
    float x, y, z;
    uint32_t colour; // 0xAARRGGBB
    float u, v;
};

// Takes the textured quads of the id form below, Texture_DrawExtTPE and Texture_DrawGeneralTPE in place
// of the vertex batch (tests watch text layout through it): six vertices (top-left, top-right, bottom-right,
// bottom-right, bottom-left, top-left) of one texture, and the points where the batch must be drawn before a
// texture's pixels change.
class IQuadSink {
  public:
    virtual ~IQuadSink() = default;
    virtual void Quad(int32_t texture, const TexturedVertex (&vertices)[6]) = 0;
    virtual void Flush() = 0;
};
// Null: quads go to the vertex batch.
void Texture_SetQuadSink(IQuadSink* sink);
// One quad of the texture: corners top-left, top-right, bottom-right, bottom-left; colours 0xAARRGGBB
// in the same order. False (nothing drawn) for a texture id not in use.
bool Texture_EmitQuad(int32_t texture, const float corners[4][2], float leftU, float topV, float rightU,
                      float bottomV, const uint32_t colours[4]);
// Draws what the batch holds (before a texture that it uses is written).
void Texture_FlushBatch();
// A white texture of that size with the 8-bit image as alpha (transparent without one); -1 when it
// cannot be made.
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
