/*
 * Turns text grids, in which each letter stands for a colour, into the frames of a sprite.
 * GridFrames drives it: the palette is read first because legends refer to it, then the grid file,
 * then each frame token is resolved to cells, scaled, coloured and perhaps cropped. Cells keep
 * their letter and a pointer to their legend entry until colouring, so that shading and outlines
 * can see regions and not just colours. Errors travel back as false with a message naming the
 * file, and for parse errors usually its line.
 */
#include "tools/packer/GridPictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace packer {

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::stringstream stream(text);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// What a legend letter stands for.
struct Ink {
    // For a shaded region this is the ramp's shade 2; the outline looks only at its alpha, as
    // ShadedColour picks the visible shade.
    uint32_t rgba = 0;
    int ramp = -1;       // the palette ramp, -1 for a colour given as RRGGBB
    bool shaded = false; // a region the packer shades
};

struct GridFile {
    std::string path;
    std::map<char, Ink> legend;
    std::map<std::string, std::map<char, Ink>> variants;
    std::map<std::string, std::vector<std::string>> sequences;
    std::vector<std::vector<std::string>> frames;
    bool outline = false;
    int cropWidth = 0, cropHeight = 0;
};

// Tries "@ramp" first, then a palette name, then plain hexadecimal, so a palette name wins over a
// colour spelt the same way. A named colour keeps its ramp, which lets the outline use that ramp's
// darkest shade.
bool ParseInk(const Palette& palette, const std::string& text, Ink& ink) {
    if (!text.empty() && text[0] == '@') {
        auto ramp = palette.rampNames.find(text.substr(1));
        if (ramp == palette.rampNames.end()) return false;
        ink = Ink{palette.ramps[size_t(ramp->second)][2], ramp->second, true};
        return true;
    }
    auto named = palette.names.find(text);
    if (named != palette.names.end()) {
        ink = Ink{palette.Rgba(named->second), named->second.ramp, false};
        return true;
    }
    ink = Ink{};
    return ParseColour(text, ink.rgba);
}

// Adds to the map it is given: later lines extend the legend, and a repeated letter takes the last
// colour.
bool ParseLegend(const Palette& palette, const std::vector<std::string>& entries, size_t first,
                 std::map<char, Ink>& legend) {
    for (size_t i = first; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        // The length test comes first, so the indexing and the substr that follow have something
        // to read.
        if (entry.size() < 3 || entry[1] != '=' || !ParseInk(palette, entry.substr(2), legend[entry[0]]))
            return false;
    }
    return true;
}

bool ReadGridFile(const std::string& path, const Palette& palette, GridFile& grid, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the grid " + path;
        return false;
    }
    grid.path = path;
    std::vector<std::string> rows;
    int number = 0, rowsLine = 0;
    auto fault = [&](int line, const std::string& message) {
        error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    };
    // Closes the frame being collected, if there is one. It runs at each blank line and once more
    // at the end of the file, so the last frame needs no blank line after it, and several blank
    // lines in a row do no harm.
    auto finishFrame = [&]() {
        if (rows.empty()) return true;
        for (size_t y = 0; y < rows.size(); ++y)
            if (rows[y].size() != rows[0].size())
                return fault(rowsLine + int(y), "a grid row of the wrong width (" +
                                                    std::to_string(rows[y].size()) + ", not " +
                                                    std::to_string(rows[0].size()) + ")");
        grid.frames.push_back(std::move(rows));
        // A moved-from vector has no promised content, so it is emptied explicitly before the next
        // frame.
        rows.clear();
        return true;
    };
    std::string line;
    while (std::getline(file, line)) {
        ++number;
        // With Windows line ends a blank line would otherwise hold a '\r' and fail to end its
        // frame.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped even in the middle of a frame, so a grid row cannot begin with '#'.
        if (line.rfind("#", 0) == 0) continue;
        const std::vector<std::string> words = Words(line);
        // Keywords count only between frames. Once a row has been collected, every line up to the
        // next blank one is a row, even if it begins with a keyword.
        const std::string key = rows.empty() && !words.empty() ? words[0] : "";
        if (key == "legend") {
            if (!ParseLegend(palette, words, 1, grid.legend))
                return fault(number, "a legend entry is <c>=RRGGBB[AA], a palette colour or @<ramp>");
        } else if (key == "swap") {
            // Words from the third on are colours; naming the same variant on a second line adds
            // to it.
            if (words.size() < 2 || !ParseLegend(palette, words, 2, grid.variants[words[1]]))
                return fault(number, "a swap is \"swap <variant> <c>=<colour> ...\"");
        } else if (key == "sequence") {
            if (words.size() < 3) return fault(number, "a sequence is \"sequence <name> <frame> ...\"");
            grid.sequences[words[1]].assign(words.begin() + 2, words.end());
        } else if (key == "outline") {
            grid.outline = true;
        } else if (key == "crop") {
            if (words.size() != 2 ||
                sscanf(words[1].c_str(), "%dx%d", &grid.cropWidth, &grid.cropHeight) != 2)
                return fault(number, "a crop is \"crop <width>x<height>\"");
        } else if (line.empty()) {
            if (!finishFrame()) return false;
        } else {
            if (rows.empty()) rowsLine = number;
            rows.push_back(line);
        }
    }
    if (!finishFrame()) return false;
    if (grid.frames.empty()) {
        error = path + " has no frames";
        return false;
    }
    // Checked after the whole file is read, so a legend may stand below the frames that use it.
    // FrameCells relies on this when it calls at() on the legend. The '.' is an empty cell and
    // needs no entry.
    for (size_t f = 0; f < grid.frames.size(); ++f)
        for (const std::string& row : grid.frames[f])
            for (char c : row)
                if (c != '.' && !grid.legend.count(c)) {
                    error = path + ": \"" + std::string(1, c) + "\" of frame " + std::to_string(f) +
                            " is not in the legend";
                    return false;
                }
    return true;
}

