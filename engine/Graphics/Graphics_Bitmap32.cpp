/*
 * Holds a picture as 32-bit pixels in memory, built from a flat colour, a gradient, a rectangle of
 * another bitmap, an image, decoded pixels or a texture page entry. A constructor that accepts its
 * input sets valid; one that refuses it leaves the bitmap empty and invalid. The two import
 * constructors end in Finish, which can key out the background and then soften the edge. Editing
 * methods work on the same pixel vector, and export goes through RGBABytes, which puts the bytes
 * in R, G, B, A order.
 */
#include "Graphics/Graphics_Bitmap32.h"

#include "Graphics/Graphics_PNG.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t AlphaMask = 0xFF000000u;
constexpr uint32_t ColourMask = 0x00FFFFFFu;

uint32_t AlphaOf(uint32_t pixel) {
    return pixel >> 24;
}

// Row `y` of an image, read through its lock with its stride.
uint8_t* ImageRow(IBitmap* image, int32_t y) {
    // Starts null so that the import loops can tell a row the lock did not supply and skip it.
    uint8_t* row = nullptr;
    int32_t stride = 0;
    image->Lock(y, &row, &stride);
    return row;
}

} // namespace

// Swaps the red and blue bytes and leaves green in place: 0x102030 (blue 10, green 20, red 30)
// becomes 0xFF302010.
uint32_t CBitmap32::SolidPixel(int32_t colour) {
    const auto c = static_cast<uint32_t>(colour);
    return AlphaMask | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Replaces whatever was held. Callers rule out negative sizes first, since a negative one would
// turn into a huge size_t. A size of 0 is allowed and gives a valid bitmap without pixels, which
// is why some methods test pixels.empty() as well as valid.
void CBitmap32::Allocate(int32_t newWidth, int32_t newHeight, uint32_t fill) {
    width = newWidth;
    height = newHeight;
    pixels.assign(size_t(width) * size_t(height), fill);
    valid = true;
}

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The sums are made in 64 bits so that a large x plus w cannot wrap round and pass. With a
    // source 100 wide, x 90 and w 10 are accepted and w 11 is refused.
    if (!source.valid || x < 0 || y < 0 || w < 0 || h < 0 || int64_t(source.width) < int64_t(x) + w ||
        int64_t(source.height) < int64_t(y) + h)
        return;
    Allocate(w, h, 0);
    for (int32_t row = 0; row < h; ++row)
        std::copy_n(source.pixels.begin() + ptrdiff_t(size_t(y + row) * size_t(source.width) + size_t(x)), w,
                    pixels.begin() + ptrdiff_t(size_t(row) * size_t(w)));
}

CBitmap32::CBitmap32(int32_t w, int32_t h, int32_t colour) {
    Allocate(std::max(w, 1), std::max(h, 1), SolidPixel(colour));
}

CBitmap32::CBitmap32(int32_t w, int32_t h, int32_t colour1, int32_t colour2, int32_t kind) {
    // Opaque black is what remains when kind is outside 0 to 5, as PaintGradient then paints
    // nothing.
    Allocate(std::max(w, 1), std::max(h, 1), AlphaMask);
    PaintGradient(colour1, colour2, kind);
}

CBitmap32::CBitmap32(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha) {
    if (!image) return;
    if (keepAlpha) {
        FromImageWithAlpha(image);
    } else {
        const int32_t format = image->GetFormat();
        if (format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32) {
            FromOpaqueImage(image);
        } else {
            // Other formats are converted through a temporary image, because FromOpaqueImage reads
            // just 24-bit and 32-bit rows and leaves the bitmap invalid for the rest.
            std::unique_ptr<IBitmap> copy(TBitmap_Create());
            copy->CopyFrom(image);
            FromOpaqueImage(copy.get());
        }
    }
    if (valid) Finish(removeBackground, smooth);
}

