/*
 * Turns plain record values into the chunks of a game package, one function per chunk, all
 * appending to a shared PackageWriter. WritePackage drives them: it first plans the name chains
 * and creates the page entry labels that several chunks share, then walks the caller's tag order
 * and looks up a writer for each tag. Labels let a chunk refer to data that comes later: a
 * reference is written first and the label is marked when its data is placed. Callers fill a
 * PackageContents beforehand, partly with AddTexturePage and SolidPng, and the bytes come out of
 * the writer's final Write.
 */
#include "tools/packer/Records.h"

#include "tools/packer/ResourceChunk.h"

#include "tools/packer/Png.h"

#include <functional>
#include <map>
#include <set>

namespace packer {

// The fields are positional, so adding, dropping or swapping one moves everything behind it. A
// string field takes a single word here, which is what keeps the word numbers in the loops below
// right.
void WriteHeader(PackageWriter& writer, const HeaderRecord& header) {
    ChunkData& data = writer.AddChunk(header.tag);
    // The low byte is the debug setting and the next byte the format version: the defaults 1 and
    // 16 give 1 | 16 << 8 = 0x1001.
    data.U32(header.debugDisabled | uint32_t{header.formatVersion} << 8);
    data.U32(0);
    data.String(header.configName);
    data.U32(header.lastInstanceId);
    data.U32(header.lastTileId);
    data.U32(header.gameId);
    // The 16 identifier bytes fill words 6 to 9, so the project name is word 10, the major version
    // word 11, and the zero words start at 12.
    data.Bytes(header.identifier.data(), header.identifier.size());
    data.String(header.projectName);
    data.U32(header.majorVersion);
    for (int word = 12; word <= 14; ++word)
        data.U32(0);
    data.U32(header.windowWidth);
    data.U32(header.windowHeight);
    data.U32(header.infoFlags);
    for (int word = 18; word <= 24; ++word)
        data.U32(0);
    data.OptionalString(header.displayName);
    data.U32(0);
    data.U32(0);
    // The 64-bit mask is split into two words, low half first.
    data.U32(static_cast<uint32_t>(header.featureMask));
    data.U32(static_cast<uint32_t>(header.featureMask >> 32));
    data.U32(header.steamAppId);
    data.U32(0);
    data.U32(static_cast<uint32_t>(header.roomOrder.size()));
    for (uint32_t room : header.roomOrder)
        data.U32(room);
    // The word numbers in this tail count as if the room list were empty. With 3 rooms the list
    // takes words 33 to 35, the ten zeros 36 to 45, and the speed is word 46. Both version
    // conditions must hold, otherwise the chunk ends with the room list.
    if (header.majorVersion >= 2 && header.formatVersion >= 14) {
        for (int word = 33; word < 43; ++word)
            data.U32(0);
        data.F32(header.gameSpeed);
    }
}

namespace {
uint32_t Bit(uint32_t flags, int bit) {
    return (flags >> bit) & 1;
}

void WriteOptionConstants(ChunkData& data, const std::vector<OptionConstant>& constants) {
    data.U32(static_cast<uint32_t>(constants.size()));
    for (const OptionConstant& constant : constants) {
        data.String(constant.name);
        data.String(constant.value);
    }
}

// Spreads the flag word over 35 words, one per flag and each 0 or 1, with the plain values in
// between. For example kOptionAltEnter, bit 9, becomes the word right after valueA. Bit 19 and the
// bits from 24 up have no word here, so kOptionSpatialIndex and kOptionBoxCompatibility leave no
// trace in this layout, and neither does layoutVersion.
void WriteOlderOptions(ChunkData& data, const OptionsRecord& o) {
    const uint32_t f = o.flags;
    const uint32_t words[35] = {Bit(f, 0),
                                Bit(f, 1),
                                Bit(f, 2),
                                Bit(f, 3),
                                Bit(f, 4),
                                o.scale,
                                Bit(f, 5),
                                Bit(f, 6),
                                o.windowColour,
                                Bit(f, 7),
                                o.colourDepth,
                                o.resolution,
                                o.refreshRate,
                                Bit(f, 8),
                                o.valueA,
                                Bit(f, 9),
                                Bit(f, 10),
                                Bit(f, 11),
                                Bit(f, 12),
                                Bit(f, 13),
                                Bit(f, 14),
                                o.valueB,
                                Bit(f, 15),
                                Bit(f, 16),
                                0,
                                0,
                                0,
                                Bit(f, 17),
                                o.valueD,
                                Bit(f, 18),
                                0,
                                Bit(f, 20),
                                Bit(f, 21),
                                Bit(f, 22),
                                Bit(f, 23)};
    for (uint32_t word : words)
        data.U32(word);
}

// Keeps the flags packed in one word. The first word has its top bit set, a value the older layout
// can't begin with, since its first word is flag bit 0 and therefore 0 or 1.
void WriteNewerOptions(ChunkData& data, const OptionsRecord& o) {
    const uint32_t words[15] = {0x80000000u,
                                o.layoutVersion,
                                o.flags,
                                0,
                                o.scale,
                                o.windowColour,
                                o.colourDepth,
                                o.resolution,
                                o.refreshRate,
                                o.valueA,
                                o.valueB,
                                0,
                                0,
                                0,
                                o.valueD};
    for (uint32_t word : words)
        data.U32(word);
}
} // namespace

void WriteOptions(PackageWriter& writer, const OptionsRecord& options) {
    ChunkData& data = writer.AddChunk("OPTN");
    if (options.olderLayout)
        WriteOlderOptions(data, options);
    else
        WriteNewerOptions(data, options);
    // The constants follow directly after the fixed words in both layouts, 35 words or 15.
    WriteOptionConstants(data, options.constants);
}

// The language count comes before the entry name count, although the names themselves are written
// ahead of the languages.
void WriteLanguages(PackageWriter& writer, const LanguageRecord& languages) {
    ChunkData& data = writer.AddChunk("LANG");
    data.U32(languages.headerWord);
    data.U32(static_cast<uint32_t>(languages.languages.size()));
    data.U32(static_cast<uint32_t>(languages.entryNames.size()));
    for (const std::string& name : languages.entryNames)
        data.OptionalString(name);
    for (const LanguageEntry& language : languages.languages) {
        data.OptionalString(language.name);
        data.OptionalString(language.region);
        // The loop runs over the entry names and not over the language's own values, so every
        // language has the same number of strings. With 3 entry names, a language holding 2 values
        // gets an empty third one, and one holding 4 loses its last.
        for (size_t i = 0; i < languages.entryNames.size(); ++i)
            data.OptionalString(i < language.values.size() ? language.values[i] : std::string());
    }
}

void WriteEmptyResourceChunk(PackageWriter& writer, const std::string& tag) {
    writer.AddChunk(tag).U32(0);
}

void WriteGlobalScripts(PackageWriter& writer, const std::vector<uint32_t>& codeIndices) {
    ChunkData& data = writer.AddChunk("GLOB");
    data.U32(static_cast<uint32_t>(codeIndices.size()));
    for (uint32_t index : codeIndices)
        data.U32(index);
}

// Needs exactly one label per entry, in the same order: the count comes from the entries, the
// reference table from the labels, and labels[i] is marked at entry i. The labels are passed in
// instead of made here because sprites, fonts and backgrounds refer to the same entries.
void WriteTexturePageEntries(PackageWriter& writer, const std::vector<TexturePageEntryRecord>& entries,
                             const std::vector<Label>& labels) {
    ChunkData& data = writer.AddChunk("TPAG");
    data.U32(static_cast<uint32_t>(entries.size()));
    for (Label label : labels)
        data.Ref(label);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexturePageEntryRecord& e = entries[i];
        // An entry is 22 bytes, so without this step every second one would start off a four-byte
        // boundary; two bytes of padding put them 24 bytes apart.
        data.Align(4);
        data.Mark(labels[i]);
        data.U16(e.x);
        data.U16(e.y);
        data.U16(e.width);
        data.U16(e.height);
        data.I16(e.xOffset);
        data.I16(e.yOffset);
        data.U16(e.targetWidth);
        data.U16(e.targetHeight);
        data.U16(e.frameWidth);
        data.U16(e.frameHeight);
        data.I16(e.textureIndex);
    }
}

