// The shipped rooms entered one by one: placed instances in their creation order and the values their
// creation codes set.
#include "Code/CCode.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "tests/game/rooms/ShippedRoomTest.h"

#include "game_assets.h"
#include "game_code.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The enemies each redesigned course places, by kind: counts fixed by the course's design.
struct CourseEnemies {
    int32_t room;
    // Object index to the exact number placed. Kinds left out of a row are not counted by the
    // tests that read it, so an extra enemy of an unlisted kind goes unnoticed there.
    std::map<int32_t, int> counts;
};
// Shared by two tests: one compares the counts for all rows, the other also checks where the
// enemies of courses 4, 5 and 6 stand. Changing a number here changes what both expect.
const CourseEnemies kCourseEnemies[] = {
    {game_assets::rm_course2,
     {{game_assets::obj_zoobat, 3}, {game_assets::obj_spooky, 2}, {game_assets::obj_enemy, 2}}},
    {game_assets::rm_course3,
     {{game_assets::obj_fairy, 1},
      {game_assets::obj_red_fairy, 1},
      {game_assets::obj_enemy, 1},
      {game_assets::obj_red_enemy, 2},
      {game_assets::obj_offensive_araikuma, 1}}},
    {game_assets::rm_course4, {{game_assets::obj_mage_clown, 6}}},
    {game_assets::rm_course5,
     {{game_assets::obj_tanooki, 2},
      {game_assets::obj_araikuma, 13},
      {game_assets::obj_offensive_araikuma, 4},
      {game_assets::obj_grass_man, 7},
      {game_assets::obj_grasser_spawner, 5},
      {game_assets::obj_owl_enemy, 2}}},
    {game_assets::rm_course6,
     {{game_assets::obj_bunny, 9}, {game_assets::obj_ice_servant, 5}, {game_assets::obj_ice_clown, 6}}},
};

// Reads rooms through two lists: the active instances, and the deactivated ones that have to be
// asked for separately. Helpers built on Instances() see the first list alone, so a test about
// enemies that may be frozen has to start from AwakeOrAsleep().
class RoomContents : public ShippedRoomTest {
  protected:
    // The room's instances by ascending id.
    static std::vector<CInstance*> Instances() {
        std::vector<CInstance*> all;
        // Instances marked for destruction can still be linked in the list, so they are skipped
        // here and do not count as present.
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (!at->marked) all.push_back(at);
        // The list is linked by depth, not by age. Sorting by id gives the creation order that the
        // first room's test compares position by position.
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
        return all;
    }

    // The room's instances with those frozen far away or asleep (deactivated) after them.
    static std::vector<CInstance*> AwakeOrAsleep() {
        // The deactivated ones are appended in their own list order, so the result as a whole is
        // not sorted by id; its callers count or search and do not rely on order.
        std::vector<CInstance*> all = Instances();
        for (CInstance* at = Run_Room->deactivatedInstances.head; at; at = at->depthNext)
            all.push_back(at);
        return all;
    }

    // Finds an active instance by exact object and exact position. Both coordinates are compared
    // without tolerance, so it suits things still standing where the room placed them, not ones
    // that have moved since.
    static CInstance* At(int32_t object, float x, float y) {
        for (CInstance* instance : Instances())
            if (instance->objectIndex == object && instance->x == x && instance->y == y) return instance;
        // ADD_FAILURE rather than ASSERT, which cannot be used in a function that returns a value.
        // It also makes a bare call to At() a check in itself, even when the result is dropped.
        ADD_FAILURE() << "no instance of object " << object << " at " << x << "," << y;
        return nullptr;
    }

    // Matches the object index itself: children of the object are not counted, nor are deactivated
    // instances.
    static int Count(int32_t object) {
        auto all = Instances();
        return int(
            std::count_if(all.begin(), all.end(), [&](CInstance* i) { return i->objectIndex == object; }));
    }

    static std::string Text(CInstance* instance, vel::Slot slot) {
        vel::Value value = vel::Self(instance, slot);
        // A value without text becomes a readable placeholder, so a wrong type shows up as a
        // failed comparison instead of a std::string built from a null pointer.
        return value.Text() ? value.Text() : "<not a string>";
    }

    static double Number(CInstance* instance, vel::Slot slot) {
        vel::Value value = vel::Self(instance, slot);
        return value.Real();
    }
};

