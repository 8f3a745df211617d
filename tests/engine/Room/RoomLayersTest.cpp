// Room layers of a version-2 fixture package: reading, the playing copy, instances on layers, layer
// order and pools, damaged layer lists, and the layer and tilemap built-ins.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Buffer/IBuffer.h"
#include "Function/Function_Layer.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Base/Runner_Package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace room_game;

// Sets what the kinds have in common. The caller adds the instances, tiles or cells that belong to
// the kind.
packer::RoomLayerRecord LayerOf(const char* name, int32_t id, int32_t kind, int32_t depth) {
    packer::RoomLayerRecord layer;
    layer.name = name;
    layer.id = id;
    layer.kind = kind;
    layer.depth = depth;
    return layer;
}

// One room with a layer of each kind and two instances on the instance layer.
packer::PackageContents LayeredPackage() {
    packer::PackageContents contents;
    contents.header.majorVersion = 2;
    contents.objects = {LoggingObject("obj_log", {kCreate, kDestroy})};
    contents.rooms = {RoomWith("rm_layers", {InstanceOf(0, 100001), InstanceOf(0, 100002)})};
    packer::RoomRecord& room = contents.rooms[0];
    room.flags = packer::kRoomLayerFormat2;
    // Neither depths nor ids are in order in the package: depths run 1000, 0, 100, 200 and the
    // highest id, 7, comes first. A load that skipped the sorting, or took the last id for the
    // highest, would fail the tests.
    packer::RoomLayerRecord background = LayerOf("Background", 7, packer::kLayerBackground, 1000);
    background.colour = 0xFF0000FF;
    packer::RoomLayerRecord instances = LayerOf("Instances", 3, packer::kLayerInstances, 0);
    instances.instanceIds = {100001, 100002};
    packer::RoomLayerRecord assets = LayerOf("Assets", 4, packer::kLayerAssets, 100);
    // The four elements get the x values 0 and 10 for tiles, 100 and 101 for sprites. All differ,
    // so XsOf can tell elements of one kind apart.
    for (int32_t i = 0; i < 2; ++i) {
        packer::RoomTileRecord tile;
        tile.x = 10 * i;
        tile.colour = 0x80123456;
        assets.tiles.push_back(tile);
        packer::RoomLayerSpriteRecord sprite;
        sprite.name = "spr" + std::to_string(i);
        sprite.x = 100 + i;
        assets.sprites.push_back(sprite);
    }
    packer::RoomLayerRecord tiles = LayerOf("Tiles", 5, packer::kLayerTiles, 200);
    tiles.width = 3;
    tiles.height = 2;
    // Cells are stored row by row, so column 2 of row 1 is index 1 * 3 + 2 = 5. That cell has bit
    // 31 set, to show that the top bit survives loading and reading.
    tiles.cells = {1, 2, 3, 4, 5, 0x80000006};
    room.layers = {background, instances, assets, tiles};
    return contents;
}

// Lists kinds from the head of the layer onward. In these tests 1 is a background, 4 a sprite, 5 a
// tilemap and 7 a tile.
std::vector<int32_t> KindsOf(const CLayer* layer) {
    std::vector<int32_t> kinds;
    for (const CLayerElement* element = layer->first; element; element = element->next)
        kinds.push_back(element->kind);
    return kinds;
}

// Runs in the same order as KindsOf, so the two lists can be matched entry by entry.
std::vector<float> XsOf(const CLayer* layer) {
    std::vector<float> xs;
    for (const CLayerElement* element = layer->first; element; element = element->next)
        xs.push_back(element->x);
    return xs;
}

// The numbers of a one-row array result.
std::vector<double> RowOf(const vel::Value& value) {
    std::vector<double> row;
    // A result that is no array, or has no rows, gives an empty list. The caller's comparison then
    // fails instead of reading through a null pointer.
    if (ValueKind(&value) != VALUE_ARRAY || !value.arr || value.arr->rowCount < 1) return row;
    const ArrayRow& first = value.arr->rows[0];
    for (int32_t i = 0; i < first.length; ++i)
        row.push_back(first.values[i].real);
    return row;
}

