#pragma once
// Texture pages: each frame is stored as its trimmed opaque rectangle with the offsets of its full
// frame, frames with equal pixels share one entry, and the entries are placed on pages of at most
// 2048x2048 in a fixed order, so the same pictures always give the same pages. A picture alone on its
// page may be larger, up to 4096 a side.

#include "tools/packer/Pictures.h"
#include "tools/packer/Records.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace packer {

constexpr int kMaxPageSide = 2048;
constexpr int kMaxAlonePageSide = 4096;

class TexturePacker {
  public:
    // The entry index of the frame; a picture alone on its page gets a page of exactly its size
    // (palettes, which are sampled by coordinate, and the largest pictures). Untrimmed frames keep
    // their whole rectangle (backgrounds, which are tiled).
    int Add(const Image& frame, bool alone, bool trim = true);
    // Builds the pages; false with a message when a picture is larger than a page.
    bool Finish(std::vector<TexturePageEntryRecord>& entries, std::vector<TextureRecord>& textures,
                std::string& error);

  private:
    struct Stored {
        Image pixels; // the trimmed rectangle
        TexturePageEntryRecord entry;
        bool alone = false;
        uint64_t hash = 0;
    };
    std::vector<Stored> stored_;
    std::unordered_map<uint64_t, std::vector<size_t>> byHash_; // indices of stored_ by pixel hash
};

// The rectangle of pixels with alpha above 0 (a 1x1 rectangle at 0,0 for an empty frame).
void OpaqueBounds(const Image& image, int& left, int& top, int& right, int& bottom);

} // namespace packer