TEST_F(RoomContents, TheFirstRoomMakesItsFourObjectsInOrderAndTheControllerItsSelfCheck) {
    auto all = Instances();
    // Fatal on purpose: the loop below indexes five entries, and a shorter list would be read past
    // its end.
    ASSERT_EQ(all.size(), 5u);
    const struct {
        int32_t object;
        float x, y;
    } expected[] = {{game_assets::obj_menu, 64, 256},
                    {game_assets::obj_controller, 96, 64},
                    {game_assets::obj_debug, 576, 160},
                    {game_assets::obj_hotloom, 256, 320},
                    {game_assets::obj_tester, 0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i]->objectIndex, expected[i].object) << i;
        EXPECT_EQ(all[i]->x, expected[i].x) << i;
        EXPECT_EQ(all[i]->y, expected[i].y) << i;
    }
}

TEST_F(RoomContents, ComingBackToTheFirstRoomKeepsOneOfEachCarriedObject) {
    Enter(game_assets::rm_show_course);
    EXPECT_EQ(Count(game_assets::obj_show_course), 1);
    Enter(game_assets::rm_menu);
    for (int32_t object : {game_assets::obj_controller, game_assets::obj_debug, game_assets::obj_hotloom,
                           game_assets::obj_menu})
        EXPECT_EQ(Count(object), 1) << object;
    // Four kinds at one each and a total of four leave space for nothing else, so the obj_tester
    // seen at the first start must not be there again.
    EXPECT_EQ(Instances().size(), 4u);
}

// Works from the room definitions alone, without entering a room, so it counts the codes that are
// assigned, not the effects of running them.
TEST_F(RoomContents, CreationCodesLieInTheNineRoomsThatHaveThem) {
    std::map<std::string, int> perRoom;
    int total = 0;
    for (int32_t room = 0; room < Room_Number(); ++room) {
        CRoom* data = Room_Data(room);
        // An index in the range may have no room data or no definition; such a slot is passed
        // over.
        if (!data || !data->definition) continue;
        for (const RoomInstanceEntry& entry : data->definition->instances)
            if (Code_GetByIndex(entry.creationCode)) {
                // A room gets a key at its first code, so comparing the whole map also proves that
                // no room outside the expected nine has one.
                ++perRoom[data->name];
                ++total;
            }
    }
    // The sum of the nine rooms below: 8 + 6 + 51 + 8 + 5 + 3 + 2 + 3 + 1 = 87.
    EXPECT_EQ(total, 87);
    const std::map<std::string, int> expected = {
        {"rm_course1", 8},       {"rm_course2", 6},    {"rm_course3", 51},
        {"rm_course4", 8},       {"rm_course5", 5},    {"rm_course6", 3},
        {"rm_yellow_palace", 2}, {"rm_red_palace", 3}, {"rm_blue_palace", 1}};
    EXPECT_EQ(perRoom, expected);
}

TEST_F(RoomContents, CreationCodesReplaceWhatCreateGave) {
    Enter(game_assets::rm_course1);
    EXPECT_EQ(Text(At(game_assets::obj_end_course_arrow, 7072, 560), slot::destiny), "Mysterious Cavern");
    CInstance* platform = At(game_assets::obj_moving_platform, 5568, 640);
    EXPECT_EQ(Number(platform, slot::horizontal), 1);
    EXPECT_EQ(Number(platform, slot::max_distance), 304);

    Enter(game_assets::rm_course2);
    EXPECT_FALSE(At(game_assets::obj_1up_block, 1696, 1440)->visible);

    Enter(game_assets::rm_course3);
    EXPECT_EQ(Number(At(game_assets::obj_circular_platform, 3584, 1312), slot::angle), 180);

    Enter(game_assets::rm_course4);
    CInstance* pages = At(game_assets::obj_three_pages, 11968, 1440);
    vel::Value books = vel::Self(pages, slot::my_book);
    vel::Value numbers = vel::Self(pages, slot::page_number);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(books[i].Real(), 1) << i;
        // The three pages carry the numbers 4, 5 and 6.
        EXPECT_EQ(numbers[i].Real(), 4 + i) << i;
    }
    CInstance* disguised = At(game_assets::obj_1up_block, 3040, 1632);
    EXPECT_EQ(disguised->spriteIndex, game_assets::spr_flip_block);
    EXPECT_EQ(disguised->imageSpeed, 0);

    Enter(game_assets::rm_course6);
    // Here the destiny is a number, while the first course's arrow holds a course name, hence
    // Number() and not Text().
    EXPECT_EQ(Number(At(game_assets::obj_end_course_arrow, 10944, 1328), slot::destiny), -1);
    platform = At(game_assets::obj_moving_platform, 1088, 672);
    EXPECT_EQ(platform->spriteIndex, game_assets::spr_moving_platform_blue);
    EXPECT_EQ(Number(platform, slot::horizontal), 0);
    EXPECT_EQ(Number(platform, slot::max_distance), 384);

    Enter(game_assets::rm_red_palace);
    // The expected text holds a backslash and the letter n as two characters, followed by a real
    // line break. Both have to stay for the comparison to hold.
    EXPECT_EQ(Text(At(game_assets::obj_info_block, 736, 512), slot::message),
              "The Fire Crown is a power-up that boosts the power of your fire attacks!\\n\n"
              "Do note, it also replaces your float!");
}

