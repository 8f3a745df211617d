// Saved games against a game of logging objects in two rooms: the format's fixed points, byte-identical
// round trips, the warnings and errors of a load, a room change pending at save time, and damaged saves
// (every prefix and seeded mutations), which must fail without changing the running game.
#include "tests/support/DebugTags.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Run/Run_SaveGame.h"
#include "Run/Run_Step.h"
#include "Value/CompiledGameInfo.h"
#include "Runner/Runner_Form.h"
#include "Base/ErrorReport.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_Global.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>

namespace {

using namespace room_game;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kSaveLog = 0, kSaveKeep = 1;
constexpr int32_t kGlobals = 3, kInstanceSlots = 4;

// The s32 items of a saved game, little-endian.
Bytes Items(std::initializer_list<int32_t> items) {
    Bytes bytes;
    for (int32_t item : items)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(uint32_t(item) >> shift));
    return bytes;
}

// Where the byte sequence first starts in the saved game; -1 when it is not there.
int64_t Find(const Bytes& haystack, const Bytes& needle) {
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return at == haystack.end() ? -1 : at - haystack.begin();
}

// The offset of the first byte where two saves differ, -1 when they are the same.
int64_t FirstDifference(const Bytes& a, const Bytes& b) {
    const auto [at, other] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at == a.end() && other == b.end() ? -1 : at - a.begin();
}

int32_t ItemAt(const Bytes& bytes, int64_t offset) {
    int32_t item;
    memcpy(&item, &bytes[size_t(offset)], sizeof item);
    return item;
}

Bytes SaveBytes() {
    Buffer_Standard buffer(1024, BUFFER_GROW, 1);
    SaveGameState(&buffer);
    return Bytes(buffer.data, buffer.data + buffer.position);
}

// Queues the bytes through a buffer and applies the load as the next frame step would.
bool LoadBytes(const Bytes& bytes) {
    auto* block = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(std::max<size_t>(bytes.size(), 1)), false));
    if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
    const int32_t id = Buffer_CreateFromMemory(block, int32_t(bytes.size()), true);
    const bool queued = LoadGameFromBuffer(id);
    const bool loaded = queued && ApplyPendingLoad();
    Buffer_Delete(id);
    return loaded;
}

void SetSlot(QQObjectBase* object, int32_t slot, const ScriptValue& value) {
    ScriptValue* cell = object->SlotCell(slot);
    ValueFree(cell);
    ValueCopy(cell, &value);
}

// An array of two rows: {1, "two"} and {{3}} (an array inside).
void MakeNestedArray(ScriptValue* value) {
    ValueSetUndefined(value);
    ScriptValue number, text, inner, three;
    // A setter lets go of what the value held before: each starts empty.
    for (ScriptValue* each : {&number, &text, &inner, &three})
        ValueSetUndefined(each);
    ValueSetReal(&number, 1);
    ValueSetString(&text, "two");
    ValueSetReal(&three, 3);
    ValueSetUndefined(&inner);
    ValueArraySet(&inner, &three, 0);
    ValueArraySet(value, &number, 0);
    ValueArraySet(value, &text, 1);
    ValueArraySet(value, &inner, ARRAY_ROW_STRIDE);
    ValueFree(&text);
    ValueFree(&inner);
}

// One line per layer and per element of the room (elements sorted within their layer: a load links
// each kind's elements in reverse), instances by the id they stand for.
std::vector<std::string> LayerPicture(CRoom* room) {
    std::vector<std::string> lines;
    for (const CLayer* layer = room->layers.first; layer; layer = layer->next) {
        std::ostringstream head;
        head << "layer " << layer->id << ' ' << (layer->name ? layer->name : "") << ' ' << layer->depth << ' '
             << layer->x << ' ' << layer->visible << ' ' << layer->count;
        lines.push_back(head.str());
        std::vector<std::string> elements;
        for (const CLayerElement* e = layer->first; e; e = e->next) {
            std::ostringstream line;
            line << "  kind " << e->kind << ' ' << e->runtimeReady;
            if (e->kind == LAYER_ELEMENT_INSTANCE)
                line << " instance " << e->instanceId << ' ' << (e->instance ? e->instance->layer : -2);
            if (e->kind == LAYER_ELEMENT_BACKGROUND && e->data)
                line << " sprite " << e->data->sprite << " alpha " << e->data->alpha << " blend "
                     << e->data->blend;
            if (e->kind == LAYER_ELEMENT_SPRITE)
                line << " sprite " << e->sprite << " at " << e->x << ',' << e->y << " scale " << e->xscale;
            if (e->kind == LAYER_ELEMENT_TILEMAP) {
                line << ' ' << (e->name ? e->name : "") << ' ' << e->width << 'x' << e->height << " mask "
                     << e->mask;
                for (int32_t i = 0; e->cells && i < e->width * e->height; ++i)
                    line << ' ' << e->cells[i];
            }
            elements.push_back(line.str());
        }
        std::sort(elements.begin(), elements.end());
        lines.insert(lines.end(), elements.begin(), elements.end());
    }
    return lines;
}

