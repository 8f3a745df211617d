/*
 * Finds the game package, puts a writable copy of it in memory and hands its chunks to the loaders
 * of the asset types. RunnerLoadGame comes first: it settles the package's name, reads the side
 * files next to it and leaves the bytes in PackageStart and PackageSize. LoadGameData then walks
 * those bytes through ProcessChunks, where a tag table picks the reader for each chunk. Readers
 * share PackageHeader and Options, so what an early chunk sets steers how later ones are read.
 * Asset tables may point into the bytes, so FreeGameData empties them before it releases the
 * package.
 */
#include "Runner/Runner_Form.h"

#include "Background/Background_Main.h"
#include "Base/IniFile.h"
#include "Code/CCode.h"
#include "Code/Code_Bytecode.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Extension/Extension_Load.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Shader_Main.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Javascript/JS_Global.h"
#include "Language/Language_Manager.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Particle/ParticleSystem.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Value/CompiledGameInfo.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Runner/VellmarkM.h"
#include "Script/Script_Load.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Support/Support_FileM.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"
#include "Timeline/Timeline_Main.h"
#include "Variable/Variable_Global.h"
#include "host/dialogs/Dialogs.h"
#include "host/dl/Dl.h"

#include <cstdlib>
#include <cstring>
#include <memory>

uint32_t GlobalScriptCount = 0;
const uint8_t* GlobalScriptList = nullptr;
bool OrientationAllowed[4] = {};
DebugInfoTables DebugInfo;
std::string FirstGamePath;

