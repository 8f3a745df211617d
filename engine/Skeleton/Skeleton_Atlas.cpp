// The atlas text: blocks separated by blank lines, each a page name, the page's "key: value" lines and its
// regions, each a name followed by indented "key: value" lines.
#include "Skeleton/Skeleton_Data.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct Line {
    std::string text; // without the line end and trailing blanks
    bool indented = false;
};

// A text that ends in a line feed gives one more, empty line: "a\n" becomes "a" and "". That is
// harmless, since a blank line merely closes the open page.
std::vector<Line> SplitLines(const char* text, size_t length) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start <= length) {
        size_t end = start;
        while (end < length && text[end] != '\n')
            ++end;
        Line line;
        line.text.assign(text + start, end - start);
        // This also takes off the carriage return of a Windows line end. The cast matters because
        // isspace is undefined for negative char values.
        while (!line.text.empty() && std::isspace(static_cast<unsigned char>(line.text.back())))
            line.text.pop_back();
        line.indented = !line.text.empty() && std::isspace(static_cast<unsigned char>(line.text[0]));
        size_t first = 0;
        while (first < line.text.size() && std::isspace(static_cast<unsigned char>(line.text[first])))
            ++first;
        line.text.erase(0, first);
        lines.push_back(std::move(line));
        if (end >= length) break;
        start = end + 1;
    }
    return lines;
}

// "key: a, b" into the key and up to four values; false when the line has no colon.
bool SplitEntry(const std::string& line, std::string& key, std::vector<std::string>& values) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    key = line.substr(0, colon);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back())))
        key.pop_back();
    values.clear();
    size_t at = colon + 1;
    // The test allows a start at the very end, so "key:" gives one empty value and "key: 1," gives
    // "1" and "". Text after a fourth value is dropped.
    while (at <= line.size() && values.size() < 4) {
        size_t comma = line.find(',', at);
        if (comma == std::string::npos) comma = line.size();
        std::string value = line.substr(at, comma - at);
        size_t first = 0;
        while (first < value.size() && std::isspace(static_cast<unsigned char>(value[first])))
            ++first;
        value.erase(0, first);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.pop_back();
        values.push_back(value);
        at = comma + 1;
    }
    return true;
}

// The whole text must be a number, so "12px" fails, and the output is written only on success. The
// limit of 16777216 either way also refuses what strtol clamps on overflow, and it keeps a
// position plus a size well inside 32 bits.
bool ToInt(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -(1L << 24) || value > (1L << 24)) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The first number may already be stored when the second one fails; the callers then give up the
// whole atlas.
bool ToPair(const std::vector<std::string>& values, int32_t& a, int32_t& b) {
    return values.size() == 2 && ToInt(values[0], a) && ToInt(values[1], b);
}

// Reads the atlas line by line, with flags for the open page and the open region. The entries
// being filled are the last ones in the atlas's vectors, so a region must be finished before the
// next is added. The first error ends the reading and leaves a partial atlas, which Parse
// discards.
class AtlasReader {
  public:
    AtlasReader(CSkAtlas& atlas, SkPageTextureLoader loader, std::string& error)
        : atlas(atlas), loader(loader), error(error) {}

