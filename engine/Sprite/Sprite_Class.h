#pragma once
// A sprite: frames that share one size, origin and bounding box, drawn through texture-page entries of
// the package or through textures made from frame images of its own, with optional collision masks.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PackageChunk;
class CSkeletonSprite;
class CBitmap32;
class IBitmap;
class IBitmapLoader;
struct EncodedImage;
struct TexturePageEntry;
struct VectorItem;
struct VectorSpriteData;

// A box in room pixels, inclusive.
struct CollisionBox {
    int32_t left, top, right, bottom;
};

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_VECTOR = 1;
constexpr int32_t SPRITE_KIND_SKELETON = 2;
// The frame count a skeleton sprite holds.
constexpr int32_t SPRITE_SKELETON_FRAMES = 0x7FFFFFFF;

// Collision mask shapes of CSprite::CollisionMask.
enum SpriteMaskShape : int32_t {
    SPRITE_MASK_PRECISE = 0,
    SPRITE_MASK_RECTANGLE = 1,
    SPRITE_MASK_ELLIPSE = 2,
    SPRITE_MASK_DIAMOND = 3
};

class CSprite {
  public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees everything the sprite owns and leaves it empty: 1 x 1, no frames, precise.
    void Clear();
    // Reads an SPRT record; false (damage reported) when the record, its entries or its masks do not
    // fit the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    // The mask count and packed masks after the frame entries at the offset; false (damage reported)
    // when they do not fit the chunk.
    bool LoadMasks(const PackageChunk& chunk, uint64_t maskCountOffset);
    // Whether the sprite has collision masks, packed in the package or built.
    bool HasMasks() const { return masksBuilt || maskCount > 0; }

    // Copies a bitmap sprite (nothing for other kinds): shares the package's entries, copies frame images.
    void Assign(const CSprite& source);
    // Textures of the frame images (none for frames on the package's pages).
    void CreateTextures();
    void FreeTextures();
    // A ".json" path: the skeleton's atlas and JSON files beside it; false (nothing kept) when they do
    // not load (Sprite_Skeleton.cpp).
    bool LoadSkeletonFromFile(const char* path);
    // One own page entry a frame image; nothing for frames on the package's pages.
    void BuildTexturePageEntries();
    // The script's texture handle of the frame (wrapped): the page entry's handle, else the frame
    // texture id; -1 for a vector sprite or one without frames.
    int32_t GetTexture(int32_t frame) const;
    // The frame's page entry (wrapped); null without entries.
    TexturePageEntry* GetPageEntry(int32_t frame) const;
    // The texture id of the frame (wrapped) when it draws from a frame image; -1 otherwise.
    int32_t GetFrameTexture(int32_t frame) const;
    // Left, top, right, bottom of the frame's content; all zero for a frame index outside the frames.
    CollisionBox GetFrameBounds(int32_t frame) const;
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetBoundingBoxMode(int32_t mode);
    void ComputeBoundingBox();
    // Whether frames draw from the package's page entries.
    bool UsesPackageEntries() const { return !pageEntries.empty() && !ownsPageEntries; }
    // The frame index wrapped into 0..count-1.
    int32_t WrapFrame(int32_t frame) const;
    // Adds a frame image the sprite owns (run-time frames, tests); the sprite takes it.
    void AddFrameBitmap(std::unique_ptr<CBitmap32> bitmap);
    const CBitmap32* FrameBitmap(int32_t frame) const;

    // ---- sprites made at run time (Sprite_Runtime.cpp) ----
    // keepAlpha keeps the image's own alpha; otherwise the image is made opaque, and removeBackground
    // (also the transparent flag) keys out the bottom-left colour and smooth then softens the edges.
    // Each operation ends with the frames as images of the sprite's own, with their textures, entries,
    // box and masks (the finishing sequence).

