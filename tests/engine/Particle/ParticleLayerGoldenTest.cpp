// Particle systems on room layers, drawn by the real GL device: a system between two sprite layers shows
// above the lower and below the upper, follows part_system_layer, and leaves with its room.
#include "tests/support/GoldenImage.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ScreenImage.h"

#include "Value/ScriptValue.h"
#include "Code/Code_Function.h"
#include "Function/Function_Particle.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Room.h"
#include "Base/Runner_Package.h"
#include "host/gpu/Gpu.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"

#include <gtest/gtest.h>

namespace {

// Draws a room's layers on a real GL device without a window and compares pixels of the finished
// frame. LayeredRooms builds a two-room package, the fixture loads it and starts the first room,
// and the tests then add layers, sprites and particle systems to that room. Script functions are
// reached by name through Call, other steps use the engine directly. A particle system stands on a
// layer through an element whose id it stores; the second test follows that link as the system
// moves, is cleared and is destroyed.
constexpr int32_t kWidth = 160, kHeight = 80;
constexpr uint32_t kRed = 0xE00000, kGreen = 0x00C000, kWhite = 0xFFFFFF, kBlack = 0x000000;

// Two rooms of 160 x 80 on black; sprite 0 is a red 32 x 32 square, sprite 1 a green one.
packer::PackageContents LayeredRooms() {
    packer::PackageContents contents;
    contents.header.majorVersion = 2;
    contents.header.windowWidth = kWidth, contents.header.windowHeight = kHeight;
    // These colours carry alpha in the low byte, unlike kRed and kGreen, which hold the same red
    // and green without it. The entry number returned for the page is used in both the sprite's
    // name and its frame list.
    for (uint32_t rgba : {0xE00000FFu, 0x00C000FFu}) {
        const int entry = packer::AddTexturePage(contents, packer::SolidPng(32, 32, rgba), 32);
        packer::SpriteRecord sprite;
        sprite.name = "spr_" + std::to_string(entry);
        sprite.width = sprite.height = 32;
        sprite.frameCount = 1;
        sprite.frameEntries = {entry};
        contents.sprites.push_back(sprite);
    }
    for (const char* name : {"rm_first", "rm_second"}) {
        packer::RoomRecord room;
        room.name = name;
        room.width = kWidth, room.height = kHeight;
        room.colour = 0;
        room.flags = packer::kRoomLayerFormat2;
        contents.rooms.push_back(room);
    }
    // Room index 1 in this order is the one the first test switches to.
    contents.header.roomOrder = {0, 1};
    return contents;
}

class ParticleLayers : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        // The display has to exist before the shape textures are created, and in TearDown it is
        // shut down after they are freed.
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kWidth, kHeight, 0));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packer::WritePackage(LayeredRooms(), packer::GameChunkOrder(), bytes, error)) << error;
        ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
        ASSERT_TRUE(PackageIsVersion2);
        EmbeddedImages_Set(EmbeddedImageTable);
        Particle_CreateTextures();
        // The function table is emptied and then filled with the particle functions, which are the
        // ones Call looks up.
        BuiltinFunction_FreeAll();
        Function_Particle_Init();
        Run_Restart();
    }
    void TearDown() override {
        Run_Finish();
        BuiltinFunction_FreeAll();
        Particle_FreeTextures();
        Particle_InitAll();
        PackageTest::TearDown();
        Display_Shutdown();
        // The version flag is global, so it is put back for tests that run afterwards in the same
        // process.
        PackageIsVersion2 = false;
    }
    // A sprite element of the given sprite at (x, 20) on a new layer of that depth.
    CLayer* SpriteLayer(int32_t depth, int32_t sprite, float x, const char* name) {
        CLayer* layer = Layer_Create(Run_Room, depth, name);
        CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_SPRITE);
        element->sprite = sprite;
        element->x = x, element->y = 20;
        Layer_AddElement(Run_Room, layer, element, true);
        return layer;
    }
    // One white square particle of about 29 x 29 pixels centred on (48, 36).
    void OneSquareParticle(int32_t system) {
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, 2);
        // Half of the 64 pixel shape is a 32 pixel quad, from x 32 to 64. The square's image
        // leaves a margin inside it, so the lit part is about 34 to 62.
        ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
        ParticleSystem_CreateParticles(system, 48, 36, type, 1);
    }
    // A frame that cannot start or end gives an empty image, which is why callers check the width
    // before they look at pixels.
    Image DrawnFrame() {
        if (!Start_Frame()) return {};
        DrawRoom();
        if (!End_Frame(true)) return {};
        return ReadScreenImage(kWidth, kHeight);
    }
    // Runs a built-in function by name and returns its real result. An unknown name gives -999,
    // which cannot be mistaken for the -1 that the functions themselves return here. The arguments
    // are freed after the call, so the caller must not use or free them again.
    double Call(const char* name, std::vector<ScriptValue> args) {
        int32_t id = -1;
        if (!BuiltinFunction_Find(name, &id)) return -999;
        char* found = nullptr;
        BuiltinFunctionCode code = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_Get(id, &found, &code, &count, &flag);
        ScriptValue result;
        // The result starts as the real 0, so a function that sets no result reads as 0.
        ValueSetReal(&result, 0);
        code(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        const double value = result.real;
        ValueFree(&result);
        for (ScriptValue& arg : args)
            ValueFree(&arg);
        return value;
    }
    static ScriptValue Text(const char* text) {
        ScriptValue value;
        ValueSetString(&value, text);
        return value;
    }
    static ScriptValue Number(double number) {
        ScriptValue value;
        ValueSetReal(&value, number);
        return value;
    }
};

