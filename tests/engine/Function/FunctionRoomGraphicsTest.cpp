// Camera, tile and texture built-ins against a small package with one background.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/FontFixture.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Buffer/IBuffer.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics_API/TexturesM.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Room.h"

#include <gtest/gtest.h>

namespace {

using vel::Value;

// Gives the built-ins a current room that belongs to the fixture and holds no tiles or instances
// at first. The globals it changes are put back in TearDown(), since later tests in the same
// process would see them.
class RoomGraphicsBuiltins : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        packer::PackageContents contents = FontPackageContents({});
        packer::BackgroundRecord background;
        background.name = "bg_tiles";
        contents.backgrounds = {background};
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << consoles.error.text;
        // Saved so that TearDown() can restore it. If the load assertion above fails, TearDown()
        // still runs and uses the member's initial value, false.
        headless = CommandLine.headless;
        CommandLine.headless = true;
        SetCurrentRoom(&room);
    }
    void TearDown() override {
        // The room is a member and is destroyed with the fixture, so the global pointer to it must
        // be cleared before then.
        SetCurrentRoom(nullptr);
        CommandLine.headless = headless;
        TextureGlobalScale = 1;
        PackageTest::TearDown();
    }
    // Reads the first row of an array result. Anything that is not an array, or has no rows, gives
    // an empty vector, so a built-in that returned the wrong kind fails the comparison instead of
    // reading through a null pointer.
    std::vector<double> Reals(const Value& value) {
        std::vector<double> out;
        if (value.Kind() != VALUE_ARRAY || !value.arr || value.arr->rowCount < 1) return out;
        const ArrayRow& row = value.arr->rows[0];
        for (int32_t i = 0; i < row.length; ++i)
            out.push_back(row.values[i].real);
        return out;
    }
    CRoom room;
    bool headless = false;
};

TEST_F(RoomGraphicsBuiltins, CameraCreateViewBuildsAnOrthographicCentredCamera) {
    const Value id = CallBuiltin("camera_create_view", {Value(0), Value(0), Value(320), Value(180)});
    CCamera* camera = g_CameraManager.GetCamera(int32_t(id.real));
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsOrthographic());
    // Elements 12 and 13 of the inverse view matrix hold the camera's position, which is the
    // centre of the view: 0 + 320 / 2 = 160 and 0 + 180 / 2 = 90.
    EXPECT_FLOAT_EQ(camera->invViewMat[12], 160);
    EXPECT_FLOAT_EQ(camera->invViewMat[13], 90);
    for (const char* getter : {"camera_get_view_speed_x", "camera_get_view_speed_y"})
        EXPECT_EQ(CallBuiltin(getter, {id}).real, -1) << getter;
    for (const char* getter : {"camera_get_view_border_x", "camera_get_view_border_y"})
        EXPECT_EQ(CallBuiltin(getter, {id}).real, 0) << getter;
    EXPECT_EQ(CallBuiltin("camera_get_view_target", {id}).real, -1);
}

