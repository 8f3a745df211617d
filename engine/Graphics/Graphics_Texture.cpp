#include "Graphics/Graphics_Texture.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_RowBands.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Platform/PNG_DecodeQueue.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

bool TexturesCreateOnDemand = false;
std::vector<int32_t> PackageTextureIds;

bool Texture_CornerIdEnabled = false;

namespace {

std::vector<TextureSlot*> g_slots;
std::vector<EmbeddedImage> g_embeddedImages;
// The package's page entries, whose row bands are read when their page is made.
std::vector<const TexturePageEntry*> g_pageEntries;

} // namespace

int32_t Texture_AllocSlot() {
    for (size_t id = 0; id < g_slots.size(); ++id)
        if (!g_slots[id]->inUse) return static_cast<int32_t>(id);
    auto* slot = static_cast<TextureSlot*>(VEL_ALLOC(sizeof(TextureSlot), true));
    g_slots.push_back(slot);
    return static_cast<int32_t>(g_slots.size() - 1);
}

int32_t Texture_AddDevice(CNativeTexture* texture, int32_t width, int32_t height) {
    int32_t id = Texture_AllocSlot();
    *g_slots[static_cast<size_t>(id)] =
        TextureSlot{texture, int16_t(width), int16_t(height), 1.0f / float(width), 1.0f / float(height), 1};
    return id;
}

namespace {
// A slot for a device record: the image's size, the inverses of the device texture's size.
int32_t AddRecord(CNativeTexture* record, int32_t width, int32_t height) {
    const int32_t id = Texture_AddDevice(record, width, height);
    TextureSlot* slot = g_slots[size_t(id)];
    slot->inverseWidth = record && record->width > 0 ? 1.0f / float(record->width) : 1.0f;
    slot->inverseHeight = record && record->height > 0 ? 1.0f / float(record->height) : 1.0f;
    return id;
}
} // namespace

int32_t Texture_CreateFromPNG(uint8_t* bytes, uint32_t size, int, bool lazy) {
    if (!bytes || size > 0x7FFFFFFF) return -1;
    const bool wasLazy = TexturesCreateOnDemand;
    TexturesCreateOnDemand = lazy;
    TextureInfo info;
    CNativeTexture* record =
        NativeTexture_LoadFromMemory(bytes, int32_t(size), &info, TEXTURE_FORMAT_A8R8G8B8, 0);
    TexturesCreateOnDemand = wasLazy;
    if (!record) return -1;
    return AddRecord(record, info.width, info.height);
}

int32_t Texture_CreateWaitingPage(const uint8_t* bytes, uint32_t size, const DecodedPng& check) {
    TextureInfo info;
    CNativeTexture* record = NativeTexture_CreateWaiting(bytes, int32_t(size), check, &info);
    if (!record) return -1;
    return AddRecord(record, info.width, info.height);
}

int32_t Texture_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height) {
    return Texture_CreateFromPixels(pixels, width, height, uint32_t(width) * uint32_t(height) * 4);
}

int32_t Texture_CreateFromPixels(const uint8_t* bytes, int32_t width, int32_t height, uint32_t byteCount) {
    if (!bytes || width <= 0 || height <= 0) return -1;
    TextureInfo info;
    CNativeTexture* record = nullptr;
    if (uint64_t(byteCount) == uint64_t(width) * uint64_t(height) * 4) {
        record = NativeTexture_CreateFromPixels(bytes, width, height, &info);
    } else {
        const bool wasLazy = TexturesCreateOnDemand;
        TexturesCreateOnDemand = false;
        // Encoded bytes are read, never converted: the caller keeps its own.
        std::vector<uint8_t> copy(bytes, bytes + byteCount);
        record =
            NativeTexture_LoadFromMemory(copy.data(), int32_t(byteCount), &info, TEXTURE_FORMAT_A8R8G8B8, 0);
        TexturesCreateOnDemand = wasLazy;
    }
    if (!record) return -1;
    return AddRecord(record, width, height);
}

int32_t Texture_CreateSurface(int32_t width, int32_t height, bool renderTarget, bool extra, int kind) {
    uint32_t flags = 0;
    if (renderTarget) {
        flags = extra ? NATIVE_TEXTURE_CREATE_TARGET | 8u : NATIVE_TEXTURE_CREATE_TARGET;
        if (!SurfaceDepthBuffers) flags |= NATIVE_TEXTURE_NO_DEPTH;
    }
    const int32_t format = kind == 1 ? 12 : kind == 2 ? 13 : TEXTURE_FORMAT_A8R8G8B8;
    CNativeTexture* record = NativeTexture_CreateD3D(width, height, 0, flags, format);
    return AddRecord(record, width, height);
}

CNativeTexture* Texture_GetTexture(int32_t id) {
    return Texture_Exists(id) ? g_slots[size_t(id)]->texture : nullptr;
}

float Texture_GetUMax(int32_t id) {
    if (!Texture_Exists(id)) return 1.0f;
    return float(g_slots[size_t(id)]->width) * g_slots[size_t(id)]->inverseWidth;
}

