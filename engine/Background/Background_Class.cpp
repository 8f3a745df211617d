/*
 * Holds one background's picture and draws it. The picture is either a page entry inside the
 * loaded package, used in place, or a bitmap the object owns, from which it makes a texture and
 * then an entry of its own. The pointer entry decides the path: drawing goes through it when it is
 * set and through textureId otherwise, while ownEntry tells whether this object must free it.
 * After a change of bitmap the texture has to be made before the entry, because the entry stores
 * the texture's id.
 */
#include "Background/Background_Class.h"

#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"
#include "Graphics/Graphics_Support.h"

#include <algorithm>
#include <cstring>

namespace {
// Word 0 is the name offset, which BGND_Load reads; words 1 to 3 are flags and word 4 is the
// offset of the page entry, 0 for none.
constexpr uint32_t RecordWords = 5;
constexpr uint32_t TileSetWords = 16; // words 0-15 of a version-2 record with a format of at least 2
} // namespace

CBackground::CBackground() {
    Reset();
}

CBackground::~CBackground() {
    Reset();
}

// The handle is forgotten while the entry's address is still valid. Afterwards entry may still
// point at the freed object, so callers must set it again at once.
void CBackground::FreeOwnEntry() {
    if (!ownEntry) return;
    TextureHandle_Forget(ownEntry.get());
    ownEntry.reset();
}

void CBackground::Reset() {
    bitmap.reset();
    width = height = 0;
    transparent = smooth = preload = false;
    FreeOwnEntry();
    // A package entry is only let go of here, not freed, since its memory belongs to the package.
    entry = nullptr;
    if (textureId >= 0) Texture_FreeSlot(textureId);
    textureId = -1;
    tileWidth = tileHeight = borderX = borderY = tileColumns = 0;
}

// On failure the object may be partly filled; BGND_Load deletes it in that case.
bool CBackground::LoadFromChunk(const PackageChunk& chunk, uint32_t record) {
    Reset();
    uint32_t w[TileSetWords] = {};
    for (uint32_t i = 0; i < RecordWords; ++i)
        if (!chunk.FileWord(record + 4 * i, w[i]))
            return Package_ReportDamage(chunk, "background record outside the package");
    if (w[4] != 0) {
        uint8_t* bytes = chunk.Record(w[4], TEXTURE_PAGE_ENTRY_BYTES);
        // The entry is read through a cast pointer into the package, so its offset must suit the
        // struct's alignment, and the package bytes must outlive this background.
        if (!bytes || w[4] % alignof(TexturePageEntry) != 0)
            return Package_ReportDamage(chunk, "background entry outside the package");
        entry = reinterpret_cast<TexturePageEntry*>(bytes);
        width = entry->frameWidth;
        height = entry->frameHeight;
    }
    transparent = w[1] != 0;
    smooth = w[2] != 0;
    preload = w[3] != 0;
    if (!PackageIsVersion2) return true;
    // Word 5 is the record's format. It is read apart from the first five because only version-2
    // packages are asked for it, and the tile-set words follow only when it is 2 or more.
    if (!chunk.FileWord(record + 4 * RecordWords, w[RecordWords]))
        return Package_ReportDamage(chunk, "background record outside the package");
    if (w[RecordWords] < 2) return true;
    for (uint32_t i = RecordWords + 1; i < TileSetWords; ++i)
        if (!chunk.FileWord(record + 4 * i, w[i]))
            return Package_ReportDamage(chunk, "background tile set outside the package");
    tileWidth = int32_t(w[6]), tileHeight = int32_t(w[7]);
    borderX = int32_t(w[8]), borderY = int32_t(w[9]);
    tileColumns = int32_t(w[10]);
    framesPerTile = int32_t(w[11]);
    tileCount = int32_t(w[12]);
    // The low word comes first: words 5 and 1 give 5 + 4294967296 = 4294967301.
    frameTime = int64_t(uint64_t(w[14]) | uint64_t(w[15]) << 32);
    // Negative counts become 0 here and are refused below. Two 31-bit counts multiplied in 64
    // bits, times 4 and plus the start, still fit, so the range check can't be passed by wrapping
    // round.
    const uint64_t tableWords =
        uint64_t(uint32_t(std::max(framesPerTile, 0))) * uint32_t(std::max(tileCount, 0));
    // The table follows the 64 bytes of the 16 words. With 4 frames and 10 tiles it takes 40
    // words, so 160 bytes must remain in the file.
    const uint64_t tableStart = uint64_t(record) + 4 * TileSetWords;
    if (framesPerTile < 0 || tileCount < 0 || tableStart + 4 * tableWords > chunk.FileSize())
        return Package_ReportDamage(chunk, "background frame table outside the package");
    frameTable = chunk.File() + tableStart;
    return true;
}

