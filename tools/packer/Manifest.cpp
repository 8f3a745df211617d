/*
 * Turns the text of a game's manifest files into a Manifest, and that into the bytes of a package
 * or a header of constants. ParseManifest feeds the files in order to one Parser, which cuts them
 * into Lines and passes a Line, by its first word, to the handler that writes its values into the
 * Manifest. Checks that need the whole manifest, and the numbering of the assets, wait for Finish
 * after the last file. GenerateConstants relies on the grouping and indices Finish leaves. Parsing
 * stops at the first fault, returning false with a message.
 */
#include "tools/packer/Manifest.h"

#include "tools/packer/AssetRecords.h"
#include "tools/packer/ObjectEvents.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

namespace packer {

// Runs of blanks count as one separator, so no empty words come out and a blank text gives an
// empty list. The carriage return is a blank too, which keeps it off the last word of a line with
// Windows endings.
std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t begin = text.find_first_not_of(" \t\r", at);
        if (begin == std::string_view::npos) break;
        size_t end = text.find_first_of(" \t\r", begin);
        if (end == std::string_view::npos) end = text.size();
        words.emplace_back(text.substr(begin, end - begin));
        at = end;
    }
    return words;
}

// Decimal only, and the whole text must be used up: "12x" fails. The limit of a thousand million
// either way fits an int, and it also turns away the extreme values strtol returns on overflow,
// even where long has 32 bits. On failure out is left alone.
bool ParseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -1000000000 || value > 1000000000) return false;
    out = int(value);
    return true;
}

// "<a><separator><b>..." as exactly `count` integers.
bool ParseInts(const std::string& text, char separator, size_t count, std::vector<int>& out) {
    // Cleared first, so old contents never mix with the new. On failure it may still hold the
    // numbers read before the fault.
    out.clear();
    size_t at = 0;
    while (true) {
        size_t end = text.find(separator, at);
        int value;
        // An empty piece is no integer, so "4,,5", a trailing separator and an empty text all fail
        // here.
        if (!ParseInt(text.substr(at, end == std::string::npos ? std::string::npos : end - at), value))
            return false;
        out.push_back(value);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // With count 2 and a comma, "4,5" gives {4, 5} and passes, while "4,5,6" is read in full and
    // then refused.
    return out.size() == count;
}

namespace {

// One manifest line with its comment removed. The words serve fields that are single tokens; rest
// serves free text, since it keeps the spacing inside it that splitting would lose.
struct Line {
    std::vector<std::string> words;
    std::string rest; // everything after the second word, trimmed
    int number = 0;
};

std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// Steps over wordCount words and the blanks before them, then trims what is left. For "header
// display_name My  Game" and 2 it gives "My  Game" with both inner spaces; with too few words it
// gives an empty string.
std::string RestAfter(std::string_view text, int wordCount) {
    size_t at = 0;
    for (int i = 0; i < wordCount; ++i) {
        at = text.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) return {};
        at = text.find_first_of(" \t\r", at);
        if (at == std::string_view::npos) return {};
    }
    return Trim(text.substr(at));
}

// Base 0 lets the prefix choose the base: "0x10" is 16, "010" is octal 8 and "10" is ten. A
// leading minus is refused up front because strtoull would wrap it round to a huge positive value.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty() || text[0] == '-') return false;
    // strtoull reports overflow only through errno and never resets it, so a stale value has to be
    // cleared first. The test against max cannot catch overflow when max is itself the largest
    // 64-bit value.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > max) return false;
    out = value;
    return true;
}

// Reads the sources one after another into a single Manifest, so settings and assets add up across
// files. Call Parse for the sources in order, then Finish once. It keeps references to the
// manifest and the error text, which must outlive it.
class Parser {
  public:
    Parser(Manifest& out, std::string& error) : out_(out), error_(error) {}

