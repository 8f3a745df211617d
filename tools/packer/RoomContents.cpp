/*
 * Turns a room's text into lists of placed instances and tiles. Each line is cut at '#', split
 * into words and handed to the tile or the instance parser, which looks the asset's name up
 * through the caller's function and appends a record once the whole line has parsed. The lists
 * keep the order of the lines, which the checks of creation order depend on. The first bad line
 * stops the parse with its file and line number, and the entries read before it stay in the
 * output.
 */
#include "tools/packer/RoomContents.h"

#include "tools/packer/Manifest.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace packer {

namespace {

// Keeps references to its arguments, the file name included, so it must not outlive the call that
// made it.
class ContentsParser {
  public:
    ContentsParser(const std::string& file, const AssetIndexLookup& lookup, RoomContents& out,
                   std::string& error)
        : file_(file), lookup_(lookup), out_(out), error_(error) {}

    bool Parse(const std::string& text) {
        // Clears whatever the caller had in the output, the map included, so a map has to be
        // attached after parsing.
        out_ = RoomContents();
        out_.file = file_;
        std::istringstream lines(text);
        std::string line;
        // Blank and comment lines are counted too, so the numbers in messages match the text file.
        for (line_ = 1; std::getline(lines, line); ++line_) {
            std::vector<std::string> words = SplitWords(line.substr(0, line.find('#')));
            if (words.empty()) continue;
            // The word "tile" is taken before any object lookup, so an object of that name could
            // not be placed.
            if (!(words[0] == "tile" ? ParseTile(words) : ParseInstance(words))) return false;
        }
        return true;
    }

  private:
    bool Fail(const std::string& message) {
        error_ = file_ + ":" + std::to_string(line_) + ": " + message;
        return false;
    }

    bool ParseInstance(const std::vector<std::string>& words) {
        PlacedInstance placed;
        placed.line = line_;
        RoomInstanceRecord& record = placed.record;
        record.objectIndex = lookup_("object", words[0]);
        if (record.objectIndex < 0) return Fail("no object is named \"" + words[0] + "\"");
        if (words.size() < 3 || !ParseInt(words[1], record.x) || !ParseInt(words[2], record.y))
            return Fail(
                "an instance is <object> <x> <y> [id=<n>] [code=<n>] [scale=<sx>,<sy>] [outside] [buried]");
        // Settings may come in any order; if one is repeated, the later value replaces the
        // earlier.
        for (size_t i = 3; i < words.size(); ++i)
            if (!InstanceOption(words[i], placed)) return false;
        out_.instances.push_back(placed);
        return true;
    }

    bool InstanceOption(const std::string& word, PlacedInstance& placed) {
        if (word == "outside" || word == "buried") {
            (word == "outside" ? placed.outside : placed.buried) = true;
            return true;
        }
        // Splits at the first '=': "id=7" gives "id" and "7". A word without '=' gets an empty
        // value.
        size_t equals = word.find('=');
        const std::string name = word.substr(0, equals == std::string::npos ? word.size() : equals);
        const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
        if (name == "id") {
            if (!ParseInt(value, placed.pinnedId) || placed.pinnedId < 1)
                return Fail("id=<n> needs an id above 0");
            return true;
        }
        if (name == "code") {
            if (!ParseInt(value, placed.record.creationCode) || placed.record.creationCode < 0)
                return Fail("code=<n> needs a code index");
            return true;
        }
        if (name == "scale") return ParseScale(value, placed.record.xscale, placed.record.yscale);
        return Fail("unknown instance setting \"" + word + "\"");
    }

    bool ParseScale(const std::string& value, float& x, float& y) {
        size_t comma = value.find(',');
        // Cuts at the first comma, so "1,2,3" fails: the second part is "2,3" and Number does not
        // accept the rest after the 2.
        if (comma == std::string::npos || !Number(value.substr(0, comma), x) ||
            !Number(value.substr(comma + 1), y))
            return Fail("scale=<sx>,<sy> needs two numbers");
        return true;
    }

    static bool Number(const std::string& text, float& out) {
        if (text.empty()) return false;
        char* end = nullptr;
        double value = strtod(text.c_str(), &end);
        // The whole text must be used up, so "1.5x" fails. The finite test is needed for NaN,
        // which would pass the size limit because comparisons with it are false. Negative numbers
        // and 0 are accepted.
        if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6) return false;
        out = float(value);
        return true;
    }

    bool ParseTile(const std::vector<std::string>& words) {
        PlacedTile placed;
        placed.line = line_;
        RoomTileRecord& tile = placed.record;
        std::vector<int> source, at;
        // The order of these tests matters: width and height are read only after ParseInts has
        // accepted the four numbers.
        if (words.size() < 4 || !ParseInts(words[2], ',', 4, source) || !ParseInts(words[3], ',', 2, at) ||
            source[2] <= 0 || source[3] <= 0)
            return Fail("a tile is tile <background> <left>,<top>,<width>,<height> <x>,<y> [depth=<n>]");
        tile.background = lookup_("background", words[1]);
        if (tile.background < 0) return Fail("no background is named \"" + words[1] + "\"");
        tile.left = source[0];
        tile.top = source[1];
        tile.width = source[2];
        tile.height = source[3];
        tile.x = at[0];
        tile.y = at[1];
        // Skips the six characters of "depth=" and reads the rest as the number.
        for (size_t i = 4; i < words.size(); ++i)
            if (words[i].rfind("depth=", 0) != 0 || !ParseInt(words[i].substr(6), tile.depth))
                return Fail("unknown tile setting \"" + words[i] + "\"");
        out_.tiles.push_back(placed);
        return true;
    }

    const std::string& file_;
    const AssetIndexLookup& lookup_;
    RoomContents& out_;
    std::string& error_;
    int line_ = 0;
};

} // namespace

// Takes text already in memory; `file` serves only to name the source in messages and in the
// result.
bool ParseRoomContents(const std::string& text, const std::string& file, const AssetIndexLookup& lookup,
                       RoomContents& out, std::string& error) {
    return ContentsParser(file, lookup, out, error).Parse(text);
}

bool ReadRoomContents(const std::string& path, const AssetIndexLookup& lookup, RoomContents& out,
                      std::string& error) {
    std::ifstream file(path, std::ios::binary);
    // This message has no line number, since nothing was read, and the output is left untouched.
    if (!file) {
        error = "cannot read the room contents " + path;
        return false;
    }
    std::stringstream text;
    // An empty file puts nothing in the stream and parses as a room with no instances or tiles,
    // not as an error.
    text << file.rdbuf();
    return ParseRoomContents(text.str(), path, lookup, out, error);
}

} // namespace packer