    bool Read(const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            if (line.text.empty()) {
                if (!FinishPage()) return false;
                continue;
            }
            if (!inPage) {
                if (!line.text.empty() && !StartPage(line)) return false;
                continue;
            }
            std::string key;
            std::vector<std::string> values;
            const bool entry = SplitEntry(line.text, key, values);
            if (!entry) {
                // Inside a page, a line without a colon names a new region. The region before it
                // is completed first, while it is still the last in the vector.
                if (!FinishRegion() || !LoadPageTexture()) return false;
                atlas.regions.push_back(CSkAtlasRegion{});
                atlas.regions.back().name = line.text;
                // An index, not a pointer, because the page vector may move its elements as it
                // grows.
                atlas.regions.back().page = static_cast<int32_t>(atlas.pages.size() - 1);
                inRegion = true;
                continue;
            }
            if (!(inRegion ? RegionEntry(key, values) : PageEntry(key, values))) return false;
        }
        // The text may end without a blank line, so the last page is closed here.
        if (!FinishPage()) return false;
        if (atlas.pages.empty()) return Fail("Atlas has no pages");
        if (atlas.regions.empty()) return Fail("Atlas has no regions");
        return true;
    }

  private:
    bool Fail(const std::string& text) {
        error = text;
        return false;
    }

    bool StartPage(const Line& line) {
        if (line.text.find(':') != std::string::npos) return Fail("Atlas page has no name: " + line.text);
        atlas.pages.push_back(CSkAtlasPage{});
        atlas.pages.back().name = line.text;
        inPage = true;
        textureLoaded = false;
        return true;
    }

    bool PageEntry(const std::string& key, const std::vector<std::string>& values) {
        CSkAtlasPage& page = atlas.pages.back();
        // The size line is optional and zero passes; FinishRegion then divides by 1 instead.
        if (key == "size" && (!ToPair(values, page.width, page.height) || page.width < 0 || page.height < 0))
            return Fail("Invalid atlas page size: " + page.name);
        return true; // format, filter, repeat and the rest do not matter here
    }

    bool RegionEntry(const std::string& key, const std::vector<std::string>& values) {
        CSkAtlasRegion& region = atlas.regions.back();
        // Stays true for a key not listed below, so unknown region lines are passed over.
        bool good = true;
        if (key == "rotate")
            region.rotate = !values.empty() && values[0] == "true";
        else if (key == "xy")
            good = ToPair(values, region.x, region.y), hasXY = good;
        else if (key == "size")
            good = ToPair(values, region.width, region.height) && region.width >= 0 && region.height >= 0,
            hasSize = good;
        else if (key == "orig")
            good = ToPair(values, region.originalWidth, region.originalHeight), hasOriginal = good;
        else if (key == "offset")
            good = ToPair(values, region.offsetX, region.offsetY);
        else if (key == "index")
            good = values.size() == 1 && ToInt(values[0], region.index);
        if (!good) return Fail("Invalid atlas region " + key + ": " + region.name);
        return true;
    }

    bool FinishRegion() {
        if (!inRegion) return true;
        CSkAtlasRegion& region = atlas.regions.back();
        if (!hasXY || !hasSize) return Fail("Atlas region has no position or size: " + region.name);
        // Without an "orig" line the region counts as untrimmed, its original size being its
        // packed size.
        if (!hasOriginal) region.originalWidth = region.width, region.originalHeight = region.height;
        const CSkAtlasPage& page = atlas.pages[size_t(region.page)];
        const float w = page.width > 0 ? float(page.width) : 1.0f;
        const float h = page.height > 0 ? float(page.height) : 1.0f;
        region.u = float(region.x) / w;
        region.v = float(region.y) / h;
        // A rotated region lies on its side in the page, so its height runs along u. On a 256 by
        // 128 page, a rotated 30 by 20 region at 64, 32 ends at u2 = 84 / 256 = 0.328 and v2 = 62
        // / 128 = 0.484.
        region.u2 = float(region.x + (region.rotate ? region.height : region.width)) / w;
        region.v2 = float(region.y + (region.rotate ? region.width : region.height)) / h;
        // The flags are cleared so that the next region must bring its own position and size.
        inRegion = hasXY = hasSize = hasOriginal = false;
        return true;
    }

    // The page's image is asked for once its own lines are read, before its regions need its size.
    bool LoadPageTexture() {
        // Asked at each region name and again at the page's end, so a page without regions gets
        // its image too, and no page asks twice.
        if (textureLoaded) return true;
        textureLoaded = true;
        if (loader) loader(atlas.pages.back());
        return true;
    }

    bool FinishPage() {
        if (!inPage) return true;
        if (!FinishRegion() || !LoadPageTexture()) return false;
        inPage = false;
        return true;
    }

    CSkAtlas& atlas;
    SkPageTextureLoader loader;
    std::string& error;
    bool inPage = false, inRegion = false, textureLoaded = false;
    bool hasXY = false, hasSize = false, hasOriginal = false;
};

} // namespace

CSkAtlas::~CSkAtlas() {
    // This also runs for an atlas whose parsing failed. The freer may then get a page whose loader
    // was not called yet, and it must accept that.
    if (!freeTexture) return;
    for (CSkAtlasPage& page : pages)
        freeTexture(page);
}

std::unique_ptr<CSkAtlas> CSkAtlas::Parse(const char* text, size_t length, SkPageTextureLoader loadTexture,
                                          SkPageTextureFreer freeTexture, std::string& error) {
    auto atlas = std::make_unique<CSkAtlas>();
    // Set before reading, so that pages loaded ahead of an error are released with the atlas.
    atlas->freeTexture = freeTexture;
    AtlasReader reader(*atlas, loadTexture, error);
    // Null text is refused before the lines are split, and leaves the error text as it was.
    if (!text || !reader.Read(SplitLines(text, length))) return nullptr;
    return atlas;
}

const CSkAtlasRegion* CSkAtlas::FindRegion(const std::string& name) const {
    // Of several regions with the same name the first in the atlas wins. The pointer leads into
    // the vector, so it is good only while the atlas lives and its regions stay unchanged.
    for (const CSkAtlasRegion& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}