CBitmap32::CBitmap32(std::vector<uint32_t> decoded, int32_t w, int32_t h, bool removeBackground, bool smooth,
                     bool keepAlpha) {
    // The count must match exactly, as later indexing trusts width and height. Sizes of 0 or less
    // are refused here, not raised to 1 as in the colour constructors.
    if (w <= 0 || h <= 0 || decoded.size() != size_t(w) * size_t(h)) return;
    width = w;
    height = h;
    pixels = std::move(decoded);
    valid = true;
    if (!keepAlpha)
        for (uint32_t& pixel : pixels)
            pixel |= AlphaMask;
    Finish(removeBackground, smooth);
}

// Rows hold blue, green, red in that byte order, so bytes 10 20 30 (hex) become 0xFF302010. A
// fourth byte, if present, is ignored.
void CBitmap32::FromOpaqueImage(IBitmap* image) {
    const int32_t format = image->GetFormat();
    if (format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) return;
    const int32_t bytesPerPixel = format == BITMAP_FORMAT_24 ? 3 : 4;
    Allocate(std::max(image->GetWidth(), 0), std::max(image->GetHeight(), 0), AlphaMask);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = ImageRow(image, y);
        // A row that cannot be locked stays opaque black from Allocate.
        if (!row) continue;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* at = row + size_t(x) * size_t(bytesPerPixel);
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                AlphaMask | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
        }
    }
}

void CBitmap32::FromImageWithAlpha(IBitmap* image) {
    // Declared outside the branch because image points into it until the last row is read.
    std::unique_ptr<IBitmap> copy;
    if (image->Reserved() != 0) {
        copy.reset(TBitmap_Create());
        copy->CopyFrom(image);
        image = copy.get();
    }
    // Rows are copied whole below, which needs four bytes per pixel; another format leaves the
    // bitmap invalid.
    if (image->GetFormat() != BITMAP_FORMAT_32) return;
    Allocate(std::max(image->GetWidth(), 0), std::max(image->GetHeight(), 0), 0);
    for (int32_t y = 0; y < height; ++y)
        if (const uint8_t* row = ImageRow(image, y))
            memcpy(pixels.data() + size_t(y) * size_t(width), row, size_t(width) * 4);
}

// Smoothing depends on the transparent pixels that keying makes, so smooth without
// removeBackground does nothing.
void CBitmap32::Finish(bool removeBackground, bool smooth) {
    if (!removeBackground) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

void CBitmap32::Assign(const CBitmap32& other) {
    valid = other.valid;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
}

PixelBounds CBitmap32::GetOpaqueBounds() const {
    if (!valid || pixels.empty()) return PixelBounds{};
    // Starting from the inverted box lets the first hit set all four sides. In an 8 by 8 bitmap
    // with one visible pixel at (3,5), the box goes from 7,7,0,0 to 3,5,3,5.
    PixelBounds box{width - 1, height - 1, 0, 0};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (AlphaOf(Pixel(x, y)) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

void CBitmap32::RemoveBackground() {
    if (!valid || pixels.empty()) return;
    // The comparison leaves alpha out, and matching pixels are cleared wherever they lie, not just
    // those joined to the corner. Their colour bits stay until FixTransparentColours replaces
    // those at an edge.
    const uint32_t key = Pixel(0, height - 1) & ColourMask;
    for (uint32_t& pixel : pixels)
        if ((pixel & ColourMask) == key) pixel &= ColourMask;
    FixTransparentColours();
}

// Gives a transparent pixel the colour of its first visible neighbour, tried left, right, up,
// down. Filtered drawing blends colours across an edge, so the key colour would otherwise show as
// a fringe.
void CBitmap32::FixTransparentColours() {
    static constexpr int32_t kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
            if (AlphaOf(pixel) != 0) continue;
            for (const auto& step : kNeighbours) {
                const int32_t nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const uint32_t neighbour = Pixel(nx, ny);
                if (AlphaOf(neighbour) == 0) continue;
                // Alpha stays 0, so a recoloured pixel is not taken as a source by later ones and
                // the colour spreads one pixel at most.
                pixel = neighbour & ColourMask;
                break;
            }
        }
}

// Each transparent pixel takes 32 from the alpha of the pixels in the 3 by 3 block round it. A
// pixel at 255 with three transparent neighbours ends at 255 - 96 = 159.
void CBitmap32::SmoothEdges() {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (AlphaOf(Pixel(x, y)) != 0) continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                    uint32_t& pixel = pixels[size_t(ny) * size_t(width) + size_t(nx)];
                    // The test keeps the subtraction from borrowing below zero, and colour bits
                    // are untouched. From 255, seven steps lead to 31, where it stops.
                    if (AlphaOf(pixel) >= 32) pixel -= 32u << 24;
                }
        }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
    if (!valid || !other) return;
    const int32_t w = std::min(width, other->width), h = std::min(height, other->height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t source = other->Pixel(x, y);
            // Plain mean of the three colour bytes; the mask's own alpha plays no part. Pure red
            // gives 85, so a pixel of alpha 255 drops to 85 while one of 40 keeps 40.
            const uint32_t intensity = ((source >> 16 & 0xFF) + (source >> 8 & 0xFF) + (source & 0xFF)) / 3;
            uint32_t& pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
            pixel = (pixel & ColourMask) | std::min(AlphaOf(pixel), intensity) << 24;
        }
}