float Texture_GetVMax(int32_t id) {
    if (!Texture_Exists(id)) return 1.0f;
    return float(g_slots[size_t(id)]->height) * g_slots[size_t(id)]->inverseHeight;
}

bool Texture_Exists(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_slots.size() && g_slots[static_cast<size_t>(id)]->inUse;
}

const TextureSlot* Texture_GetSlot(int32_t id) {
    return Texture_Exists(id) ? g_slots[size_t(id)] : nullptr;
}

void Texture_FreeSlot(int32_t id) {
    if (!Texture_Exists(id)) return;
    NativeTexture_Free(g_slots[size_t(id)]->texture);
    g_slots[size_t(id)]->texture = nullptr;
    g_slots[size_t(id)]->inUse = 0;
}

void Texture_ResetTable() {
    for (TextureSlot* slot : g_slots)
        MemoryManager_Free(slot);
    g_slots.clear();
    g_pageEntries.clear();
    RowBands_Clear();
}

void Texture_Shutdown() {
    for (size_t id = 0; id < g_slots.size(); ++id)
        Texture_FreeSlot(static_cast<int32_t>(id));
    Texture_ResetTable();
    PackageTextureIds.clear();
}

TexturePageEntry Texture_ReadPageEntry(const uint8_t* record) {
    TexturePageEntry entry;
    int16_t* fields[] = {&entry.x,          &entry.y,           &entry.width,     &entry.height,
                         &entry.xOffset,    &entry.yOffset,     &entry.cropWidth, &entry.cropHeight,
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
    const TextureSlot* slot = Texture_GetSlot(texture);
    if (!slot) return false;
    if (!g_quadSink) {
        float points[8];
        for (int i = 0; i < 4; ++i)
            points[2 * i] = corners[i][0], points[2 * i + 1] = corners[i][1];
        return Texture_EmitQuad(slot->texture, points, leftU, topV, rightU, bottomV, colours);
    }
    const float uv[4][2] = {{leftU, topV}, {rightU, topV}, {rightU, bottomV}, {leftU, bottomV}};
    static constexpr int kCornerOrder[6] = {0, 1, 2, 2, 3, 0};
    TexturedVertex vertices[6];
    for (int i = 0; i < 6; ++i) {
        const int c = kCornerOrder[i];
        vertices[i] = TexturedVertex{corners[c][0], corners[c][1], 0.0f, colours[c], uv[c][0], uv[c][1]};
    }
    g_quadSink->Quad(texture, vertices);
    return true;
}

void Texture_FlushBatch() {
    if (g_quadSink)
        g_quadSink->Flush();
    else
        GraphicsFlush();
}

int32_t Texture_Count() {
    return static_cast<int32_t>(g_slots.size());
}

void Texture_Preload(int32_t id) {
    if (CNativeTexture* texture = Texture_GetTexture(id)) NativeTexture_EnsureCreated(texture);
}

namespace {

// A TXTR record: where its image lies (null when outside the package) and whether it is checked at load
// and made on the device when first used.
struct PageSource {
    uint8_t* bytes;
    uint32_t size;
    uint32_t flags;
    bool checkedAtLoad;
};

// A page whose PNG header asks for more than any texture can hold: wider or higher than the device's
// largest texture, or more pixel bytes than one block of the memory manager. A few compressed bytes can
// claim gigabytes, so this is read from the header before anything is decoded. Other images (raw pages
// hold their pixels as they are, damaged headers) are left to the decoder.
bool PageTooLarge(const PageSource& page) {
    static constexpr uint8_t kSignatureAndHeader[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!page.bytes || page.size < 24 || memcmp(page.bytes, kSignatureAndHeader, 16) != 0) return false;
    auto bigEndian = [](const uint8_t* at) {
        return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
    };
    const uint64_t width = bigEndian(page.bytes + 16), height = bigEndian(page.bytes + 20);
    const uint64_t largest = uint64_t(std::max(Texture_MaxSize(), 1));
    return width > largest || height > largest || width * height * 4 + 16 >= 0xFFFFFFFFu;
}

// The records up to the first one outside the package; false when there is such a record.
bool ReadPageSources(const PackageChunk& chunk, const std::vector<uint32_t>& records,
                     std::vector<PageSource>& pages) {
    const uint32_t recordBytes = PackageIsVersion2 ? 12 : 8;
    for (uint32_t offset : records) {
        const uint8_t* record = chunk.Record(offset, recordBytes);
        if (!record) return false;
        const uint32_t png = Package_ReadU32(record + recordBytes - 4);
        uint8_t* bytes = chunk.Record(png, 1);
        const uint32_t size = bytes ? chunk.FileSize() - png : 0;
        pages.push_back(
            PageSource{bytes, size, Package_ReadU32(record),
                       bytes && size <= 0x7FFFFFFF && NativeTexture_ChecksPngAtLoad(bytes, int32_t(size))});
    }
    return true;
}

// The pages checked at load go to the workers, unless a page converts its bytes where they lie: a
// damaged package may place it over another page's image, which must then be read in record order.
std::vector<PngDecodeQueue::Source> PagesToCheckAhead(const std::vector<PageSource>& pages) {
    std::vector<PngDecodeQueue::Source> sources;
    for (const PageSource& page : pages) {
        if (page.bytes &&
            NativeTexture_ConvertsInPlace(page.bytes, int32_t(std::min<uint32_t>(page.size, 0x7FFFFFFF))))
            return {};
        if (page.checkedAtLoad) sources.push_back(PngDecodeQueue::Source{page.bytes, page.size});
    }
    return sources;
}

bool CreatePackageTextures(const PackageChunk& chunk) {
    uint32_t count;
    std::vector<uint32_t> records;
    if (!chunk.OffsetList(0, count, records))
        return Package_ReportDamage(chunk, "texture list out of bounds");
    // Records are read first so that the pages can be checked while earlier ones are made; damage is
    // still reported at the page where the one-by-one load would meet it.
    std::vector<PageSource> pages;
    const bool recordsInBounds = ReadPageSources(chunk, records, pages);
    for (const PageSource& page : pages)
        if (PageTooLarge(page))
            return Package_ReportDamage(chunk, "texture page larger than the largest texture");
    // Pages are checked on workers but decoded for the device only when first drawn: a page made at
    // load would hold its decoded pixels on the device for the whole run, drawn or not.
    std::vector<PngDecodeQueue::Source> ahead = PagesToCheckAhead(pages);
    const bool checkingAhead = !ahead.empty();
    PngDecodeQueue checker(std::move(ahead), {}, 0, PngDecodeQueue::Work::Check);
    size_t checked = 0;
    for (const PageSource& page : pages) {
        int32_t id = -1;
        if (page.checkedAtLoad)
            id = Texture_CreateWaitingPage(page.bytes, page.size,
                                           checkingAhead ? checker.Take(checked++)
                                                         : PNG_CheckImage(page.bytes, page.size));
        else if (page.bytes)
            id = Texture_CreateFromPNG(page.bytes, page.size, page.flags & 1, TexturesCreateOnDemand);
        if (id < 0) return Package_ReportDamage(chunk, "texture page is not a complete PNG");
        PackageTextureIds.push_back(id);
    }
    return recordsInBounds || Package_ReportDamage(chunk, "texture record out of bounds");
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
        if (index >= 0 && static_cast<size_t>(index) < PackageTextureIds.size()) {
            Package_WriteU16(entry + 20, static_cast<uint16_t>(PackageTextureIds[size_t(index)]));
            g_pageEntries.push_back(reinterpret_cast<const TexturePageEntry*>(entry));
        } else
            DebugConsole->Output("what!!!!\n");
    }
    return true;
}

void RecordPictureRows(const CNativeTexture* page, const PngBand& band) {
    int32_t id = -1;
    for (size_t slot = 0; slot < g_slots.size() && id < 0; ++slot)
        if (g_slots[slot]->inUse && g_slots[slot]->texture == page) id = int32_t(slot);
    if (id < 0) return;
    for (const TexturePageEntry* entry : g_pageEntries)
        if (entry->texture == id) RowBands_Record(entry, band);
}

} // namespace