// Follows the room's layer list from its head, so the result also shows how the list is sorted:
// smallest depth first.
std::vector<int32_t> DepthsOf(CRoom* room) {
    std::vector<int32_t> depths;
    for (const CLayer* layer = room->layers.first; layer; layer = layer->next)
        depths.push_back(layer->depth);
    return depths;
}

// Runs the layer built-ins against a loaded game. Layer state is global and outlives a room, so it
// is reset on both sides of a test; otherwise ids and pools would carry over into the next one.
struct RoomLayers : BuiltinFamilyTest<Function_Layer_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        PackageIsVersion2 = true;
        Layer_ResetAll();
    }
    void TearDown() override {
        // The run ends before the layer state under its room is reset.
        Run_Finish();
        PackageIsVersion2 = false;
        Layer_ResetAll();
        BuiltinFamilyTest::TearDown();
    }
    void Start(packer::PackageContents contents = LayeredPackage()) {
        ASSERT_TRUE(game.Load(std::move(contents))) << consoles.error.text;
        Run_Restart();
        // Drops the create events of the two instances, so later logs hold only what the test
        // causes.
        game.TakeLog();
    }
    // Declared before the game, so it is built first and destroyed last, and is there to capture
    // for the game's whole life.
    ConsoleCapture consoles;
    RoomGame game;
};

TEST_F(RoomLayers, PackageLayersBecomeTheDefinitionAndThePlayingCopy) {
    Start();
    CRoom* definition = Room_Data(0);
    EXPECT_EQ(DepthsOf(definition), (std::vector<int32_t>{0, 100, 200, 1000}));
    // Ids made during the run continue from this value, which keeps them clear of the package's.
    EXPECT_EQ(g_LayerMaxPackageId, 7);
    const CLayerElement* background = Layer_FindById(definition, 7)->first;
    ASSERT_NE(background->data, nullptr);
    EXPECT_EQ(background->data->blend, 0xFF0000u);
    EXPECT_EQ(background->data->alpha, 1.0f);
    EXPECT_STREQ(background->name, "Background");
    // Elements are linked at the head: the definition holds them reversed, the copy in package order.
    const std::vector<int32_t> definitionKinds{4, 4, 7, 7}, playingKinds{7, 7, 4, 4};
    EXPECT_EQ(KindsOf(Layer_FindById(definition, 4)), definitionKinds);
    EXPECT_EQ(KindsOf(Layer_FindById(Run_Room, 4)), playingKinds);
    // Adding 0, 10, 100, 101 at the head leaves the definition as 101, 100, 10, 0. Copying that
    // from its head, again adding at the head, turns it back into package order.
    EXPECT_EQ(XsOf(Layer_FindById(Run_Room, 4)), (std::vector<float>{0, 10, 100, 101}));
    const CLayerElement* tile = Layer_FindById(Run_Room, 4)->first;
    // The tile colour 0x80123456 is split: the low 24 bits are the blend, and the top byte, 0x80
    // or 128, is the alpha out of 255.
    EXPECT_EQ(tile->blend, 0x123456u);
    EXPECT_NEAR(tile->alpha, 128 / 255.0, 1e-6);
    // The definition's cells are the package's; the playing copy owns its own.
    CLayerElement* definitionMap = Layer_FindById(definition, 5)->first;
    CLayerElement* playingMap = Layer_FindById(Run_Room, 5)->first;
    EXPECT_TRUE(definitionMap->cellsInPackage);
    EXPECT_FALSE(playingMap->cellsInPackage);
    // Writes to the playing copy and then reads the definition. If the two shared cells, a change
    // made in play would still be there when the room is entered again.
    playingMap->cells[0] = 9;
    EXPECT_EQ(definitionMap->cells[0], 1u);
    EXPECT_EQ(playingMap->cells[5], 0x80000006u);
    // The copy keeps element ids, so an id from the definition also finds the element in the
    // running room.
    EXPECT_EQ(playingMap->id, definitionMap->id);
}

