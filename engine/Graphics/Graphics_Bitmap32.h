#pragma once
// The in-memory image that sprites and backgrounds keep for frames they own: 32-bit pixels 0xAARRGGBB,
// row after row from the top.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IBitmap;
struct TexturePageEntry;

// A box of pixels, inclusive.
struct PixelBounds {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CBitmap32 {
  public:
    // Invalid and empty.
    CBitmap32() = default;
    CBitmap32(const CBitmap32& other) = default;
    CBitmap32& operator=(const CBitmap32&) = delete;
    // The rectangle of the source; invalid unless the source is valid and holds the whole rectangle.
    CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
    // Every pixel the script colour (0xBBGGRR) at full alpha; sizes raised to at least 1.
    CBitmap32(int32_t width, int32_t height, int32_t colour);
    // A gradient of kind 0 (horizontal) to 5 (double vertical) from colour1 to colour2.
    CBitmap32(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind);
    // From an image: with keepAlpha its 32-bit pixels as they are, else made opaque. removeBackground
    // keys out the bottom-left pixel's colour, and smooth then softens the edges left.
    CBitmap32(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha);
    // The same from decoded pixels (0xAARRGGBB, width x height), taken over without a copy.
    CBitmap32(std::vector<uint32_t> decoded, int32_t width, int32_t height, bool removeBackground,
              bool smooth, bool keepAlpha);
    virtual ~CBitmap32() = default;

    void Assign(const CBitmap32& other);
    bool IsValid() const { return valid; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    uint32_t ByteSize() const { return static_cast<uint32_t>(pixels.size() * 4); }
    uint32_t* Pixels() { return pixels.data(); }
    const uint32_t* Pixels() const { return pixels.data(); }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    // The box of pixels whose alpha is not 0; the inverted box (width-1, height-1, 0, 0) when there is
    // none, all zero for an invalid bitmap.
    PixelBounds GetOpaqueBounds() const;
    void RemoveBackground();
    void FixTransparentColours();
    void SmoothEdges();
    // Alpha becomes at most the other's intensity, over the overlap from the top-left.
    void SetAlphaFromBitmap(const CBitmap32* other);
    // Nearest neighbour.
    void Resize(int32_t newWidth, int32_t newHeight);
    // A new 32-bit image with R, G, B, A bytes; null when invalid. The caller deletes it.
    IBitmap* ToImage() const;
    // The pixels as R, G, B, A bytes, rows from the top (the order PNG writing takes).
    std::vector<uint8_t> RGBABytes() const;
    // Writes the bitmap as a PNG at the name's place in the save area; false when invalid or refused.
    bool SavePNG(const char* fileName) const;

    // The image a package page entry holds, read back from its texture: full size divided by the
    // page's scale factor, the trimmed pixels at their offsets, alpha kept. Null when nothing can be read.
    static std::unique_ptr<CBitmap32> FromPageEntry(const TexturePageEntry& entry);

    // Each byte of two 0xBBGGRR colours mixed, rounded to the nearest (ties to even).
    static int32_t LerpColour(int32_t colour1, int32_t colour2, double t);
    // The opaque pixel of a script colour.
    static uint32_t SolidPixel(int32_t colour);

  private:
    void Allocate(int32_t newWidth, int32_t newHeight, uint32_t fill);
    void FromOpaqueImage(IBitmap* image);
    void FromImageWithAlpha(IBitmap* image);
    void Finish(bool removeBackground, bool smooth);
    void PaintGradient(int32_t colour1, int32_t colour2, int32_t kind);

    bool valid = false;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