bool TXTR_Load(const PackageChunk& chunk, const PackageChunk* texturePages) {
    PackageTextureIds.clear();
    g_pageEntries.clear();
    RowBands_Clear();
    NativeTexture_PagePixelsSeen = RecordPictureRows;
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

// ---- textured quads ----

namespace {

// Top-left, top-right, bottom-right, bottom-left.
struct Corners {
    float x[4], y[4];
};

struct UvRect {
    float left, top, right, bottom;
};

bool EmitQuad(CNativeTexture* texture, const Corners& corners, const UvRect& uv, const uint32_t* colours) {
    auto* vertex = static_cast<VertexTextured*>(
        Graphics_AllocVerts(4 /* triangle list */, texture, VERTEX_SIZE_TEXTURED, 6));
    if (!vertex) return false;
    // Corner numbers 0 to 3 in bits 0 and 16: top-left 0/0, top-right 1/0, bottom-right 0/1, bottom-left 1/1.
    static constexpr uint32_t kCornerBits[4] = {0, 0x1, 0x10000, 0x10001};
    uint32_t marked[4];
    for (int i = 0; i < 4; ++i)
        marked[i] = Texture_CornerIdEnabled ? (colours[i] & ~0x10001u) | kCornerBits[i] : colours[i];
    colours = marked;
    const float u[4] = {uv.left, uv.right, uv.right, uv.left};
    const float v[4] = {uv.top, uv.top, uv.bottom, uv.bottom};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int corner : kOrder)
        *vertex++ = VertexTextured{corners.x[corner], corners.y[corner], g_DrawDepth,
                                   colours[corner],   u[corner],         v[corner]};
    return true;
}

bool EmitQuad(CNativeTexture* texture, const Corners& corners, const UvRect& uv, uint32_t colour) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    return EmitQuad(texture, corners, uv, colours);
}