    bool Parse(const std::string& source, std::string_view text) {
        source_ = source;
        const size_t slash = source.find_last_of('/');
        // Assets carry this folder with them, so it is worked out per source: "game/main.txt"
        // gives "game", and a bare "main.txt" gives ".".
        folder_ = slash == std::string::npos ? "." : source.substr(0, slash);
        int number = 0;
        size_t at = 0;
        // The test is <= so that a last line without a newline is still read. A text ending in a
        // newline yields one more empty line, which is skipped below.
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view raw = text.substr(at, end - at);
            at = end + 1;
            ++number;
            // A hash starts a comment anywhere in the line, even inside a text value, so no value
            // can contain one. Without a hash, substr takes the whole line.
            size_t hash = raw.find('#');
            std::string_view content = raw.substr(0, hash);
            Line line{SplitWords(content), RestAfter(content, 2), number};
            if (line.words.empty()) continue;
            if (!ParseLine(line)) return false;
        }
        return true;
    }
    // The header tag and the chunk list may come in either order or in different files, and pinned
    // indices may come last, so neither step can run while lines are still being read.
    bool Finish() { return CheckHeaderChunkListed() && ResolveIndices(); }

  private:
    // A package without its header chunk has no format version and no room order.
    bool CheckHeaderChunkListed() {
        const std::vector<std::string>& order = out_.chunkOrder;
        const std::string& header = out_.contents.header.tag;
        if (chunksLine_ == 0 || std::find(order.begin(), order.end(), header) != order.end()) return true;
        return Fail(chunksLine_, "the chunk list has no header chunk " + header);
    }

    // Returns false so that a handler can report and leave in one statement. The file named is the
    // one most recently given to Parse.
    bool Fail(int line, const std::string& message) {
        error_ = source_ + ":" + std::to_string(line) + ": " + message;
        return false;
    }
    // Used once reading is over: by then source_ names the last file, so the place has to come
    // from the asset itself.
    bool Fail(const ManifestAsset& asset, const std::string& message) {
        error_ = asset.source + ":" + std::to_string(asset.line) + ": " + message;
        return false;
    }

    // The word position counts from 0, so the first value after the setting and field names is
    // word 2. The message uses words 0 and 1, which ParseLine has already made sure of.
    bool Number(const Line& line, size_t word, uint64_t max, uint64_t& out) {
        if (line.words.size() <= word || !ParseNumber(line.words[word], max, out))
            return Fail(line.number, "\"" + line.words[0] + " " + line.words[1] + "\" needs a number up to " +
                                         std::to_string(max));
        return true;
    }

    // The cast does no check of its own, so max must not exceed what the field's type can hold. A
    // rejected value leaves the field as it was.
    template <typename T> bool Set(const Line& line, T& field, uint64_t max = UINT32_MAX) {
        uint64_t value;
        if (!Number(line, 2, max, value)) return false;
        field = static_cast<T>(value);
        return true;
    }

    bool ParseLine(const Line& line) {
        const std::string& head = line.words[0];
        // The handlers read words[1] without a test of their own and depend on this check.
        if (line.words.size() < 2) return Fail(line.number, "\"" + head + "\" needs a value");
        if (head == "header") return ParseHeader(line);
        if (head == "options") return ParseOptions(line);
        if (head == "language") return ParseLanguage(line);
        if (head == "chunks") return ParseChunks(line);
        if (head == "rooms") return ParseRooms(line);
        if (IsCodeManifestSetting(head)) {
            std::string message;
            // The code settings report a fault without its place; Fail adds file and line and
            // supplies the false result. On success the right side is never run.
            return ParseCodeManifestLine(line.words, line.number, out_.code, message) ||
                   Fail(line.number, message);
        }
        const auto& kinds = ManifestAssetKinds();
        if (std::find(kinds.begin(), kinds.end(), head) != kinds.end()) return ParseAsset(line);
        return Fail(line.number, "unknown setting \"" + head + "\"");
    }

    bool ParseHeader(const Line& line) {
        HeaderRecord& h = out_.contents.header;
        const std::string& field = line.words[1];
        if (field == "tag") {
            // This tag is also the one Finish looks for in the chunk list, so a list must name the
            // same tag as this setting.
            if (line.rest != "GEN8" && line.rest != "GEN7" && line.rest != "GENL")
                return Fail(line.number, "the header tag is GEN8, GEN7 or GENL");
            h.tag = line.rest;
            return true;
        }
        if (field == "config_name") return Text(line, h.configName);
        if (field == "project_name") return Text(line, h.projectName);
        if (field == "display_name") return Text(line, h.displayName);
        if (field == "debug_disabled") return Set(line, h.debugDisabled, 255);
        if (field == "format_version") return Set(line, h.formatVersion, 255);
        if (field == "major_version") return Set(line, h.majorVersion);
        if (field == "info_flags") return Set(line, h.infoFlags);
        if (field == "game_id") return Set(line, h.gameId);
        if (field == "last_instance_id") return Set(line, h.lastInstanceId);
        if (field == "last_tile_id") return Set(line, h.lastTileId);
        if (field == "steam_app_id") return Set(line, h.steamAppId);
        if (field == "feature_mask") return Set(line, h.featureMask, UINT64_MAX);
        if (field == "window") {
            uint64_t width, height;
            // Both numbers are read before either is stored, so a bad height does not leave a new
            // width behind. In "header window 640 480" they are words 2 and 3.
            if (!Number(line, 2, UINT16_MAX, width) || !Number(line, 3, UINT16_MAX, height)) return false;
            h.windowWidth = static_cast<uint32_t>(width);
            h.windowHeight = static_cast<uint32_t>(height);
            return true;
        }
        return Fail(line.number, "unknown header field \"" + field + "\"");
    }

    bool Text(const Line& line, std::string& field) {
        if (line.rest.empty()) return Fail(line.number, "\"" + line.words[1] + "\" needs a text");
        field = line.rest;
        return true;
    }

    bool ParseOptions(const Line& line) {
        OptionsRecord& o = out_.contents.options;
        const std::string& field = line.words[1];
        if (field == "layout") {
            if (line.rest != "newer" && line.rest != "older")
                return Fail(line.number, "the options layout is newer or older");
            o.olderLayout = line.rest == "older";
            return true;
        }
        if (field == "flag") return ParseOptionFlag(line);
        if (field == "constant") {
            if (line.words.size() < 3)
                return Fail(line.number, "an option constant needs a name and a value");
            // Here rest still begins with the constant's name, so one more word is dropped:
            // "options constant greeting Hello there" stores "greeting" with "Hello there".
            o.constants.push_back({line.words[2], RestAfter(line.rest, 1)});
            return true;
        }
        if (field == "version") return Set(line, o.layoutVersion);
        if (field == "scale") return Set(line, o.scale);
        if (field == "window_colour") return Set(line, o.windowColour);
        if (field == "colour_depth") return Set(line, o.colourDepth);
        if (field == "resolution") return Set(line, o.resolution);
        if (field == "refresh_rate") return Set(line, o.refreshRate);
        return Fail(line.number, "unknown options field \"" + field + "\"");
    }

    bool ParseOptionFlag(const Line& line) {
        static const std::map<std::string, uint32_t> names = {{"full_screen", kOptionFullScreen},
                                                              {"new_audio", kOptionNewAudio},
                                                              {"show_cursor", kOptionShowCursor},
                                                              {"change_resolution", kOptionChangeResolution},
                                                              {"alt_enter", kOptionAltEnter},
                                                              {"pause_inactive", kOptionPauseInactive},
                                                              {"errors_fatal", kOptionErrorsFatal},
                                                              {"spatial_index", kOptionSpatialIndex},
                                                              {"box_compatibility", kOptionBoxCompatibility}};
        auto found = names.find(line.rest);
        if (found == names.end()) return Fail(line.number, "unknown option flag \"" + line.rest + "\"");
        // Flags gather over several lines, and repeating one changes nothing. Since the whole rest
        // of the line is looked up as one name, two flags on one line are refused.
        out_.contents.options.flags |= found->second;
        return true;
    }

    bool ParseRooms(const Line& line) {
        if (line.words.size() != 2 || line.words[1] != "place_every_object")
            return Fail(line.number, "unknown rooms setting \"" + line.words[1] + "\"");
        out_.placeEveryObjectLine = line.number;
        return true;
    }

    bool ParseLanguage(const Line& line) {
        if (line.words[1] != "header")
            return Fail(line.number, "unknown language field \"" + line.words[1] + "\"");
        return Set(line, out_.contents.languages.headerWord);
    }

    bool ParseChunks(const Line& line) {
        // Assigned rather than appended: a later chunks line replaces an earlier one, and the
        // duplicate check below covers a single list.
        out_.chunkOrder.assign(line.words.begin() + 1, line.words.end());
        std::set<std::string> seen;
        for (const std::string& tag : out_.chunkOrder) {
            if (tag.size() != 4) return Fail(line.number, "chunk tag \"" + tag + "\" is not four characters");
            if (!seen.insert(tag).second) return Fail(line.number, "chunk " + tag + " is listed twice");
            if (!RunnerKnowsChunk(tag))
                return Fail(line.number,
                            "chunk " + tag + " is not one the runner reads: its load would fail");
        }
        chunksLine_ = line.number;
        return true;
    }

    bool ParseAsset(const Line& line) {
        // Starts unpinned with index -1, which stands until an index field sets it or
        // ResolveIndices picks one. Source and folder are copied in because the parser moves on to
        // other files.
        ManifestAsset asset{line.words[0], line.words[1], -1, false, line.number, {}, source_, folder_};
        if (!IsIdentifier(asset.name))
            return Fail(line.number, "\"" + asset.name + "\" is not a name the game's code can use");
        for (size_t i = 2; i < line.words.size(); ++i) {
            const std::string& word = line.words[i];
            // Only the first equals sign splits the word, so a value may contain more of them. A
            // word starting with one has no key and is refused.
            size_t equals = word.find('=');
            if (equals == std::string::npos || equals == 0)
                return Fail(line.number, "unknown asset field \"" + word + "\"");
            std::string key = word.substr(0, equals);
            if (key != "index") {
                // emplace does not overwrite an existing key, so its second result being false
                // shows the repeat.
                if (!asset.fields.emplace(key, word.substr(equals + 1)).second)
                    return Fail(line.number, "asset field \"" + key + "\" is given twice");
                continue;
            }
            uint64_t index;
            // 6 is the length of "index=", so "index=12" leaves "12". The limit keeps the cast to
            // int below in range.
            if (!ParseNumber(word.substr(6), INT32_MAX, index))
                return Fail(line.number, "unknown asset field \"" + word + "\"");
            asset.index = static_cast<int>(index);
            asset.pinned = true;
        }
        // The place in reading order over all sources, recorded now because ResolveIndices
        // reorders the list.
        asset.sequence = int(out_.assets.size());
        out_.assets.push_back(asset);
        return true;
    }

    // "line <n>", with the file when it is not the one the message is about.
    static std::string LineOf(const ManifestAsset& other, const ManifestAsset& asset) {
        const std::string line = "line " + std::to_string(other.line);
        return other.source == asset.source ? line : other.source + " " + line;
    }

    // Pinned assets keep their index; the others take the lowest free indices in line order.
    bool ResolveIndices() {
        // Each kind is numbered on its own from 0. The maps point into ofKind, which therefore
        // must not grow or be reordered until the last lookup is done; the sort comes after that.
        std::vector<ManifestAsset> resolved;
        for (const std::string& kind : ManifestAssetKinds()) {
            std::map<int, const ManifestAsset*> byIndex;
            std::map<std::string, const ManifestAsset*> byName;
            std::vector<ManifestAsset> ofKind;
            for (const ManifestAsset& asset : out_.assets)
                if (asset.kind == kind) ofKind.push_back(asset);
            for (const ManifestAsset& asset : ofKind) {
                auto [named, fresh] = byName.emplace(asset.name, &asset);
                if (!fresh)
                    return Fail(asset, kind + " " + asset.name + " is already listed on " +
                                           LineOf(*named->second, asset));
                if (!asset.pinned) continue;
                // All pins of the kind are entered before any free index is handed out, so an
                // unpinned asset cannot take an index that a later line pins.
                auto [held, free] = byIndex.emplace(asset.index, &asset);
                if (!free)
                    return Fail(asset, kind + " " + asset.name + " and " + held->second->name + " (" +
                                           LineOf(*held->second, asset) + ") are both pinned to index " +
                                           std::to_string(asset.index));
            }
            int next = 0;
            for (ManifestAsset& asset : ofKind) {
                if (asset.pinned) continue;
                // With a, b pinned to 0, c, and d pinned to 2, a gets 1 and c gets 3. next need
                // not step on after use, as the index just entered makes this loop pass over it.
                while (byIndex.count(next))
                    ++next;
                asset.index = next;
                byIndex.emplace(next, &asset);
            }
            // Indices within a kind are distinct by now, so the order is fully determined. Gaps
            // remain where a pin lies beyond the filled range.
            std::sort(ofKind.begin(), ofKind.end(),
                      [](const ManifestAsset& a, const ManifestAsset& b) { return a.index < b.index; });
            resolved.insert(resolved.end(), ofKind.begin(), ofKind.end());
        }
        out_.assets = std::move(resolved);
        return true;
    }

    std::string source_; // the file being read
    std::string folder_;
    Manifest& out_;
    std::string& error_;
    int chunksLine_ = 0; // the line of the chunk list; 0 while there is none
};

} // namespace