namespace {

// Made by RunnerLoadGame and dropped by FreeGameData, so pointers taken from it last for one
// package load.
std::unique_ptr<CompiledGameInfo> g_compiledGame;
bool PackageMapped = false; // PackageStart is a mapped copy of the embedded package, not a block
// FreeGameData leaves this object alone, so it outlives a game switch and ReadOptionsIni can find
// the first game's options again.
IniFile* g_optionsIni = nullptr;
// Meaningful only while g_hasTexturePages is true; ResetAssetTables clears the two together.
PackageChunk g_texturePages;
bool g_hasTexturePages = false;

// ---- Header ----

bool HeaderText(const PackageChunk& header, uint32_t word, std::string& out) {
    // Two steps: the header word with this index holds an offset, and the text lies at that
    // offset. A null text becomes an empty string, while a missing word or a bad offset gives
    // false and leaves out untouched.
    uint32_t offset = 0;
    const char* text = nullptr;
    if (!header.Word(word, offset) || !header.Text(offset, text)) return false;
    out = text ? text : "";
    return true;
}

// ---- Chunk dispatch ----

bool ReadGlobalScripts(const PackageChunk& chunk) {
    uint32_t count;
    // The count word and the entries must all fit: a count of 3 needs (3 + 1) * 4 = 16 bytes. The
    // sum is done in 64 bits because a huge count would wrap in 32 and pass the test.
    if (!chunk.Word(0, count) || (uint64_t{count} + 1) * 4 > chunk.Length())
        return Package_ReportDamage(chunk, "global script list out of bounds");
    GlobalScriptCount = count;
    // Points straight into the package bytes, nothing is copied, so the list dies with the
    // package.
    GlobalScriptList = chunk.Data() + 4;
    return true;
}

// The texture reader needs this chunk as well as its own, so it is only remembered here until TXTR
// arrives.
bool KeepTexturePages(const PackageChunk& chunk) {
    g_texturePages = chunk;
    g_hasTexturePages = true;
    return true;
}

bool ReadTextures(const PackageChunk& chunk) {
    // Chunks are read in file order, so a texture chunk that comes before the texture pages gets
    // null here.
    return TXTR_Load(chunk, g_hasTexturePages ? &g_texturePages : nullptr);
}

// The sound, group and sound-data readers each test Options.newAudio when their chunk comes up, so
// the flag has to hold its final value before the first of them for all three to feed the same
// audio system.
bool ReadSounds(const PackageChunk& chunk) {
    return Options.newAudio ? Audio_Load(chunk) : Sound_Init(chunk);
}
bool ReadAudioGroups(const PackageChunk& chunk) {
    // The older sound system has no use for groups, so the chunk counts as read.
    return Options.newAudio ? AudioGroup_Load(chunk) : true;
}
bool ReadSoundData(const PackageChunk& chunk) {
    return Options.newAudio ? Audio_WAVs(chunk, 0) : Wave_Init(chunk);
}
// The package's own particle shapes are among its embedded images.
bool ReadEmbeddedImages(const PackageChunk& chunk) {
    const bool read = EMBI_Load(chunk);
    Particle_LoadShapes(chunk);
    // The shapes are loaded whatever EMBI_Load answered, but the result passed on is that of the
    // images.
    return read;
}
bool ReadOldHeader(const PackageChunk& chunk) {
    // Set before the call because GEN8_ReadHeader starts from a copy of PackageHeader, which
    // carries this kind through to the finished header.
    PackageHeader.kind = 700;
    return GEN8_Load(chunk);
}
// For chunks that are known but need no work in this pass. Without a table entry they would count
// as unknown and fail the load.
bool Ignore(const PackageChunk&) {
    return true;
}

// Ties a chunk tag to the function that reads it; all readers share one signature so that
// ProcessChunks can call them alike.
struct ChunkReader {
    uint32_t tag;
    bool (*read)(const PackageChunk&);
};

// The order of the rows has no effect on loading, since chunks are read in the order of the file.
// A new kind of chunk needs a row here, even if only with Ignore.
const ChunkReader kChunkReaders[] = {
    {Package_Tag("GEN8"), GEN8_Load},
    {Package_Tag("GEN7"), ReadOldHeader},
    {Package_Tag("GENL"), ReadOldHeader},
    {Package_Tag("OPTN"), OPTN_Load},
    {Package_Tag("LANG"), LANG_Load},
    {Package_Tag("EXTN"), EXTN_Load},
    {Package_Tag("SOND"), ReadSounds},
    {Package_Tag("AGRP"), ReadAudioGroups},
    {Package_Tag("SPRT"), SPRT_Load},
    {Package_Tag("BGND"), BGND_Load},
    {Package_Tag("PATH"), PATH_Load},
    {Package_Tag("SCPT"), SCPT_Load},
    {Package_Tag("GLOB"), ReadGlobalScripts},
    {Package_Tag("SHDR"), SHDR_Load},
    {Package_Tag("FONT"), FONT_Load},
    {Package_Tag("TMLN"), TMLN_Load},
    {Package_Tag("OBJT"), OBJT_Load},
    {Package_Tag("ROOM"), ROOM_Load},
    {Package_Tag("TPAG"), KeepTexturePages},
    {Package_Tag("TXTR"), ReadTextures},
    {Package_Tag("AUDO"), ReadSoundData},
    {Package_Tag("EMBI"), ReadEmbeddedImages},
    {Package_Tag("CODE"), LoadCodeChunk},
    {Package_Tag("FUNC"), BindFunctionReferences},
    {Package_Tag("STRG"), Ignore},
    {Package_Tag("VARI"), Ignore},
    {Package_Tag("DAFL"), Ignore},
    {Package_Tag("HELP"), Ignore},
    {Package_Tag("RASP"), Ignore},
    {Package_Tag("PSPS"), Ignore},
    {Package_Tag("STAT"), Ignore},
};

// Null means that the tag is not in the table, which ProcessChunks reports as damage.
const ChunkReader* FindChunkReader(uint32_t tag) {
    for (const ChunkReader& reader : kChunkReaders)
        if (reader.tag == tag) return &reader;
    return nullptr;
}

// The tables that hold pointers into the package: emptied before a load and when it is freed.
void ResetAssetTables() {
    Audio_Reset();
    AudioGroup_Reset();
    Sound_Reset();
    Sprite_Reset();
    Background_Reset();
    TextureHandle_ForgetAll();
    Path_Reset();
    Script_FreeAll();
    Font_Reset();
    TimeLine_Reset();
    Object_Reset();
    Room_Reset();
    // Cameras belong to the package read: the registry starts again with the default camera.
    g_CameraManager.Clear();
    Camera_ClearMatrixCache();
    Camera_CreateInternalViewCamera();
    Shader_Reset();
    Extension_Reset();
    Language_Free();
    EmbeddedImage_Reset();
    Particle_ForgetShapes();
    // Count and list are cleared together, so nobody walks the old count over a null list.
    GlobalScriptCount = 0;
    GlobalScriptList = nullptr;
    // Without this, a package that has textures but no texture pages would be given the pages of
    // the package before it.
    g_texturePages = PackageChunk();
    g_hasTexturePages = false;
}

// ---- Locating the package ----

enum class PackageSource { None, Embedded, ReadLocation, SaveArea };

// The folders taken from the package path (GamePackagePath): the working directory when none is set
// yet, and the game folder, from which the game's own files (the package too) are read wherever the
// runner was started.
void NotePackageFolders() {
    Variable_InitWorkingDirectory(GamePackagePath.c_str());
    // The remembered folder is dropped first, so that the next line passes on the folder of the
    // current path and not that of an earlier package.
    GameDirectory_Forget();
    LoadSave_SetGameDirectory(GetGameDirectory());
}

// Runs one of the LoadSave name functions on a zero-filled buffer of 4096 bytes; when it fails,
// the name is used as it was given.
std::string MappedName(bool (*map)(char*, int, const char*), const std::string& name) {
    std::string out(4096, '\0');
    if (!map(out.data(), static_cast<int>(out.size()), name.c_str())) return name;
    // Cuts the string at its first zero byte; otherwise it would keep its full 4096 characters and
    // compare or join wrongly.
    out.resize(strlen(out.c_str()));
    return out;
}

void ReportMissingPackage() {
    char text[1100];
    // The path is cut at 1024 characters: with the 23 in front and the closing zero that makes
    // 1048 bytes, which fits the buffer.
    snprintf(text, sizeof text, "Unable to find game!!: %.1024s", GamePackagePath.c_str());
    host::ShowMessage(kRunnerMessageCaption, text);
    // A launched game ends by itself and the runner lives on, so control goes back to
    // RunnerLoadGame. Otherwise the process stops with exit code 1.
    if (RunnerLaunchedGame) {
        Run_EndGame();
        return;
    }
    EndProcessNow(1);
}

// Where the package comes from; ends the process when there is none and no launched game to end.
PackageSource ChoosePackage(std::string& name) {
    // The sources are tried in a fixed order: the test switch, the package inside the program, the
    // path already set, and last the dialog.
    if (!TestSwitches.package.empty()) {
        name = TestSwitches.package;
        return PackageSource::ReadLocation;
    }
    if (g_compiledGame->packageAddress) {
        // An embedded package goes by the program's own path, so options.ini and the debug file
        // are looked for beside the program.
        name = GetExecutablePath();
        return PackageSource::Embedded;
    }
    if (!GamePackagePath.empty()) {
        // The folders must be known before the lookup below, which may depend on the game folder.
        NotePackageFolders();
        if (LoadSave_BundleFileExists(GamePackagePath.c_str())) {
            name = MappedName(LoadSave_GetBundleFileName, GamePackagePath);
            return PackageSource::ReadLocation;
        }
        // Nothing checks here that the file exists in the save area; if it does not, the read in
        // ReadPackageBytes fails and the missing package is reported there.
        name = MappedName(LoadSave_GetSaveFileName, GamePackagePath);
        return PackageSource::SaveArea;
    }
    // A headless run has nobody to answer a dialog, so it goes straight on to ending.
    if (!CommandLine.headless) {
        name = OpenGameFileDialog();
        if (!name.empty()) return PackageSource::ReadLocation;
    }
    if (RunnerLaunchedGame) {
        Run_EndGame();
        return PackageSource::None;
    }
    EndProcessNow(1);
}

void ReadOptionsIni(const std::string& name) {
    // The last slash marks the folder, and a backslash counts only when the name has no slash.
    // "/games/one/data.bin" leads to "/games/one/options.ini"; a bare file name has no folder, and
    // no options are read.
    size_t separator = name.find_last_of('/');
    if (separator == std::string::npos) separator = name.find_last_of('\\');
    StartupLog->Output("QQG Game launching. Game file: %s\n", name.c_str());
    if (separator == std::string::npos) return;
    std::string path = name.substr(0, separator) + "/options.ini";
    StartupLog->Output("Checking if INIFile exists at %s\n", path.c_str());
    if (!FileExists(path.c_str())) return;
    StartupLog->Output("INIFile %s Exists, loading....\n", path.c_str());
    IniFile* ini = IniFile_Open(path.c_str(), true);
    // A launched game runs under the options the first game loaded: its own file is opened, then
    // discarded. In other cases the new object replaces the old one, which is deleted first.
    if (RunnerLaunchedGame && g_optionsIni) {
        IniFile_Delete(ini);
    } else if (ini) {
        if (g_optionsIni) IniFile_Delete(g_optionsIni);
        g_optionsIni = ini;
    }
    IO_LoadVirtualButtons(g_optionsIni);
    Options_ReadDefaultSection(g_optionsIni);
}

void ReadDebugInfoFile(const std::string& name) {
    std::string path = DebugInfo_FileName(name);
    if (!LoadSave_BundleFileExists(path.c_str())) return;
    int size = 0;
    auto* bytes = static_cast<uint8_t*>(LoadSave_ReadBundleFile(path.c_str(), &size));
    // LoadDebugInfo takes over the block, so it must not be freed here.
    if (bytes) LoadDebugInfo(bytes, static_cast<uint32_t>(size));
}

bool ReadPackageBytes(PackageSource source, const std::string& name) {
    StartupLog->Output("Reading File %s\n", name.c_str());
    if (source == PackageSource::Embedded) {
        // Loaders patch package bytes, so every pass works on a fresh copy of the read-only original:
        // mapped from the program's file where it can be, so that only the pages patched are copied.
        PackageSize = g_compiledGame->packageSize;
        PackageStart =
            static_cast<uint8_t*>(host::ImageCopy_Map(g_compiledGame->packageAddress, PackageSize));
        // FreeGameData needs this flag to know whether to release a mapping or free an allocated
        // block.
        PackageMapped = PackageStart != nullptr;
        if (!PackageMapped) PackageStart = static_cast<uint8_t*>(VEL_ALLOC(PackageSize, false));
        // Only an allocated block needs filling; a mapping already shows the package.
        if (PackageStart && !PackageMapped) memcpy(PackageStart, g_compiledGame->packageAddress, PackageSize);
        return PackageStart != nullptr;
    }
    if (source == PackageSource::None) return false;
    int size = 0;
    PackageStart = static_cast<uint8_t*>(LoadSave_ReadFile(name.c_str(), &size));
    if (!PackageStart) {
        ErrorConsole->Output("FAILED to load File %s\n", name.c_str());
        return false;
    }
    PackageSize = static_cast<uint32_t>(size);
    StartupLog->Output("Loaded File %s(%d)\n", name.c_str(), size);
    return true;
}

// The result says whether the key exists, not what it is set to; out keeps its old value when the
// key is missing. The value is read as a number, so "1" and "2" give true, while "0" and a word
// such as "True" give false.
bool IniFlag(IniFile* ini, const char* section, const char* key, bool& out) {
    const char* value = IniFile_ReadString(ini, section, key, nullptr);
    if (!value) return false;
    out = atoi(value) != 0;
    return true;
}

// Accepts the exact words "True" and "False" as well as numbers. Case counts: "true" falls through
// to atoi, which makes it 0 and so false. A missing key leaves the setting as it was.
void ReadOrientation(IniFile* ini, const char* key, bool& allowed) {
    const char* value = IniFile_ReadString(ini, "DEFAULT", key, nullptr);
    if (!value) return;
    if (strcmp(value, "True") == 0)
        allowed = true;
    else if (strcmp(value, "False") == 0)
        allowed = false;
    else
        allowed = atoi(value) != 0;
}

} // namespace