// The rectangle (left, top, right, bottom) around the anchor, turned by the angle (radians) when it is
// large enough to show.
Corners PlaceRectangle(float x, float y, float left, float top, float right, float bottom, float angle,
                       float threshold = 0.001f) {
    const float dx[4] = {left, right, right, left}, dy[4] = {top, top, bottom, bottom};
    Corners corners;
    const bool turned = std::fabs(angle) >= threshold;
    const float s = turned ? std::sin(angle) : 0.0f, c = turned ? std::cos(angle) : 1.0f;
    for (int i = 0; i < 4; ++i) {
        corners.x[i] = turned ? x + c * dx[i] + s * dy[i] : x + dx[i];
        corners.y[i] = turned ? y - s * dx[i] + c * dy[i] : y + dy[i];
    }
    return corners;
}

// As EmitQuad, through the quad sink when one is set.
bool EmitQuadOfId(int32_t id, const Corners& corners, const UvRect& uv, const uint32_t colours[4]) {
    float points[4][2];
    for (int i = 0; i < 4; ++i)
        points[i][0] = corners.x[i], points[i][1] = corners.y[i];
    return Texture_EmitQuad(id, points, uv.left, uv.top, uv.right, uv.bottom, colours);
}

bool EmitQuadOfId(int32_t id, const Corners& corners, const UvRect& uv, uint32_t colour) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    return EmitQuadOfId(id, corners, uv, colours);
}

uint32_t WhiteAtDrawAlpha() {
    return (Draw_GetColour() & 0xFF000000u) | 0x00FFFFFFu;
}

UvRect EntryUv(const TexturePageEntry& entry, const TextureSlot& slot) {
    return UvRect{float(entry.x) * slot.inverseWidth, float(entry.y) * slot.inverseHeight,
                  float(entry.x + entry.width) * slot.inverseWidth,
                  float(entry.y + entry.height) * slot.inverseHeight};
}

UvRect WholeUv(const TextureSlot& slot) {
    return UvRect{0.0f, 0.0f, float(slot.width) * slot.inverseWidth, float(slot.height) * slot.inverseHeight};
}

} // namespace

bool Texture_Draw(int32_t id, float x, float y) {
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot) return false;
    const Corners corners = PlaceRectangle(x, y, 0, 0, float(slot->width), float(slot->height), 0.0f);
    return EmitQuad(slot->texture, corners, WholeUv(*slot), WhiteAtDrawAlpha());
}

namespace {
bool DrawPictureInBands(const TexturePageEntry* entry, float x, float y, uint32_t argb, bool& drawn);
} // namespace

bool Texture_DrawTPE(const TexturePageEntry* entry, float x, float y) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!slot) return false;
    bool drawn = false;
    if (DrawPictureInBands(entry, x, y, WhiteAtDrawAlpha(), drawn)) return drawn;
    const float left = float(entry->xOffset), top = float(entry->yOffset);
    const Corners corners =
        PlaceRectangle(x, y, left, top, left + float(entry->cropWidth), top + float(entry->cropHeight), 0.0f);
    return EmitQuad(slot->texture, corners, EntryUv(*entry, *slot), WhiteAtDrawAlpha());
}

bool Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha) {
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot) return false;
    const float left = xOrigin * -xScale, top = yOrigin * -yScale;
    const Corners corners = PlaceRectangle(x, y, left, top, left + float(slot->width) * xScale,
                                           top + float(slot->height) * yScale, angle);
    return EmitQuad(slot->texture, corners, WholeUv(*slot), ColourToARGB(colour, alpha));
}

bool Texture_DrawExtTPE(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                        float yScale, float angle, uint32_t colour, float alpha) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!slot) return false;
    if (entry->cropWidth == 0) entry->cropWidth = 1;
    if (entry->cropHeight == 0) entry->cropHeight = 1;
    const float left = (xOrigin - float(entry->xOffset)) * -xScale;
    const float top = (yOrigin - float(entry->yOffset)) * -yScale;
    const Corners corners = PlaceRectangle(x, y, left, top, left + float(entry->cropWidth) * xScale,
                                           top + float(entry->cropHeight) * yScale, angle);
    return EmitQuadOfId(entry->texture, corners, EntryUv(*entry, *slot), ColourToARGB(colour, alpha));
}

namespace {

// Alpha rounded to the nearest byte after clamping (the general and tiled forms).
uint32_t ColourRounded(uint32_t colour, float alpha) {
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    return Colour_WithAlpha(int32_t(colour), uint32_t(std::lround(clamped * 255.0f)));
}

UvRect TexelUv(const TextureSlot& slot, float left, float top, float width, float height) {
    return UvRect{left * slot.inverseWidth, top * slot.inverseHeight, (left + width) * slot.inverseWidth,
                  (top + height) * slot.inverseHeight};
}

// A part of a full frame clipped to the entry's trimmed area: the moved position, the clipped size and
// where it starts inside the trimmed area. False when nothing is left.
struct ClippedPart {
    float x, y, width, height, startX, startY;
};

ClippedPart ClipToTrimmedArea(const TexturePageEntry& entry, float left, float top, float width, float height,
                              float x, float y, float xScale, float yScale, float angle,
                              bool limitToSpaceLeft) {
    const float s = std::sin(angle), c = std::cos(angle);
    ClippedPart part{x, y, width, height, 0, 0};
    if (left < entry.xOffset) {
        const float cut = float(entry.xOffset) - left;
        part.x += std::trunc(cut * c * xScale);
        part.y -= std::trunc(cut * s * yScale);
        part.width -= cut;
    } else {
        part.startX = left - float(entry.xOffset);
    }
    if (top < entry.yOffset) {
        const float cut = float(entry.yOffset) - top;
        part.x += std::trunc(cut * s * xScale);
        part.y += std::trunc(cut * c * yScale);
        part.height -= cut;
    } else {
        part.startY = top - float(entry.yOffset);
    }
    const float roomX = limitToSpaceLeft ? float(entry.cropWidth) - part.startX : float(entry.cropWidth);
    const float roomY = limitToSpaceLeft ? float(entry.cropHeight) - part.startY : float(entry.cropHeight);
    part.width = std::min(part.width, roomX);
    part.height = std::min(part.height, roomY);
    return part;
}

} // namespace

