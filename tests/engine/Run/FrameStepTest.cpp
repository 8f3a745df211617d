/*
 * Runs single frame steps of a small loaded game and checks which events its instances get, in
 * what order, and what the step leaves in their fields. Objects write a log entry for each event
 * they handle; Names gives an instance id the name used in that log, and Actions hooks extra code
 * into an event. Both are shared globals, so a test sets them before the events they should
 * affect, often before the room starts. The usual path is to load, restart the run, drop the log
 * of the start, step, then compare the log.
 */
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Object/Instance.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Main.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Step.h"
#include "Timeline/Timeline_Main.h"

#include <gtest/gtest.h>

namespace {

using namespace room_game;
using Lines = std::vector<std::string>;

// The console capture stands before the game so that it is built first and destroyed last.
struct FrameStep : testing::Test {
    // One room of 100 x 100 with the given instances of obj_log (index 0) and obj_other (index 1).
    void Start(std::vector<packer::RoomInstanceRecord> instances, std::vector<Code> otherCodes = {kStep}) {
        packer::PackageContents contents;
        contents.objects = {LoggingObject("obj_log"), LoggingObject("obj_other", otherCodes)};
        contents.rooms = {RoomWith("rm_a", std::move(instances))};
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        // The restart brings up the room and runs its create events; the log is then emptied so
        // that a test sees only entries of its own steps.
        Run_Restart();
        game.TakeLog();
    }
    // The entries of one frame step that name the instance.
    Lines Step(const std::string& name) {
        // Each call advances the game by one whole frame, so the number and order of calls matter
        // in every test that uses it.
        DoAStep();
        Lines mine;
        // An entry is the event followed by the name: "alarm 0 I" for the name "I" gives "alarm
        // 0", the name and the space before it cut off. Only the ending is compared, so within one
        // test no name may end in another.
        for (const std::string& entry : game.TakeLog())
            if (entry.size() > name.size() &&
                entry.compare(entry.size() - name.size(), name.size(), name) == 0)
                mine.push_back(entry.substr(0, entry.size() - name.size() - 1));
        return mine;
    }
    ConsoleCapture consoles;
    RoomGame game;
};

TEST_F(FrameStep, PhasesRunInOrder) {
    Names = {{100001, "I"}};
    // Set before Start, since the create event runs there. An alarm of 1 reaches 0 and fires in
    // the first step.
    Actions[kCreate] = [](CInstance* self) { self->alarm[0] = 1; };
    // With x at -50 the instance lies outside the 100 wide room from the start, which brings the
    // outside event in the first step.
    Start({InstanceOf(0, 100001, -50, 20)});
    EXPECT_EQ(Step("I"), (Lines{"animation end", "begin step", "alarm 0", "step", "outside room",
                                "intersect boundary", "end step", "pre-draw", "draw begin", "draw",
                                "draw end", "post-draw", "GUI begin", "GUI", "GUI end"}));
    EXPECT_EQ(InstanceById(100001)->alarm[0], 0); // fired, and stays 0 until the next alarm phase
    // Two entries are gone: the alarm has already fired, and the outside event came with the exit
    // and isn't repeated while the instance stays out. The boundary event does repeat.
    EXPECT_EQ(Step("I"),
              (Lines{"animation end", "begin step", "step", "intersect boundary", "end step", "pre-draw",
                     "draw begin", "draw", "draw end", "post-draw", "GUI begin", "GUI", "GUI end"}));
    EXPECT_EQ(InstanceById(100001)->alarm[0], -1);
}

// The step's phases are timing markers of the frame, each closed before the next opens.
TEST_F(FrameStep, ThePhasesAreTheFramesTimingMarkers) {
    Start({InstanceOf(0, 100001)});
    // Opens the root marker "Total" as record 0, so the step's phases are recorded beneath it.
    FrameMarkers_BeginFrame();
    DoAStep();
    int32_t count = 0;
    const FrameMarker* records = FrameMarkers_Records(&count);
    Lines names;
    for (int32_t i = 0; i < count; ++i) {
        names.push_back(records[i].name);
        // The root is skipped because it stays open until the overlay is drawn at the end of the
        // test.
        if (i > 0) {
            EXPECT_GE(records[i].end, records[i].start) << names.back() << " is closed";
        }
    }
    EXPECT_EQ(names, (Lines{"Total", "Garbage Collector", "IO&Quoll", "Update", "Draw", "Scroll"}));
    FrameMarkers_DrawOverlay();
}

// A path that ends in the motion phase and an overlap with obj_other in the collision phase, which
// comes before the end step.
TEST_F(FrameStep, PathEndsComeWithMotionAndCollisionsBeforeTheEndStep) {
    Names = {{100001, "I"}};
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_log"), LoggingObject("obj_other", {kStep})};
    packer::SpriteRecord sprite;
    sprite.name = "spr_square";
    sprite.width = sprite.height = 8;
    // The box edges are inclusive, 0 to 7. At x 50 and 54 the instances cover 50 to 57 and 54 to
    // 61, so they overlap.
    sprite.bboxRight = sprite.bboxBottom = 7;
    sprite.frameCount = 1;
    sprite.maskCount = 1;
    sprite.maskBits = packer::SolidMaskBits(sprite, 1);
    contents.sprites = {sprite};
    contents.objects[0].spriteWord = contents.objects[1].spriteWord = 0;
    // Borrows only the collision events of a throwaway object, which leaves the other events of
    // obj_log as they are.
    contents.objects[0].eventTypes[EVENT_COLLISION] =
        LoggingObject("", {kCollisionOther}).eventTypes[EVENT_COLLISION];
    contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001, 50, 50), InstanceOf(1, 100002, 54, 50)})};
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    Run_Restart();
    game.TakeLog();
    // Empties the path table so that the path added next has index 0, the one given to StartPath.
    Path_Reset();
    CPath* path = Path_Data(Path_Add());
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(1, 0, 100); // one step long at speed 1
    InstanceById(100001)->StartPath(0, 1, 1, 0, true, 0);
    EXPECT_EQ(Step("I"), (Lines{"animation end", "begin step", "step", "end of path", "collision", "end step",
                                "pre-draw", "draw begin", "draw", "draw end", "post-draw", "GUI begin", "GUI",
                                "GUI end"}));
    EXPECT_EQ(InstanceById(100001)->pathIndex, -1);
    // The path's end lies 1 to the right of its start, so from 50 the instance comes to 51.
    EXPECT_EQ(InstanceById(100001)->x, 51);
    Path_Reset();
}