// ---- Header ----

bool GEN8_ReadHeader(const PackageChunk& header) {
    // The fields are gathered in a copy and stored at the very end, so a damaged header leaves
    // PackageHeader as it was. Fields that this package does not set keep their earlier values.
    GameHeader read = PackageHeader;
    uint32_t w[12];
    for (uint32_t i = 0; i < 12; ++i)
        if (!header.Word(i, w[i])) return Package_ReportDamage(header, "header too short");
    // The first word packs two fields: 0x1001 gives 1 for debugDisabled from the low byte and
    // format version 16 from the byte above it.
    read.debugDisabled = static_cast<uint8_t>(w[0]);
    read.formatVersion = (w[0] >> 8) & 0xFF;
    if (!HeaderText(header, 2, read.configName) || !HeaderText(header, 10, read.projectName))
        return Package_ReportDamage(header, "header text out of bounds");
    read.lastInstanceId = static_cast<int32_t>(w[3]);
    read.lastTileId = static_cast<int32_t>(w[4]);
    read.gameId = static_cast<int32_t>(w[5]);
    // Byte 24 is where word 6 starts; the identifier is taken as raw bytes.
    memcpy(read.identifier, header.Data() + 24, sizeof read.identifier);
    read.majorVersion = static_cast<int32_t>(w[11]);
    if (read.formatVersion >= 8) {
        uint32_t width, height, flags;
        if (!header.Word(15, width) || !header.Word(16, height) || !header.Word(17, flags))
            return Package_ReportDamage(header, "header too short");
        // A window needs a size, and the size is kept as a signed whole number.
        if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
            return Package_ReportDamage(header, "window size out of range");
        read.windowWidth = static_cast<int32_t>(width);
        read.windowHeight = static_cast<int32_t>(height);
        // The full-screen bit is removed from the stored flags, so everything that later looks at
        // infoFlags sees a windowed game.
        read.infoFlags = CommandLine.windowed ? flags & ~kInfoFullScreen : flags;
        read.objectStyle = (read.infoFlags & kInfoObjectStyle) != 0;
    }
    read.displayName.clear();
    uint32_t word;
    // A header too short to have word 25 just leaves the display name empty. If the word is there,
    // a bad offset in it is damage.
    if (read.formatVersion >= 10 && header.Word(25, word) && !HeaderText(header, 25, read.displayName))
        return Package_ReportDamage(header, "header text out of bounds");
    // Every bit set stands in when the package has no mask of its own. Otherwise word 28 gives the
    // low half and word 29 the high one: 1 and 2 make 0x200000001.
    read.featureMask = ~uint64_t{0};
    uint32_t low, high;
    if (read.formatVersion >= 12 && header.Word(28, low) && header.Word(29, high))
        read.featureMask = uint64_t{high} << 32 | low;
    if (read.formatVersion >= 13 && header.Word(30, word)) read.steamAppId = word;
    read.steamServices = (read.infoFlags & kInfoSteam) != 0 || RunnerLaunchedGame;
    read.newerCodeLayout = read.formatVersion >= 15;
    read.gameSpeed = 0.0f;
    uint32_t roomCount, speedBits;
    // The speed lies behind data whose length grows with the room count: with 5 rooms it is word
    // 48. Holding the count below a quarter of the chunk length also stops 43 + roomCount from
    // wrapping. The word's bits are copied as a float, not converted as a number.
    if (read.formatVersion >= 14 && read.majorVersion >= 2 && header.Word(32, roomCount) &&
        roomCount < header.Length() / 4 && header.Word(43 + roomCount, speedBits))
        memcpy(&read.gameSpeed, &speedBits, sizeof read.gameSpeed);
    PackageHeader = std::move(read);
    return true;
}

