/*
 * Turns pictures into page entries and PNG pages in two stages. Add crops a picture, looks for an
 * equal one through a hash of its pixels and hands back an index at once, while its place on a
 * page is still open. Finish splits the collected pictures into shared, large and alone ones, has
 * each group placed by trying several page sizes, then copies the pixels onto the pages and
 * encodes them. The indices hold because stored_ only grows and Finish writes the entries in its
 * order. No step walks the hash map, so the layout follows the order of the Add calls and not the
 * hash values.
 */
#include "tools/packer/TexturePacking.h"

#include "tools/packer/Png.h"

#include <algorithm>
#include <cstring>

namespace packer {

namespace {

constexpr int kGap = 1; // between entries on a shared page

// The hash only picks a bucket in Add, so a collision costs a comparison and never merges two
// pictures. Width and height are not mixed in: a 1x4 and a 4x1 picture of one colour with equal
// offsets and frames hash alike, and SameEntry tells them apart.
uint64_t Hash(const Image& image, const TexturePageEntryRecord& entry) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    // The four 16-bit fields sit side by side in one word. The offsets are 0 or more here, so no
    // sign bits spill over their neighbours.
    mix(uint64_t(entry.xOffset) << 48 | uint64_t(entry.yOffset) << 32 | uint64_t(entry.frameWidth) << 16 |
        entry.frameHeight);
    const size_t words = image.rgba.size() / 8;
    for (size_t i = 0; i < words; ++i) {
        uint64_t word;
        memcpy(&word, &image.rgba[i * 8], 8);
        mix(word);
    }
    // At 4 bytes a pixel, an odd number of pixels leaves half a word, which goes in byte by byte.
    for (size_t i = words * 8; i < image.rgba.size(); ++i)
        mix(image.rgba[i]);
    return hash;
}

// Page and place are left out, as they are not known until Finish. Offsets and frame size count,
// since equal pixels that sit elsewhere in their frame need an entry of their own.
bool SameEntry(const TexturePageEntryRecord& a, const TexturePageEntryRecord& b) {
    return a.width == b.width && a.height == b.height && a.xOffset == b.xOffset && a.yOffset == b.yOffset &&
           a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight;
}

// The smallest power of two not below `side`: 5 gives 8, 64 stays 64, and 0 gives 1.
int RoundUp(int side) {
    int rounded = 1;
    while (rounded < side)
        rounded *= 2;
    return rounded;
}

Image Crop(const Image& image, int left, int top, int width, int height) {
    Image out(width, height);
    for (int y = 0; y < height; ++y)
        memcpy(out.At(0, y), image.At(left, top + y), size_t(width) * 4);
    return out;
}

void Blit(Image& page, const Image& picture, int x, int y) {
    for (int row = 0; row < picture.height; ++row)
        memcpy(page.At(x, y + row), picture.At(0, row), size_t(picture.width) * 4);
}

} // namespace

// The bounds are inclusive, so a width is right - left + 1. The start values lie outside the
// image: the first opaque pixel replaces all four, and a `right` still at -1 tells that there was
// none.
void OpaqueBounds(const Image& image, int& left, int& top, int& right, int& bottom) {
    left = image.width;
    top = image.height;
    right = -1;
    bottom = -1;
    const uint8_t* alpha = image.rgba.data() + 3;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, alpha += 4)
            if (*alpha != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) left = top = right = bottom = 0;
}

int TexturePacker::Add(const Image& frame, bool alone, bool trim, const std::string& group) {
    int left, top, right, bottom;
    OpaqueBounds(frame, left, top, right, bottom);
    // `alone` overrides `trim`: such a picture keeps its whole frame and offsets of 0.
    if (alone || !trim) {
        left = top = 0;
        right = frame.width - 1;
        bottom = frame.height - 1;
    }
    Stored stored;
    stored.pixels = Crop(frame, left, top, right - left + 1, bottom - top + 1);
    TexturePageEntryRecord& e = stored.entry;
    e.width = e.targetWidth = uint16_t(stored.pixels.width);
    e.height = e.targetHeight = uint16_t(stored.pixels.height);
    e.xOffset = int16_t(left);
    e.yOffset = int16_t(top);
    e.frameWidth = uint16_t(frame.width);
    e.frameHeight = uint16_t(frame.height);
    stored.alone = alone;
    stored.group = group;
    stored.hash = Hash(stored.pixels, e);
    std::vector<size_t>& bucket = byHash_[stored.hash];
    for (size_t index : bucket) {
        Stored& other = stored_[index];
        // An equal picture with the other `alone` setting stays separate, because one needs a page
        // of its own size and the other shares one.
        if (other.alone == alone && SameEntry(other.entry, e) && other.pixels.rgba == stored.pixels.rgba) {
            // Once emptied, the group stays empty: a picture added from A, then B, then A again
            // remains on the shared pages.
            if (other.group != group) other.group.clear();
            return int(index);
        }
    }
    // The size before the push below is the index the picture is about to get.
    bucket.push_back(stored_.size());
    stored_.push_back(std::move(stored));
    return int(stored_.size() - 1);
}