TEST_F(RoomContents, EachPathOfTheSkyCourseFollowsItsJoints) {
    Enter(game_assets::rm_course3);
    // A chain ends at noone or at the first joint that has no creation code to name a next one.
    std::set<int32_t> coded;
    // Taken from the room's definition because a living instance does not tell here whether it had
    // a creation code; the ids of the entries are those the instances carry.
    for (const RoomInstanceEntry& entry : Run_Room->definition->instances)
        if (Code_GetByIndex(entry.creationCode)) coded.insert(entry.id);
    // Follows next_joint from a platform and returns the ids passed, the platform's own first. A
    // joint without a creation code is still added, and then ends the walk.
    auto chain = [&](int32_t platform) {
        std::vector<int32_t> ids{platform};
        while (coded.count(ids.back())) {
            CInstance* at = InstanceById(ids.back());
            if (!at) {
                ADD_FAILURE() << "joint " << ids.back() << " is missing";
                // Leaving early returns a shortened chain, so the comparison with the expected
                // path fails as well and shows where it broke off.
                break;
            }
            const int32_t next = vel::Value(vel::Self(at, slot::next_joint)).Int32();
            if (next < 0) break; // noone: the path ends here
            ids.push_back(next);
        }
        return ids;
    };
    // The order is that of travel, not of ids: the last path climbs to 100849, goes on to 100922
    // and then runs back down from 100853 to 100850.
    const std::vector<std::vector<int32_t>> paths = {
        {100748, 100734, 100735, 100736, 100737, 100738},
        {100752, 100753, 100755},
        {100757, 100941, 100772},
        {100771, 100777, 100778, 100779, 100780, 100781, 100782},
        {100900, 100816, 100817, 100818, 100819, 100821, 100822, 100823},
        {100901, 100842, 100843, 100844, 100845, 100846, 100847, 100848, 100849, 100922, 100853, 100852,
         100851, 100850}};
    for (const auto& path : paths) {
        EXPECT_EQ(InstanceById(path[0])->objectIndex, game_assets::obj_path_platform);
        EXPECT_EQ(chain(path[0]), path);
    }
}

TEST_F(RoomContents, DiamondsKeptAtTheLastCheckpointAreNotPlacedAgain) {
    const struct {
        double kept;
        int placed;
    } cases[] = {{0, 4}, {2, 2}, {4, 0}};
    // The course has four diamonds, so what is placed is four less those kept: with 2 kept, 2
    // remain. The value has to be set before Enter, since the room's start is what reads it.
    for (const auto& c : cases) {
        vel::Global(global::diamonds_before_death) = c.kept;
        Enter(game_assets::rm_course3);
        EXPECT_EQ(Count(game_assets::obj_diamond), c.placed) << c.kept;
        // Back to the menu, so that the next case enters the course from another room.
        Enter(game_assets::rm_menu);
    }
    vel::Global(global::diamonds_before_death) = 2;
    Enter(game_assets::rm_course3);
    // With two kept, the count alone would not tell which two are left. These calls fix the
    // positions: At() adds a failure if either is missing.
    At(game_assets::obj_diamond, 6016, 1568);
    At(game_assets::obj_diamond, 8416, 544);
}

bool IsGroundInstance(const CInstance* at) {
    // Slopes are not included, so a walker placed on a ramp would not count as standing on ground.
    return at->objectIndex == game_assets::obj_solid || at->objectIndex == game_assets::obj_ice;
}

