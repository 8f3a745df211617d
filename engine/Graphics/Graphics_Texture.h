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

struct EmbeddedImage {
    const char* name;
    const uint8_t* data;
};
// Version 1, a count, then {name, data} offsets; false for another version.
bool EMBI_Load(const PackageChunk& chunk);
// The first image whose name equals the text (or contains it); null when none.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool contains);
void EmbeddedImage_Reset();
