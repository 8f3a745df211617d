#pragma once
// Bitmaps that carry an image between the renderer and the sprite and background classes, and the
// loader that hands one out frame by frame. A bitmap's block is a BMP file image without its first two
// bytes ("BM").

#include <cstdint>

class CStream;

// Pixel formats and the bits a pixel of each.
constexpr int32_t BITMAP_FORMAT_1 = 1, BITMAP_FORMAT_4 = 2, BITMAP_FORMAT_8 = 3, BITMAP_FORMAT_15 = 4,
                  BITMAP_FORMAT_16 = 5, BITMAP_FORMAT_24 = 6, BITMAP_FORMAT_32 = 7;
constexpr uint32_t BITMAP_HEADER_SIZE = 52;

class IBitmap {
  public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    // The pixel start; writes the stride and the address of the row when asked.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Unlock(uint8_t* pixels) = 0;
    virtual void CopyFrom(IBitmap* other) = 0;
    virtual void Free() = 0;
    virtual int32_t Reserved() = 0;
    virtual void Attach(uint8_t* block, uint32_t size) = 0;
};

class TBitmap final : public IBitmap {
  public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void LoadFromStream(CStream* stream) override;
    void SetWidth(int32_t value) override;
    int32_t GetWidth() override { return width; }
    void SetHeight(int32_t value) override;
    int32_t GetHeight() override { return height; }
    void SetFormat(int32_t value) override;
    int32_t GetFormat() override { return format; }
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* strideOut) override;
    void Unlock(uint8_t*) override {}
    void CopyFrom(IBitmap* other) override;
    void Free() override;
    int32_t Reserved() override { return zero; }
    void Attach(uint8_t* block, uint32_t size) override;

    int32_t Stride() const { return stride; }
    int32_t Changes() const { return changes; }

  private:
    void ComputeStride();
    // Reads width, height and format from the block's header; pixels at block + offset - skip.
    bool TakeHeader(uint32_t skip);

    uint8_t* block = nullptr;
    int32_t zero = 0;
    uint8_t* pixels = nullptr;
    uint32_t blockSize = 0;
    int32_t format = BITMAP_FORMAT_32;
    int32_t width = 0, height = 0;
    int32_t stride = 0;
    [[maybe_unused]] int32_t unused = -1;
    int32_t changes = -1;
    bool fromFile = false; // the block came from a BMP file: its rows are padded to 4 bytes
};

IBitmap* TBitmap_Create();

class IBitmapLoader {
  public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasSeparateFrames() = 0;
    virtual int32_t GetFrameCount() = 0;
    // A new bitmap the caller destroys; null past the frames.
    virtual IBitmap* GetFrame(int32_t index) = 0;
};

IBitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height);
