/*
 * Turns a package's options chunk into the global Options. OPTN_Load tells the two layouts apart
 * by the top bit of the first word, lets the matching reader fill a copy of Options, gathers the
 * named constants, and moves the copy into place only when all of that succeeded, so a failed load
 * leaves Options as it was. Some settings live in globals outside the copy, which is why the order
 * of steps in OPTN_Load matters. OPTN_SetDefaults resets Options but carries a few fields over.
 */
#include "Option/Option_Main.h"

#include "Graphics/Graphics_Draw.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Various.h"

#include <cstdlib>
#include <cstring>

GameOptions Options;

namespace {

constexpr uint32_t kNewerLayoutMark = 0x80000000u;
constexpr uint32_t kNewerLayoutVersion = 2;

// Flags whose default is true; the others named by the table default to false, 23 to 25 are not reset.
constexpr int kTrueByDefault[] = {10, 11, 12, 13, 14, 16, 18};
constexpr int kFalseByDefault[] = {1, 3, 5, 6, 8, 17, 20, 22};

// Tells ReadConstants where the constants' count sits, so that both layouts share the code reading
// them.
struct OptionsLayout {
    uint32_t constantCountWord;
};

// Bit n of the word is flag n, so a word of 5 (bits 0 and 2) turns on fullScreen and newAudio.
// EveryErrorFatal is written straight to its global, so OPTN_Load puts it back when a later step
// fails.
void ApplyFlagWord(GameOptions& o, uint32_t flags, uint32_t formatVersion) {
    auto bit = [&](int n) { return ((flags >> n) & 1) != 0; };
    o.fullScreen = bit(0);
    o.newAudio = bit(2);
    o.showCursor = bit(4);
    o.changeResolution = bit(7);
    o.altEnterFullScreen = bit(9);
    o.pauseWhenInactive = bit(15);
    EveryErrorFatal = bit(21);
    for (int n : {1, 3, 5, 6, 8, 10, 11, 12, 13, 14, 16, 17, 18, 20, 22, 24, 25})
        o.keptFlags[n] = bit(n);
    // Before format 5 the flag keeps what the copy of Options already held.
    if (formatVersion >= 5) o.keptFlags[23] = bit(23);
    o.spatialIndex = bit(26);
    o.boxCompatibility = bit(27);
}

// The newer layout: a flag word and values; the constants' count at word 15.
bool ReadNewerLayout(const PackageChunk& chunk, GameOptions& o, OptionsLayout& layout) {
    uint32_t w[16];
    if (!chunk.Word(1, w[1])) return Package_ReportDamage(chunk, "options too short");
    // Another layout version sets nothing, however long its chunk.
    if (w[1] != kNewerLayoutVersion) return false;
    for (uint32_t i = 0; i < 16; ++i)
        if (!chunk.Word(i, w[i])) return Package_ReportDamage(chunk, "options too short");
    ApplyFlagWord(o, w[2], PackageHeader.formatVersion);
    o.scale = int32_t(w[4]);
    o.windowColour = w[5];
    o.colourDepth = int32_t(w[6]);
    o.resolution = int32_t(w[7]);
    o.refreshRate = int32_t(w[8]);
    o.valueA = int32_t(w[9]);
    o.valueB = int32_t(w[10]);
    o.offsetC = w[13];
    o.valueD = w[14] != 0;
    layout.constantCountWord = 15;
    return true;
}

// The older layout: one word per option; the constants' count at word 35.
bool ReadOlderLayout(const PackageChunk& chunk, GameOptions& o, OptionsLayout& layout) {
    uint32_t w[36];
    for (uint32_t i = 0; i < 36; ++i)
        if (!chunk.Word(i, w[i])) return Package_ReportDamage(chunk, "options too short");
    auto flag = [&](int word) { return w[word] != 0; };
    o.fullScreen = flag(0);
    o.newAudio = flag(2);
    o.showCursor = flag(4);
    o.scale = int32_t(w[5]);
    o.windowColour = w[8];
    o.changeResolution = flag(9);
    o.colourDepth = int32_t(w[10]);
    o.resolution = int32_t(w[11]);
    o.refreshRate = int32_t(w[12]);
    o.valueA = int32_t(w[14]);
    o.altEnterFullScreen = flag(15);
    o.valueB = int32_t(w[21]);
    o.pauseWhenInactive = flag(22);
    o.offsetC = w[26];
    o.valueD = w[28] != 0;
    EveryErrorFatal = flag(32);
    // Pairs of flag number and word number: {5, 6} fills keptFlags[5] from word 6.
    const int keptWords[][2] = {{1, 1},   {3, 3},   {5, 6},   {6, 7},   {8, 13},
                                {10, 16}, {11, 17}, {12, 18}, {13, 19}, {14, 20},
                                {16, 23}, {17, 27}, {18, 29}, {20, 31}, {22, 33}};
    for (const auto& [bit, word] : keptWords)
        o.keptFlags[bit] = flag(word);
    if (PackageHeader.formatVersion >= 5) o.keptFlags[23] = flag(34);
    o.keptFlags[24] = o.keptFlags[25] = false;
    layout.constantCountWord = 35;
    return true;
}

struct OptionConstantText {
    const char* name;
    const char* value;
};

bool ReadConstants(const PackageChunk& chunk, uint32_t countWord, std::vector<OptionConstantText>& out) {
    uint32_t count;
    // The sum is done in 64 bits so that a huge count cannot wrap round and pass the length test.
    // With the count at word 15 and 3 constants, the chunk needs (15 + 1 + 6) * 4 = 88 bytes.
    if (!chunk.Word(countWord, count) || (uint64_t{countWord} + 1 + uint64_t{count} * 2) * 4 > chunk.Length())
        return Package_ReportDamage(chunk, "option constants out of bounds");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameOffset = 0, valueOffset = 0;
        chunk.Word(countWord + 1 + 2 * i, nameOffset);
        chunk.Word(countWord + 2 + 2 * i, valueOffset);
        OptionConstantText constant{};
        if (!chunk.Text(nameOffset, constant.name) || !chunk.Text(valueOffset, constant.value))
            return Package_ReportDamage(chunk, "option constant text out of bounds");
        out.push_back(constant);
    }
    return true;
}