bool Texture_EmitQuad(CNativeTexture* texture, const float points[8], float leftU, float topV, float rightU,
                      float bottomV, const uint32_t colours[4]) {
    Corners corners;
    for (int i = 0; i < 4; ++i)
        corners.x[i] = points[2 * i], corners.y[i] = points[2 * i + 1];
    return EmitQuad(texture, corners, UvRect{leftU, topV, rightU, bottomV}, colours);
}

bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xScale, float yScale, float angle, uint32_t colour, float alpha) {
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot) return false;
    const Corners corners = PlaceRectangle(x, y, 0, 0, width * xScale, height * yScale, angle);
    return EmitQuad(slot->texture, corners, TexelUv(*slot, left, top, width, height),
                    ColourToARGB(colour, alpha));
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, const uint32_t colours[4], float alpha) {
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot) return false;
    uint32_t argb[4];
    for (int i = 0; i < 4; ++i)
        argb[i] = ColourToARGB(colours[i], alpha);
    const Corners corners = PlaceRectangle(x, y, 0, 0, width * xScale, height * yScale, angle, 0.0001f);
    return EmitQuad(slot->texture, corners, TexelUv(*slot, left, top, width, height), argb);
}

bool Texture_DrawPartTPE(const TexturePageEntry* entry, float left, float top, float width, float height,
                         float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                         float alpha) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!slot) return false;
    const ClippedPart part =
        ClipToTrimmedArea(*entry, left, top, width, height, x, y, xScale, yScale, angle, true);
    if (part.width <= 0 || part.height <= 0) return true;
    const float ratioX = float(entry->width) / float(std::max<int16_t>(entry->cropWidth, 1));
    const float ratioY = float(entry->height) / float(std::max<int16_t>(entry->cropHeight, 1));
    const Corners corners =
        PlaceRectangle(part.x, part.y, 0, 0, part.width * xScale, part.height * yScale, angle);
    const UvRect uv =
        TexelUv(*slot, float(entry->x) + part.startX * ratioX, float(entry->y) + part.startY * ratioY,
                part.width * ratioX, part.height * ratioY);
    return EmitQuad(slot->texture, corners, uv, ColourToARGB(colour, alpha));
}

bool Texture_DrawGeneralTPE(const TexturePageEntry* entry, float left, float top, float width, float height,
                            float x, float y, float xScale, float yScale, float angle,
                            const uint32_t colours[4], float alpha) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!slot) return false;
    const ClippedPart part =
        ClipToTrimmedArea(*entry, left, top, width, height, x, y, xScale, yScale, angle, false);
    uint32_t argb[4];
    for (int i = 0; i < 4; ++i)
        argb[i] = ColourRounded(colours[i], alpha);
    const Corners corners =
        PlaceRectangle(part.x, part.y, 0, 0, part.width * xScale, part.height * yScale, angle, 0.0001f);
    const UvRect uv =
        TexelUv(*slot, float(entry->x) + part.startX, float(entry->y) + part.startY, part.width, part.height);
    return EmitQuadOfId(entry->texture, corners, uv, argb);
}

bool Texture_DrawPosTPE(const TexturePageEntry* entry, const float points[8], uint32_t colour, float alpha) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!slot) return false;
    const uint32_t argb = ColourToARGB(colour, alpha);
    const uint32_t colours[4] = {argb, argb, argb, argb};
    const UvRect uv = EntryUv(*entry, *slot);
    return Texture_EmitQuad(slot->texture, points, uv.left, uv.top, uv.right, uv.bottom, colours);
}

