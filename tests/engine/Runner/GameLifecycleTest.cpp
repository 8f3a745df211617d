// The object model through one pass: event lists built at game start, everything freed at the pass end.
#include "Graphics/Graphics_Draw.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/QQObjectBase.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Prepare.h"
#include "Runner/Runner_Startup.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <gtest/gtest.h>

namespace {

constexpr int kCreate = 0;
constexpr int kStep = 3;

packer::ObjectRecord ObjectWithEvent(const std::string& name, int type) {
    packer::ObjectRecord object;
    object.name = name;
    object.eventTypes[type].push_back(packer::ObjectEventRecord{0, {0}});
    return object;
}

std::vector<uint8_t> PackageWithObjects() {
    packer::PackageContents contents;
    contents.header.formatVersion = 16;
    contents.header.majorVersion = 1;
    // Object-style mode, so that shutdown also frees the script objects.
    contents.header.infoFlags |= kInfoObjectStyle;
    contents.objects = {ObjectWithEvent("oCreates", kCreate), ObjectWithEvent("oSteps", kStep)};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, {"GEN8", "OPTN", "OBJT", "STRG"}, bytes, error)) << error;
    return bytes;
}

std::vector<int32_t> ListOf(int type) {
    const EventObjectList& list = EventObjectLists[type][0];
    return std::vector<int32_t>(list.objects, list.objects + list.count);
}

class GameLifecycle : public PackageTest {};

TEST_F(GameLifecycle, GameStartBuildsTheEventListsAndShutdownFreesTheObjectModel) {
    PackageLoadResult loaded = LoadPackageBytes(PackageWithObjects());
    ASSERT_TRUE(loaded.firstPass && loaded.secondPass) << consoles.error.text;
    ASSERT_EQ(Object_Number(), 2);

    Run_Restart();
    EXPECT_EQ(ListOf(kCreate), std::vector<int32_t>{0});
    EXPECT_EQ(ListOf(kStep), std::vector<int32_t>{1});

    auto* instance = new CInstance(10.0f, 20.0f, 100001, 1, true);
    InstanceIdMap_Insert(instance);
    QQObject_Alloc(0, 0, false); // a plain script object: freed to the pool, then with the pool

    Runner_FreePass();
    EXPECT_EQ(InstanceById(100001), nullptr);
    EXPECT_EQ(Object_Number(), 0);
    EXPECT_EQ(EventObjectLists[kCreate][0].objects, nullptr);
    EXPECT_EQ(EventObjectLists[kStep][0].count, 0);
    EXPECT_EQ(ObjectRegistry.items, nullptr);
    EXPECT_EQ(ObjectRegistry.liveCount, 0);
}

// The script-object built-ins work off object-style mode too: what they made is freed with the pass, not
// forgotten with the registry.
TEST_F(GameLifecycle, ThePassEndFreesScriptObjectsMadeOffObjectStyleMode) {
    ASSERT_FALSE(ObjectStyleMode);
    Runner_FreePass();
    const int64_t before = MemoryManager_TotalUsed();
    constexpr int32_t kSlots = 4096;
    for (int i = 0; i < 3; ++i)
        QQObject_Alloc(kSlots, 0, true);
    ASSERT_GE(MemoryManager_TotalUsed() - before, int64_t(3 * kSlots * sizeof(ScriptValue)));
    Runner_FreePass();
    EXPECT_LT(MemoryManager_TotalUsed() - before, int64_t(kSlots * sizeof(ScriptValue)));
}

TEST_F(GameLifecycle, GameStartTakesTheDefaultDrawColourOnlyInVersionTwoPackages) {
    for (uint32_t majorVersion : {1u, 2u}) {
        packer::PackageContents contents = packer::SampleContents();
        contents.header.majorVersion = majorVersion;
        contents.options.constants = {{"@@DrawColour", "255"}};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packer::WritePackage(contents, {"GEN8", "OPTN", "STRG"}, bytes, error)) << error;
        ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
        Draw_SetColour(0x00FF00);

        Run_Restart();
        EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, majorVersion >= 2 ? 0x0000FFu : 0x00FF00u) << majorVersion;
    }
    PendingRoomChange = -1;
}

// Two passes of the restart loop over a package with two texture pages: each pass numbers the pages
// after the display's white texture, and shutdown leaves no slot behind.
TEST_F(GameLifecycle, EveryPassGivesTexturePagesTheSameIdsAndShutdownEmptiesTheTable) {
    const std::vector<uint8_t> bytes = packer::SamplePackage();
    CommandLine.headless = true;
    for (int pass = 0; pass < 2; ++pass) {
        FreeGameData();
        PackageSize = static_cast<uint32_t>(bytes.size());
        PackageStart = static_cast<uint8_t*>(VEL_ALLOC(PackageSize, false));
        memcpy(PackageStart, bytes.data(), bytes.size());
        ASSERT_TRUE(Code_Load(PackageStart, PackageSize));
        ASSERT_TRUE(InitGraphics());
        ASSERT_TRUE(LoadGameData()) << consoles.error.text;
        EXPECT_EQ(PackageTextureIds, (std::vector<int32_t>{1, 2})) << pass;
        Runner_FreePass();
        EXPECT_EQ(Texture_Count(), 0) << pass;
        EXPECT_TRUE(PackageTextureIds.empty()) << pass;
    }
}

} // namespace