// Lays the chunk out in three runs: the table of record references, the short records, then the
// PNG data. The records can name their blobs before these are placed because the blob labels are
// created up front.
void WriteTextures(PackageWriter& writer, const std::vector<TextureRecord>& textures, bool threeWordRecords) {
    ChunkData& data = writer.AddChunk("TXTR");
    data.U32(static_cast<uint32_t>(textures.size()));
    const std::vector<Label> records = data.RefsToNewLabels(textures.size());
    std::vector<Label> blobs;
    for (size_t i = 0; i < textures.size(); ++i)
        blobs.push_back(writer.NewLabel());
    for (size_t i = 0; i < textures.size(); ++i) {
        data.Mark(records[i]);
        data.U32(textures[i].flags);
        if (threeWordRecords) data.U32(textures[i].extra);
        data.Ref(blobs[i]);
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        // Aligning comes before marking, so that the label points at the first PNG byte and not at
        // the padding. Blobs have no length field here.
        data.Align(16);
        data.Mark(blobs[i]);
        data.Bytes(textures[i].png.data(), textures[i].png.size());
    }
}

// Nested lists, written depth first: all references of a list come before its first item, and each
// item is marked as it is reached. With two files the order is count 2, two references, the first
// file with its functions, then the second file with its own.
void WriteExtensions(PackageWriter& writer, const std::vector<ExtensionRecord>& extensions) {
    WriteResourceChunk(writer, "EXTN", extensions, [](ChunkData& data, const ExtensionRecord& extension) {
        data.OptionalString(extension.folderName);
        data.OptionalString(extension.name);
        data.OptionalString(extension.className);
        data.U32(static_cast<uint32_t>(extension.files.size()));
        const std::vector<Label> files = data.RefsToNewLabels(extension.files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            const ExtensionFileRecord& file = extension.files[i];
            data.Mark(files[i]);
            data.OptionalString(file.fileName);
            data.OptionalString(file.finalFunction);
            data.OptionalString(file.initFunction);
            data.I32(file.kind);
            data.U32(static_cast<uint32_t>(file.functions.size()));
            // The function references sit right behind their count, inside the file's record, so
            // the next file can only start after this file's last function.
            const std::vector<Label> functions = data.RefsToNewLabels(file.functions.size());
            for (size_t f = 0; f < functions.size(); ++f) {
                const ExtensionFunctionRecord& function = file.functions[f];
                data.Mark(functions[f]);
                data.OptionalString(function.name);
                data.I32(function.id);
                data.I32(function.kind);
                data.I32(function.returnType);
                data.OptionalString(function.externalName);
                data.U32(static_cast<uint32_t>(function.argTypes.size()));
                for (int32_t type : function.argTypes)
                    data.I32(type);
            }
        }
    });
}