// One picture cell before colouring: the legend entry, or nothing.
struct Cell {
    // Points into the GridFile's legend or one of its variants, so cells must not outlive the
    // grid.
    const Ink* ink = nullptr;
    char letter = 0;
};

using Cells = std::vector<std::vector<Cell>>; // [y][x]

// One step of a sequence: a frame number with optional changes. "3mr@2,-1/night" is frame 3 turned
// and mirrored, moved 2 cells right and 1 up, with the colours of the swap "night".
struct Token {
    int frame = 0;
    bool mirror = false, flip = false, turn = false;
    int dx = 0, dy = 0;
    std::string variant;
};

bool ParseToken(const std::string& text, Token& token) {
    // The letters must come in the order m, v, r: "3mr" matches and "3rm" does not. The pattern is
    // compiled once and kept for later calls.
    static const std::regex pattern(R"((\d+)(m?)(v?)(r?)(?:@(-?\d+),(-?\d+))?(?:/(\w+))?)");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return false;
    token.frame = std::stoi(match[1]);
    token.mirror = match[2].length() > 0;
    token.flip = match[3].length() > 0;
    token.turn = match[4].length() > 0;
    token.dx = match[5].matched ? std::stoi(match[5]) : 0;
    token.dy = match[6].matched ? std::stoi(match[6]) : 0;
    token.variant = match[7];
    return true;
}

// Builds the picture by asking, for each output cell, which source cell lands there. The steps are
// therefore undone in reverse: the shift first, then mirror and flip, then the turn. Seen forward,
// the frame is turned, flipped and mirrored, and moved last.
bool FrameCells(const GridFile& grid, const Token& token, Cells& cells, std::string& error) {
    if (token.frame < 0 || size_t(token.frame) >= grid.frames.size()) {
        error = grid.path + " has no frame " + std::to_string(token.frame);
        return false;
    }
    const std::map<char, Ink>* variant = nullptr;
    if (!token.variant.empty()) {
        auto found = grid.variants.find(token.variant);
        if (found == grid.variants.end()) {
            error = grid.path + " has no swap \"" + token.variant + "\"";
            return false;
        }
        variant = &found->second;
    }
    const std::vector<std::string>& rows = grid.frames[size_t(token.frame)];
    const int height = int(rows.size()), width = int(rows[0].size());
    // A quarter turn swaps the sides, and mirror and flip work on these turned sizes.
    const int outWidth = token.turn ? height : width, outHeight = token.turn ? width : height;
    cells.assign(size_t(outHeight), std::vector<Cell>(size_t(outWidth)));
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            int sx = x - token.dx, sy = y - token.dy;
            if (token.mirror) sx = outWidth - 1 - sx;
            if (token.flip) sy = outHeight - 1 - sy;
            // A clockwise quarter turn. For a frame 3 wide and 2 high, output cell (1, 0) reads
            // source (0, 2 - 1 - 1) = (0, 0), so the top-left cell moves to the top right. The
            // pair is built before either variable is assigned, so both use the old values.
            if (token.turn) std::tie(sx, sy) = std::pair{sy, height - 1 - sx};
            // Cells that a shift leaves uncovered stay empty, and what it pushes past the edge is
            // lost.
            if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            const char c = rows[size_t(sy)][size_t(sx)];
            if (c == '.') continue;
            // A variant replaces only the letters it lists; the others keep the normal legend. The
            // letter itself is kept either way, so a swap does not change where regions end.
            const Ink* ink = &grid.legend.at(c);
            if (variant && variant->count(c)) ink = &variant->at(c);
            cells[size_t(y)][size_t(x)] = Cell{ink, c};
        }
    return true;
}