TEST_F(ParticleLayers, ASystemOnALayerDrawsInTheLayersPlaceAndLeavesWithItsRoom) {
    // Red at x 20 to 52 below, green at x 40 to 72 above; the particle covers about 34 to 62.
    SpriteLayer(100, 0, 20, "Lower");
    SpriteLayer(-100, 1, 40, "Upper");
    Layer_Create(Run_Room, 0, "Middle");
    Layer_Create(Run_Room, -200, "Top");
    const int32_t system = int32_t(Call("part_system_create_layer", {Text("Middle")}));
    ASSERT_GE(system, 0);
    EXPECT_EQ(ParticleSystem_GetLayer(system), Layer_FindByName(Run_Room, "Middle")->id);
    OneSquareParticle(system);

    const Image between = DrawnFrame();
    ASSERT_EQ(between.width, uint32_t(kWidth));
    // Each point tells two neighbours apart: x 25 is left of the particle, 37 is on the particle
    // but left of the green sprite at 40, and 55 is on particle and green but past the red one's
    // end at 52.
    ExpectPixels(between, {
                              {25, 36, kRed, "the lower sprite"},
                              {37, 36, kWhite, "the particle over the lower sprite"},
                              {55, 36, kGreen, "the upper sprite over the particle"},
                              {100, 36, kBlack, "the room's colour"},
                          });

    // The result is -1 even though the move succeeds, so the layer is read back to confirm it.
    EXPECT_EQ(Call("part_system_layer", {Number(system), Text("Top")}), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(system), Layer_FindByName(Run_Room, "Top")->id);
    const Image onTop = DrawnFrame();
    ASSERT_EQ(onTop.width, uint32_t(kWidth));
    ExpectPixels(onTop, {{37, 36, kWhite, "over the lower sprite"},
                         {55, 36, kWhite, "now over the upper"},
                         {66, 36, kGreen, "the upper sprite beside it"}});

    // The system was not made persistent: the room's end takes it.
    const int32_t kept = ParticleSystem_Create(-1, true);
    SwitchRoom(1);
    EXPECT_FALSE(ParticleSystem_Exists(system));
    ASSERT_TRUE(ParticleSystem_Exists(kept));
    const CParticleSystem* survivor = ParticleSystem_Get(kept);
    CLayer* layer = nullptr;
    // The element is looked up in the new room: the surviving system must have been given a place
    // there, on a layer of depth 0.
    ASSERT_NE(Element_FindById(Run_Room, survivor->elementId, &layer), nullptr)
        << "a persistent system stands on the new room's layers";
    EXPECT_EQ(layer->depth, 0);
}

// Moving by depth, clearing and destroying keep one element per system, where the system says.
TEST_F(ParticleLayers, DepthClearAndDestroyMoveOrRemoveTheElement) {
    // Follows the system's stored element id to the layer that holds it, and gives null when the
    // system or its element does not exist.
    const auto elementLayer = [](int32_t system) -> CLayer* {
        CLayer* layer = nullptr;
        const CParticleSystem* s = ParticleSystem_Get(system);
        return s && Element_FindById(Run_Room, s->elementId, &layer) ? layer : nullptr;
    };
    const int32_t system = ParticleSystem_Create(-1, true);
    ASSERT_NE(elementLayer(system), nullptr);
    EXPECT_EQ(elementLayer(system)->depth, 0);
    // Layer depths are whole numbers, so 55.7 is cut to 55. The system was alone on the layer made
    // for depth 0, so leaving it removes that layer.
    ParticleSystem_Depth(system, 55.7f);
    ASSERT_NE(elementLayer(system), nullptr);
    EXPECT_EQ(elementLayer(system)->depth, 55);
    EXPECT_EQ(Layer_FindByDepth(Run_Room, 0, true), nullptr) << "the emptied dynamic layer is gone";
    ParticleSystem_Clear(system);
    // Clearing takes the system off its layer but keeps the system itself, and setting a depth
    // afterwards gives it an element again.
    EXPECT_EQ(ParticleSystem_Get(system)->elementId, -1);
    EXPECT_EQ(Layer_FindByDepth(Run_Room, 55, true), nullptr);
    ParticleSystem_Depth(system, 10);
    // The id is copied now because the system that holds it is about to be freed.
    const int32_t elementId = ParticleSystem_Get(system)->elementId;
    ParticleSystem_Destroy(system);
    EXPECT_EQ(Element_FindById(Run_Room, elementId), nullptr) << "no element names a freed system";
    EXPECT_EQ(Call("part_system_create_layer", {Text("NoSuchLayer"), Number(1)}), -1);
}

} // namespace