namespace {

// Tiles along one axis: tile i starts at first + i × step; each copy drawn spans `stretch` tiles.
struct TileAxis {
    double first = 0, step = 0, count = 0, stretch = 1;
};

// The least n >= 0 with base + n × step >= limit (steps taken while below the limit); 0 when the limit
// is not above the base or is not a number.
double StepsBelow(double base, double step, double limit) {
    if (!(limit > base)) return 0;
    double steps = std::ceil((limit - base) / step);
    if (steps > 0 && base + (steps - 1) * step >= limit) steps -= 1;
    if (base + steps * step < limit) steps += 1;
    return steps;
}

// From the position rounded, every `tile`, the tiles that reach `from` and start below `to`; without
// tiling the one tile at the rounded position.
TileAxis RectangleAxis(bool tiled, float position, float tile, float from, float to) {
    const float start = std::round(position);
    if (!tiled) return {start, tile, 1};
    float first = std::fmod(start, tile);
    if (first > 0) first -= tile;
    const double base = double(first) + StepsBelow(double(first) + tile, tile, from) * tile;
    return {base, tile, StepsBelow(base, tile, to)};
}

// From the area's low edge, aligned with the position, enough tiles to cover the area with one to
// spare at each end; without tiling the one tile at the position.
TileAxis AreaAxis(bool tiled, float position, float tile, int32_t low, int32_t high) {
    if (!tiled) return {position, tile, 1};
    const float first = float(low) + std::fmod(position - float(low), tile) - tile;
    const float extent = float(int64_t(high) - low);
    const float span = (std::trunc((extent + tile - 1) / tile) + 2) * tile;
    return {first, tile, std::trunc(span / tile)};
}

// Keeps the tiles whose copy, drawn `offset` past the tile's start and `size` long, can meet
// [low, high]; one more at each end absorbs rounding.
void KeepVisible(TileAxis& axis, double offset, double size, double low, double high) {
    const double firstSeen = std::max(0.0, std::floor((low - offset - size - axis.first) / axis.step) - 1);
    const double pastSeen = std::ceil((high - offset - axis.first) / axis.step) + 2;
    if (!(firstSeen < axis.count && pastSeen > firstSeen)) {
        axis.count = 0;
        return;
    }
    axis.count = std::min(axis.count, pastSeen) - firstSeen;
    axis.first += firstSeen * axis.step;
}

// Pixels of the render target the viewport covers along each axis, at least one.
void TargetPixels(double& width, double& height) {
    int32_t x, y, viewportWidth, viewportHeight, targetWidth, targetHeight;
    Graphics_GetViewport(x, y, viewportWidth, viewportHeight);
    if (const CNativeTexture* target = RenderTarget_Current(0))
        targetWidth = target->width, targetHeight = target->height;
    else
        Display_GetScreenSize(targetWidth, targetHeight);
    width = std::max(1, std::min(viewportWidth, targetWidth));
    height = std::max(1, std::min(viewportHeight, targetHeight));
}

// Beyond one tile a pixel: the tiles the area's edges cut, the spare ones and those the view's rounded
// edges add.
constexpr double kEdgeTiles = 8;

// Draws the tiles along the axis in groups of whole tiles, one copy stretched over each group, so that
// no more copies are drawn than the limit.
void GroupTiles(TileAxis& axis, double limit) {
    if (axis.count <= limit) return;
    const double group = std::ceil(axis.count / limit);
    axis.count = std::ceil(axis.count / group);
    axis.step *= group;
    axis.stretch = group;
}

// The tiles a frame can show: a grid with more tiles than the target has pixels (and edge tiles) would
// put several tiles on one pixel, where each pixel shows one texel of one of them anyway. Each axis
// whose tiles are then narrower than a pixel is drawn in groups of about a pixel, which keeps the area
// covered with the texture's colours (exactly so for a texture even along that axis) at a cost bounded
// by the target's size. A count that is not a finite number draws nothing.
void BoundTiles(TileAxis& columns, TileAxis& rows) {
    if (!(columns.count >= 1 && columns.count < HUGE_VAL && rows.count >= 1 && rows.count < HUGE_VAL)) {
        columns.count = rows.count = 0;
        return;
    }
    double width, height;
    TargetPixels(width, height);
    const double columnLimit = width + kEdgeTiles, rowLimit = height + kEdgeTiles;
    if (columns.count * rows.count <= columnLimit * rowLimit) return;
    GroupTiles(columns, columnLimit);
    GroupTiles(rows, rowLimit);
}

// In single precision, as the tile positions have always been placed.
float TileStart(const TileAxis& axis, int64_t index) {
    return float(axis.first) + float(index) * float(axis.step);
}

// The visible area is known while frames outside the view are culled.
bool ViewCullingApplies() {
    return !g_Ortho2DProjection && !g_3DMode;
}

} // namespace

bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool horizontal, bool vertical, float left, float top, float width, float height,
                       uint32_t colour, float alpha) {
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot) return false;
    const float tileWidth = std::trunc(float(slot->width) * xScale);
    const float tileHeight = std::trunc(float(slot->height) * yScale);
    if (!(tileWidth >= 1 && tileWidth < HUGE_VALF && tileHeight >= 1 && tileHeight < HUGE_VALF)) return false;
    TileAxis columns = RectangleAxis(horizontal, x, tileWidth, left, left + width);
    TileAxis rows = RectangleAxis(vertical, y, tileHeight, top, top + height);
    const float xOffset = xOrigin * -xScale, yOffset = yOrigin * -yScale;
    if (ViewCullingApplies()) {
        Graphics_UpdateViewBounds();
        const ViewBounds& view = g_WorldCullBounds;
        KeepVisible(columns, xOffset, float(slot->width) * xScale, view.left, view.right);
        KeepVisible(rows, yOffset, float(slot->height) * yScale, view.top, view.bottom);
    }
    BoundTiles(columns, rows);
    const float copyWidth = float(slot->width) * (xScale * float(columns.stretch));
    const float copyHeight = float(slot->height) * (yScale * float(rows.stretch));
    const uint32_t argb = ColourRounded(colour, alpha);
    const UvRect uv = WholeUv(*slot);
    for (int64_t column = 0; column < int64_t(columns.count); ++column)
        for (int64_t row = 0; row < int64_t(rows.count); ++row) {
            auto* vertex = static_cast<VertexTextured*>(
                Graphics_AllocVerts(6 /* triangle fan */, slot->texture, VERTEX_SIZE_TEXTURED, 4));
            if (!vertex) return false;
            const float px = TileStart(columns, column) + xOffset, py = TileStart(rows, row) + yOffset;
            const float right = px + copyWidth, bottom = py + copyHeight;
            vertex[0] = VertexTextured{px, py, g_DrawDepth, argb, uv.left, uv.top};
            vertex[1] = VertexTextured{right, py, g_DrawDepth, argb, uv.right, uv.top};
            vertex[2] = VertexTextured{right, bottom, g_DrawDepth, argb, uv.right, uv.bottom};
            vertex[3] = VertexTextured{px, bottom, g_DrawDepth, argb, uv.left, uv.bottom};
        }
    return true;
}

namespace {

// Within this of a whole pixel the world maps onto pixels: pixel centres then lie well inside texels.
constexpr double kPixelSlack = 1e-5;

bool NearWhole(double value, double slack) {
    return std::fabs(value - std::round(value)) <= slack;
}

// The transform puts world units onto target pixels one to one, unturned, with pixel edges at whole
// world positions: the device puts pixel centres where Direct3D has them, which the projection's half-pixel
// offset moves onto texel centres.
bool WorldIsPixelGrid() {
    if (g_3DMode) return false;
    float matrices[80];
    Graphics_GetShaderMatrices(matrices);
    const float* m = matrices + 64;
    int32_t left, top, width, height;
    Graphics_GetViewport(left, top, width, height);
    if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    const double xScale = double(m[0]) * width / 2, yScale = double(m[5]) * height / 2;
    if (std::fabs(std::fabs(xScale) - 1) > kPixelSlack || std::fabs(std::fabs(yScale) - 1) > kPixelSlack)
        return false;
    const double xAtOrigin = (double(m[12]) + double(m[8]) * g_DrawDepth + 1) / 2 * width;
    const double yAtOrigin = (double(m[13]) + double(m[9]) * g_DrawDepth + 1) / 2 * height;
    return NearWhole(xAtOrigin + 0.5, 1e-3) && NearWhole(yAtOrigin + 0.5, 1e-3);
}

// Blending with source alpha 0 keeps the target and with 1 replaces it, exactly, only under the normal
// blend mode on colour and alpha, with nothing else reading alpha, depth or the texels in between.
bool NormalBlendOfPlainTexels() {
    const auto state = [](uint32_t index) { return GPUState.GetRenderState(index); };
    if (!state(eGPURS_AlphaBlendEnable) || state(eGPURS_AlphaTestEnable) || state(eGPURS_ZEnable) ||
        state(eGPURS_StencilEnable) || state(eGPURS_FogEnable) || state(eGPURS_Lighting))
        return false;
    if (state(eGPURS_SrcBlend) != 5 || state(eGPURS_DestBlend) != 6 || state(eGPURS_SrcBlendAlpha) != 5 ||
        state(eGPURS_DestBlendAlpha) != 6)
        return false;
    if (g_CurrentShader || GPUState.GetSamplerState(0, eGPUSS_MagFilter) != 0 ||
        GPUState.GetSamplerState(0, eGPUSS_MinFilter) != 0)
        return false;
    const CNativeTexture* target = RenderTarget_Current(0);
    return !target || target->format == TEXTURE_FORMAT_A8R8G8B8;
}

// The tiles' rows that show: a quad a band of rows not wholly transparent, of each tile.
bool EmitShownBands(const TexturePageEntry& entry, const TextureSlot& slot, const std::vector<RowBand>& bands,
                    const TileAxis& columns, const TileAxis& rows, uint32_t argb) {
    const float left = float(entry.x) * slot.inverseWidth;
    const float right = float(entry.x + entry.width) * slot.inverseWidth;
    const float width = float(entry.cropWidth);
    for (const RowBand& band : bands) {
        if (band.transparent) continue;
        const float top = float(entry.y + band.top) * slot.inverseHeight;
        const float bottom = float(entry.y + band.bottom) * slot.inverseHeight;
        for (int64_t column = 0; column < int64_t(columns.count); ++column)
            for (int64_t row = 0; row < int64_t(rows.count); ++row) {
                const float px = TileStart(columns, column) + float(entry.xOffset);
                const float py = TileStart(rows, row) + float(entry.yOffset);
                const Corners corners =
                    PlaceRectangle(px, py, 0, float(band.top), width, float(band.bottom), 0);
                if (!EmitQuad(slot.texture, corners, UvRect{left, top, right, bottom}, argb)) return false;
            }
    }
    return true;
}

// Drawn 1:1 in white under the normal blend mode, a picture's wholly transparent rows leave the target as
// it was, so they are left out: the rasteriser blends fewer pixels. (Drawing the opaque rows unblended
// too, for the rasteriser's copying path, cost more in the extra draws and target changes than it saved
// where pictures are drawn one by one.)
bool DrawsInBands(const TexturePageEntry& entry, float xScale, float yScale, const TileAxis& columns,
                  const TileAxis& rows, uint32_t argb) {
    if (argb != 0xFFFFFFFFu || xScale != 1 || yScale != 1 || columns.stretch != 1 || rows.stretch != 1 ||
        Texture_CornerIdEnabled || !RowBands_Of(&entry))
        return false;
    return NearWhole(columns.first, 0) && NearWhole(rows.first, 0) && NearWhole(columns.step, 0) &&
           NearWhole(rows.step, 0) && NormalBlendOfPlainTexels() && WorldIsPixelGrid();
}

bool DrawTilesInBands(const TexturePageEntry& entry, const TextureSlot& slot, const TileAxis& columns,
                      const TileAxis& rows, uint32_t argb) {
    return EmitShownBands(entry, slot, *RowBands_Of(&entry), columns, rows, argb);
}

// One picture at (x, y) in bands when that draws the same pixels; `drawn` then says whether it was.
bool DrawPictureInBands(const TexturePageEntry* entry, float x, float y, uint32_t argb, bool& drawn) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    const TileAxis columns{x, 1, 1}, rows{y, 1, 1};
    if (!slot || !DrawsInBands(*entry, 1, 1, columns, rows, argb)) return false;
    drawn = DrawTilesInBands(*entry, *slot, columns, rows, argb);
    return true;
}

} // namespace