std::vector<std::vector<size_t>> TexturePacker::GroupsInOrder(const std::vector<size_t>& pictures) const {
    std::vector<std::vector<size_t>> groups(1);
    // Slot 0 is kept for the empty name, so the shared group comes first even when its first
    // picture comes late.
    std::unordered_map<std::string, size_t> found{{"", 0}};
    for (size_t index : pictures) {
        auto [at, added] = found.emplace(stored_[index].group, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(index);
    }
    // This waits until after the loop, since the erase shifts the slots that `found` holds.
    // Without pictures the result is an empty list.
    if (groups[0].empty()) groups.erase(groups.begin());
    return groups;
}

// Every member must fit width x height, as a larger one would still be placed, at the corner of a
// new page.
std::vector<TexturePacker::Page> TexturePacker::Shelve(const std::vector<size_t>& members, int width,
                                                       int height, size_t firstPage) {
    std::vector<size_t> order = members;
    // Tallest first onto shelves; ties keep the order the pictures were added in.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Image &pa = stored_[a].pixels, &pb = stored_[b].pixels;
        return pa.height != pb.height ? pa.height > pb.height : pa.width > pb.width;
    });
    std::vector<Page> pages;
    int x = 0, y = 0, shelf = 0;
    for (size_t index : order) {
        Stored& s = stored_[index];
        // The gap after a shelf's last picture doesn't count: on a page 64 wide, pictures 31 wide
        // go to x 0 and 32, ending at 63, and the third starts a new shelf.
        if (pages.empty() || x + s.pixels.width > width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Only the first picture of a shelf can fail this test, as the sort makes the later ones
        // no taller.
        if (pages.empty() || y + s.pixels.height > height) {
            pages.emplace_back();
            x = y = shelf = 0;
        }
        s.entry.x = uint16_t(x);
        s.entry.y = uint16_t(y);
        s.entry.textureIndex = int16_t(firstPage + pages.size() - 1);
        Page& page = pages.back();
        page.members.push_back(index);
        page.width = std::max(page.width, x + s.pixels.width);
        page.height = std::max(page.height, y + s.pixels.height);
        x += s.pixels.width + kGap;
        shelf = std::max(shelf, s.pixels.height + kGap);
    }
    return pages;
}

void TexturePacker::PackGroup(const std::vector<size_t>& members, int largestSide, std::vector<Page>& pages) {
    // The runner makes each page at its sides rounded up to powers of two: of the page sizes every
    // picture fits, the one whose rounded pages hold fewest pixels, where each page counts as many more
    // again, for the draws that a change of page splits.
    constexpr uint64_t kPixelsAPage = 512 * 512;
    int widest = 1, tallest = 1;
    for (size_t index : members) {
        widest = std::max(widest, stored_[index].pixels.width);
        tallest = std::max(tallest, stored_[index].pixels.height);
    }
    int bestWidth = largestSide, bestHeight = largestSide;
    uint64_t bestCost = UINT64_MAX;
    for (int width = RoundUp(widest); width <= largestSide; width *= 2)
        for (int height = RoundUp(tallest); height <= largestSide; height *= 2) {
            // One 1024x1024 page costs 1048576 + 262144 = 1310720, while two of 512x512 cost
            // 1048576 together, so the two would win.
            uint64_t cost = 0;
            for (const Page& page : Shelve(members, width, height, pages.size()))
                cost += uint64_t(RoundUp(page.width)) * uint64_t(RoundUp(page.height)) + kPixelsAPage;
            if (cost < bestCost) {
                bestCost = cost;
                bestWidth = width;
                bestHeight = height;
            }
        }
    // Shelve writes the places into the entries on every call, so the trials above have left those
    // of the last size tried. This run with the best size has to come after them.
    for (Page& page : Shelve(members, bestWidth, bestHeight, pages.size())) {
        pages.push_back(std::move(page));
    }
}

bool TexturePacker::Finish(std::vector<TexturePageEntryRecord>& entries, std::vector<TextureRecord>& textures,
                           std::string& error) {
    std::vector<size_t> shared, large, alone;
    for (size_t i = 0; i < stored_.size(); ++i) {
        const Stored& s = stored_[i];
        if (s.pixels.width > kMaxAlonePageSide || s.pixels.height > kMaxAlonePageSide) {
            error = "a picture of " + std::to_string(s.pixels.width) + "x" + std::to_string(s.pixels.height) +
                    " is larger than a page (" + std::to_string(kMaxAlonePageSide) + "x" +
                    std::to_string(kMaxAlonePageSide) + ")";
            return false;
        }
        const bool over = s.pixels.width > kMaxPageSide || s.pixels.height > kMaxPageSide;
        // A large picture that two groups draw has a page of its own, as one outside any group.
        if (s.alone || (over && s.group.empty()))
            alone.push_back(i);
        else
            (over ? large : shared).push_back(i);
    }
    std::vector<Page> pages;
    // Shared pages come first, then large ones, then the pages of single pictures; each step
    // counts its page indices on from the pages already there.
    for (const std::vector<size_t>& members : GroupsInOrder(shared))
        PackGroup(members, kMaxPageSide, pages);
    for (const std::vector<size_t>& members : GroupsInOrder(large))
        PackGroup(members, kMaxAlonePageSide, pages);
    for (size_t index : alone) {
        Stored& s = stored_[index];
        s.entry.x = s.entry.y = 0;
        s.entry.textureIndex = int16_t(pages.size());
        pages.push_back(Page{{index}, s.pixels.width, s.pixels.height});
    }
    textures.clear();
    for (const Page& page : pages) {
        Image picture(page.width, page.height);
        for (size_t index : page.members)
            Blit(picture, stored_[index].pixels, stored_[index].entry.x, stored_[index].entry.y);
        textures.push_back(
            TextureRecord{0, 0, EncodePng(uint32_t(page.width), uint32_t(page.height), picture.rgba)});
    }
    entries.clear();
    // One entry for each stored picture, in the same order, so the indices that Add returned point
    // into this list.
    for (const Stored& s : stored_)
        entries.push_back(s.entry);
    return true;
}

} // namespace packer