// rm_a (persistent) holds I1, I2 of obj_log and K of the persistent obj_keep; rm_b holds I3. The game
// declares 3 globals and 4 instance variables.
struct SavedGames : testing::Test {
    void SetUp() override {
        Names = {{100001, "I1"}, {100002, "I2"}, {100003, "I3"}, {100004, "K"}};
        packer::PackageContents contents;
        packer::ObjectRecord keep = LoggingObject("obj_keep");
        keep.persistent = true;
        contents.objects = {LoggingObject("obj_log"), keep};
        contents.rooms = {
            RoomWith("rm_a", {InstanceOf(kSaveLog, 100001), InstanceOf(kSaveLog, 100002, 40, 50),
                              InstanceOf(kSaveKeep, 100004, 60, 70)}),
            RoomWith("rm_b", {InstanceOf(kSaveLog, 100003)})};
        contents.rooms[0].persistent = true;
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        CompiledGameInfo info;
        info.globalVariableCount = kGlobals;
        info.instanceVariableCount = kInstanceSlots;
        Code_BindBeforeChunks(&info);
        Run_Restart();
        game.TakeLog();
    }
    void TearDown() override {
        SaveGame_ForgetQueuedLoad();
        Buffer_DeleteAll();
        PackageIsVersion2 = false;
    }
    ~SavedGames() override { Variable_InitTables(0, 0); }

    // Variables with arrays and strings, a deactivated instance, a fractional view, a tile, a visit of
    // rm_b and back so that both rooms are kept.
    void MakeRichState() {
        ScriptValue value;
        MakeNestedArray(&value);
        SetSlot(GlobalObject, 0, value);
        SetSlot(InstanceById(100001), 2, value);
        ValueFree(&value);
        ValueSetString(&value, "caption");
        SetSlot(GlobalObject, 2, value);
        ValueFree(&value);
        GameGlobals.score = 1234;
        CInstance* i2 = InstanceById(100002);
        i2->SetDeactivated(true);
        Run_ActivationChangeList.Add(i2);
        UpdateActiveLists();
        Run_Room->views[1].xview = 10.75f;
        RoomTile tile;
        tile.x = 5;
        tile.depth = 100;
        // An id no other item of the file has.
        Room_LastTileId = 7777;
        Run_Room->AddTile(tile);
    }

    // rm_a gets a tilemap layer, a layer of a background and a sprite element, and its instances
    // standing on a layer of their own, as in a version-2 game (where every instance stands on one).
    void MakeLayeredState() {
        PackageIsVersion2 = true;
        CRoom* room = Run_Room;
        CLayer* tiles = Layer_Create(room, 300, "Tiles");
        CLayerElement* map = ElementPool_Take(LAYER_ELEMENT_TILEMAP);
        map->SetOwnedName("Ground");
        ASSERT_TRUE(Tilemap_AllocateCells(map, 3, 2));
        for (uint32_t i = 0; i < 6; ++i)
            map->cells[i] = 0x10000000u | (i + 1);
        Layer_AddElement(room, tiles, map, true);
        CLayer* scenery = Layer_Create(room, 200, "Scenery");
        CLayerElement* background = ElementPool_Take(LAYER_ELEMENT_BACKGROUND);
        background->data = std::make_unique<LayerBackgroundData>();
        background->data->sprite = 0;
        background->data->alpha = 0.5f;
        background->data->blend = 0x00FF00;
        Layer_AddElement(room, scenery, background, true);
        CLayerElement* sprite = ElementPool_Take(LAYER_ELEMENT_SPRITE);
        sprite->sprite = 0;
        sprite->x = 12;
        sprite->y = 34;
        sprite->xscale = 2;
        Layer_AddElement(room, scenery, sprite, true);
        CLayer* actors = Layer_Create(room, 100, "Actors");
        for (int32_t id : {100001, 100002, 100004})
            Layer_AddInstanceToLayer(room, actors, InstanceById(id));
    }