TEST_F(FrameStep, InstanceMadeInBeginStepGetsItsStepButNotItsBeginStep) {
    // Keeps creation to the first begin step. The new instance handles that event too, so without
    // the flag it would go on making more in later steps.
    bool made = false;
    Actions[kBeginStep] = [&](CInstance*) {
        if (!made) Command_CreateInstance(1, 5, 5);
        made = true;
    };
    Start({InstanceOf(0, 100001)}, {kBeginStep, kStep});
    // Room_LastInstanceId is only settled once the room has started, so the name of the coming
    // instance is entered after Start.
    Names[Room_LastInstanceId + 1] = "N";
    EXPECT_EQ(Step("N"), (Lines{"step"}));
    EXPECT_EQ(Step("N"), (Lines{"begin step", "step"}));
}

TEST_F(FrameStep, AlarmRules) {
    Names = {{100001, "I"}, {100002, "O"}};
    Start({InstanceOf(0, 100001), InstanceOf(1, 100002)});
    CInstance* logging = InstanceById(100001);
    CInstance* other = InstanceById(100002); // obj_other has no alarm event
    // Three different results are at stake: 1 fires, 0 becomes -1 in silence, and a count on an
    // object without the alarm event stays where it is.
    logging->alarm[0] = 0;
    other->alarm[0] = 3;
    DoAStep();
    EXPECT_EQ(logging->alarm[0], -1); // at 0: cancelled without firing
    EXPECT_EQ(other->alarm[0], 3);    // no alarm event: never counts down
    for (const std::string& entry : game.TakeLog())
        EXPECT_NE(entry, "alarm 0 I");

    // Made in an alarm event: not counted down in that phase.
    logging->alarm[0] = 1;
    // Stays -1 if the alarm never fires, which the check after the step would show.
    int32_t madeId = -1;
    Actions[kAlarm0] = [&](CInstance*) {
        CInstance* made = Command_CreateInstance(0, 5, 5);
        // Counting it down in the same phase would leave 1 instead of 2.
        made->alarm[0] = 2;
        madeId = made->id;
    };
    DoAStep();
    ASSERT_NE(madeId, -1);
    EXPECT_EQ(InstanceById(madeId)->alarm[0], 2);
}

