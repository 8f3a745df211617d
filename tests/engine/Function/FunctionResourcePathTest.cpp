/*
 * Calls the path built-ins by name and checks their effect mostly through other path built-ins.
 * The fixture clears the path table around each test, so indexes and the numbers in default names
 * start again from 0. Real and Text make the calls, while Reported looks into the shared ErrorLast
 * text and then empties it. Within a test the calls build on each other: a point count or
 * coordinate expected late depends on the edits before it.
 */
#include "BuiltinCall.h"
#include "Function/Function_Resource.h"
#include "Path/Path_Main.h"

#include <string>

namespace {

// The path built-ins over a table without package paths.
struct PathBuiltins : BuiltinFamilyTest<Function_Resource_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        Path_Reset();
    }
    void TearDown() override {
        Path_Reset();
        BuiltinFamilyTest::TearDown();
    }
    double Real(const char* name, std::vector<vel::Value> args = {}) {
        return CallBuiltin(name, std::move(args)).Real();
    }
    // The value stays in a local so that the pointer from Text() is still good while the string is
    // copied. A null pointer is replaced, because std::string can't be built from null.
    std::string Text(const char* name, std::vector<vel::Value> args) {
        const vel::Value value = CallBuiltin(name, std::move(args));
        return value.Text() ? value.Text() : "(not a string)";
    }
    // The text must fill a whole line, with a newline on both sides, but other reports may stand
    // around it. ErrorLast is emptied even when nothing is found, so each check needs a new
    // report.
    bool Reported(const char* text) {
        const bool found = ErrorLast.find(std::string("\n") + text + "\n") != std::string::npos;
        ErrorLast.clear();
        return found;
    }
};

TEST_F(PathBuiltins, ANewPathAndItsQueries) {
    const double p = Real("path_add");
    EXPECT_EQ(p, 0);
    EXPECT_EQ(Text("path_get_name", {p}), "__newpath0");
    EXPECT_EQ(Text("path_name", {p}), "__newpath0");
    EXPECT_EQ(Real("path_exists", {p}), 1);
    // Holds the answer for the new path and the one for index 7, which has no path.
    // path_get_closed answers 0 there, the others -1.
    struct Case {
        const char* name;
        double value, missing;
    };
    for (const Case& c :
         {Case{"path_get_length", 0, -1}, Case{"path_get_closed", 1, 0}, Case{"path_get_precision", 4, -1},
          Case{"path_get_kind", 0, -1}, Case{"path_get_number", 0, -1}}) {
        EXPECT_EQ(Real(c.name, {p}), c.value) << c.name;
        EXPECT_EQ(Real(c.name, {7}), c.missing) << c.name;
    }
    // Found by name as a path (kind 5).
    EXPECT_EQ(Real("asset_get_index", {"__newpath0"}), p);
    EXPECT_EQ(Real("asset_get_type", {"__newpath0"}), 5);
    EXPECT_EQ(Real("path_exists", {7}), 0);
    EXPECT_EQ(Text("path_get_name", {7}), "<undefined>");
}