// The header must be stored first, since the id counters and the speed test below read
// PackageHeader.
bool GEN8_Load(const PackageChunk& header) {
    if (!GEN8_ReadHeader(header)) return false;
    SetLastInstanceId(PackageHeader.lastInstanceId);
    SetLastTileId(PackageHeader.lastTileId);
    if (!Room_LoadOrder(header)) return false;
    // A speed of 0 means that the header gave none, and the timer keeps its rate.
    if (PackageHeader.formatVersion >= 14 && PackageIsVersion2 && PackageHeader.gameSpeed > 0.0f)
        Timer_SetFPS(&GameTimer, PackageHeader.gameSpeed);
    return true;
}

bool LoadCodeChunk(const PackageChunk& chunk) {
    uint32_t count;
    std::vector<uint32_t> entries;
    if (!chunk.OffsetList(0, count, entries)) return Package_ReportDamage(chunk, "code list out of bounds");
    for (uint32_t entry : entries) {
        // A zero offset marks an empty slot in the list, not damage.
        if (entry == 0) continue;
        // The record size depends on the layout: 20 bytes for a newer entry, whose word at byte 16
        // is tested below, and 8 for an older one.
        uint8_t* record = chunk.Record(entry, PackageHeader.newerCodeLayout ? 20 : 8);
        if (!record) return Package_ReportDamage(chunk, "code entry out of bounds");
        // A newer entry that shares another's bytecode has none of its own to check.
        if (PackageHeader.newerCodeLayout && Package_ReadU32(record + 16) != 0) continue;
        uint64_t bytecode;
        uint32_t length;
        if (!Code_EntryBytecode(chunk.File(), chunk.FileSize(), entry, &bytecode, &length))
            return Package_ReportDamage(chunk, "code entry out of bounds");
        // Older code is rewritten in place inside the package, which is why the bytes must be a
        // writable copy. It must happen once per copy.
        if (!PackageHeader.newerCodeLayout && !Code_TranslateOlderOpcodes(chunk.File() + bytecode, length))
            return Package_ReportDamage(chunk, "instruction runs past the end of its code");
    }
    return true;
}