    ConsoleCapture consoles;
    RoomGame game;
};

TEST_F(SavedGames, FormatFixedPoints) {
    MakeRichState();
    CInstance* i1 = InstanceById(100001);
    i1->imageBlend = 0xFFFFFF;
    i1->bboxDirty = false;
    i1->bboxLeft = 11, i1->bboxTop = 22, i1->bboxRight = 33, i1->bboxBottom = 44;
    const int32_t tileId = Run_Room->tiles.back().id;
    const int32_t lastTileId = Room_LastTileId;
    const Bytes saved = SaveBytes();
    ASSERT_TRUE(LoadBytes(saved));

    CInstance* i2 = InstanceById(100002);
    const struct {
        const char* what;
        std::function<bool()> holds;
    } checks[] = {
        {"the file begins with 851",
         [&] {
             return Bytes(saved.begin(), saved.begin() + 4) == Bytes{0x53, 3, 0, 0};
         }},
        {"the box is left, right, top, bottom",
         [&] {
             // The record of I1: id, deactivated 0, object 0, then 24 more items before the box.
             const int64_t record = Find(saved, Items({100001, 0, kSaveLog}));
             return record >= 0 &&
                    Find(Bytes(saved.begin() + record + 27 * 4, saved.begin() + record + 31 * 4),
                         Items({11, 33, 22, 44})) == 0;
         }},
        {"image_blend 0xFFFFFF comes back", [&] { return InstanceById(100001)->imageBlend == 0xFFFFFFu; }},
        {"a deactivated instance comes back deactivated on no object list",
         [&] {
             return i2 && i2->deactivated && Run_Room->deactivatedInstances.head == i2 &&
                    i2->objectListPlace.owner == nullptr;
         }},
        {"xview 10.75 comes back as 10", [&] { return Run_Room->views[1].xview == 10.0f; }},
        {"tiles keep their ids and the last tile id",
         [&] { return Run_Room->tiles.back().id == tileId && Room_LastTileId == lastTileId; }},
        {"rooms without layers write a layer count of 0",
         [&] {
             // The tile's depth (100.0f) and id, five more items, then the layer and active counts.
             const int64_t depth = Find(saved, Items({0x42C80000, tileId}));
             return depth >= 0 && ItemAt(saved, depth + 28) == 0 && ItemAt(saved, depth + 32) == 2;
         }},
        {"globals and their arrays come back",
         [&] {
             ScriptValue element;
             ValueSetUndefined(&element);
             const bool ok = ValueArrayGet(&element, GlobalObject->SlotCell(0), ARRAY_ROW_STRIDE) &&
                             ValueKind(&element) == VALUE_ARRAY;
             ValueFree(&element);
             return ok && GameGlobals.score == 1234;
         }},
    };
    for (const auto& check : checks)
        EXPECT_TRUE(check.holds()) << check.what;
}