void CBitmap32::Resize(int32_t newWidth, int32_t newHeight) {
    if (!valid || newWidth < 0 || newHeight < 0 || (newWidth == width && newHeight == height)) return;
    std::vector<uint32_t> resized(size_t(newWidth) * size_t(newHeight), 0);
    for (int32_t y = 0; y < newHeight; ++y)
        for (int32_t x = 0; x < newWidth; ++x) {
            // Widened to 64 bits before multiplying. From width 4 to 2, columns 0 and 1 read 0 and
            // 2; from 3 to 6 they read 0,0,1,1,2,2.
            const int64_t sx = int64_t(width) * x / newWidth, sy = int64_t(height) * y / newHeight;
            // Fails when the old size is 0; the new pixels then stay transparent.
            if (sx < width && sy < height)
                resized[size_t(y) * size_t(newWidth) + size_t(x)] = Pixel(int32_t(sx), int32_t(sy));
        }
    pixels = std::move(resized);
    width = newWidth;
    height = newHeight;
}

std::vector<uint8_t> CBitmap32::RGBABytes() const {
    std::vector<uint8_t> bytes(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t pixel = pixels[i];
        // Taken by shifts, so the result does not depend on the machine's byte order: 0x80102030
        // gives 10 20 30 80.
        const uint8_t rgba[4] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel),
                                 uint8_t(pixel >> 24)};
        memcpy(bytes.data() + i * 4, rgba, 4);
    }
    return bytes;
}

