/*
 * Writes the running game into a buffer and puts a saved one back. Saving writes the header,
 * globals, cameras, rooms and input state, and loading reads them in the same order. LoadGame and
 * LoadGameFromBuffer only queue a buffer; ApplyPendingLoad does the work later. It reads the whole
 * save into a StagedGame first and replaces the running game only when all of it was good.
 */
#include "Run/Run_SaveGame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Value/Code_ValueStream.h"
#include "Base/GameTags.h"
#include "Graphics/Graphics_Camera.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Save.h"

namespace {

// The starting size, 128 KiB; SaveGame asks for a buffer that can grow beyond it.
constexpr int32_t SaveBufferSize = 0x20000;
constexpr int32_t PathLimit = 1024;
// Every slot of the room table takes at least its present flag.
constexpr int32_t RoomSlotBytes = 4;

// The buffer to load from, or -1 when no load waits. It may be a buffer that a script owns.
int32_t g_queuedBuffer = -1;
// The buffer LoadGame made from a file, or -1. It is owned here, and while it is set
// LoadGameFromBuffer refuses another load.
int32_t g_temporaryBuffer = -1;
int32_t g_lastHeaderMark = 0;

// Holds the header as plain values until the load is known to be good. The captions are
// std::string, so a rejected load can be thrown away without touching script values.
struct SavedHeader {
    int32_t gameId = 0;
    int32_t roomIndex = -1;
    int32_t pendingRoomChange = -1;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool showScoreAssigned = false;
    std::string captionScore;
    int32_t lives = 0;
    bool showLives = false;
    std::string captionLives;
    double health = 0;
    bool showHealth = false;
    std::string captionHealth;
    int32_t cursorSprite = -1;
    int32_t stepCounter = 0;
    bool drawEvents = true;
};

// Everything a saved game holds, read in full before any of it replaces the running game.
struct StagedGame {
    SavedHeader header;
    SavedGlobals globals;
    CCameraManager cameras;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    std::vector<std::unique_ptr<CRoom>> rooms;
    std::vector<VirtualKey> virtualKeys;
};

const char* CaptionText(const ScriptValue& caption) {
    // A caption that is not a string is saved as empty text, so after a load it is an empty string
    // and not its former kind.
    return ValueKind(&caption) == VALUE_STRING && caption.str && caption.str->text ? caption.str->text : "";
}

void SetCaption(ScriptValue& caption, const std::string& text) {
    // The old value is released before the new string overwrites it.
    ValueFree(&caption);
    ValueSetString(&caption, text.c_str());
}

// ---- writing -----------------------------------------------------------------------------------------

void SaveGameHeader(IBuffer* out) {
    const GameGlobalsState& g = GameGlobals;
    // The mark goes first so that a load can reject foreign data at once. LoadGameHeader reads
    // these fields one for one, so a field added or moved here must change there too.
    Buffer_WriteS32(out, SAVED_GAME_MARK);
    Buffer_WriteS32(out, PackageHeader.gameId);
    Buffer_WriteS32(out, Run_RoomIndex);
    Buffer_WriteS32(out, PendingRoomChange);
    Buffer_WriteS32(out, g.transitionKind);
    Buffer_WriteS32(out, g.score);
    Buffer_WriteBool(out, g.showScore);
    Buffer_WriteBool(out, g.showScoreAssigned);
    Buffer_WriteText(out, CaptionText(g.captionScore));
    Buffer_WriteS32(out, g.lives);
    Buffer_WriteBool(out, g.showLives);
    Buffer_WriteText(out, CaptionText(g.captionLives));
    Buffer_WriteF64(out, g.health);
    Buffer_WriteBool(out, g.showHealth);
    Buffer_WriteText(out, CaptionText(g.captionHealth));
    Buffer_WriteS32(out, g.cursorSprite);
    Buffer_WriteS32(out, static_cast<int32_t>(Run_StepCounter));
    Buffer_WriteBool(out, DrawEventEnabled);
}

void SaveGameRooms(IBuffer* out) {
    const int32_t slots = Run_RoomSlotCount();
    Buffer_WriteS32(out, slots);
    Buffer_WriteS32(out, Room_LastInstanceId);
    Buffer_WriteS32(out, Room_LastTileId);
    for (int32_t i = 0; i < slots; ++i) {
        CRoom* room = Run_RoomAt(i);
        // An empty slot is written as a lone false, which keeps each room at its own index. Three
        // slots with only room 1 alive give false, true and the room's data, then false.
        Buffer_WriteBool(out, room != nullptr);
        if (room) room->Save(out);
    }
}

// ---- reading -----------------------------------------------------------------------------------------

bool LoadGameHeader(SavedItemReader& in, SavedHeader& h) {
    // Stored before it is tested, so SaveGame_LastHeaderMark also reports a mark that was refused.
    g_lastHeaderMark = in.S32();
    if (!in.Ok() || g_lastHeaderMark != SAVED_GAME_MARK) return false;
    h.gameId = in.S32();
    h.roomIndex = in.S32();
    h.pendingRoomChange = in.S32();
    h.transitionKind = in.S32();
    h.score = in.S32();
    h.showScore = in.Bool();
    h.showScoreAssigned = in.Bool();
    h.captionScore = in.Text();
    h.lives = in.S32();
    h.showLives = in.Bool();
    h.captionLives = in.Text();
    h.health = in.F64();
    h.showHealth = in.Bool();
    h.captionHealth = in.Text();
    h.cursorSprite = in.S32();
    h.stepCounter = in.S32();
    h.drawEvents = in.Bool();
    // The reads above are not checked one by one; this single test covers them, and until it
    // passes the fields in h cannot be relied on.
    return in.Ok();
}

// A pending change is none, one of the game-level codes, or a room the game has.
bool PendingChangeIsKnown(int32_t pending) {
    // Any other number is refused here, before it could reach the main loop as a room to switch
    // to.
    return pending == -1 || pending == -100 || pending == -200 || pending == -400 || Room_Exists(pending);
}

bool LoadGameRooms(SavedItemReader& in, StagedGame& game) {
    int32_t slots = 0;
    if (!in.Count(slots, RoomSlotBytes)) return false;
    game.lastInstanceId = in.S32();
    game.lastTileId = in.S32();
    // A saved game holds the rooms of this game only.
    if (!in.Ok() || slots > Room_Number()) return false;
    game.rooms.resize(static_cast<size_t>(slots));
    for (std::unique_ptr<CRoom>& slot : game.rooms) {
        // The slot stays null, as it was in the saved table.
        if (!in.Bool()) continue;
        slot = std::make_unique<CRoom>();
        if (!slot->Load(in)) return false;
    }
    return in.Ok();
}

bool ReadSavedGameItems(IBuffer* buffer, StagedGame& game) {
    // Some parts are read through this reader and some straight from the buffer, so the calls have
    // to keep the order in which SaveGameState wrote them.
    SavedItemReader in(buffer);
    if (!LoadGameHeader(in, game.header)) return false;
    if (!Variable_ReadGlobals(in, game.globals)) return false;
    if (!game.cameras.LoadState(buffer)) return false;
    if (!LoadGameRooms(in, game)) return false;
    if (!IO_ReadState(buffer, &game.virtualKeys)) return false;
    // The current room must lie inside the table and be present. A game saved before any room had
    // started has index -1 and is refused.
    const int32_t current = game.header.roomIndex;
    if (current < 0 || current >= static_cast<int32_t>(game.rooms.size()) || !game.rooms[size_t(current)])
        return false;
    return PendingChangeIsKnown(game.header.pendingRoomChange);
}

// The whole saved game into the staged state; false (nothing running changed) when any of it is
// damaged, including a current room that is not in the room table.
bool ReadSavedGame(IBuffer* buffer, StagedGame& game) {
    // Loaded layer elements take new ids; a load that fails gives them back.
    const int32_t elementIds = g_LayerElementLastId;
    if (ReadSavedGameItems(buffer, game)) return true;
    // The staged rooms are freed before the counter goes back, so no loaded element still holds an
    // id that will be given out again.
    game.rooms.clear();
    g_LayerElementLastId = elementIds;
    return false;
}

void ApplyHeader(const SavedHeader& h) {
    GameGlobalsState& g = GameGlobals;
    PackageHeader.gameId = h.gameId;
    // A room change that was pending when the game was saved is taken up again after the load. The
    // saved room index is not applied here, as Run_ReplaceRooms receives it.
    PendingRoomChange = h.pendingRoomChange;
    g.transitionKind = h.transitionKind;
    g.score = h.score;
    g.showScore = h.showScore;
    g.showScoreAssigned = h.showScoreAssigned;
    SetCaption(g.captionScore, h.captionScore);
    g.lives = h.lives;
    g.showLives = h.showLives;
    SetCaption(g.captionLives, h.captionLives);
    g.health = h.health;
    g.showHealth = h.showHealth;
    SetCaption(g.captionHealth, h.captionHealth);
    g.cursorSprite = h.cursorSprite;
    Run_StepCounter = h.stepCounter;
    DrawEventEnabled = h.drawEvents;
}

// Settings a saved room does not carry come from its resource.
void TakeResourceSettings(CRoom& room, int32_t index) {
    // Without a resource the room keeps what its own load gave it.
    const CRoom* resource = Room_Data(index);
    if (!resource) return;
    room.name = resource->name;
    room.creationCode = resource->creationCode;
    room.definition = resource->definition;
    room.clearWindow = resource->clearWindow;
    room.clearDisplayBuffer = resource->clearDisplayBuffer;
}

void ApplySavedGame(StagedGame& game) {
    // Runs only after ReadSavedGame has succeeded and has no way to fail part way, since the
    // checks on the room index and the pending change are done by then.
    ApplyHeader(game.header);
    Variable_ApplyGlobals(game.globals);
    g_CameraManager.TakeCamerasFrom(game.cameras);
    // Must come before Run_ReplaceRooms, which takes the rooms out of the staged game and runs the
    // layer pass on the current one.
    for (size_t i = 0; i < game.rooms.size(); ++i)
        if (game.rooms[i]) TakeResourceSettings(*game.rooms[i], static_cast<int32_t>(i));
    Room_LastInstanceId = game.lastInstanceId;
    Room_LastTileId = game.lastTileId;
    Run_ReplaceRooms(std::move(game.rooms), game.header.roomIndex);
    IO_ApplyState(game.virtualKeys);
}

void ForgetTemporaryBuffer() {
    // Deletes only a buffer that LoadGame created; one that a script queued stays with the script.
    if (g_temporaryBuffer != -1) Buffer_Delete(g_temporaryBuffer);
    g_temporaryBuffer = -1;
}

// The save area first, then the program's own files; empty when neither has the file.
std::string FindSavedGame(const char* name) {
    char path[PathLimit];
    // Each place has to give a name and also open, so a file in the save area hides one of the
    // same name among the program's files.
    if (LoadSave_GetSaveFileName(path, sizeof path, name) && LoadSave_CanOpen(path)) return path;
    if (LoadSave_GetBundleFileName(path, sizeof path, name) && LoadSave_CanOpen(path)) return path;
    return {};
}

} // namespace