TEST_F(RoomLayers, InstancesStandOnTheirLayerOrOnTheDynamicLayerOfTheirDepth) {
    Start();
    CLayer* named = Layer_FindById(Run_Room, 3);
    CInstance* first = InstanceById(100001);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->onLayer);
    EXPECT_EQ(first->layer, 3);
    EXPECT_EQ(named->count, 2);

    // The room now has two ordinary layers at depth 100, this one and Assets. An instance created
    // by depth joins neither of them: it gets a dynamic layer without a name.
    CLayer* hundred = Layer_Create(Run_Room, 100, "Hundred");
    CInstance* made = Command_CreateInstanceDepth(0, 5, 5, 100);
    ASSERT_NE(made, nullptr);
    CLayer* dynamic = Layer_FindById(Run_Room, made->layer);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_NE(dynamic, hundred);
    EXPECT_TRUE(dynamic->dynamic);
    EXPECT_EQ(dynamic->name, nullptr);
    EXPECT_GT(dynamic->id, 7); // run-time ids follow the package's

    // The depth is cut towards zero to find the layer: 100.9 gives 100, and -0.5 gives 0, not -1.
    const struct {
        float depth;
        int32_t layerDepth;
    } depths[] = {{100.9f, 100}, {-0.5f, 0}, {250, 250}};
    for (const auto& c : depths) {
        // The new depth is written straight to the field, so the call below is what moves the
        // instance to another layer.
        made->depth = c.depth;
        Layer_UpdateInstanceDepth(Run_Room, made);
        EXPECT_EQ(Layer_FindById(Run_Room, made->layer)->depth, c.layerDepth) << c.depth;
    }
    // The id is noted first, because the instance may not be used once the marked ones have been
    // deleted.
    const int32_t layerId = made->layer;
    made->marked = true;
    Run_Room->DeleteMarkedInstances();
    EXPECT_EQ(Layer_FindById(Run_Room, layerId), nullptr); // an emptied dynamic layer goes

    consoles.debug.text.clear();
    Layer_AddInstanceToLayer(Run_Room, hundred, first); // already on a layer: nothing
    // With the flag set, the call above returns without a word. Clearing it by hand lets the next
    // call get further, where it finds the instance's element still on layer 3, prints the message
    // and adds nothing.
    first->onLayer = false;
    Layer_AddInstanceToLayer(Run_Room, hundred, first);
    EXPECT_EQ(consoles.debug.text, "Attempting to add instance 100001 multiple times to a layer\n");
    // Puts the flag back in step with the layer, which the activation steps below rely on.
    first->onLayer = true;

    // Deactivating moves the element behind all others; activating brings it to the front.
    CInstance* second = InstanceById(100002);
    ASSERT_EQ(named->first->instance, first);
    first->SetDeactivated(true);
    EXPECT_EQ(named->last->instance, first);
    EXPECT_EQ(named->first->instance, second);
    first->SetDeactivated(false);
    EXPECT_EQ(named->first->instance, first);
}

TEST_F(RoomLayers, LayerOrderDepthChangesLookupsAndPools) {
    Start();
    CRoom* room = Run_Room;
    CLayer* a = Layer_Create(room, 50, "Alpha");
    CLayer* b = Layer_Create(room, 50, "beta");
    EXPECT_EQ(a->next, b); // the later of equal depths stands after, so it is drawn first
    // Names are compared without regard to case.
    EXPECT_EQ(Layer_FindByName(room, "ALPHA"), a);
    CLayer* c = Layer_Create(room, 60, "gamma");
    // The order at these depths goes from a, b, c to b, c, a here, and back to a, b, c with the
    // next call. Setting the depth a layer already has leaves it where it is.
    Layer_SetDepth(room, a, 60);
    EXPECT_EQ(c->next, a); // deeper onto an occupied depth: after those there
    Layer_SetDepth(room, a, 50);
    EXPECT_EQ(a->next, b); // shallower: before them
    Layer_SetDepth(room, a, 50);
    EXPECT_EQ(a->next, b);

    Layer_Destroy(room, 12345); // unknown: nothing
    Layer_Destroy(room, 3);     // destroys its instances with their events
    EXPECT_EQ(Layer_FindById(room, 3), nullptr);
    // The events run in the order in which the instances stand on the layer.
    EXPECT_EQ(game.TakeLog(), (std::vector<std::string>{"destroy 100001", "destroy 100002"}));
}