TEST_F(FrameStep, MotionDeletionAndScrolling) {
    Names = {{100001, "I"}, {100002, "J"}};
    Start({InstanceOf(0, 100001), InstanceOf(0, 100002)});
    CInstance* moving = InstanceById(100001);
    moving->hSpeed = 1.5f;
    moving->vSpeed = -2;
    // Both instances are of the same object and share this action, so the id picks out J. The draw
    // events come after the end step, hence no "draw J" in the log.
    Actions[kEndStep] = [](CInstance* self) {
        if (self->id == 100002) InstanceDestroy(self, self, 0, nullptr);
    };
    Run_Room->backgrounds[3].hspeed = 2;
    Run_Room->backgrounds[3].vspeed = -0.5f;
    DoAStep();
    EXPECT_EQ(Run_Room->backgrounds[3].x, 2.0f); // backgrounds scroll at the end of the step
    EXPECT_EQ(Run_Room->backgrounds[3].y, -0.5f);
    // Instances start at 10, 10 here: 10 + 1.5 = 11.5 and 10 - 2 = 8, while xPrevious keeps the
    // place before the move.
    EXPECT_EQ(moving->x, 11.5f);
    EXPECT_EQ(moving->y, 8.0f);
    EXPECT_EQ(moving->xPrevious, 10.0f);
    EXPECT_EQ(InstanceById(100002), nullptr);
    for (const std::string& entry : game.TakeLog())
        EXPECT_NE(entry, "draw J");
}

TEST_F(FrameStep, AnimationWrapsAtTheSpritesFrameCount) {
    Names = {{100001, "I"}};
    packer::PackageContents contents;
    packer::SpriteRecord sprite;
    sprite.name = "spr_three";
    sprite.frameCount = 3;
    contents.sprites = {sprite};
    contents.objects = {LoggingObject("obj_log", {kAnimationEnd})};
    contents.objects[0].spriteWord = 0;
    contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001)})};
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    Run_Restart();
    CInstance* instance = InstanceById(100001);
    // At speed 1 the index goes to 2.5, still below 3 frames, then to 3.5, which wraps to 0.5 with
    // the event. At speed -1 it goes to -0.5 and wraps to 2.5, with the event again.
    instance->imageIndex = 1.5f;
    EXPECT_EQ(Step("I"), Lines{});
    EXPECT_EQ(instance->imageIndex, 2.5f);
    EXPECT_EQ(Step("I"), Lines{"animation end"});
    EXPECT_EQ(instance->imageIndex, 0.5f);
    instance->imageSpeed = -1;
    EXPECT_EQ(Step("I"), Lines{"animation end"});
    EXPECT_EQ(instance->imageIndex, 2.5f);
}

TEST_F(FrameStep, OutsideRoomRunsOncePerExitAndTheEdgeIsInside) {
    Names = {{100001, "I"}};
    Start({InstanceOf(0, 100001, 100, 100)}, {});
    CInstance* instance = InstanceById(100001);
    // Every call runs a step, so two calls in a row show whether the event repeats without a new
    // exit.
    auto outside = [&] {
        Lines lines = Step("I");
        return std::count(lines.begin(), lines.end(), "outside room");
    };
    EXPECT_EQ(outside(), 0); // x = width is inside
    instance->SetPosition(101, 50);
    EXPECT_EQ(outside(), 1);
    EXPECT_EQ(outside(), 0);
    // The step spent inside lets the next exit count as a new one.
    instance->SetPosition(50, 50);
    EXPECT_EQ(outside(), 0);
    instance->SetPosition(50, -1);
    EXPECT_EQ(outside(), 1);
}

TEST_F(FrameStep, OutsideViewRunsEveryStepForVisibleViewsOnly) {
    Names = {{100001, "I"}};
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_log", {kOutsideView1, kBoundaryView1})};
    contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001, 50, 50)})};
    // The view covers 0 to 20 both ways, so the instance at 50, 50 is outside it. It is visible,
    // but the room's own switch for views is still off in the first step.
    contents.rooms[0].views[1] = {true, 0, 0, 20, 20};
    ASSERT_TRUE(game.Load(contents));
    Run_Restart();
    EXPECT_EQ(Step("I"), Lines{}); // views disabled
    Run_Room->viewsEnabled = true;
    EXPECT_EQ(Step("I"), Lines{"outside view 1"});
    EXPECT_EQ(Step("I"), Lines{"outside view 1"});
    InstanceById(100001)->SetPosition(20, 20); // on the edge: inside, and no shape for a boundary
    EXPECT_EQ(Step("I"), Lines{});
    Run_Room->views[1].visible = false;
    InstanceById(100001)->SetPosition(50, 50);
    EXPECT_EQ(Step("I"), Lines{});
}

