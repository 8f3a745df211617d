#pragma once
// Texture pages: each frame is stored as its trimmed opaque rectangle with the offsets of its full
// frame, frames with equal pixels share one entry, and the entries are placed on pages of at most
// 2048x2048 in a fixed order, so the same pictures always give the same pages. A picture alone on its
// page may be larger, up to 4096 a side, as may the pages a group's pictures over 2048 a side share.
//
// Pictures of one page group (those one room alone draws) share pages only with each other, so a room
// makes and gives back only its own pages and the shared ones; each group's pages take the sizes whose
// power-of-two textures waste least.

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
    // their whole rectangle (backgrounds, which are tiled). `group` names the pictures' page group, empty
    // for the shared pages; a picture added again from another group goes on the shared pages.
    int Add(const Image& frame, bool alone, bool trim = true, const std::string& group = "");
    // Builds the pages; false with a message when a picture is larger than a page.
    bool Finish(std::vector<TexturePageEntryRecord>& entries, std::vector<TextureRecord>& textures,
                std::string& error);

  private:
    struct Page {
        std::vector<size_t> members; // indices of stored_
        int width = 0, height = 0;
    };
    struct Stored {
        Image pixels; // the trimmed rectangle
        TexturePageEntryRecord entry;
        bool alone = false;
        std::string group;
        uint64_t hash = 0;
    };
    std::vector<Stored> stored_;
    std::unordered_map<uint64_t, std::vector<size_t>> byHash_; // indices of stored_ by pixel hash

    // The pictures by page group, the shared group first, the others in the order they were first added.
    std::vector<std::vector<size_t>> GroupsInOrder(const std::vector<size_t>& pictures) const;
    // Places one group's pictures on pages of their own, of at most `largestSide` a side, appended to
    // `pages`.
    void PackGroup(const std::vector<size_t>& members, int largestSide, std::vector<Page>& pages);
    // Shelves tallest first on pages of at most width x height: the pages, places written to the entries.
    std::vector<Page> Shelve(const std::vector<size_t>& members, int width, int height, size_t firstPage);
};

// The rectangle of pixels with alpha above 0 (a 1x1 rectangle at 0,0 for an empty frame).
void OpaqueBounds(const Image& image, int& left, int& top, int& right, int& bottom);

} // namespace packer