TEST_F(SavedGames, BothRoomsAndThePersistentInstanceRoundTrip) {
    MakeRichState();
    SwitchRoom(1);
    ASSERT_EQ(Run_RoomIndex, 1);
    ASSERT_NE(InstanceById(100004), nullptr); // carried over
    InstanceById(100004)->alarm[3] = 9;
    const Bytes saved = SaveBytes();
    SwitchRoom(0);
    GameGlobals.score = 0;
    game.TakeLog();
    ASSERT_TRUE(LoadBytes(saved));
    EXPECT_EQ(game.TakeLog(), std::vector<std::string>{}) << "a load runs no event";
    EXPECT_EQ(Run_RoomIndex, 1);
    ASSERT_NE(Run_RoomAt(0), nullptr);
    EXPECT_EQ(Run_RoomAt(0)->deactivatedInstances.count, 1);
    EXPECT_EQ(InstanceById(100001), nullptr) << "rm_a's instances stay detached";
    ASSERT_NE(InstanceById(100004), nullptr);
    EXPECT_EQ(InstanceById(100004)->alarm[3], 9);
    EXPECT_EQ(FirstDifference(SaveBytes(), saved), -1) << "save, load, save gives the same bytes";
    SwitchRoom(0);
    EXPECT_NE(InstanceById(100001), nullptr) << "the kept room comes back when entered";
}

// A debugger hears of room switches, saves, loads and restarts; a package that disables it, of none.
TEST_F(SavedGames, TheDebuggerIsToldOfSwitchesSavesLoadsAndRestarts) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        const GameTagsSwitch tags(on);
        SwitchRoom(1);
        ASSERT_TRUE(LoadBytes(SaveBytes()));
        Command_GameRestart();
        PendingRoomChange = -1;
        SwitchRoom(0);
        const DebugTagList expected = {{DEBUG_TAG_ROOM, "Room switch from rm_a to rm_b"},
                                       {DEBUG_TAG_ROOM, "Save game"},
                                       {DEBUG_TAG_ROOM, "Load game"},
                                       {DEBUG_TAG_ROOM, "Game restarted"},
                                       {DEBUG_TAG_ROOM, "Room switch from rm_b to rm_a"}};
        EXPECT_EQ(TakeDebugTags(), on ? expected : DebugTagList{});
    }
}