// Unlike the texture chunk, this one has no table of record references: the name and data pairs
// follow the count directly, and the image bytes come after the last pair.
void WriteEmbeddedImages(PackageWriter& writer, const std::vector<EmbeddedImageRecord>& images) {
    ChunkData& data = writer.AddChunk("EMBI");
    std::vector<Label> blobs;
    for (size_t i = 0; i < images.size(); ++i)
        blobs.push_back(writer.NewLabel());
    data.U32(1);
    data.U32(static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        data.String(images[i].name);
        data.Ref(blobs[i]);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        data.Align(16);
        data.Mark(blobs[i]);
        data.Bytes(images[i].data.data(), images[i].data.size());
    }
}

// The match is exact and case-sensitive. This list is wider than the set of tags WritePackage has
// writers for, and WritePackage doesn't consult it: PATH, for one, is known here but is written as
// an empty resource chunk.
bool RunnerKnowsChunk(const std::string& tag) {
    static const std::set<std::string> known = {
        "GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH",
        "SCPT", "GLOB", "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "TPAG", "TXTR", "AUDO", "EMBI",
        "CODE", "FUNC", "STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"};
    return known.count(tag) != 0;
}

// CODE, VARI, FUNC and EMBI aren't in this order, so bytecode and embedded images in the contents
// stay out of a package written with it. Fonts, sprites and backgrounds come before the TPAG
// entries they refer to, which works through labels.
const std::vector<std::string>& GameChunkOrder() {
    static const std::vector<std::string> order = {"GEN8", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT",
                                                   "BGND", "PATH", "SCPT", "GLOB", "SHDR", "FONT", "TMLN",
                                                   "OBJT", "ROOM", "DAFL", "TPAG", "STRG", "TXTR", "AUDO"};
    return order;
}