// Whether an instance's feet are on the top of the ground (plain or ice).
bool StandsOnGround(CInstance* walker, const std::vector<CInstance*>& all) {
    for (CInstance* at : all) {
        if (!IsGroundInstance(at)) continue;
        at->RefreshBoundingBox();
        // The feet must match the top exactly; a walker raised by one pixel fails. Sideways, only
        // the walker's x has to lie over the piece, not its whole width.
        if (at->bboxTop == walker->y && at->bboxLeft <= walker->x && walker->x <= at->bboxRight) return true;
    }
    return false;
}

// The top of the highest ground under a point, or a huge number over a pit.
float GroundBelow(float x, float y, const std::vector<CInstance*>& all) {
    // The start value stands for a pit. Callers subtract their clearance from it and it stays far
    // below any flier, so one hanging over a pit passes.
    float top = 1e9f;
    for (CInstance* at : all) {
        if (!IsGroundInstance(at)) continue;
        at->RefreshBoundingBox();
        // Ground whose top is above the point is ignored, even if the piece reaches down past it.
        if (at->bboxLeft <= x && x <= at->bboxRight && at->bboxTop >= y)
            top = std::min(top, float(at->bboxTop));
    }
    return top;
}

// Whether ground rises at least a block above a walker's feet on that side (-1 left, 1 right) within
// `reach` pixels: a kerb or a wall that turns it.
bool WallBeside(CInstance* walker, int side, float reach, const std::vector<CInstance*>& all) {
    const float feet = walker->y + 1; // walkers stand a pixel raised
    for (CInstance* at : all) {
        if (!IsGroundInstance(at)) continue;
        at->RefreshBoundingBox();
        // Measured from the walker's x to the near edge of the piece. It is zero or negative for a
        // piece under or over the walker, or on its other side, and those are rejected.
        const float gap = side < 0 ? walker->x - at->bboxRight : at->bboxLeft - walker->x;
        // With feet at 704 the piece must span the height 672: one from 672 down to 704 counts,
        // the floor with its top at 704 does not, nor does one floating with its bottom at 640.
        if (gap > 0 && gap < reach && at->bboxTop <= feet - 32 && at->bboxBottom > feet - 32) return true;
    }
    return false;
}

// The enemies of the first three courses, awake or frozen by their keepers: walkers on the ground of the
// route, flying fairies above her head, none near enough to her start to come at her there.
TEST_F(RoomContents, TheFirstCoursesPlaceEnemiesThatLeaveHerAWay) {
    struct Course {
        int32_t room;
        float ground, start;
    } courses[] = {{game_assets::rm_course1, 704, 128},
                   {game_assets::rm_course2, 1568, 96},
                   {game_assets::rm_course3, 1696, 96}};
    const std::set<int32_t> walkers = {game_assets::obj_enemy, game_assets::obj_red_enemy,
                                       game_assets::obj_spooky};
    std::set<int32_t> kinds;
    for (const Course& course : courses) {
        SCOPED_TRACE(course.room);
        Enter(course.room);
        const std::vector<CInstance*> all = AwakeOrAsleep();
        int enemies = 0;
        for (CInstance* at : all) {
            if (!at->object || !at->object->IsChildOf(game_assets::obj_basic_enemy)) continue;
            ++enemies;
            kinds.insert(at->objectIndex);
            // Signed, so an enemy to the left of the start fails too. In the first course the
            // start is 128, so enemies must stand beyond 1128.
            EXPECT_GT(at->x - course.start, 1000) << "far from her start";
            if (walkers.count(at->objectIndex)) {
                EXPECT_TRUE(StandsOnGround(at, all)) << at->x << " " << at->y;
            }
            if (at->objectIndex == game_assets::obj_fairy) {
                at->RefreshBoundingBox();
                // y grows downwards: over the first course's ground at 704 a fairy's lowest edge
                // must be above 642.
                EXPECT_LT(at->bboxBottom, course.ground - 62) << at->x;
            }
        }
        EXPECT_GE(enemies, 3);
    }
    // Gathered over the three courses together; a single course need not have all six kinds.
    for (int32_t kind : {game_assets::obj_enemy, game_assets::obj_red_enemy, game_assets::obj_fairy,
                         game_assets::obj_red_fairy, game_assets::obj_zoobat, game_assets::obj_spooky})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
}