// The two @@ names set values and are not listed. Every other constant is listed, its name and
// value at the same index, and that includes the version numbers; if one of those repeats, the
// later value wins.
void ApplyConstants(GameOptions& o, const std::vector<OptionConstantText>& constants) {
    for (const OptionConstantText& c : constants) {
        const char* value = c.value ? c.value : "";
        if (c.name && strcmp(c.name, "@@SleepMargin") == 0) {
            SleepMargin = atoi(value);
        } else if (c.name && strcmp(c.name, "@@DrawColour") == 0) {
            // Base 0 takes the notation from the text: 0x10 is 16, 010 is 8 and 10 is 10.
            o.defaultDrawColour = static_cast<uint32_t>(strtoul(value, nullptr, 0));
            Draw_SetColour(o.defaultDrawColour);
        } else {
            o.constantNames.emplace_back(c.name ? c.name : "");
            o.constantValues.emplace_back(value);
            if (c.name && strcmp(c.name, "VersionMajor") == 0) o.versionMajor = atoi(value);
            if (c.name && strcmp(c.name, "VersionMinor") == 0) o.versionMinor = atoi(value);
        }
    }
}

} // namespace

void OPTN_SetDefaults() {
    // Fields not copied or set below take the defaults of GameOptions itself, so an option
    // outlasts a reset only by being carried over here.
    GameOptions defaults;
    defaults.newAudio = Options.newAudio;
    defaults.spatialIndex = Options.spatialIndex;
    defaults.boxCompatibility = Options.boxCompatibility;
    defaults.offsetC = Options.offsetC;
    defaults.defaultDrawColour = Options.defaultDrawColour;
    for (int n : {23, 24, 25})
        defaults.keptFlags[n] = Options.keptFlags[n];
    for (int n : kTrueByDefault)
        defaults.keptFlags[n] = true;
    for (int n : kFalseByDefault)
        defaults.keptFlags[n] = false;
    Options = std::move(defaults);
    ShowErrorDialogs = true;
    EveryErrorFatal = false;
}

bool OPTN_Load(const PackageChunk& chunk) {
    uint32_t first;
    if (!chunk.Word(0, first)) return Package_ReportDamage(chunk, "options too short");
    // Starts from the current options, so fields a reader does not set, such as spatialIndex in
    // the older layout, keep their values.
    GameOptions read = Options;
    bool everyErrorFatal = EveryErrorFatal;
    OptionsLayout layout{};
    bool newer = (first & kNewerLayoutMark) != 0;
    std::vector<OptionConstantText> constants;
    bool ok = newer ? ReadNewerLayout(chunk, read, layout) : ReadOlderLayout(chunk, read, layout);
    if (ok) ok = ReadConstants(chunk, layout.constantCountWord, constants);
    if (!ok) {
        EveryErrorFatal = everyErrorFatal;
        return false;
    }
    if (PackageIsVersion2) read.spatialIndex = read.boxCompatibility = true;
    if (CommandLine.windowed) read.fullScreen = false;
    // The copy brought the previous constants along; without this they would stay in front of the
    // new ones.
    read.constantNames.clear();
    read.constantValues.clear();
    // Comes after the last check because it sets SleepMargin and the drawing colour directly,
    // which the failure path above does not undo.
    ApplyConstants(read, constants);
    Options = std::move(read);
    return true;
}
