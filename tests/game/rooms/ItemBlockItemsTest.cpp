// What each item block of every course gives can be caught: she bumps the block from below on either side
// of its middle, so that its item comes out going the other way, and the item is followed through its rise
// and two seconds of walking. It must still be in the room then, not fallen out through a pit.
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Support/Support_TestSwitches.h"
#include "tests/game/rooms/ShippedRoomTest.h"
#include "tests/support/GameSession.h"

#include "game_assets.h"
#include "game_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The release comes 9 steps after the bump, the item's rise takes 16 (a crown's 32), and two seconds of
// walking at the palaces' and fastest courses' 62 steps a second follow.
constexpr int kStepsFollowed = 9 + 32 + 2 * 62;

struct PlacedBlock {
    int32_t object;
    float x, y;
};

class ItemBlockItems : public ShippedRoomTest {
  protected:
    // Only the game's state matters: no frame is drawn.
    void SetUp() override {
        drawing = TestSwitches.drawOnlyCaptured;
        TestSwitches.drawOnlyCaptured = true;
        ShippedRoomTest::SetUp();
        // Every colour switched on, so that the palaces' coloured blocks stand as item blocks.
        for (int colour = 0; colour < 4; ++colour)
            vel::Global(global::switch_enabled)[colour] = 1;
    }
    void TearDown() override { TestSwitches.drawOnlyCaptured = drawing; }

    static bool IsBlock(const CInstance* instance) {
        for (const CObject* at = instance->object; at; at = at->parent)
            if (at->index == game_assets::obj_block) return true;
        return false;
    }
    static double Item(CInstance* block) { return vel::Value(vel::Self(block, slot::item)).Real(); }

    // The room's blocks that hold more than a coin.
    static std::vector<PlacedBlock> ItemBlocks() {
        std::vector<PlacedBlock> blocks;
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (!at->marked && IsBlock(at) && Item(at) != game_assets::obj_coin_jump)
                blocks.push_back({at->objectIndex, at->x, at->y});
        return blocks;
    }

    static CInstance* Find(int32_t objectOrId) {
        return Command_FindInstance(nullptr, nullptr, objectOrId, 0);
    }

    static CInstance* BlockAt(const PlacedBlock& placed) {
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (!at->marked && at->objectIndex == placed.object && at->xStart == placed.x &&
                at->yStart == placed.y)
                return at;
        return nullptr;
    }

    // She rises into the block's underside just left (the item then goes right) or right of its middle.
    void BumpFrom(const PlacedBlock& placed, bool left) {
        CInstance* her = Find(game_assets::obj_brisella);
        ASSERT_NE(her, nullptr);
        CInstance* block = BlockAt(placed);
        ASSERT_NE(block, nullptr);
        block->RefreshBoundingBox();
        her->RefreshBoundingBox();
        const float headBelowFeet = float(her->bboxTop) - her->y;
        her->x = placed.x + 16 + (left ? -12.0f : 12.0f);
        her->y = float(block->bboxBottom) + 2 - headBelowFeet;
        vel::Self(her, slot::vsp) = -6;
    }

    // The id of the item the block released, once it has; -1 when it has not within the steps.
    int32_t Released(const PlacedBlock& placed, int& steps) {
        for (; steps < kStepsFollowed; ++steps) {
            CInstance* block = BlockAt(placed);
            if (!block) return -1;
            if (vel::Value(vel::Self(block, slot::dead)).Real() > 0.5) {
                const int32_t item = int32_t(Item(block));
                for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
                    if (!at->marked && at->objectIndex == item && at->x == placed.x) return at->id;
                return -1;
            }
            if (!game.Step()) return -1;
        }
        return -1;
    }

    // Bumped in the room as it starts, with the heroine taken out once the item is out, so that only the
    // ground decides where the item goes: "" when it is still in the room at the end, else what happened.
    std::string FollowedItem(int32_t room, const PlacedBlock& placed, bool left) {
        Enter(room);
        BumpFrom(placed, left);
        int steps = 0;
        const int32_t item = Released(placed, steps);
        if (item < 0) return "the block gave nothing";
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (at->objectIndex == game_assets::obj_brisella && !at->marked) Command_DestroyInstance(at);
        for (; steps < kStepsFollowed; ++steps) {
            if (!game.Step() || Run_RoomIndex != room) return "the room ended";
            CInstance* found = Find(item);
            if (!found) return "gone after " + std::to_string(steps) + " steps";
            found->RefreshBoundingBox();
            if (found->bboxBottom >= Run_Room->height)
                return "below the room's bottom after " + std::to_string(steps) + " steps";
        }
        return "";
    }

    bool drawing = false;
};

TEST_F(ItemBlockItems, EachItemOfEveryCourseIsStillInTheRoomTwoSecondsAfterItWalksOff) {
    const struct {
        const char* name;
        int32_t room;
        bool hasBlocks;
    } rooms[] = {
        {"Vadir Evo Vuruverev", game_assets::rm_course1, true},
        {"Mysterious Cavern", game_assets::rm_course2, true},
        {"Princess in the Sky with Diamonds", game_assets::rm_course3, true},
        {"Stay the Night", game_assets::rm_course4, true},
        {"The Fragrance of Black Coffee", game_assets::rm_course5, true},
        {"Frost Parade", game_assets::rm_course6, true},
        {"Yellow Palace", game_assets::rm_yellow_palace, true},
        {"Red Palace", game_assets::rm_red_palace, false},
        {"Blue Palace", game_assets::rm_blue_palace, false},
    };
    for (const auto& room : rooms) {
        // The course played, as its card leaves it: the coins she passes count into it.
        CInstance* controller = Find(game_assets::obj_controller);
        ASSERT_NE(controller, nullptr);
        vel::Global(global::current_course) =
            vel::Run(controller, controller, vel_Script_game_get_course, vel::Value(room.name));
        vel::Global(global::coins_this_course) = 0;
        Enter(room.room);
        const std::vector<PlacedBlock> blocks = ItemBlocks();
        EXPECT_EQ(!blocks.empty(), room.hasBlocks) << room.name;
        for (const PlacedBlock& placed : blocks)
            for (bool left : {true, false}) {
                const std::string problem = FollowedItem(room.room, placed, left);
                if (!problem.empty())
                    ADD_FAILURE() << room.name << ", block at " << placed.x << "," << placed.y
                                  << ", its item going " << (left ? "right" : "left") << ": " << problem;
            }
    }
}

} // namespace
