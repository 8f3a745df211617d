#pragma once
// The package's records as plain values, and the functions that write each chunk from them.

#include "tools/packer/CodeRecords.h"
#include "tools/packer/FontRecords.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/PackageWriter.h"
#include "tools/packer/RoomRecords.h"
#include "tools/packer/ScriptRecords.h"
#include "tools/packer/ShaderRecords.h"
#include "tools/packer/SoundRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace packer {

// GEN8 (or GEN7, GENL): word n of the chunk at byte 4n.
struct HeaderRecord {
    std::string tag = "GEN8";
    uint8_t debugDisabled = 1;
    uint8_t formatVersion = 16;
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> identifier{};
    std::string projectName = "Brisella";
    uint32_t majorVersion = 1;
    uint32_t windowWidth = 960;
    uint32_t windowHeight = 540;
    uint32_t infoFlags = 0x8A2;
    std::string displayName = "Brisella";
    uint64_t featureMask = ~uint64_t{0};
    uint32_t steamAppId = 0;
    std::vector<uint32_t> roomOrder;
    float gameSpeed = 60.0f; // written only by version-2 packages of format 14 and later
};

struct OptionConstant {
    std::string name;
    std::string value;
};

// OPTN. The flag word uses the newer layout's bit numbers; the older layout spreads them over words.
struct OptionsRecord {
    bool olderLayout = false;
    uint32_t layoutVersion = 2;
    uint32_t flags = 0;
    uint32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    uint32_t colourDepth = 0;
    uint32_t resolution = 0;
    uint32_t refreshRate = 0;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint32_t valueD = 0;
    std::vector<OptionConstant> constants;
};

// Flag bits of the newer OPTN layout.
enum OptionFlag : uint32_t {
    kOptionFullScreen = 1u << 0,
    kOptionNewAudio = 1u << 2,
    kOptionShowCursor = 1u << 4,
    kOptionChangeResolution = 1u << 7,
    kOptionAltEnter = 1u << 9,
    kOptionPauseInactive = 1u << 15,
    kOptionErrorsFatal = 1u << 21,
    kOptionSpatialIndex = 1u << 26,
    kOptionBoxCompatibility = 1u << 27,
};

struct LanguageEntry {
    std::string name;
    std::string region;
    std::vector<std::string> values; // one per entry name
};

// LANG.
struct LanguageRecord {
    uint32_t headerWord = 1;
    std::vector<std::string> entryNames;
    std::vector<LanguageEntry> languages;
};

// One TPAG entry (22 bytes). textureIndex is the index of a TXTR record.
struct TexturePageEntryRecord {
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0;
    uint16_t targetWidth = 0, targetHeight = 0;
    uint16_t frameWidth = 0, frameHeight = 0;
    int16_t textureIndex = 0;
};

// One TXTR record: a complete PNG file.
struct TextureRecord {
    uint32_t flags = 0;
    uint32_t extra = 0; // written only in the three-word layout of version-2 packages
    std::vector<uint8_t> png;
};

// EXTN: an extension package with its files and their functions.
struct ExtensionFunctionRecord {
    std::string name, externalName;
    int32_t id = 0, kind = 0, returnType = 2;
    std::vector<int32_t> argTypes; // 1 a text, 2 a number
};

struct ExtensionFileRecord {
    std::string fileName, finalFunction, initFunction;
    int32_t kind = 2; // a script file
    std::vector<ExtensionFunctionRecord> functions;
};

struct ExtensionRecord {
    bool empty = false;
    std::string folderName, name, className;
    std::vector<ExtensionFileRecord> files;
};

struct EmbeddedImageRecord {
    std::string name;
    std::vector<uint8_t> data;
};

void WriteHeader(PackageWriter& writer, const HeaderRecord& header);
void WriteOptions(PackageWriter& writer, const OptionsRecord& options);
void WriteLanguages(PackageWriter& writer, const LanguageRecord& languages);
// A resource chunk with no records: a count of 0.
void WriteEmptyResourceChunk(PackageWriter& writer, const std::string& tag);
// GLOB: a count and the code indices of the global scripts.
void WriteGlobalScripts(PackageWriter& writer, const std::vector<uint32_t>& codeIndices);
// TPAG; the labels (one per entry) let records written earlier refer to the entries.
void WriteTexturePageEntries(PackageWriter& writer, const std::vector<TexturePageEntryRecord>& entries,
                             const std::vector<Label>& labels);
// TXTR: PNG blobs placed one after the other in record order.
void WriteTextures(PackageWriter& writer, const std::vector<TextureRecord>& textures, bool threeWordRecords);
void WriteExtensions(PackageWriter& writer, const std::vector<ExtensionRecord>& extensions);
// EMBI: version 1, a count, then {name, data} references.
void WriteEmbeddedImages(PackageWriter& writer, const std::vector<EmbeddedImageRecord>& images);

// The chunk order of the game's package.
const std::vector<std::string>& GameChunkOrder();
// Whether the runner reads (or knowingly passes over) a chunk of that tag; any other fails its load.
bool RunnerKnowsChunk(const std::string& tag);

// Everything a package holds that this writer knows records for.
struct PackageContents {
    HeaderRecord header;
    OptionsRecord options;
    LanguageRecord languages;
    std::vector<ScriptRecord> scripts;
    std::vector<CodeRecord> code; // bytecode by code index; only written when the order names CODE
    BytecodeNames names;          // what VARI declares
    std::vector<uint32_t> globalScripts;
    std::vector<TexturePageEntryRecord> texturePageEntries;
    std::vector<TextureRecord> textures;
    std::vector<EmbeddedImageRecord> embeddedImages;
    std::vector<SpriteRecord> sprites;
    std::vector<FontRecord> fonts;
    std::vector<BackgroundRecord> backgrounds;
    std::vector<ShaderRecord> shaders;
    std::vector<ExtensionRecord> extensions;
    std::vector<ObjectRecord> objects;
    std::vector<TimeLineRecord> timeLines;
    std::vector<RoomRecord> rooms;
    std::vector<SoundRecord> sounds;
    std::vector<std::string> audioGroups;
    std::vector<SoundData> audioData;
};

// Writes the chunks in the given order; a tag without records here becomes an empty resource chunk,
// DAFL an empty chunk. False with a message when the order and the header tag disagree.
bool WritePackage(const PackageContents& contents, const std::vector<std::string>& order,
                  std::vector<uint8_t>& out, std::string& error);

// A texture page of one colour (RGBA bytes), as a PNG.
std::vector<uint8_t> SolidPng(uint32_t width, uint32_t height, uint32_t rgba);
// Adds a texture page holding the PNG and one page entry covering its top-left size x size pixels;
// the entry's index.
int AddTexturePage(PackageContents& contents, std::vector<uint8_t> png, uint16_t size);

} // namespace packer