TEST_F(SavedGames, LoadWarningsAndErrors) {
    SaveAreaScope area;
    SaveGame("one.sav");
    ASSERT_FALSE(area.Saved("one.sav").empty());

    LoadGame("one.sav");
    LoadGame("one.sav");
    EXPECT_NE(consoles.debug.text.find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    EXPECT_TRUE(ApplyPendingLoad());

    consoles.debug.text.clear();
    LoadGame("missing.sav");
    EXPECT_EQ(consoles.debug.text, "WARNING: Game load failed,  not found\n");
    EXPECT_FALSE(ApplyPendingLoad());

    consoles.debug.text.clear();
    EXPECT_FALSE(LoadGameFromBuffer(77));
    EXPECT_EQ(consoles.debug.text, "WARNING: No buffer available for 77\n");

    // A build that declares another global.
    RuntimeErrorCapture errors;
    const Bytes saved = SaveBytes();
    Variable_InitTables(kGlobals + 1, kInstanceSlots);
    LoadBytes(saved);
    EXPECT_EQ(errors.Text(), "Save game format has changed");
}

TEST_F(SavedGames, RoomChangePendingAtSaveHappensAtTheEndOfTheLoadFrame) {
    Command_RoomGoto(1);
    const Bytes saved = SaveBytes();
    PendingRoomChange = -1;
    InstanceById(100001)->x = 99;
    const int32_t queued = Buffer_CreateFromMemory(
        static_cast<uint8_t*>(VEL_ALLOC(uint32_t(saved.size()), false)), int32_t(saved.size()), true);
    memcpy(Buffer_GetById(queued)->data, saved.data(), saved.size());
    ASSERT_TRUE(LoadGameFromBuffer(queued));
    game.TakeLog();
    DoAStep();
    for (const std::string& entry : game.TakeLog()) {
        EXPECT_EQ(entry.find("create"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("room start"), std::string::npos) << entry;
    }
    EXPECT_EQ(InstanceById(100001)->x, 10);
    EXPECT_EQ(PendingRoomChange, 1);
    // What the main loop does at the end of the frame.
    SwitchRoom(PendingRoomChange);
    EXPECT_EQ(Run_RoomIndex, 1);
}

TEST_F(SavedGames, ARoomWithPhysicsIsWrittenAndTheErrorEndsTheGame) {
    Run_Room->physicsWorld = true;
    const Bytes saved = SaveBytes();
    EXPECT_NE(consoles.error.text.find("ERROR: game_save unavailable for rooms using physics"),
              std::string::npos);
    EXPECT_TRUE(ErrorAborting);
    EXPECT_EQ(PendingRoomChange, -400);
    ErrorAborting = false;
    PendingRoomChange = -1;
    EXPECT_TRUE(LoadBytes(saved));
}

// Every prefix and seeded byte mutations of a save: the load fails (the game as it was) or succeeds.
void ExpectDamagedSavesFailWithoutChangingTheGame(ConsoleCapture& consoles) {
    // A short flag table (a saved game may hold any length up to the table's) keeps the sweep small.
    Variable_SetGlobalFlags(std::vector<uint8_t>(16, 1));
    const Bytes good = SaveBytes();
    int32_t failed = 0;
    const auto attempt = [&](const Bytes& damaged, const std::string& what) {
        consoles.debug.text.clear();
        if (LoadBytes(damaged)) {
            ASSERT_TRUE(LoadBytes(good)) << what;
            return;
        }
        ++failed;
        ASSERT_EQ(FirstDifference(SaveBytes(), good), -1) << what << " changed the game";
        ASSERT_NE(consoles.debug.text.find("WARNING: Game load failed, saved game damaged\n"),
                  std::string::npos)
            << what;
    };
    for (size_t length = 0; length < good.size(); ++length)
        attempt(Bytes(good.begin(), good.begin() + int64_t(length)), "prefix " + std::to_string(length));
    std::mt19937 random(58);
    for (int32_t round = 0; round < 1000; ++round) {
        Bytes damaged = good;
        const int32_t changes = 1 + int32_t(random() % 4);
        for (int32_t i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = uint8_t(random());
        attempt(damaged, "mutation " + std::to_string(round));
    }
    // Every cut-off save fails, and so do some of the spoiled ones.
    EXPECT_GT(failed, int32_t(good.size()));
    // Counts that no file can hold fail before anything is made.
    Bytes huge = good;
    const int64_t slots = Find(huge, Items({Run_RoomSlotCount(), Room_LastInstanceId, Room_LastTileId}));
    ASSERT_GE(slots, 0);
    for (int32_t count : {-1, 0x7FFFFFFF}) {
        memcpy(&huge[size_t(slots)], &count, 4);
        attempt(huge, "room slot count " + std::to_string(count));
    }
}

TEST_F(SavedGames, DamagedSavesFailWithoutChangingTheGame) {
    RuntimeErrorCapture errors;
    MakeRichState();
    ExpectDamagedSavesFailWithoutChangingTheGame(consoles);
}

TEST_F(SavedGames, DamagedLayerRecordsFailWithoutChangingTheGame) {
    RuntimeErrorCapture errors;
    MakeLayeredState();
    ExpectDamagedSavesFailWithoutChangingTheGame(consoles);
}

TEST_F(SavedGames, LayersTheirElementsAndTheInstancesOnThemRoundTrip) {
    MakeLayeredState();
    CRoom* room = Run_Room;
    const std::vector<std::string> before = LayerPicture(room);
    const Bytes saved = SaveBytes();

    CLayer* tiles = Layer_FindByName(room, "Tiles");
    tiles->first->cells[4] = 0;
    tiles->x = 50;
    Layer_FindByName(room, "Scenery")->last->data->alpha = 1;
    Layer_RemoveInstance(room, InstanceById(100002));
    Layer_Destroy(room, Layer_FindByName(room, "Actors")->id);
    Layer_Create(room, 10, "Extra");
    ASSERT_NE(LayerPicture(room), before);

    ASSERT_TRUE(LoadBytes(saved));
    EXPECT_EQ(LayerPicture(Run_Room), before);
    CLayer* actors = Layer_FindByName(Run_Room, "Actors");
    ASSERT_NE(actors, nullptr);
    for (int32_t id : {100001, 100002}) {
        CInstance* instance = InstanceById(id);
        ASSERT_NE(instance, nullptr) << id;
        EXPECT_TRUE(instance->onLayer) << id;
        EXPECT_EQ(Layer_GetInstanceLayerId(Run_Room, id), actors->id) << id;
    }
    EXPECT_EQ(FirstDifference(SaveBytes(), saved), -1) << "save, load, save gives the same bytes";
}

} // namespace