// Circular platforms where the courses ride them, and a mushroom to heal her in each late course that
// has no other way to heal but a level-up.
TEST_F(RoomContents, CoursesPlaceTheirCircularPlatformsAndMushroomBlocks) {
    const struct {
        int32_t room, object;
        int least, most;
    } cases[] = {
        {game_assets::rm_course3, game_assets::obj_circular_platform, 8, 8},
        {game_assets::rm_course4, game_assets::obj_circular_platform, 1, 1},
        {game_assets::rm_course4, game_assets::obj_mushroom_block, 1, 1000},
        {game_assets::rm_course6, game_assets::obj_mushroom_block, 1, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        Enter(c.room);
        const std::vector<CInstance*> all = AwakeOrAsleep();
        // Includes deactivated instances, as platforms far from the start may be frozen when the
        // room begins. An upper limit of 1000 in the table in effect means "at least one".
        const int n = int(std::count_if(all.begin(), all.end(),
                                        [&](CInstance* at) { return at->objectIndex == c.object; }));
        EXPECT_GE(n, c.least) << c.object;
        EXPECT_LE(n, c.most) << c.object;
    }
}

// The enemies of courses 4, 5 and 6, awake, frozen or (the ice clowns) asleep until night: fliers in the
// air, the others on the ground, each servant between two kerbs or walls, none near her start or the
// checkpoint; ice clowns only where night has fallen.
TEST_F(RoomContents, TheLastCoursesPlaceTheirClownsBunniesAndServants) {
    for (const CourseEnemies& course : kCourseEnemies) {
        if (course.room != game_assets::rm_course4 && course.room != game_assets::rm_course5 &&
            course.room != game_assets::rm_course6)
            continue;
        SCOPED_TRACE(course.room);
        Enter(course.room);
        const std::vector<CInstance*> all = AwakeOrAsleep();
        // Collected in a pass of its own, since an enemy may come before the checkpoint in the
        // list.
        std::vector<float> checkpoints;
        for (CInstance* at : all)
            if (at->objectIndex == game_assets::obj_checkpoint) checkpoints.push_back(at->x);
        std::map<int32_t, int> counts;
        for (CInstance* at : all) {
            if (!course.counts.count(at->objectIndex)) continue;
            ++counts[at->objectIndex];
            EXPECT_GT(at->x, 96 + 600) << "far from her start";
            for (float checkpoint : checkpoints)
                EXPECT_GT(std::abs(at->x - checkpoint), 600) << at->x << " far from the checkpoint";
            at->RefreshBoundingBox();
            switch (at->objectIndex) {
            case game_assets::obj_tanooki:
            case game_assets::obj_araikuma:
            case game_assets::obj_offensive_araikuma:
            case game_assets::obj_grass_man:
            case game_assets::obj_grasser_spawner:
            case game_assets::obj_bunny:
                EXPECT_TRUE(StandsOnGround(at, all)) << at->x;
                break;
            case game_assets::obj_ice_servant: {
                at->y += 1; // raised a pixel by its Create
                EXPECT_TRUE(StandsOnGround(at, all)) << at->x;
                // Put back before WallBeside, which adds the raised pixel itself.
                at->y -= 1;
                EXPECT_TRUE(WallBeside(at, -1, 300, all) && WallBeside(at, 1, 300, all)) << at->x;
                break;
            }
            case game_assets::obj_ice_clown:
                EXPECT_GT(at->x, 5600) << "night has fallen there";
                EXPECT_TRUE(at->deactivated) << "asleep by day";
                [[fallthrough]];
            default:
                // Fliers need more than 160 px, five blocks of 32, between their lowest edge and
                // the highest ground beneath: over ground at 1056 that edge must be above 896.
                EXPECT_LT(at->bboxBottom, GroundBelow(at->x, at->bboxBottom, all) - 160) << at->x;
            }
        }
        // A kind that is missing altogether has no key in the counted map, so the comparison fails
        // for it as it does for a wrong number.
        EXPECT_EQ(counts, course.counts);
    }
}

// Every enemy a course's play-through script passes is there, awake or frozen by its keeper, when the
// course room starts: the script is no proof of a course whose enemies are gone.
TEST_F(RoomContents, EachPlayedCourseStartsWithAllItsEnemies) {
    for (const CourseEnemies& course : kCourseEnemies) {
        SCOPED_TRACE(course.room);
        Enter(course.room);
        std::map<int32_t, int> counts;
        // Counted right after the room is entered, before enemies can move or be beaten; the
        // deactivated list matters because keepers freeze those far from her.
        for (CInstance* at : AwakeOrAsleep())
            if (course.counts.count(at->objectIndex)) ++counts[at->objectIndex];
        EXPECT_EQ(counts, course.counts);
    }
}

} // namespace
