#pragma once
// A background: one image, drawn through the package's texture-page entry or through a texture made
// from an image of its own. In version-2 packages it is also a tile set.

#include <cstdint>
#include <memory>
#include <vector>

class PackageChunk;
class CBitmap32;
class IBitmap;
struct EncodedImage;
struct TexturePageEntry;

class CBackground {
  public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Frees the image, an own entry and the texture; size and flags cleared.
    void Reset();
    // Reads a BGND record; false (damage reported) when its entry or frame table lies outside the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    void CreateTexture();
    // An own entry over the whole image; nothing while the package's entry is in use.
    void BuildTexturePageEntry();
    void Assign(const CBackground& source);
    // Reads a package entry's pixels back from its texture into an image of its own, with its own
    // texture and entry; false when there is nothing to read.
    bool BitmapFromTexture();
    // ---- made at run time (Background_Runtime.cpp) ----
    // With keepAlpha the image's alpha stays; otherwise it is made opaque and transparent and smooth act.
    // An image beyond the largest texture side is replaced by a red placeholder of that side.
    void FromImage(IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // The same from decoded pixels (0xAARRGGBB, w x h), which become the image without a copy.
    void FromPixels(std::vector<uint32_t> pixels, int32_t w, int32_t h, bool transparent, bool smooth,
                    bool preload, bool keepAlpha);
    void CreateColour(int32_t w, int32_t h, int32_t colour, bool preload);
    void CreateGradient(int32_t w, int32_t h, int32_t colour1, int32_t colour2, int32_t kind, bool preload);
    // Alpha capped by the source's intensity; both must hold images of their own (else a console note).
    void SetAlphaFromBackground(const CBackground& source);
    // Decodes image bytes (JPEG, GIF or PNG), let go of once decoded, before the bitmap is made; false,
    // after a console note naming the file, when nothing decodes.
    bool DecodeFile(const char* name, const EncodedImage& image, bool transparent, bool smooth, bool preload,
                    bool keepAlpha);
    // The same without the note.
    bool DecodeImage(const EncodedImage& image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // The file from the save area, else the program's folder. A missing or undecodable file leaves the
    // background empty.
    void LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);

    // Takes the image as its own: texture and entry follow.
    void SetBitmap(std::unique_ptr<CBitmap32> image);
    // The script's texture handle: the entry's handle, else the texture id.
    int32_t GetTexture() const;
    TexturePageEntry* GetPageEntry() const { return entry; }
    int32_t GetTextureId() const { return textureId; }
    const CBitmap32* GetBitmap() const { return bitmap.get(); }
    // The tile drawn for a tile index and animation frame (version-2 tile sets); -1 outside the table.
    int32_t TileFrame(int32_t tile, int32_t frame) const;

    // ---- drawing; angles in degrees, colours 0xBBGGRR ----
    void Draw(float x, float y);
    void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                     float angle, const uint32_t colours[4], float alpha);
    void DrawTiled(float x, float y, float xscale, float yscale, bool tileHorizontal, bool tileVertical,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                   float alpha);

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    // Tile-set fields of version-2 records; 0 otherwise.
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0, tileColumns = 0;
    int32_t framesPerTile = 0, tileCount = 0;
    int64_t frameTime = 0; // microseconds

  private:
    void FreeOwnEntry();

    int32_t textureId = -1;
    std::unique_ptr<CBitmap32> bitmap;
    TexturePageEntry* entry = nullptr; // the package's or ownEntry
    std::unique_ptr<TexturePageEntry> ownEntry;
    const uint8_t* frameTable = nullptr; // in the package
};