Cells ScaledCells(const Cells& cells, int scale) {
    Cells out(cells.size() * size_t(scale), std::vector<Cell>(cells[0].size() * size_t(scale)));
    for (size_t y = 0; y < out.size(); ++y)
        for (size_t x = 0; x < out[0].size(); ++x)
            out[y][x] = cells[y / size_t(scale)][x / size_t(scale)];
    return out;
}

// The outline colour beside a cell: shade 0 of its ramp, or for a plain colour a third of each
// channel at full alpha, so 0x906030FF gives 0x302010FF.
uint32_t DarkestOf(const Palette& palette, const Ink& ink) {
    if (ink.ramp >= 0) return palette.ramps[size_t(ink.ramp)][0];
    uint32_t out = ink.rgba | 0xFF;
    for (int shift = 8; shift < 32; shift += 8)
        out = (out & ~(0xFFu << shift)) | ((((ink.rgba >> shift) & 0xFF) / 3) << shift);
    return out;
}

// Each shaded region lit from the upper left: a cell's place between the region's edges toward the light
// and away from it picks the light, middle or dark shade.
uint32_t ShadedColour(const Palette& palette, const Cells& cells, int x, int y) {
    const Cell& cell = cells[size_t(y)][size_t(x)];
    const int height = int(cells.size()), width = int(cells[0].size());
    // Regions are told apart by letter, not by colour: two letters with the same ink are shaded
    // separately. Positions outside the picture belong to no region.
    auto same = [&](int cx, int cy) {
        return cx >= 0 && cy >= 0 && cx < width && cy < height &&
               cells[size_t(cy)][size_t(cx)].letter == cell.letter;
    };
    // Counts the cell itself, so each reach is at least 1 and the division below never has a zero
    // divisor.
    auto reach = [&](int stepX, int stepY) {
        int steps = 1;
        while (same(x + stepX * steps, y + stepY * steps))
            ++steps;
        return steps;
    };
    const double toLight = reach(-1, 0) + reach(0, -1) + reach(-1, -1);
    const double toShade = reach(1, 0) + reach(0, 1) + reach(1, 1);
    // Runs from near 0 at the lit edge to near 1 at the far one. In a 10 by 10 square, the upper
    // left cell has 3 / (3 + 30) = 0.09 and gets shade 3, cell (4, 4) has 15 / (15 + 18) = 0.45
    // and gets shade 2, and the lower right cell has 30 / 33 = 0.91 and gets shade 1.
    const double t = toLight / (toLight + toShade);
    const std::vector<uint32_t>& ramp = palette.ramps[size_t(cell.ink->ramp)];
    if (t < 0.3) return ramp[3];
    // The light test above wins, so a lit cell stays light even on the lower right rim. Otherwise
    // a cell with no region to its lower right is dark whatever its t.
    if (t > 0.72 || !same(x + 1, y + 1)) return ramp[1];
    return ramp[2];
}

// Paints the cells and then, if asked, a rim on the empty cells beside them. The rim lies outside
// the figure but never outside the picture, so a figure touching the border has no rim on that
// side.
Image Coloured(const Palette& palette, const Cells& cells, bool outline) {
    const int height = int(cells.size()), width = int(cells[0].size());
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Cell& cell = cells[size_t(y)][size_t(x)];
            if (cell.ink)
                image.Set(x, y, cell.ink->shaded ? ShadedColour(palette, cells, x, y) : cell.ink->rgba);
        }
    if (!outline) return image;
    Image rimmed = image;
    const int around[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (cells[size_t(y)][size_t(x)].ink) continue;
            for (const auto& step : around) {
                const int nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const Cell& next = cells[size_t(ny)][size_t(nx)];
                // Translucent ink casts no outline, so glows and shadows keep their soft edge.
                if (!next.ink || (next.ink->rgba & 0xFF) < 0xFF) continue;
                // The first opaque neighbour in the order left, up, right, down decides the
                // colour.
                rimmed.Set(x, y, DarkestOf(palette, *next.ink));
                break;
            }
        }
    return rimmed;
}

// Keeps the top-left part. A size larger than the picture enlarges the canvas to the right and
// downward.
Image Cropped(const Image& image, int width, int height) {
    Image out(width, height);
    for (int y = 0; y < std::min(height, image.height); ++y)
        for (int x = 0; x < std::min(width, image.width); ++x)
            memcpy(out.At(x, y), image.At(x, y), 4);
    return out;
}

} // namespace