TEST_F(RoomLayers, PoolsRefillByDoubling) {
    Layer_InitPools();
    const int32_t start = LayerPool_Made();
    std::vector<CLayer*> taken;
    // Takes everything the pool starts with and one more, which forces exactly one refill.
    for (int32_t i = 0; i < start + 1; ++i)
        taken.push_back(LayerPool_Take());
    const int32_t firstRefill = LayerPool_Made() - start;
    // A first refill of n layers has n - 1 left at this point, so n more takes use them up and
    // force one further refill, never two.
    for (int32_t i = 0; i < firstRefill; ++i)
        taken.push_back(LayerPool_Take());
    const int32_t secondRefill = LayerPool_Made() - start - firstRefill;
    EXPECT_EQ(secondRefill, firstRefill * 2);
    // Hands the layers back, so that the shared pool is whole again for later tests.
    for (CLayer* layer : taken)
        LayerPool_Give(layer);
}

TEST_F(RoomLayers, DamagedLayerListsFailTheLoad) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*damage)(packer::RoomLayerRecord&);
        const char* message;
    };
    // A height of 200000 asks for 600,000 cells where the record holds six. In the last case 70000
    // * 70000 is 4,900,000,000, which would wrap to 605,032,704 in 32 bits, so the size has its
    // own range check and message.
    const Case cases[] = {
        {"unknown kind", [](packer::RoomLayerRecord& l) { l.kind = 9; },
         "Damaged game package: chunk ROOM: unknown layer kind\n"},
        {"tilemap larger than its bytes", [](packer::RoomLayerRecord& l) { l.height = 200000; },
         "Damaged game package: chunk ROOM: tilemap larger than its record\n"},
        {"huge tilemap", [](packer::RoomLayerRecord& l) { l.width = l.height = 70000; },
         "Damaged game package: chunk ROOM: tilemap size out of range\n"},
    };
    for (const Case& c : cases) {
        // The package is built anew for each case, so damage does not add up. Layer 3 in the list
        // is the tilemap.
        packer::PackageContents contents = LayeredPackage();
        c.damage(contents.rooms[0].layers[3]);
        consoles.error.text.clear();
        EXPECT_FALSE(game.Load(contents)) << c.what;
        EXPECT_NE(consoles.error.text.find(c.message), std::string::npos) << c.what << consoles.error.text;
    }
}

TEST_F(RoomLayers, CountsPastTheChunkFailTheLoad) {
    packer::PackageContents contents = LayeredPackage();
    // Leaves one id, so the count word is 1 and is followed directly by 100001, a pattern the
    // search below can recognise.
    contents.rooms[0].layers[1].instanceIds.resize(1);
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<std::string> order{"GEN8", "SPRT", "TMLN", "OBJT", "ROOM", "STRG"};
    ASSERT_TRUE(packer::WritePackage(contents, order, bytes, error)) << error;
    // The instance layer's count word follows its 36 common bytes; the one id is 100001.
    size_t at = 0;
    // The third test looks 28 bytes back, at offset 8 of the layer record, where the kind is 2 for
    // an instance layer. Starting at 36 keeps that from going below zero, and it also means that 0
    // can stand for "not found".
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (i >= 36 && U32(bytes, i) == 1 && U32(bytes, i + 4) == 100001 && U32(bytes, i - 28) == 2) at = i;
    ASSERT_NE(at, 0u);
    // The largest positive 32-bit count passes a test for negative values. At four bytes an id it
    // needs 8,589,934,588 bytes, more than 32 bits hold, so the bounds check must not multiply in
    // 32 bits.
    PutU32(bytes, at, 0x7FFFFFFF);
    contents.rooms.clear();
    consoles.error.text.clear();
    EXPECT_FALSE(LoadPackageBytes(bytes).secondPass);
    EXPECT_NE(consoles.error.text.find("Damaged game package: chunk ROOM: layer instances out of bounds"),
              std::string::npos)
        << consoles.error.text;
}