// ---- Second pass ----

bool LoadGameData() {
    StartupLog->Output("LoadGameData()\n");
    // Damage the first pass found fails the load; its message has been printed already.
    if (Package_Damaged()) return false;
    // ProcessChunks clears the damage mark near its start, so the check above has to stay in front
    // of this call.
    return ProcessChunks(PackageStart, PackageSize);
}

bool ProcessChunks(uint8_t* start, uint32_t size) {
    StartupLog->Output("initialise everything!\n");
    // The tables are emptied before the null test below, so even a load without a package leaves
    // no old assets behind.
    ResetAssetTables();
    OPTN_SetDefaults();
    Package_ClearDamage();
    if (!start) return false;
    // A package that binds its own names (its variable chunk did, in the first pass) keeps them.
    const CompiledGameInfo* compiledNames = CodeTables.namesBound ? nullptr : g_compiledGame.get();
    // This call and Code_BindAfterChunks enclose the walk and must be given the same
    // compiledNames.
    Code_BindBeforeChunks(compiledNames);
    JS_Library_Reset();
    // A bad frame makes the final result false but does not stop the walk, so the readers still
    // get the chunks that can be reached.
    bool result = Package_CheckFrame(start, size);

    ChunkWalker walker(start, size);
    PackageChunk chunk;
    while (walker.Next(chunk)) {
        StartupLog->Output("Process Chunk: %s   %d\n", chunk.TagText(), static_cast<int>(chunk.Length()));
        // Empty chunks are passed over before the tag lookup, so an unknown tag with no data does
        // no harm.
        if (chunk.Length() == 0) continue;
        const ChunkReader* reader = FindChunkReader(chunk.Tag());
        if (!reader) {
            DebugConsole->Output("unknown Chunk %s:%d\n", chunk.TagText(), static_cast<int>(chunk.Tag()));
            // The debug console is silent when headless; the error console still reaches the caller.
            result = Package_ReportDamage(chunk, "unknown chunk");
            continue;
        }
        // The reader's answer is dropped and the walk goes on; damage that it reported counts
        // through Package_Damaged at the end.
        reader->read(chunk);
    }
    if (walker.Damaged()) Package_ReportDamage(chunk, "chunk runs past the end of the package");
    // The library names its properties in the variable-name tables, which the variable chunk makes anew: it
    // is set up once every chunk is read.
    if (PackageHeader.objectStyle) {
        JS_Library_Setup();
        JS_CreateResourceObject();
    }
    char bindingError[1024];
    Code_RetakePackageBytecode();
    if (!Code_BindAfterChunks(compiledNames, bindingError, sizeof bindingError)) {
        Code_ReportLoadError(bindingError);
        return false;
    }
    // Joins both kinds of failure: those seen by this function and those recorded by the readers.
    return result && !Package_Damaged();
}