bool ReadPalette(const std::string& assetFolder, Palette& palette, std::string& error) {
    const std::string path = assetFolder + "/grids/palette.txt";
    std::ifstream file(path);
    if (!file) return true; // a folder without a palette has grids in RRGGBB colours only
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0][0] == '#') continue;
        std::vector<uint32_t> ramp;
        for (size_t i = 1; i < words.size(); ++i) {
            uint32_t colour;
            // Exactly six digits, so a palette colour cannot carry its own alpha, unlike one in a
            // legend.
            if (words[i].size() != 6 || !ParseColour(words[i], colour)) {
                error = path + ":" + std::to_string(number) + ": a palette line is <name> RRGGBB ...";
                return false;
            }
            ramp.push_back(colour);
        }
        if (ramp.size() != 1 && ramp.size() != 4) {
            error = path + ":" + std::to_string(number) + ": a ramp has one colour or four";
            return false;
        }
        const int index = int(palette.ramps.size());
        // A lone colour is a ramp of one shade repeated, so regions and outlines treat it alike.
        palette.ramps.push_back(ramp.size() == 4 ? ramp : std::vector<uint32_t>(4, ramp[0]));
        // With four colours, "skin" becomes a ramp for "@skin", the plain name means shade 0, and
        // "skin0" to "skin3" name the shades from dark to light. A lone colour gets no numbered
        // names.
        palette.rampNames[words[0]] = index;
        palette.names[words[0]] = {index, 0};
        if (ramp.size() == 4)
            for (int shade = 0; shade < 4; ++shade)
                palette.names[words[0] + std::to_string(shade)] = {index, shade};
    }
    return true;
}

// The argument is "<grid>" for all frames in file order, or "<grid>,<sequence>" for a named list
// of tokens. Frames are appended to `frames`, and nothing is appended when an error occurs.
bool GridFrames(const PictureRequest& request, const std::string& argument, std::vector<Image>& frames,
                std::string& error) {
    const size_t comma = argument.find(',');
    const std::string name = argument.substr(0, comma);
    Palette palette;
    GridFile grid;
    if (!ReadPalette(request.assetFolder, palette, error) ||
        !ReadGridFile(request.assetFolder + "/grids/" + name + ".grid", palette, grid, error))
        return false;
    std::vector<std::string> tokens;
    if (comma != std::string::npos) {
        auto found = grid.sequences.find(argument.substr(comma + 1));
        if (found == grid.sequences.end()) {
            error = "grid " + name + " has no sequence \"" + argument.substr(comma + 1) + "\"";
            return false;
        }
        tokens = found->second;
    } else {
        for (size_t f = 0; f < grid.frames.size(); ++f)
            tokens.push_back(std::to_string(f));
    }
    std::vector<Image> shown;
    for (const std::string& text : tokens) {
        Token token;
        Cells cells;
        if (!ParseToken(text, token)) {
            error = grid.path + ": \"" + text + "\" is not a frame token";
            return false;
        }
        if (!FrameCells(grid, token, cells, error)) return false;
        // Scaling comes before colouring, so shading has the finer steps of the larger picture and
        // an outline is one output pixel thick at any scale.
        Image image = Coloured(palette, ScaledCells(cells, request.scale), grid.outline);
        // The crop is applied after scaling, so its size is in output pixels and not in grid
        // cells.
        if (grid.cropWidth > 0) image = Cropped(image, grid.cropWidth, grid.cropHeight);
        // A turned frame that is not square swaps its sides and can fail here, unless a crop
        // brings all frames to one size.
        if (!shown.empty() && (image.width != shown[0].width || image.height != shown[0].height)) {
            error = "frames of one sprite of different sizes: grid " + name + " frame 0 is " +
                    std::to_string(shown[0].width / request.scale) + "x" +
                    std::to_string(shown[0].height / request.scale) + ", frame " +
                    std::to_string(shown.size()) + " is " + std::to_string(image.width / request.scale) +
                    "x" + std::to_string(image.height / request.scale);
            return false;
        }
        shown.push_back(std::move(image));
    }
    // Repeats the sequence to fill the request: 3 pictures for 8 frames give 0 1 2 0 1 2 0 1. The
    // remainder has no zero divisor, because a grid has at least one frame and a sequence at least
    // one token.
    for (int f = 0; f < request.frames; ++f)
        frames.push_back(shown[size_t(f) % shown.size()]);
    return true;
}

// Blends all four bytes alike, alpha included, from `a` at t = 0 to `b` at t = 1. Clamping t keeps
// each result within 0 to 255, so no byte spills into its neighbour; halfway from 0 to 255 is
// 127.5, rounded to 128.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double value = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        out |= static_cast<uint32_t>(std::lround(value)) << shift;
    }
    return out;
}

} // namespace packer