TEST_F(RoomLayers, LayerBuiltins) {
    Start();
    EXPECT_EQ(CallBuiltin("layer_get_id", {"tiles"}).Real(), 5);
    EXPECT_EQ(CallBuiltin("layer_get_depth", {"ASSETS"}).Real(), 100);
    // An unknown layer gives -1 and a line on the debug console, while a wrong argument count is
    // reported through ErrorLast.
    EXPECT_EQ(CallBuiltin("layer_get_depth", {"nope"}).Real(), -1);
    EXPECT_NE(consoles.debug.text.find("layer_get_depth() - layer not found in current room\n"),
              std::string::npos);
    CallBuiltin("layer_get_id", {1, 2});
    EXPECT_EQ(ErrorLast, "layer_get_id() - wrong number of arguments");

    const double first = CallBuiltin("layer_create", {300}).Real();
    const double second = CallBuiltin("layer_create", {300}).Real();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(TextOf(CallBuiltin("layer_get_name", {first})), "");
    EXPECT_EQ(CallBuiltin("layer_has_instance", {3, 100001}).Real(), 1);
    EXPECT_EQ(CallBuiltin("layer_has_instance", {first, 100001}).Real(), -1);
    // The second argument may also be an object index. 0 is obj_log, which has instances on layer
    // 3.
    EXPECT_EQ(CallBuiltin("layer_has_instance", {3, 0}).Real(), 1);

    const double sprite = CallBuiltin("layer_sprite_create", {4, 1, 2, 0}).Real();
    const double background = CallBuiltin("layer_background_create", {4, -1}).Real();
    CallBuiltin("layer_background_blend", {background, -16777216});
    // Both blends are set to 0xFF000000. The background returns it as a signed number, -16777216,
    // and the sprite as an unsigned one, 4294967296 - 16777216 = 4278190080.
    EXPECT_EQ(CallBuiltin("layer_background_get_blend", {background}).Real(), -16777216);
    CallBuiltin("layer_sprite_blend", {sprite, -16777216});
    EXPECT_EQ(CallBuiltin("layer_sprite_get_blend", {sprite}).Real(), 4278190080.0);
    // Background getters answer with the default 1 both for an unknown id and for an element of
    // another kind, as with the sprite in the next check.
    EXPECT_EQ(CallBuiltin("layer_background_get_visible", {99999}).Real(), 1);
    EXPECT_EQ(CallBuiltin("layer_background_get_xscale", {sprite}).Real(), 1);
    CallBuiltin("layer_background_destroy", {sprite}); // any kind goes
    EXPECT_EQ(CallBuiltin("layer_sprite_exists", {4, sprite}).Real(), 0);
    EXPECT_EQ(CallBuiltin("layer_get_element_type", {background}).Real(), 1);

    // Instance layers and dynamic layers are left out of the id lists.
    Command_CreateInstanceDepth(0, 0, 0, 777);
    EXPECT_EQ(RowOf(CallBuiltin("layer_get_id_at_depth", {777})), (std::vector<double>{-1}));
    // The ids come in depth order: 0, 100, 200, 300, 300, 1000. The dynamic layer at 777 would
    // stand just before the last one.
    EXPECT_EQ(RowOf(CallBuiltin("layer_get_all", {})), (std::vector<double>{3, 4, 5, first, second, 7}));

    // layer_destroy_instances keeps the other elements.
    CallBuiltin("layer_sprite_create", {3, 0, 0, 0});
    game.TakeLog();
    CallBuiltin("layer_destroy_instances", {3});
    EXPECT_EQ(game.TakeLog(), (std::vector<std::string>{"destroy 100001", "destroy 100002"}));
    // What remains is the sprite added just before. The instance created at depth 777 is not in
    // the log either, since it stands on another layer.
    EXPECT_EQ(Layer_FindById(Run_Room, 3)->count, 1);
}