void FreeGameData() {
    RTree_Free();
    // Has to come before the package bytes are released, as the tables hold pointers into them.
    ResetAssetTables();
    Package_ClearDamage();
    Code_FreeGlobalObject();
    Variable_ResetBytecodeNames();
    // The range is withdrawn while the bytes still exist, so it never covers released memory.
    MemoryManager_SetPackageRange(nullptr, 0);
    // The code tables point into the package: a later load that reads them must not find the old one's.
    CodeTables = PackageCodeTables();
    if (PackageMapped)
        host::ImageCopy_Release(PackageStart, PackageSize);
    else
        MemoryManager_Free(PackageStart);
    // Flag, pointer and size go back to their starting values together, so a second call does not
    // release the same package again.
    PackageMapped = false;
    PackageStart = nullptr;
    PackageSize = 0;
    g_compiledGame.reset();
    MemoryManager_Free(DebugInfo.bytes);
    DebugInfo = DebugInfoTables();
}

// ---- Locating the package ----

const CompiledGameInfo* Runner_CompiledGame() {
    return g_compiledGame.get();
}

std::string OpenGameFileDialog() {
    host::DialogRequest request;
    request.kind = host::DialogKind::OpenFile;
    request.filter = "All Files (*.*)|*.*";
    const host::DialogAnswer answer = host::Dialog_Run(request);
    // The chosen path stays UTF-8: every name is kept as it was chosen.
    return answer.ok ? answer.text : std::string();
}

