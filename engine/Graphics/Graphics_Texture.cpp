#include "Graphics/Graphics_Texture.h"

#include "Platform/MemoryManager.h"
#include "Runner/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Package.h"

#include <cstring>
#include <iterator>

bool TexturesCreateOnDemand = false;
std::vector<int32_t> PackageTextureIds;

namespace {

std::vector<TextureSlot*> g_slots;
std::vector<EmbeddedImage> g_embeddedImages;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t ReadBigEndian32(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// The size from the IHDR chunk of a PNG whose chunks up to IEND lie within `size` bytes.
bool ReadPngSize(const uint8_t* bytes, uint32_t size, uint32_t& width, uint32_t& height) {
    if (size < 8 + 25 || memcmp(bytes, kPngSignature, 8) != 0 || memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    width = ReadBigEndian32(bytes + 16);
    height = ReadBigEndian32(bytes + 20);
    uint64_t at = 8;
    while (at + 12 <= size) {
        uint64_t length = ReadBigEndian32(bytes + at);
        if (at + 12 + length > size) return false;
        if (memcmp(bytes + at + 4, "IEND", 4) == 0)
            return width > 0 && height > 0 && width <= 32767 && height <= 32767;
        at += 12 + length;
    }
    return false;
}

} // namespace

int32_t Texture_AllocSlot() {
    for (size_t id = 0; id < g_slots.size(); ++id)
        if (!g_slots[id]->inUse) return static_cast<int32_t>(id);
    auto* slot = static_cast<TextureSlot*>(VEL_ALLOC(sizeof(TextureSlot), true));
    g_slots.push_back(slot);
    return static_cast<int32_t>(g_slots.size() - 1);
}

int32_t Texture_AddDevice(void* texture, int32_t width, int32_t height) {
    int32_t id = Texture_AllocSlot();
    *g_slots[static_cast<size_t>(id)] =
        TextureSlot{texture, int16_t(width), int16_t(height), 1.0f / float(width), 1.0f / float(height), 1};
    return id;
}

// The device layer makes the texture itself once the display exists; the slot keeps the image's size.
int32_t Texture_CreateFromPNG(const uint8_t* bytes, uint32_t size, int, bool) {
    uint32_t width, height;
    if (!bytes || !ReadPngSize(bytes, size, width, height)) return -1;
    return Texture_AddDevice(nullptr, int32_t(width), int32_t(height));
}

bool Texture_Exists(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_slots.size() && g_slots[static_cast<size_t>(id)]->inUse;
}

const TextureSlot* Texture_GetSlot(int32_t id) {
    return Texture_Exists(id) ? g_slots[size_t(id)] : nullptr;
}

void Texture_FreeSlot(int32_t id) {
    if (!Texture_Exists(id)) return;
    g_slots[size_t(id)]->texture = nullptr;
    g_slots[size_t(id)]->inUse = 0;
}

void Texture_ResetTable() {
    for (TextureSlot* slot : g_slots)
        MemoryManager_Free(slot);
    g_slots.clear();
}

void Texture_Shutdown() {
    for (size_t id = 0; id < g_slots.size(); ++id)
        Texture_FreeSlot(static_cast<int32_t>(id));
    Texture_ResetTable();
    PackageTextureIds.clear();
}

TexturePageEntry Texture_ReadPageEntry(const uint8_t* record) {
    TexturePageEntry entry;
    int16_t* fields[] = {&entry.x,          &entry.y,           &entry.width,       &entry.height,
                         &entry.xOffset,    &entry.yOffset,     &entry.targetWidth, &entry.targetHeight,
                         &entry.frameWidth, &entry.frameHeight, &entry.texture};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = static_cast<int16_t>(Package_ReadU16(record + 2 * i));
    return entry;
}

namespace {
IQuadSink* g_quadSink = nullptr;
} // namespace

void Texture_SetQuadSink(IQuadSink* sink) {
    g_quadSink = sink;
}

bool Texture_EmitQuad(int32_t texture, const float corners[4][2], float leftU, float topV, float rightU,
                      float bottomV, const uint32_t colours[4]) {
    if (!Texture_Exists(texture)) return false;
    if (!g_quadSink) return true;
    const float uv[4][2] = {{leftU, topV}, {rightU, topV}, {rightU, bottomV}, {leftU, bottomV}};
    static constexpr int kCornerOrder[6] = {0, 1, 2, 2, 3, 0};
    TexturedVertex vertices[6];
    for (int i = 0; i < 6; ++i) {
        const int c = kCornerOrder[i];
        // 2D drawing is at depth 0 until the drawing depth exists.
        vertices[i] = TexturedVertex{corners[c][0], corners[c][1], 0.0f, colours[c], uv[c][0], uv[c][1]};
    }
    g_quadSink->Quad(texture, vertices);
    return true;
}

void Texture_FlushBatch() {
    if (g_quadSink) g_quadSink->Flush();
}

// The device texture is made by the display once it exists; the slot keeps the size.
int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t*) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return -1;
    return Texture_AddDevice(nullptr, width, height);
}