TEST_F(RoomLayers, TilemapAndCellBuiltins) {
    Start();
    const double map = CallBuiltin("layer_tilemap_get_id", {"Tiles"}).Real();
    ASSERT_GE(map, 0);
    // Column 2 of row 1 is the last cell, 0x80000006, and it comes back as an unsigned number.
    // Column 3 lies outside a map three wide and gives -1.
    EXPECT_EQ(CallBuiltin("tilemap_get", {map, 2, 1}).Real(), 2147483654.0); // bit 31 kept
    EXPECT_EQ(CallBuiltin("tilemap_get", {map, 3, 0}).Real(), -1);
    EXPECT_EQ(CallBuiltin("tilemap_get_global_mask", {}).Real(), 2147483647);

    // Only the index changes, from 5 to 7; the bits above it stay. The leading 3 sets bits 28 and
    // 29, so flip, which is one of them, reads 1, while rotate lies elsewhere and reads 0.
    const double cell = CallBuiltin("tile_set_index", {0x30000005, 7}).Real();
    EXPECT_EQ(cell, double(0x30000007));
    EXPECT_EQ(CallBuiltin("tile_get_flip", {cell}).Real(), 1);
    EXPECT_EQ(CallBuiltin("tile_get_rotate", {cell}).Real(), 0);
    EXPECT_EQ(CallBuiltin("tile_get_index", {cell}).Real(), 7);
    CallBuiltin("tile_get_index", {});
    EXPECT_EQ(ErrorLast, "tilemap_tile_get_index() - wrong number of arguments");

    // A width of 0 is raised to 1, which cuts the rows 1, 2, 3 and 4, 5, 6 down to 1 and 4.
    // Widening to 4 then gives 1, 0, 0, 0 and 4, 0, 0, 0: cells once cut off do not come back.
    CallBuiltin("tilemap_set_width", {map, 0});
    EXPECT_EQ(CallBuiltin("tilemap_get_width", {map}).Real(), 1);
    CallBuiltin("tilemap_set_width", {map, 4});
    EXPECT_EQ(CallBuiltin("tilemap_get", {map, 0, 1}).Real(), 4); // old cells stay top left
    EXPECT_EQ(CallBuiltin("tilemap_get", {map, 3, 1}).Real(), 0);
    // Four columns by 2^30 rows is 2^32 cells, which is 0 in 32 bits. The size must be refused
    // before anything is allocated, and the map keeps its two rows.
    CallBuiltin("tilemap_set_height", {map, 1 << 30});
    EXPECT_EQ(ErrorLast, "tilemap_set_height() - tilemap size too large");
    EXPECT_EQ(CallBuiltin("tilemap_get_height", {map}).Real(), 2);
}