bool RunnerLoadGame() {
    StartupLog->Output("RunnerLoadGame: %s\n", GamePackagePath.c_str());
    // Whatever an earlier game left is freed before the new descriptor is made, because
    // FreeGameData also resets g_compiledGame.
    FreeGameData();
    g_compiledGame = std::make_unique<CompiledGameInfo>();
    GetCompiledGameInfo(g_compiledGame.get());
    Code_SetCompiledGame(*g_compiledGame);
    // The command line wins over options.ini: Options_ReadWindowsSection leaves SleepMargin alone
    // when this flag is set.
    if (CommandLine.sleepMarginGiven) SleepMargin = CommandLine.sleepMargin;

    std::string name;
    PackageSource source = ChoosePackage(name);
    StartupLog->Output("RunnerLoadGame() - %s\n", name.c_str());
    if (source != PackageSource::None) {
        // From here on the path is the one really chosen, so the folders are noted again: the
        // dialog or the test switch may have picked another folder.
        GamePackagePath = name;
        NotePackageFolders();
        ReadOptionsIni(name);
        ReadDebugInfoFile(name);
    }
    if (!ReadPackageBytes(source, name)) {
        ReportMissingPackage();
        return false;
    }
    MemoryManager_SetPackageRange(PackageStart, PackageSize);
    // The size test keeps the comparison inside the package. Either byte order of the tag is
    // recognised, and the outcome affects nothing but the log.
    if (PackageSize >= 4 && (memcmp(PackageStart, "FORM", 4) == 0 || memcmp(PackageStart, "MROF", 4) == 0))
        StartupLog->Output("IFF wad found\n");
    if (FirstGamePath.empty()) FirstGamePath = GamePackagePath;
    return false;
}

void Options_ReadWindowsSection(IniFile* options) {
    if (!options) return;
    IniFlag(options, "Windows", "CreateTexturesOnDemand", TexturesCreateOnDemand);
    const char* method = IniFile_ReadString(options, "Windows", "VertexBufferMethod", nullptr);
    // A method given on the command line makes the key in the file count for nothing.
    if (method && !CommandLine.vertexBufferMethodGiven) {
        // The two flags are set as a pair, so they are not left both true: 0 picks the single
        // buffer, 1 neither and 2 no buffer. Other numbers change nothing.
        switch (atoi(method)) {
        case 0:
            CommandLine.singleVertexBuffer = true, CommandLine.noVertexBuffer = false;
            break;
        case 1:
            CommandLine.singleVertexBuffer = false, CommandLine.noVertexBuffer = false;
            break;
        case 2:
            CommandLine.singleVertexBuffer = false, CommandLine.noVertexBuffer = true;
            break;
        default:
            break;
        }
    }
    // Once the setting is on, the file is not asked, so it can turn the setting on but not off.
    if (!CommandLine.manualVSync) IniFlag(options, "Windows", "AlternateSyncMethod", CommandLine.manualVSync);
    const char* margin = IniFile_ReadString(options, "Windows", "SleepMargin", nullptr);
    // A negative margin becomes 0: "-5" gives 0 and "8" gives 8.
    if (margin && !CommandLine.sleepMarginGiven) SleepMargin = atoi(margin) < 0 ? 0 : atoi(margin);
}