int32_t Texture_Count() {
    return static_cast<int32_t>(g_slots.size());
}

namespace {

bool CreatePackageTextures(const PackageChunk& chunk) {
    uint32_t count;
    std::vector<uint32_t> records;
    if (!chunk.OffsetList(0, count, records))
        return Package_ReportDamage(chunk, "texture list out of bounds");
    const uint32_t recordBytes = PackageIsVersion2 ? 12 : 8;
    for (uint32_t offset : records) {
        const uint8_t* record = chunk.Record(offset, recordBytes);
        if (!record) return Package_ReportDamage(chunk, "texture record out of bounds");
        uint32_t flags = Package_ReadU32(record);
        uint32_t png = Package_ReadU32(record + recordBytes - 4);
        const uint8_t* bytes = chunk.Record(png, 1);
        int32_t id =
            bytes ? Texture_CreateFromPNG(bytes, chunk.FileSize() - png, flags & 1, TexturesCreateOnDemand)
                  : -1;
        if (id < 0) return Package_ReportDamage(chunk, "texture page is not a complete PNG");
        PackageTextureIds.push_back(id);
    }
    return true;
}

bool FixTexturePageEntries(const PackageChunk& pages) {
    uint32_t count;
    std::vector<uint32_t> entries;
    if (!pages.OffsetList(0, count, entries)) return Package_ReportDamage(pages, "entry list out of bounds");
    for (uint32_t offset : entries) {
        if (offset == 0) continue;
        uint8_t* entry = pages.Record(offset, 22);
        if (!entry) return Package_ReportDamage(pages, "texture page entry out of bounds");
        auto index = static_cast<int16_t>(Package_ReadU16(entry + 20));
        if (index >= 0 && static_cast<size_t>(index) < PackageTextureIds.size())
            Package_WriteU16(entry + 20, static_cast<uint16_t>(PackageTextureIds[size_t(index)]));
        else
            DebugConsole->Output("what!!!!\n");
    }
    return true;
}

} // namespace

bool TXTR_Load(const PackageChunk& chunk, const PackageChunk* texturePages) {
    PackageTextureIds.clear();
    if (!CreatePackageTextures(chunk)) return false;
    return !texturePages || FixTexturePageEntries(*texturePages);
}

bool EMBI_Load(const PackageChunk& chunk) {
    EmbeddedImage_Reset();
    uint32_t version, count;
    if (!chunk.Word(0, version) || !chunk.Word(1, count)) return Package_ReportDamage(chunk, "too short");
    if (version != 1) return false;
    if ((2 + uint64_t{count} * 2) * 4 > chunk.Length())
        return Package_ReportDamage(chunk, "image list out of bounds");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameOffset = 0, dataOffset = 0;
        chunk.Word(2 + 2 * i, nameOffset);
        chunk.Word(3 + 2 * i, dataOffset);
        EmbeddedImage image{nullptr, nullptr};
        if (!chunk.Text(nameOffset, image.name) || dataOffset >= chunk.FileSize()) {
            EmbeddedImage_Reset();
            return Package_ReportDamage(chunk, "embedded image out of bounds");
        }
        image.data = dataOffset ? chunk.File() + dataOffset : nullptr;
        g_embeddedImages.push_back(image);
    }
    return true;
}

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool contains) {
    if (!name) return nullptr;
    for (const EmbeddedImage& image : g_embeddedImages) {
        if (!image.name) continue;
        if (contains ? strstr(image.name, name) != nullptr : strcmp(image.name, name) == 0) return &image;
    }
    return nullptr;
}

void EmbeddedImage_Reset() {
    g_embeddedImages.clear();
}