bool WritePackage(const PackageContents& contents, const std::vector<std::string>& order,
                  std::vector<uint8_t>& out, std::string& error) {
    PackageWriter writer;
    const bool version2 = contents.header.majorVersion >= 2;
    const bool newerCode = contents.header.formatVersion >= 15;
    // Planned before any chunk is written because CODE, VARI and FUNC all work from the same
    // chains, whichever of them the order names first.
    const NameChains chains = PlanNameChains(writer, contents.code);
    // Shared by the CODE and VARI writers. Once one fails, the short-circuit skips the other, so
    // the first error message isn't overwritten. The remaining chunks are still built, but the
    // result is dropped at the end.
    bool written = true;
    std::vector<Label> entryLabels;
    for (size_t i = 0; i < contents.texturePageEntries.size(); ++i)
        entryLabels.push_back(writer.NewLabel());
    // The map only looks up writers by tag; its own sorting has no effect on the package. The
    // functions capture the locals above by reference, so they are valid only during this call. A
    // chunk whose tag is missing from the order is left out even if its records are filled.
    const std::map<std::string, std::function<void()>> writers = {
        {"GEN8", [&] { WriteHeader(writer, contents.header); }},
        {"OPTN", [&] { WriteOptions(writer, contents.options); }},
        {"LANG", [&] { WriteLanguages(writer, contents.languages); }},
        {"SCPT", [&] { WriteScripts(writer, contents.scripts); }},
        {"CODE", [&] { written = written && WriteCode(writer, contents.code, newerCode, chains, error); }},
        {"VARI",
         [&] { written = written && WriteVariables(writer, contents.names, chains, newerCode, error); }},
        {"FUNC", [&] { WriteFunctions(writer, chains, newerCode); }},
        {"GLOB", [&] { WriteGlobalScripts(writer, contents.globalScripts); }},
        {"TPAG", [&] { WriteTexturePageEntries(writer, contents.texturePageEntries, entryLabels); }},
        {"FONT", [&] { WriteFonts(writer, contents.fonts, entryLabels); }},
        {"TXTR", [&] { WriteTextures(writer, contents.textures, version2); }},
        {"EMBI", [&] { WriteEmbeddedImages(writer, contents.embeddedImages); }},
        {"SPRT", [&] { WriteSprites(writer, contents.sprites, entryLabels); }},
        {"SHDR", [&] { WriteShaders(writer, contents.shaders); }},
        {"EXTN", [&] { WriteExtensions(writer, contents.extensions); }},
        {"BGND", [&] { WriteBackgrounds(writer, contents.backgrounds, entryLabels, version2); }},
        {"OBJT", [&] { WriteObjects(writer, contents.objects, contents.header.formatVersion); }},
        {"TMLN", [&] { WriteTimeLines(writer, contents.timeLines); }},
        {"ROOM", [&] { WriteRooms(writer, contents.rooms, contents.header.formatVersion); }},
        {"SOND", [&] { WriteSounds(writer, contents.sounds); }},
        {"AGRP", [&] { WriteAudioGroups(writer, contents.audioGroups); }},
        {"AUDO", [&] { WriteAudioData(writer, contents.audioData); }},
        {"STRG", [&] { writer.AddStringChunk(); }},
        {"DAFL", [&] { writer.AddChunk("DAFL"); }},
    };
    for (const std::string& tag : order) {
        // The three header tags share one writer, stored under GEN8, and WriteHeader takes the
        // real tag from the record. The check keeps order and record in step: GEN7 in the order
        // with the default header tag GEN8 ends with an error before that chunk is added.
        const bool header = tag == "GEN8" || tag == "GEN7" || tag == "GENL";
        if (header && tag != contents.header.tag) {
            error = "the chunk order names " + tag + " but the header tag is " + contents.header.tag;
            return false;
        }
        auto found = writers.find(header ? "GEN8" : tag);
        if (found != writers.end())
            found->second();
        else
            WriteEmptyResourceChunk(writer, tag);
    }
    // After a failed CODE or VARI, Write isn't called and the error already holds that writer's
    // message; otherwise success depends on Write itself.
    return written && writer.Write(out, error);
}

int AddTexturePage(PackageContents& contents, std::vector<uint8_t> png, uint16_t size) {
    TexturePageEntryRecord entry;
    entry.width = entry.height = entry.targetWidth = entry.targetHeight = size;
    entry.frameWidth = entry.frameHeight = size;
    // Taken before the texture is added, so the current count is the new page's index: 0 for the
    // first page. The field is a signed 16-bit number, which holds indices up to 32767.
    entry.textureIndex = static_cast<int16_t>(contents.textures.size());
    contents.textures.push_back({0, 0, std::move(png)});
    contents.texturePageEntries.push_back(entry);
    // This is the index among page entries, not among textures. The two differ as soon as the
    // contents hold several entries for one page.
    return static_cast<int>(contents.texturePageEntries.size()) - 1;
}

// Splits the colour from its highest byte down, repeating every four bytes: 0xDC00EEFF gives DC,
// 00, EE, FF, shifted by 24, 16, 8 and 0. A width or height of 0 gives an empty result, as
// EncodePng refuses it.
std::vector<uint8_t> SolidPng(uint32_t width, uint32_t height, uint32_t rgba) {
    std::vector<uint8_t> pixels(size_t{width} * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(rgba >> (24 - 8 * (i % 4)));
    return EncodePng(width, height, pixels);
}

} // namespace packer