void SaveGameState(IBuffer* buffer) {
    // This order is the format of the save: ReadSavedGameItems follows it call by call.
    SaveGameHeader(buffer);
    Variable_SaveGlobals(buffer);
    g_CameraManager.SaveState(buffer);
    SaveGameRooms(buffer);
    IO_SaveState(buffer);
    Debug_AddGameTag(DEBUG_TAG_ROOM, "Save game");
}

bool SaveGameState(int32_t bufferId) {
    IBuffer* buffer = Buffer_GetById(bufferId);
    if (!buffer) return false;
    SaveGameState(buffer);
    return true;
}

void SaveGame(const char* name) {
    Buffer_Standard buffer(SaveBufferSize, BUFFER_GROW, 1);
    SaveGameState(&buffer);
    // Only the bytes up to the write position go to the file, not the whole allocated buffer.
    if (!LoadSave_WriteSaveFile(name, buffer.data, buffer.position))
        DebugConsole->Output("WARNING: Game save failed, %s could not be written\n", name ? name : "");
}

void LoadGame(const char* name) {
    if (!name || !name[0]) {
        DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    const std::string path = FindSavedGame(name);
    int size = 0;
    void* bytes = LoadSave_ReadFile(path.c_str(), &size);
    if (!bytes) {
        DebugConsole->Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return;
    }
    const int32_t id = Buffer_CreateFromMemory(static_cast<uint8_t*>(bytes), size, true);
    // The buffer is remembered only once it is queued, since LoadGameFromBuffer refuses when
    // g_temporaryBuffer is already set. A refused load deletes its buffer here, and the one queued
    // earlier is left alone.
    if (LoadGameFromBuffer(id))
        g_temporaryBuffer = id;
    else
        Buffer_Delete(id);
}

bool LoadGameFromBuffer(int32_t bufferId) {
    // Only a load from a file blocks the next one. A buffer queued by a script leaves
    // g_temporaryBuffer at -1, so a later call replaces its id.
    if (g_temporaryBuffer != -1) {
        DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_GetById(bufferId)) {
        DebugConsole->Output("WARNING: No buffer available for %d\n", bufferId);
        return false;
    }
    // Only the id is kept, not the contents: changes made to the buffer before ApplyPendingLoad
    // runs are what gets loaded.
    g_queuedBuffer = bufferId;
    Debug_AddGameTag(DEBUG_TAG_ROOM, "Load game");
    return true;
}

bool ApplyPendingLoad() {
    if (g_queuedBuffer == -1) return false;
    // The queue is emptied before anything is read, so a load that fails is not tried again on the
    // next call.
    const int32_t id = std::exchange(g_queuedBuffer, -1);
    IBuffer* buffer = Buffer_GetById(id);
    bool loaded = false;
    if (!buffer) {
        // The script deleted the buffer after queueing it.
        DebugConsole->Output("WARNING: No buffer available for %d\n", id);
    } else {
        // The staged game lives on the heap and ends with this block, so a rejected save is freed
        // here with all it had read.
        auto game = std::make_unique<StagedGame>();
        loaded = ReadSavedGame(buffer, *game);
        if (loaded)
            ApplySavedGame(*game);
        else
            DebugConsole->Output("WARNING: Game load failed, saved game damaged\n");
    }
    // Reached whether the load worked, failed or found no buffer. It also lets LoadGameFromBuffer
    // accept loads again.
    ForgetTemporaryBuffer();
    return loaded;
}

// Drops a waiting load without applying it. A buffer that a script queued is forgotten but not
// deleted.
void SaveGame_ForgetQueuedLoad() {
    // The file's bytes were read into a buffer of the loader's own.
    if (g_temporaryBuffer != -1) Buffer_Delete(g_temporaryBuffer);
    g_queuedBuffer = -1;
    g_temporaryBuffer = -1;
}

// Gives the first number read by the latest load attempt, or 0 when none has been made.
int32_t SaveGame_LastHeaderMark() {
    return g_lastHeaderMark;
}