// These words are both the asset settings ParseLine accepts and the order in which ResolveIndices
// groups the assets, so moving an entry reorders the asset list and the generated constants.
const std::vector<std::string>& ManifestAssetKinds() {
    // Scripts are not listed as assets: each script of the code table is one (ScriptAssets).
    static const std::vector<std::string> kinds = {"extension", "sound", "sprite",   "background", "path",
                                                   "shader",    "font",  "timeline", "object",     "room"};
    return kinds;
}

bool ParseManifest(std::string_view text, const std::string& sourceName, Manifest& out, std::string& error) {
    return ParseManifest({ManifestSource{sourceName, std::string(text)}}, out, error);
}

bool ParseManifest(const std::vector<ManifestSource>& sources, Manifest& out, std::string& error) {
    // Starts from an empty manifest, so nothing survives from an earlier use of out. After a
    // failure it may hold part of what was read.
    out = Manifest();
    if (sources.empty()) {
        error = "no manifest";
        return false;
    }
    // The first source names the whole manifest in messages that belong to no single line, such as
    // those of the code check below.
    const std::string& sourceName = sources.front().name;
    out.sourceName = sourceName;
    Parser parser(out, error);
    for (const ManifestSource& source : sources)
        if (!parser.Parse(source.name, source.text)) return false;
    if (!parser.Finish()) return false;
    std::string message;
    // Runs after the last source, when the code settings of all files have been gathered. Its
    // message has no line number, only the manifest's name in front.
    if (!CheckCodeManifest(out.code, message)) {
        error = sourceName + ": " + message;
        return false;
    }
    // A negative result means there is no global script, and the list then stays empty.
    if (int global = GlobalScriptCodeIndex(out.code); global >= 0)
        out.contents.globalScripts = {static_cast<uint32_t>(global)};
    out.contents.scripts = ScriptAssets(out.code);
    return true;
}

