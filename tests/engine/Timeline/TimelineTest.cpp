/*
 * Checks the table of time lines and the moments each one holds, first by direct calls and then by
 * way of packages. The direct tests add, delete and look up entries and add or clear moments at
 * given steps. The package tests describe a time line in a PackageContents, have it written as
 * bytes and loaded, and look at either the resulting table or the message on the error console.
 * Steps flattens a time line into its step numbers so that order and count can be compared at
 * once.
 */
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Code/CCode.h"
#include "Object/Object_Class.h"
#include "Timeline/Timeline_Main.h"

#include <gtest/gtest.h>

namespace {

using namespace room_game;

struct TimeLines : testing::Test {
    // The table outlives the fixture, so entries left in it would shift the indices that the next
    // test expects.
    void TearDown() override { TimeLine_Reset(); }
    ConsoleCapture consoles;
    RoomGame game;
};

std::vector<int32_t> Steps(const CTimeLine& timeLine) {
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < timeLine.GetMomentCount(); ++i)
        steps.push_back(timeLine.GetMomentTime(i));
    return steps;
}

TEST_F(TimeLines, TableAddsAndDeletes) {
    EXPECT_EQ(TimeLine_Add(), 0);
    EXPECT_STREQ(TimeLine_Name(0), "__newtimeline0");
    EXPECT_EQ(TimeLine_Add(), 1);
    EXPECT_EQ(TimeLine_Add(), 2);
    // Kept across the delete to show that later entries move down one index while the object
    // itself stays the same: what was at index 1 is found at index 0, still under its first name.
    CTimeLine* second = TimeLine_Data(1);
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_EQ(TimeLine_Number(), 2);
    EXPECT_EQ(TimeLine_Data(0), second);
    EXPECT_EQ(TimeLine_Find("__newtimeline1"), 0);
    EXPECT_FALSE(TimeLine_Delete(5));
    EXPECT_STREQ(TimeLine_Name(5), "<undefined>");
    EXPECT_EQ(TimeLine_Data(-1), nullptr);
}

TEST_F(TimeLines, MomentsStayInStepOrder) {
    CTimeLine timeLine;
    for (int32_t step : {30, 10, 20})
        timeLine.AddScript(step, step);
    EXPECT_EQ(Steps(timeLine), (std::vector<int32_t>{10, 20, 30}));
    timeLine.AddScript(20, 7);
    EXPECT_EQ(timeLine.GetMomentCount(), 3);
    // The moment at 20 runs both scripts.
    EXPECT_EQ(timeLine.Moment(1).scripts, (std::vector<int32_t>{20, 7}));
    // 25.5 lies between the steps 20 and 30, so the search upwards gives index 2 and the search
    // downwards index 1. Past the ends the results are the count, 3, and -1. Callers must test for
    // both before they use them as an index.
    EXPECT_EQ(timeLine.FirstMomentFrom(25.5), 2);
    EXPECT_EQ(timeLine.LastMomentUpTo(25.5), 1);
    EXPECT_EQ(timeLine.LastMomentUpTo(5), -1);
    EXPECT_EQ(timeLine.FirstMomentFrom(31), 3);
    EXPECT_EQ(timeLine.GetMomentTime(3), 0);
    // No moment sits at step 15, so nothing is removed; clearing needs an exact step.
    timeLine.ClearMoment(15);
    EXPECT_EQ(timeLine.GetMomentCount(), 3);
    timeLine.ClearMoment(20);
    timeLine.ClearMoment(30);
    EXPECT_EQ(Steps(timeLine), (std::vector<int32_t>{10}));
}

TEST_F(TimeLines, RecordsRoundTrip) {
    packer::PackageContents contents;
    packer::TimeLineRecord timeLine;
    timeLine.name = "tl_walk";
    timeLine.moments = {{0, {kMoment0}}, {5, {kMoment5, kStep}}, {10, {}}};
    // An empty record still takes up its index, which is why tl_walk is found at 1 and the table
    // counts 2.
    packer::TimeLineRecord none;
    none.empty = true;
    contents.timeLines = {none, timeLine};
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    EXPECT_EQ(TimeLine_Number(), 2);
    EXPECT_FALSE(TimeLine_Exists(0));
    EXPECT_EQ(TimeLine_Find("tl_walk"), 1);
    const CTimeLine* read = TimeLine_Data(1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Steps(*read), (std::vector<int32_t>{0, 5, 10}));
    ASSERT_NE(read->Moment(1).event->code, nullptr);
    EXPECT_EQ(read->Moment(1).event->code->index, kMoment5); // the first action's code
    EXPECT_EQ(read->Moment(2).event->code, nullptr);         // no actions: nothing to run
}

TEST_F(TimeLines, MomentsOutsideThePackageFailTheLoad) {
    packer::PackageContents contents;
    packer::TimeLineRecord timeLine;
    timeLine.name = "tl_walk";
    timeLine.moments = {{0, {kMoment0}}};
    contents.timeLines = {timeLine};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, {"GEN8", "TMLN", "STRG"}, bytes, error));
    // A chunk is a four-byte tag, a four-byte length and then its data, so the next tag is 8 +
    // length further on. The walk starts at 8, past the outer tag and length, and relies on TMLN
    // being among the chunks written above.
    size_t at = 8;
    while (memcmp(&bytes[at], "TMLN", 4) != 0)
        at += 8 + U32(bytes, at + 4);
    const size_t record = U32(bytes, at + 12);
    struct Case {
        size_t word;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {{record + 4, 0x40000000, "moments out of bounds"},
                          {record + 12, 0xFFFFFFF0, "action list out of bounds"}};
    // A fresh copy is damaged for each case and the console text is emptied, so a message can come
    // only from the word just overwritten.
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        PutU32(damaged, c.word, c.value);
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(damaged).secondPass);
        EXPECT_NE(consoles.error.text.find(std::string("Damaged game package: chunk TMLN: ") + c.message),
                  std::string::npos)
            << consoles.error.text;
    }
}

} // namespace