TEST_F(RoomLayers, LayersComeBackFromASavedGame) {
    Start();
    CRoom* room = Run_Room;
    CLayer* layer = Layer_Create(room, 40, "Saved");
    CLayerElement* map = ElementPool_Take(LAYER_ELEMENT_TILEMAP);
    map->SetOwnedName("Saved");
    Tilemap_AllocateCells(map, 3, 2);
    for (uint32_t i = 0; i < 6; ++i)
        map->cells[i] = 0x80000000u | i;
    map->mask = 0x1234;
    map->frame = 1;
    const int32_t mapId = Layer_AddElement(room, layer, map, true);
    for (float x : {10.0f, 20.0f}) { // A, then B
        CLayerElement* sprite = ElementPool_Take(LAYER_ELEMENT_SPRITE);
        sprite->x = x;
        // Set to something other than 0, so that the 0 read back below shows that the image index
        // is not restored.
        sprite->imageIndex = 2.5f;
        Layer_AddElement(room, layer, sprite, true);
    }
    Layer_CreateDynamic(room, 90);
    // Starts at 16 bytes, far less than the layers need, so saving also relies on the buffer
    // growing.
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    Layer_SaveRoomLayers(room, &buffer);

    CRoom loaded;
    // Saving leaves the position at the end of what it wrote, so the load needs it rewound.
    buffer.position = 0;
    ASSERT_TRUE(Layer_LoadRoomLayers(&loaded, &buffer));
    EXPECT_EQ(loaded.layers.count, room->layers.count);
    CLayer* back = Layer_FindByName(&loaded, "Saved");
    ASSERT_NE(back, nullptr);
    // Tiles, sprites, tilemaps, backgrounds: each group reversed against the saved order.
    EXPECT_EQ(KindsOf(back), (std::vector<int32_t>{4, 4, 5}));
    EXPECT_EQ(back->first->x, 10); // saved B, A; back as A, B
    EXPECT_EQ(back->first->imageIndex, 0);
    const CLayerElement* grid = back->last;
    // Loaded elements get new ids, so an id noted before saving does not find the element
    // afterwards.
    EXPECT_NE(grid->id, mapId);
    EXPECT_STREQ(grid->name, "Saved");
    EXPECT_EQ(grid->mask, 0x1234u);
    EXPECT_EQ(grid->frame, 1);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(grid->cells[i], 0x80000000u | i);
    const CLayer* dynamic = Layer_FindByDepth(&loaded, 90, true);
    ASSERT_NE(dynamic, nullptr);
    // A dynamic layer made for an instance in play has a null name, but a loaded one has this
    // one-character name. A null name is therefore no test for a dynamic layer.
    EXPECT_STREQ(dynamic->name, "\x04");

    // A record cut short, or one whose counts the bytes cannot hold, fails without reading past it.
    const std::vector<uint8_t> bytes = buffer.GetRange(0, buffer.position); // what the load read
    // The cuts fall inside the first 32-bit word, in the middle, and one word before the end.
    for (size_t keep : {size_t(3), bytes.size() / 2, bytes.size() - 4}) {
        Buffer_Standard cut(int32_t(keep), BUFFER_FIXED, 1);
        memcpy(cut.data, bytes.data(), keep);
        cut.used = int32_t(keep);
        // A new room for each cut, so that layers read before one failure cannot affect the next.
        CRoom target;
        EXPECT_FALSE(Layer_LoadRoomLayers(&target, &cut)) << keep;
    }
}

} // namespace

namespace {

using LayerFamily = BuiltinFamilyTest<Function_Layer_Init>;

// Pins the size of the function table and the relative place of ten of its names. Adding or moving
// a built-in means changing the numbers here as well.
TEST_F(LayerFamily, RegistersTheFamilyInItsOrder) {
    EXPECT_EQ(BuiltinFunctionCount, 153);
    ExpectRegistrationOrder({{"layer_get_id", 1},
                             {"layer_create", 2},
                             {"layer_background_sprite", 2},
                             {"layer_background_change", 2},
                             {"instance_deactivate_layer", 1},
                             {"layer_tilemap_get_id", 1},
                             {"tilemap_set_width", 1},
                             {"tile_get_rotate", 1},
                             {"layer_tile_exists", 2},
                             {"layer_instance_get_instance", 1}},
                            false);
    int32_t sprite = -1, change = -1;
    ASSERT_TRUE(BuiltinFunction_Find("layer_background_sprite", &sprite));
    ASSERT_TRUE(BuiltinFunction_Find("layer_background_change", &change));
    // Two names are registered for one and the same function, so a change to its behaviour affects
    // both.
    EXPECT_EQ(BuiltinFunctions[sprite].code, BuiltinFunctions[change].code);
    EXPECT_STREQ(BuiltinFunctions[BuiltinFunctionCount - 1].name, "layer_instance_get_instance");
}

} // namespace