IBitmap* CBitmap32::ToImage() const {
    if (!valid) return nullptr;
    IBitmap* image = TBitmap_Create();
    image->SetFormat(BITMAP_FORMAT_32);
    image->SetWidth(width);
    image->SetHeight(height);
    const std::vector<uint8_t> bytes = RGBABytes();
    for (int32_t y = 0; y < height; ++y)
        memcpy(ImageRow(image, y), bytes.data() + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    return image;
}

bool CBitmap32::SavePNG(const char* fileName) const {
    if (!valid || !fileName) return false;
    const std::vector<uint8_t> bytes = RGBABytes();
    return write_png_file(fileName, bytes.data(), width, height);
}

std::unique_ptr<CBitmap32> CBitmap32::FromPageEntry(const TexturePageEntry& entry) {
    if (entry.width <= 0 || entry.height <= 0) return nullptr;
    CNativeTexture* texture = Texture_GetTexture(entry.texture);
    if (!texture) return nullptr;
    // A page stored at a reduced size holds the image scaled down by a whole factor.
    const int32_t factor = std::max(1, int32_t(double(entry.cropWidth) / double(entry.width)));
    // With a crop width of 256 stored as 64 the factor is 4, so a frame 300 wide becomes 75.
    const int32_t w = std::max(entry.frameWidth / factor, 1), h = std::max(entry.frameHeight / factor, 1);
    uint8_t* read = NativeTexture_ReadPixels(texture, entry.x, entry.y, entry.width, entry.height);
    if (!read) return nullptr;
    auto image = std::make_unique<CBitmap32>(w, h, 0);
    // The colour constructor fills with opaque black; clearing it makes the trimmed margin
    // transparent.
    std::fill(image->pixels.begin(), image->pixels.end(), 0u);
    const int32_t left = entry.xOffset / factor, top = entry.yOffset / factor;
    // Cuts rows that would run past the right edge, down to no columns at all.
    const int32_t columns = std::clamp(w - left, 0, int32_t(entry.width));
    for (int32_t row = 0; row < entry.height; ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= h || left < 0) continue;
        memcpy(image->Pixels() + size_t(y) * size_t(w) + size_t(left),
               read + size_t(row) * size_t(entry.width) * 4, size_t(columns) * 4);
    }
    // The pixels read back belong to this function and must go back to the memory manager once
    // copied.
    MemoryManager_Free(read);
    return image;
}

int32_t CBitmap32::LerpColour(int32_t colour1, int32_t colour2, double t) {
    int32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = double(colour1 >> shift & 0xFF), b = double(colour2 >> shift & 0xFF);
        // Halfway from 0 to 255 is 127.5, which becomes 128, and 2.5 becomes 2. t must lie in 0 to
        // 1, or a byte could spill into its neighbour.
        mixed |= int32_t(std::nearbyint(a * (1.0 - t) + b * t)) << shift;
    }
    return mixed;
}

void CBitmap32::PaintGradient(int32_t colour1, int32_t colour2, int32_t kind) {
    // The constructor raises sizes to at least 1, so none of these divisors is 0.
    const double w = width, h = height, half = std::min(w, h) * 0.5;
    auto paint = [&](int32_t x, int32_t y, double t) {
        pixels[size_t(y) * size_t(width) + size_t(x)] = SolidPixel(LerpColour(colour1, colour2, t));
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            switch (kind) {
            case 0:
                paint(x, y, x / w);
                break;
            case 1:
                paint(x, y, y / h);
                break;
            case 2:
                // Distance to the nearest edge: in 5 by 5 the centre has 2 / 2.5 = 0.8, so colour2
                // is approached but not reached.
                paint(x, y, std::min({x, width - 1 - x, y, height - 1 - y}) / half);
                break;
            case 3:
                // Lays colour1 everywhere first, which leaves the corners outside the ellipses
                // filled.
                paint(x, y, 0);
                break;
            case 4:
                paint(x, y, std::min(x, width - 1 - x) / (w * 0.5));
                break;
            case 5:
                paint(x, y, std::min(y, height - 1 - y) / (h * 0.5));
                break;
            default:
                break;
            }
        }
    if (kind != 3) return;
    // Rings inward, each painted over the one around it.
    for (int32_t i = 0; i < half; ++i) {
        // Both radii stay above 0 because i is below half. An 8 by 8 bitmap gets radii 4, 3, 2, 1
        // with t 0, 0.25, 0.5, 0.75.
        const double rx = (w - 2.0 * i) / 2.0, ry = (h - 2.0 * i) / 2.0;
        const uint32_t pixel = SolidPixel(LerpColour(colour1, colour2, i / half));
        for (int32_t y = i; y < height - i; ++y)
            for (int32_t x = i; x < width - i; ++x) {
                const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
                if (dx * dx + dy * dy <= 1.0) pixels[size_t(y) * size_t(width) + size_t(x)] = pixel;
            }
    }
}