TEST_F(PathBuiltins, PointsPositionsAndTime) {
    const double p = Real("path_add");
    // A new path is closed, which would add the way back to (0, 0) and make the length 20 instead
    // of 10.
    Real("path_set_closed", {p, 0});
    Real("path_add_point", {p, 0, 0, 100});
    Real("path_add_point", {p, 10, 0, 50});
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
        double expected;
    };
    // Speeds are percentages: halfway it is (100 + 50) / 2 = 75, the whole path takes 10 / 0.75 =
    // 13.33, and position 0.5 takes half of that. Positions outside 0 to 1 are held at the ends,
    // so 2 gives x = 10.
    const Case cases[] = {
        {"path_get_length", {p}, 10},         {"path_get_time", {p, 0.5}, 10 / 0.75 / 2},
        {"path_get_x", {p, 0.5}, 5},          {"path_get_x", {p, -1}, 0},
        {"path_get_x", {p, 2}, 10},           {"path_get_y", {p, 0.5}, 0},
        {"path_get_speed", {p, 0.5}, 75},     {"path_get_point_x", {p, 1}, 10},
        {"path_get_point_speed", {p, 1}, 50}, {"path_get_point_x", {p, -1}, 0},
        {"path_get_point_speed", {p, 2}, 1}, // the count: the shared empty point
        {"path_get_point_x", {9, 0}, -1},     {"path_get_x", {9, 0.5}, -1},
        {"path_get_time", {9, 1}, -1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(float(Real(c.name, c.args)), float(c.expected)) << c.name;

    // Precision 12 is cut to 8, the nearest limit, whereas kind 5 falls back to 0.
    Real("path_set_precision", {p, 12});
    EXPECT_EQ(Real("path_get_precision", {p}), 8);
    Real("path_set_kind", {p, 5});
    EXPECT_EQ(Real("path_get_kind", {p}), 0);
    Real("path_set_kind", {p, 1});
    EXPECT_EQ(Real("path_get_kind", {p}), 1);

    Real("path_insert_point", {p, 1, 5, 5, 100});
    Real("path_change_point", {p, 0, 0, 5, 100});
    EXPECT_EQ(Real("path_get_number", {p}), 3);
    EXPECT_EQ(Real("path_get_point_y", {p, 0}), 5);
    Real("path_delete_point", {p, 1});
    EXPECT_EQ(Real("path_get_number", {p}), 2);
    Real("path_clear_points", {p});
    EXPECT_EQ(Real("path_get_number", {p}), 0);
    // Edits of a missing path do nothing and report nothing.
    Real("path_add_point", {9, 1, 1, 100});
    Real("path_reverse", {9});
    EXPECT_TRUE(ErrorLast.empty());
}

TEST_F(PathBuiltins, WholePathEdits) {
    const double p = Real("path_add");
    Real("path_add_point", {p, 0, 0, 100});
    Real("path_add_point", {p, 20, 10, 100});
    Real("path_shift", {p, 5, 5});
    // The points are now (5, 5) and (25, 15). Their centre (15, 10) is the pivot of each edit
    // below, and none of those edits moves it.
    EXPECT_EQ(Real("path_get_point_x", {p, 0}), 5);
    Real("path_mirror", {p}); // about x = 15
    EXPECT_EQ(Real("path_get_point_x", {p, 0}), 25);
    Real("path_flip", {p}); // about y = 10
    EXPECT_EQ(Real("path_get_point_y", {p, 0}), 15);
    Real("path_reverse", {p});
    EXPECT_EQ(Real("path_get_point_x", {p, 0}), 5);
    // Doubles the distance from the centre in x: (5 - 15) * 2 + 15 = -5.
    Real("path_rescale", {p, 2, 1});
    EXPECT_EQ(Real("path_get_point_x", {p, 0}), -5);
    // Half a turn takes -5 to 2 * 15 + 5 = 35; the tolerance covers the rounding in the rotation.
    Real("path_rotate", {p, 180});
    EXPECT_NEAR(Real("path_get_point_x", {p, 0}), 35, 1e-4);
}

TEST_F(PathBuiltins, TableEditsAndTheirReports) {
    const double p = Real("path_add");
    Real("path_add_point", {p, 0, 0, 100});
    Real("path_add_point", {p, 0, 10, 100});

    // The table reports the self-assignment, then the built-in its failure.
    Real("path_assign", {p, p});
    EXPECT_TRUE(Reported("Error assigning a path."));
    EXPECT_EQ(Real("path_get_number", {p}), 2);
    Real("path_assign", {p, 40});
    EXPECT_TRUE(Reported("Error assigning a path."));

    // The result 0 is also the index of p, so it is the report that shows the failure.
    EXPECT_EQ(Real("path_duplicate", {55}), 0);
    EXPECT_TRUE(Reported("Trying to duplicate non-existing path."));
    const double copy = Real("path_duplicate", {p});
    EXPECT_EQ(copy, 1);
    EXPECT_EQ(Text("path_get_name", {copy}), "__newpath1");
    EXPECT_EQ(Real("path_get_length", {copy}), 20); // closed: there and back

    Real("path_append", {p, 999});
    EXPECT_TRUE(Reported("Appending a non-existing path."));
    EXPECT_EQ(Real("path_get_number", {p}), 2);
    Real("path_append", {999, p});
    EXPECT_TRUE(Reported("Appending to non-existing path."));
    Real("path_append", {p, copy});
    EXPECT_EQ(Real("path_get_number", {p}), 4);

    EXPECT_EQ(Real("path_delete", {copy}), 1);
    EXPECT_EQ(Real("path_delete", {copy}), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing path."));
    // Slot 1 is empty but still in the table, so the assignment below can fill it, whereas index
    // 40 was refused above.
    EXPECT_EQ(Text("path_get_name", {copy}), "<undefined>");
    Real("path_assign", {copy, p}); // into the emptied slot
    EXPECT_EQ(Real("path_get_number", {copy}), 4);
    EXPECT_TRUE(ErrorLast.empty());
}

} // namespace