int32_t CBackground::TileFrame(int32_t tile, int32_t frame) const {
    if (!frameTable || tile < 0 || frame < 0 || tile >= tileCount || frame >= framesPerTile) return -1;
    // Frames of one tile lie together. With 3 frames per tile, tile 2 at frame 1 is word 3 * 2 + 1
    // = 7, at byte 28.
    return int32_t(Package_ReadU32(frameTable + 4 * (size_t(framesPerTile) * size_t(tile) + size_t(frame))));
}

void CBackground::CreateTexture() {
    // The old slot goes first, so repeated calls, as from Background_InitTextures, don't pile up
    // textures. Without a valid bitmap the id stays -1.
    if (textureId >= 0) Texture_FreeSlot(textureId);
    textureId = -1;
    if (!bitmap || !bitmap->IsValid()) return;
    textureId = Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(bitmap->Pixels()),
                                         bitmap->GetWidth(), bitmap->GetHeight());
}

void CBackground::BuildTexturePageEntry() {
    // An entry without ownEntry is the package's and must stay in use. An own entry is rebuilt,
    // since the texture id in it may be out of date.
    if (entry && !ownEntry) return;
    FreeOwnEntry();
    entry = nullptr;
    if (!bitmap) return;
    const auto w = int16_t(bitmap->GetWidth()), h = int16_t(bitmap->GetHeight());
    // The entry covers the whole image without trimming or scaling: a 64 x 32 bitmap puts 64 and
    // 32 in all three size pairs.
    ownEntry = std::make_unique<TexturePageEntry>(
        TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(textureId)});
    entry = ownEntry.get();
}

void CBackground::SetBitmap(std::unique_ptr<CBitmap32> image) {
    FreeOwnEntry();
    entry = nullptr;
    bitmap = std::move(image);
    if (bitmap) width = bitmap->GetWidth(), height = bitmap->GetHeight();
    CreateTexture();
    BuildTexturePageEntry();
}

void CBackground::Assign(const CBackground& source) {
    // Without this check Reset would wipe the source before anything was copied.
    if (&source == this) return;
    Reset();
    width = source.width;
    height = source.height;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    // A package entry can be shared by pointer because neither side frees it. An own entry can't,
    // so the copy gets its own bitmap, texture and entry.
    const bool shared = source.entry && !source.ownEntry;
    if (shared) entry = source.entry;
    if (source.bitmap) bitmap = std::make_unique<CBitmap32>(*source.bitmap);
    CreateTexture();
    if (!shared) BuildTexturePageEntry();
}

// A page stored at a reduced size (target larger than source) gives an image at the page's resolution.
bool CBackground::BitmapFromTexture() {
    if (!entry || ownEntry) return false;
    std::unique_ptr<CBitmap32> image = CBitmap32::FromPageEntry(*entry);
    if (!image) return false;
    // SetBitmap takes the size from the image, which may be smaller than the frame size in the
    // record. The recorded size is put back so that scripts see no change.
    const int32_t keptWidth = width, keptHeight = height;
    SetBitmap(std::move(image));
    width = keptWidth, height = keptHeight;
    return true;
}

int32_t CBackground::GetTexture() const {
    return entry ? TextureHandle_OfEntry(entry) : textureId;
}

void CBackground::Draw(float x, float y) {
    if (entry)
        Texture_DrawTPE(entry, x, y);
    else
        Texture_Draw(textureId, x, y);
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                          float alpha) {
    const float radians = angle * DegreesToRadians;
    if (entry)
        Texture_DrawExtTPE(entry, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
    else
        Texture_DrawExt(textureId, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
    // Refuses empty targets and keeps the division below from meeting a zero size. A background 64
    // wide stretched to 128 gets an xscale of 2.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    const float xscale = w / float(width), yscale = h / float(height);
    if (entry)
        Texture_DrawExtTPE(entry, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_DrawExt(textureId, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) {
    if (entry)
        Texture_DrawPartTPE(entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_DrawPart(textureId, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale,
                              float yscale, float angle, const uint32_t colours[4], float alpha) {
    const float radians = angle * DegreesToRadians;
    if (entry)
        Texture_DrawGeneralTPE(entry, left, top, w, h, x, y, xscale, yscale, radians, colours, alpha);
    else
        Texture_DrawGeneral(textureId, left, top, w, h, x, y, xscale, yscale, radians, colours, alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool tileHorizontal,
                            bool tileVertical, float areaLeft, float areaTop, float areaWidth,
                            float areaHeight, uint32_t colour, float alpha) {
    // The area limits reach only the plain texture call; the page-entry call takes none.
    if (entry)
        Texture_DrawTiledTPE(entry, 0, 0, x, y, xscale, yscale, tileHorizontal, tileVertical, colour, alpha);
    else
        Texture_DrawTiled(textureId, 0, 0, x, y, xscale, yscale, tileHorizontal, tileVertical, areaLeft,
                          areaTop, areaWidth, areaHeight, colour, alpha);
}