    // The file from the save area, else from the program's folder, decoded by its content (JPEG, GIF,
    // else PNG) and cut into frames; false when it is in neither place or does not decode.
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool removeBackground, bool smooth,
                      int32_t xorig, int32_t yorig, bool keepAlpha);
    // Encoded image bytes: JPEG or GIF by their signature (PNG when that fails), else PNG; let go of
    // once decoded, before the frames are made.
    bool LoadFromImageData(const EncodedImage& image, int32_t frames, bool precise, bool removeBackground,
                           bool smooth, int32_t xorig, int32_t yorig, bool keepAlpha);
    // Pixels 0xAARRGGBB, rows from the top, cut into `frames` frames side by side; one frame keeps the
    // pixels themselves.
    bool FromDecodedPixels(std::vector<uint32_t> pixels, int32_t imageWidth, int32_t imageHeight,
                           int32_t frames, bool precise, bool removeBackground, bool smooth, int32_t xorig,
                           int32_t yorig, bool keepAlpha);
    // One frame of the image's size; the name and index stay.
    void CreateFromImage(IBitmap* image, bool precise, bool removeBackground, bool smooth, bool preload,
                         int32_t xorig, int32_t yorig, bool keepAlpha);
    // Appends the image as a frame, resized to the sprite's size (an empty sprite takes the image's).
    void AddFrameFromImage(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha);
    // Appends copies of the source's frames resized to this size; false (reported) when either sprite
    // has no frame images of its own, and then neither changes.
    bool Merge(const CSprite& source);
    // Frame i's alpha is capped by the intensity of source frame i modulo the source's frame count;
    // reported, and nothing changes, when either sprite draws from the package's pages.
    void SetAlphaFromSprite(const CSprite& source);
    // Frame images read back from the package's pages (a duplicate of a package sprite); false for
    // other kinds or when a frame cannot be read.
    bool BitmapsFromTextures();
    // Whether the sprite holds frame images of its own.
    bool HasFrameBitmaps() const { return !bitmaps.empty(); }

    // ---- collision masks (Sprite_Collision.cpp) ----
    // Unpacks the package's masks on first need.
    void BuildMasks() const;
    void FreeMasks() const;
    // One mask a frame from the frame images' alpha (precise, transparent sprites with own frames).
    void MasksFromBitmaps();
    void SetPrecise(bool value);
    // The masks and box of sprite_collision_mask; nothing for frames on the package's pages.
    void CollisionMask(bool separate, int32_t boxMode, const CollisionBox& box, int32_t shape,
                       int32_t tolerance);
    // The unpacked mask of a frame (null without masks); one byte a pixel, 1 solid.
    const uint8_t* FrameMask(int32_t frame) const;

    // Pixel tests of an instance drawn with this sprite at an integer position. A sprite without masks
    // is solid (the caller's boxes decide); a sprite without frames is solid nowhere.
    bool CollisionPoint(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                        float yscale, float angle, int32_t px, int32_t py) const;
    bool CollisionRectangle(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                            float yscale, float angle, const CollisionBox& rect) const;
    bool CollisionEllipse(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                          float yscale, float angle, const CollisionBox& rect) const;
    bool CollisionLine(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                       float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    // ---- drawing (Sprite_Draw.cpp); angles in degrees, colours 0xBBGGRR ----
    void DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                     float yscale, float angle, const uint32_t colours[4], float alpha);
    void DrawPos(int32_t frame, const float points[8], uint32_t colour, float alpha);
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileHorizontal,
                   bool tileVertical, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                   uint32_t colour, float alpha);

    // ---- vector sprites (Sprite_Vector.cpp, Sprite_VectorDraw.cpp); angles in degrees ----
    // Reads a vector data block of `size` bytes with the origin; false, with the reason in `failure`,
    // when the block is damaged (the sprite is then as it was).
    bool ReadVectorData(const uint8_t* block, uint64_t size, int32_t xorig, int32_t yorig,
                        const char*& failure);
    void FreeVectorData();
    // A ".qqs" vector sprite file from the save area, else the program's folder; false (a damaged file
    // reported on the debug console) when it is in neither place or does not read.
    bool LoadFromDisk(const char* path, int32_t xorig, int32_t yorig);
    const VectorSpriteData* VectorData() const { return vector.get(); }
    // The first item with the id; null when none.
    const VectorItem* FindVectorItem(int32_t id) const;
    // Colour 0xBBGGRR (-1 white); the frame wraps.
    void DrawVectorFrame(int32_t frame, float xorig, float yorig, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
    // One shape by id outside any frame; ids -1 and -2 begin and end a group of clipped shapes.
    // Colours 0xBBGGRR.
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t fillColour, uint32_t edgeColour, float alpha);
    // Whether the point lies in a fill triangle of the shape placed at (x, y).
    bool CollisionShape(int32_t id, float x, float y, float angle, float xscale, float yscale, float px,
                        float py) const;

    int32_t bboxMode = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t originX = 0, originY = 0;
    int32_t radius = 0;
    bool precise = true;
    bool rotatedRect = false;
    bool transparent = true, smooth = false, preload = true;
    bool separateMasks = true;
    bool ownsPageEntries = false;
    int32_t kind = SPRITE_KIND_BITMAP;
    bool vectorFromPackage = false;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    int32_t maskCount = 0;              // masks packed in the package record
    const uint8_t* maskBytes = nullptr; // the package's packed masks (borrowed)
    mutable bool masksBuilt = false;
    int32_t index = -1;
    const char* name = nullptr; // the sprite table's copy
    // A skeleton sprite's data; null when it did not load.
    std::unique_ptr<CSkeletonSprite> skeleton;

    // One a frame: the package's (borrowed) or the sprite's own (ownEntries).
    std::vector<TexturePageEntry*> pageEntries;
    std::vector<int32_t> textures; // one a frame image, -1 none

  private:
    // Cuts the image into `frames` frames; false (the sprite left without frames) when there is no image
    // or more frames than columns.
    bool LoadStrip(std::vector<uint32_t> pixels, int32_t imageWidth, int32_t imageHeight,
                   bool removeBackground, bool smooth, int32_t frames, bool keepAlpha);
    // Textures, own page entries, bounding box and masks after the frames changed.
    void FinishFrames();
    // The same after one frame was added at the end.
    void FinishAddedFrame();
    // Own page entries, bounding box and masks of frames that have their textures.
    void FinishAfterTextures();
    // The texture made of one frame's pixels; -1 for a missing or empty frame.
    static int32_t FrameTexture(const CBitmap32* bitmap);
    // True without masks, false without frames: the pixel tests' answer before any pixel is read.
    std::optional<bool> DecidedWithoutPixels() const;
    void ComputeRadius();
    bool LoadPageEntries(const PackageChunk& chunk, uint64_t firstEntryOffset, int32_t count);
    bool LoadVectorRecord(const PackageChunk& chunk, uint64_t versionOffset);
    // The box of the vector frames' bounds, truncated; nothing without vector frames.
    void BoxFromVectorFrames();
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileHorizontal,
                         bool tileVertical, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                         uint32_t colour, float alpha);
    bool LoadSkeletonRecord(const PackageChunk& chunk, uint64_t dataOffset);
    void FreeOwnEntries();
    void MasksFromPackage() const;
    void ComputeBoxFromPackage();

    std::vector<std::unique_ptr<CBitmap32>> bitmaps;
    std::vector<std::unique_ptr<TexturePageEntry>> ownEntries;
    mutable std::vector<std::vector<uint8_t>> masks;
    std::unique_ptr<VectorSpriteData> vector;
};

// Whether sprite_add reads the path as a skeleton: it ends in ".json" in any case. The file itself need
// not exist under that name: its atlas and JSON are looked up by the name without the extension.
bool Sprite_IsSkeletonPath(const char* path);

// The radius that drawing culls with: the farthest frame corner from the origin, rounded up.
int32_t Sprite_ComputeRadius(int32_t width, int32_t height, int32_t originX, int32_t originY);