void Options_ReadDefaultSection(IniFile* options) {
    // Called before the null test because it makes the same test itself.
    Options_ReadWindowsSection(options);
    if (!options) return;
    ReadOrientation(options, "OrientLandscape", OrientationAllowed[0]);
    ReadOrientation(options, "OrientPortrait", OrientationAllowed[1]);
    ReadOrientation(options, "OrientLandscapeFlipped", OrientationAllowed[2]);
    ReadOrientation(options, "OrientPortraitFlipped", OrientationAllowed[3]);
    bool on;
    // Debug only switches things on; "0" or a missing key leaves both settings as they were. Trace
    // below can go either way.
    if (IniFlag(options, "DEFAULT", "Debug", on) && on) {
        CommandLine.debugOverlayFlags = 2;
        CommandLine.physicsAssertHook = true;
    }
    IniFlag(options, "DEFAULT", "Trace", CommandLine.trace);
}

// ---- Debug information ----

std::string DebugInfo_FileName(const std::string& packageName) {
    size_t lastSeparator = packageName.find_last_of("/\\");
    size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    size_t dot = packageName.find_last_of('.');
    // A dot counts only in the last path component. In "games.v2/data" the dot at 5 lies before
    // the name, which starts at 9, so the result is "games.v2/data.qqdebug"; "games/data.win"
    // becomes "games/data.qqdebug".
    if (dot == std::string::npos || dot < nameStart) return packageName + ".qqdebug";
    return packageName.substr(0, dot) + ".qqdebug";
}

namespace {

// The word at an offset of the debug-information file; false when it does not lie wholly inside.
bool DebugInfoWord(uint64_t offset, uint32_t& word) {
    // The word takes four bytes: in a file of 100 bytes, offset 96 is the last that passes. The
    // 64-bit offset keeps the sum from wrapping.
    if (!DebugInfo.bytes || offset + 4 > DebugInfo.size) return false;
    word = Package_ReadU32(DebugInfo.bytes + offset);
    return true;
}

} // namespace

const char* DebugInfo_InstanceName(uint32_t k) {
    if (!DebugInfo.instanceNames || k >= DebugInfo.instanceCount) return nullptr;
    // Turns the table pointer back into a file offset, so that each step of the lookup goes
    // through the same bounds check. Entry 3 is then read at table + 12.
    const uint64_t table = uint64_t(DebugInfo.instanceNames - DebugInfo.bytes);
    uint32_t entry, name;
    if (!DebugInfoWord(table + uint64_t(k) * 4, entry) || !DebugInfoWord(entry, name) ||
        name >= DebugInfo.size)
        return nullptr;
    const auto* text = reinterpret_cast<const char*>(DebugInfo.bytes + name);
    // The name must end inside the file.
    return memchr(text, 0, DebugInfo.size - name) ? text : nullptr;
}

bool LoadDebugInfo(uint8_t* bytes, uint32_t size) {
    // The earlier file goes first; from here DebugInfo owns the new bytes, until the next load or
    // FreeGameData frees them.
    MemoryManager_Free(DebugInfo.bytes);
    DebugInfo = DebugInfoTables();
    DebugInfo.bytes = bytes;
    DebugInfo.size = size;
    // A file this small is kept but not walked, so its tables stay null and name lookups answer
    // null.
    if (size < 9) return true;
    ChunkWalker walker(bytes, size);
    PackageChunk chunk;
    while (walker.Next(chunk)) {
        StartupLog->Output("Process Chunk: %s   %d\n", chunk.TagText(), static_cast<int>(chunk.Length()));
        // The pointers kept below start after the chunk's first word, so a chunk without a whole
        // word is left out.
        if (chunk.Length() < 4) continue;
        if (chunk.Tag() == Package_Tag("DBGI")) DebugInfo.debugRecords = chunk.Data() + 4;
        if (chunk.Tag() == Package_Tag("SCPT")) DebugInfo.scriptNames = chunk.Data() + 4;
        if (chunk.Tag() == Package_Tag("INST")) {
            chunk.Word(0, DebugInfo.instanceCount);
            DebugInfo.instanceNames = chunk.Data() + 4;
        }
    }
    return true;
}