TEST_F(RoomGraphicsBuiltins, CameraArgumentErrorsChangeNothing) {
    const int32_t before = g_CameraManager.Count();
    EXPECT_EQ(CallBuiltin("camera_create", {Value(1)}).real, -1);
    EXPECT_EQ(ErrorLast, "camera_create() - doesn't take any arguments");
    EXPECT_EQ(g_CameraManager.Count(), before);

    const Value id = CallBuiltin("camera_create", {});
    // An array one entry short of a 4 x 4 matrix. Its first element is 5 where the identity has 1,
    // so a setter that copied some entries before checking the length would be caught by the
    // comparison below.
    Value fifteen;
    fifteen.flags = 0;
    fifteen.kind = VALUE_ARRAY;
    fifteen.arr = ArrayRecordCreate(&fifteen);
    for (int32_t i = 14; i >= 0; --i) {
        Value element(i == 0 ? 5.0 : 0.0);
        ArraySetValue(&fifteen, &element, i);
    }
    CallBuiltin("camera_set_view_mat", {id, fifteen});
    EXPECT_NE(ErrorLast.find("camera_set_view_mat() - must be 16 entries in array"), std::string::npos);
    EXPECT_EQ(Reals(CallBuiltin("camera_get_view_mat", {id})),
              (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    CallBuiltin("camera_destroy", {Value(1), Value(2)});
    EXPECT_EQ(ErrorLast, "camera_destroy() - wrong number of arguments");
}

TEST_F(RoomGraphicsBuiltins, PositionChangesRebuildAtTheNextApplyAndDestroyingTheActiveCameraClearsIt) {
    const Value id = CallBuiltin("camera_create_view", {Value(0), Value(0), Value(320), Value(180)});
    CCamera* camera = g_CameraManager.GetCamera(int32_t(id.real));
    // Changing the speed does not ask for a rebuild, while changing the position does. IsAuto()
    // reports that a rebuild is pending, and camera_apply carries it out and clears the mark.
    CallBuiltin("camera_set_view_speed", {id, Value(4), Value(4)});
    EXPECT_FALSE(camera->IsAuto());
    CallBuiltin("camera_set_view_pos", {id, Value(100), Value(50)});
    EXPECT_TRUE(camera->IsAuto());
    EXPECT_FLOAT_EQ(camera->invViewMat[12], 160); // not rebuilt yet
    CallBuiltin("camera_apply", {id});
    EXPECT_FALSE(camera->IsAuto());
    // The new corner plus half the view size: 100 + 160 = 260, and for y 50 + 90 = 140.
    EXPECT_FLOAT_EQ(camera->invViewMat[12], 260);
    EXPECT_FLOAT_EQ(camera->invViewMat[13], 140);

    g_CameraManager.SetActiveCamera(int32_t(id.real));
    EXPECT_EQ(CallBuiltin("camera_get_active", {}).real, id.real);
    CallBuiltin("camera_destroy", {id});
    EXPECT_EQ(CallBuiltin("camera_get_active", {}).real, -1);
    EXPECT_EQ(CallBuiltin("camera_get_view_x", {id}).real, -1); // unknown ids leave the preset result
}

TEST_F(RoomGraphicsBuiltins, ACameraWithAnUpdateScriptDoesNotFollow) {
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->viewWidth = 320, camera->viewHeight = 240;
    // With a speed of -1 the camera covers the whole distance in one update, so a single Update()
    // is enough to see whether it follows.
    camera->speedX = camera->speedY = -1;
    camera->updateScript = 7; // names no script: nothing runs
    room.width = 1000, room.height = 1000;
    CInstance* target = room.CreateInstance(600, 600, 0);
    camera->target = target->id;
    camera->Update();
    EXPECT_EQ(camera->viewX, 0);
    camera->updateScript = -1;
    camera->Update();
    // The view moves just far enough to contain the target: 600 - 320 = 280 and 600 - 240 = 360.
    // Both lie inside the 1000 x 1000 room, so the room's edges play no part.
    EXPECT_EQ(camera->viewX, 280); // the target at the right edge, no border
    EXPECT_EQ(camera->viewY, 360);
}

TEST_F(RoomGraphicsBuiltins, TheMatrixCacheReplacesTheOldestOfSeventeenRectangles) {
    Camera_ClearMatrixCache();
    for (int i = 0; i < CAMERA_MATRIX_CACHE_SIZE; ++i) {
        // The step counter dates the entries: slot 0 gets 100, slot 1 gets 99 and so on down. Slot
        // order and age run opposite ways, so replacing by position instead of by age would hit
        // the wrong slot.
        Run_StepCounter = 100 - i; // the last entry is the oldest
        Camera_SetViewFromRect(float(i), 0, 100, 100, 0);
    }
    // A later step and a rectangle that matches none of the cached ones, so an entry has to give
    // way. The newest of the old entries, slot 0, must survive.
    Run_StepCounter = 200;
    Camera_SetViewFromRect(500, 0, 100, 100, 0);
    EXPECT_EQ(g_CameraMatrixCache[CAMERA_MATRIX_CACHE_SIZE - 1].viewX, 500);
    EXPECT_EQ(g_CameraMatrixCache[0].viewX, 0);
    Run_StepCounter = 0;
}

TEST_F(RoomGraphicsBuiltins, SavedCamerasComeBackWithFreshIdsAboveThem) {
    // Managers of the test's own, so that ids start at 0 and the cameras in the global manager are
    // left alone.
    CCameraManager manager;
    manager.CreateCamera();
    manager.CreateCamera()->viewX = 42;
    IBuffer buffer(64, BUFFER_GROW, 1);
    manager.SaveState(&buffer);
    // Saving leaves the position at the end of the data, so it has to go back to the start before
    // loading.
    buffer.Seek(0, 0);
    CCameraManager loaded;
    ASSERT_TRUE(loaded.LoadState(&buffer));
    ASSERT_NE(loaded.GetCamera(1), nullptr);
    EXPECT_EQ(loaded.GetCamera(1)->viewX, 42);
    EXPECT_EQ(loaded.CreateCamera()->GetID(), 2);

    // A count the remaining bytes cannot hold fails without reading past them.
    IBuffer damaged(64, BUFFER_GROW, 1);
    // The buffer holds a count of one million and no camera data after it. The failed load must
    // also drop the cameras the manager already had, leaving it empty and not half filled.
    Value count(1000000.0);
    damaged.Write(BUFFER_S32, &count);
    damaged.Seek(0, 0);
    EXPECT_FALSE(loaded.LoadState(&damaged));
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(RoomGraphicsBuiltins, TileIdsGrowAcrossRoomsAndMissingTilesAreReported) {
    const auto Add = [] {
        return CallBuiltin("tile_add", {Value(0), Value(0), Value(0), Value(16), Value(16), Value(0),
                                        Value(0), Value(500)})
            .real;
    };
    // A room without any tiles gives undefined. Once the room has tiles but none at the asked
    // depth, the answer is an array holding a single 0, as checked further down.
    EXPECT_EQ(Value(CallBuiltin("tile_get_ids_at_depth", {Value(1000)})).Kind(), VALUE_UNDEFINED);
    const double first = Add();
    CRoom other;
    SetCurrentRoom(&other);
    EXPECT_EQ(Add(), first + 1);
    // The other room is a local variable, so it must stop being current before it goes out of
    // scope. Its tile used up the id first + 1, which is why the next one here is first + 2.
    SetCurrentRoom(&room);
    EXPECT_EQ(Add(), first + 2);
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids_at_depth", {Value(1000)})), std::vector<double>{0});
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids_at_depth", {Value(500)})),
              (std::vector<double>{first, first + 2}));
    // The index equals the tile count, 2, one past the last valid index.
    EXPECT_EQ(CallBuiltin("tile_get_id", {CallBuiltin("tile_get_count", {})}).real, -1);
    // A new depth does not change a tile's place in the room's list: the ids still come back in
    // the order of creation.
    CallBuiltin("tile_set_depth", {Value(first), Value(7)});
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids", {})), (std::vector<double>{first, first + 2}));
    CallBuiltin("tile_delete", {Value(first)});
    ErrorLast.clear();
    CallBuiltin("tile_delete", {Value(first)});
    EXPECT_NE(ErrorLast.find("Tile does not exist."), std::string::npos);
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).real, 1);
    ErrorLast.clear();
    // Unlike the functions that return an id, this getter answers 0 for a missing tile, so the
    // error text is what tells the failure from a real depth of 0.
    EXPECT_EQ(CallBuiltin("tile_get_depth", {Value(first)}).real, 0);
    EXPECT_NE(ErrorLast.find("Tile does not exist."), std::string::npos);
    EXPECT_EQ(CallBuiltin("tile_add",
                          {Value(9), Value(0), Value(0), Value(1), Value(1), Value(0), Value(0), Value(0)})
                  .real,
              -1);
    EXPECT_NE(ErrorLast.find("Background does not exist."), std::string::npos);
}

TEST_F(RoomGraphicsBuiltins, TextureScaleAndUvs) {
    struct Case {
        int32_t scale;
        bool accepted;
    };
    for (const Case& c : {Case{3, false}, Case{0, false}, Case{-2, false}, Case{4, true}}) {
        // A new capture for each case keeps the message of one refused scale out of the next
        // comparison. The scale is set back to 1 as well, so a refused value must leave exactly 1
        // behind.
        RuntimeErrorCapture errors;
        TextureGlobalScale = 1;
        CallBuiltin("texture_global_scale", {Value(c.scale)});
        EXPECT_EQ(TextureGlobalScale, c.accepted ? c.scale : 1) << c.scale;
        EXPECT_EQ(errors.Text(), c.accepted
                                     ? ""
                                     : "texture global scale needs to be a positive power of 2 integer "
                                       "(i.e. 1, 2, 4, 8....)")
            << c.scale;
    }
    EXPECT_EQ(Reals(CallBuiltin("texture_get_uvs", {Value(0)})),
              (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
}

} // namespace