bool Texture_DrawTiledTPE(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y,
                          float xScale, float yScale, bool horizontal, bool vertical, uint32_t colour,
                          float alpha) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!slot || !(xScale >= 0.0001f) || !(yScale >= 0.0001f)) return false;
    if (!horizontal && !vertical)
        return Texture_DrawExtTPE(entry, xOrigin, yOrigin, x, y, xScale, yScale, 0, colour, alpha);
    const float tileWidth = float(entry->frameWidth) * xScale,
                tileHeight = float(entry->frameHeight) * yScale;
    if (!(tileWidth > 0 && tileWidth < HUGE_VALF && tileHeight > 0 && tileHeight < HUGE_VALF)) return false;
    const ViewBounds& area = g_ViewBounds;
    TileAxis columns = AreaAxis(horizontal, x, tileWidth, area.left, area.right);
    TileAxis rows = AreaAxis(vertical, y, tileHeight, area.top, area.bottom);
    BoundTiles(columns, rows);
    const float copyXScale = xScale * float(columns.stretch), copyYScale = yScale * float(rows.stretch);
    const uint32_t argb = ColourToARGB(colour, alpha);
    if (DrawsInBands(*entry, xScale, yScale, columns, rows, argb))
        return DrawTilesInBands(*entry, *slot, columns, rows, argb);
    const UvRect uv = EntryUv(*entry, *slot);
    const uint32_t perRun = Graphics_MaxBatchVertices() / 6 * 6;
    VertexTextured* vertex = nullptr;
    uint32_t left = 0;
    int64_t remaining = int64_t(columns.count) * int64_t(rows.count);
    for (int64_t column = 0; column < int64_t(columns.count); ++column)
        for (int64_t row = 0; row < int64_t(rows.count); ++row, --remaining) {
            if (left == 0) {
                left = uint32_t(std::min<int64_t>(remaining, perRun / 6) * 6);
                vertex = static_cast<VertexTextured*>(
                    Graphics_AllocVerts(4 /* triangle list */, slot->texture, VERTEX_SIZE_TEXTURED, left));
                if (!vertex) return false;
            }
            const float px = TileStart(columns, column) + float(entry->xOffset) * copyXScale;
            const float py = TileStart(rows, row) + float(entry->yOffset) * copyYScale;
            const Corners corners = PlaceRectangle(px, py, 0, 0, float(entry->cropWidth) * copyXScale,
                                                   float(entry->cropHeight) * copyYScale, 0);
            const float u[4] = {uv.left, uv.right, uv.right, uv.left};
            const float v[4] = {uv.top, uv.top, uv.bottom, uv.bottom};
            for (int corner : {0, 1, 2, 2, 3, 0})
                *vertex++ = VertexTextured{corners.x[corner], corners.y[corner], g_DrawDepth, argb,
                                           u[corner],         v[corner]};
            left -= 6;
        }
    return true;
}

int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return -1;
    if (!alpha) {
        CNativeTexture* record = NativeTexture_CreateFilled(width, height, 0x00FFFFFFu, nullptr);
        return record ? AddRecord(record, width, height) : -1;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(alpha[i]) << 24 | 0x00FFFFFFu;
    return Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height);
}

void Texture_FlushAll(bool all) {
    NativeTexture_FlushAll(all);
}