bool BuildPackage(const Manifest& manifest, std::vector<uint8_t>& out, std::string& error) {
    // Works on a copy because the manifest is const: the parsed contents stay unchanged for
    // another build or for GenerateConstants. The steps run left to right and the first failure
    // ends them, so nothing is written unless both succeed.
    PackageContents contents = manifest.contents;
    if (!BuildAssetRecords(manifest, contents, error) ||
        !AttachObjectEvents(manifest.code, manifest.sourceName, contents.objects, error))
        return false;
    return WritePackage(contents, manifest.chunkOrder, out, error);
}

std::string GenerateConstants(const Manifest& manifest) {
    std::string text =
        "// Generated by the packer from the game's manifest: edit the manifest, not this file.\n"
        "#pragma once\n\nnamespace game_assets {\n";
    auto constant = [&](const std::string& name, long long value) {
        text += "inline constexpr int " + name + " = " + std::to_string(value) + ";\n";
    };
    constant("header_major_version", manifest.contents.header.majorVersion);
    constant("window_width", manifest.contents.header.windowWidth);
    constant("window_height", manifest.contents.header.windowHeight);
    std::string kind;
    for (const ManifestAsset& asset : manifest.assets) {
        // A heading is written whenever the kind changes, which gives one per kind only because
        // ResolveIndices left the assets grouped.
        if (asset.kind != kind) {
            kind = asset.kind;
            text += "\n// " + kind + "\n";
        }
        constant(asset.name, asset.index);
    }
    if (!manifest.contents.scripts.empty()) text += "\n// script\n";
    // Scripts have no index field; their position in the list is their index, so the third one
    // gets the constant 2.
    for (size_t i = 0; i < manifest.contents.scripts.size(); ++i)
        constant(manifest.contents.scripts[i].name, static_cast<long long>(i));
    text += "} // namespace game_assets\n";
    return text;
}

} // namespace packer