TEST_F(FrameStep, DrawsDeepestFirstAndEachVisibleView) {
    Names = {{100001, "shallow"}, {100002, "deep"}};
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_log", {kDraw, kDrawBegin})};
    contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001), InstanceOf(0, 100002)})};
    contents.rooms[0].flags = packer::kRoomViewsEnabled;
    contents.rooms[0].views[1].visible = true;
    contents.rooms[0].views[4].visible = true;
    ASSERT_TRUE(game.Load(contents));
    Run_Restart();
    InstanceById(100002)->depth = 10;
    // The depth is written straight to the field, so the instance is also entered by hand in the
    // list of depth changes.
    Run_DepthChangeList.AddUnique(InstanceById(100002));
    std::vector<int32_t> views;
    Actions[kDrawBegin] = [&](CInstance* self) {
        // Taking one instance only gives one entry per view; with both, the list would be 1, 1, 4,
        // 4.
        if (self->id == 100001) views.push_back(CurrentView);
    };
    game.TakeLog();
    DoAStep();
    // Within a view, the draw begin events of all instances come before the first draw, each pass
    // deepest first. The whole sequence appears twice, for views 1 and 4.
    EXPECT_EQ(game.TakeLog(), (Lines{"draw begin deep", "draw begin shallow", "draw deep", "draw shallow",
                                     "draw begin deep", "draw begin shallow", "draw deep", "draw shallow"}));
    EXPECT_EQ(views, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(CurrentView, 0);
}

// Moments at 0, 5 and 10 of time line 0, run by I; each step's moments, then the position after it.
struct TimeLineCase {
    float speed, from;
    bool loop;
    std::vector<Lines> moments;
    float after;
};

TEST_F(FrameStep, TimeLinesRunTheMomentsTheyPass) {
    // Going forward from 0 by 3, the steps cover 0 to 3, 3 to 6, 6 to 9 and 9 to 12, so the third
    // meets no moment. The starting position counts, as moment 0 runs at once. At 12 the last
    // moment is passed: looping returns to 0, otherwise 12 stays. Backwards from 10 the position
    // ends at -2, or at 10 when looping.
    const TimeLineCase cases[] = {
        {3, 0, true, {{"moment 0"}, {"moment 5"}, {}, {"moment 10"}}, 0},
        {3, 0, false, {{"moment 0"}, {"moment 5"}, {}, {"moment 10"}}, 12},
        {-3, 10, false, {{"moment 10"}, {"moment 5"}, {}, {"moment 0"}}, -2},
        {-3, 10, true, {{"moment 10"}, {"moment 5"}, {}, {"moment 0"}}, 10},
    };
    for (const TimeLineCase& c : cases) {
        Names = {{100001, "I"}};
        packer::PackageContents contents;
        contents.objects = {LoggingObject("obj_log", {kStep})};
        contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001)})};
        packer::TimeLineRecord timeLine;
        timeLine.name = "tl_probe";
        timeLine.moments = {{0, {kMoment0}}, {5, {kMoment5}}, {10, {kMoment10}}};
        contents.timeLines = {timeLine};
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        Run_Restart();
        CInstance* instance = InstanceById(100001);
        instance->timelineIndex = 0;
        instance->timelineRunning = true;
        instance->timelineSpeed = c.speed;
        instance->timelinePosition = c.from;
        instance->timelineLoop = c.loop;
        game.TakeLog();
        for (const Lines& expected : c.moments) {
            Lines moments;
            // The object logs its step event as well, so only entries that begin with "moment" are
            // kept.
            for (const std::string& entry : Step("I"))
                if (entry.rfind("moment", 0) == 0) moments.push_back(entry);
            EXPECT_EQ(moments, expected) << c.speed << " " << c.loop;
        }
        EXPECT_EQ(instance->timelinePosition, c.after) << c.speed << " " << c.loop;
        // Ends this run before the next case loads its own package, and the log is emptied so that
        // nothing carries over.
        Run_Finish();
        game.TakeLog();
    }
}

// A room change asked for in an event cuts the frame short after that phase: no step, end step or
// draw events follow, even though the room asked for is the current one.
TEST_F(FrameStep, PendingChangeInBeginStepEndsTheStep) {
    Names = {{100001, "I"}};
    Actions[kBeginStep] = [](CInstance*) { PendingRoomChange = 0; };
    Start({InstanceOf(0, 100001)});
    EXPECT_EQ(Step("I"), (Lines{"animation end", "begin step"}));
    // This is a global that outlives the test, so the request is withdrawn here.
    PendingRoomChange = -1;
}

} // namespace
