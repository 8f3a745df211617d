/*
 * Checks how a path's points turn into a curve, and how paths are kept in a table and read from a
 * package. The first tests build CPath objects through Fill and compare the curve, distances,
 * length, time and positions after each change of points or settings. The later ones go through
 * the table functions, which work on shared global state, so their fixture resets it around each
 * test. PathPackage writes the bytes of a chunk in memory for PATH_Load, and the loaded path is
 * compared with one built by hand from the same points.
 */
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Point {
    float x, y, speed;
};

void Fill(CPath& path, const std::vector<Point>& points) {
    for (const Point& p : points)
        path.AddPoint(p.x, p.y, p.speed);
}

// Only the places are compared. The speed in an expected point is ignored here, which is why
// callers write 0 for it.
void ExpectCurve(const CPath& path, const std::vector<Point>& expected) {
    const std::vector<CurvePoint>& curve = path.Curve();
    ASSERT_EQ(curve.size(), expected.size());
    for (size_t i = 0; i < curve.size(); ++i) {
        EXPECT_FLOAT_EQ(curve[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(curve[i].y, expected[i].y) << i;
    }
}

TEST(PathClass, ANewPathIsEmptyClosedWithPrecisionFour) {
    CPath path;
    EXPECT_EQ(path.GetLength(), 0);
    EXPECT_TRUE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 4);
    EXPECT_EQ(path.GetKind(), 0);
    // Starting from -1 shows that all three outputs are written even when there are no points.
    float x = -1, y = -1, speed = -1;
    path.GetPosition(0.5f, x, y, speed);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(speed, 100);
}

TEST(PathClass, AStraightClosedPathReturnsToItsStart) {
    CPath path;
    Fill(path, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    ExpectCurve(path, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 0, 0}});
    // Two sides of 100 and the closing diagonal of 141.42. At speed 100 the time equals the
    // length.
    EXPECT_NEAR(path.GetLength(), 341.42f, 0.01f);
    EXPECT_FLOAT_EQ(path.GetTime(), path.GetLength());
}

TEST(PathClass, SmoothOpenPathsKeepTheirEnds) {
    CPath two;
    two.SetKind(1);
    two.SetClosed(false);
    Fill(two, {{0, 0, 100}, {100, 0, 100}});
    // Two points have no corner to round, so the smooth curve is the straight line between them.
    ExpectCurve(two, {{0, 0, 0}, {100, 0, 0}});

    CPath three;
    three.SetKind(1);
    three.SetClosed(false);
    Fill(three, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    const std::vector<CurvePoint>& curve = three.Curve();
    ASSERT_GT(curve.size(), 3u);
    EXPECT_EQ(curve.front().x, 0);
    EXPECT_EQ(curve.back().y, 100);
    // The middle of the one quadratic segment (from (50, 0) over (100, 0) to (100, 50)).
    bool middle = false;
    // A quadratic's middle is 1/4, 1/2 and 1/4 of its three points: x is 12.5 + 50 + 25 = 87.5 and
    // y is 0 + 0 + 12.5. These values are exact in binary, so == is enough.
    for (const CurvePoint& p : curve)
        middle |= p.x == 87.5f && p.y == 12.5f;
    EXPECT_TRUE(middle);
    // Every subdivision point lies strictly between the ends of the segment.
    for (size_t i = 1; i + 1 < curve.size(); ++i) {
        EXPECT_GE(curve[i].x, 50);
        EXPECT_LE(curve[i].y, 50);
    }
    // Distances grow along the curve.
    for (size_t i = 1; i < curve.size(); ++i)
        EXPECT_GT(curve[i].distance, curve[i - 1].distance);

    // Precision 0 means no subdivision, which leaves only the two ends that an open path keeps.
    three.SetPrecision(0);
    ExpectCurve(three, {{0, 0, 0}, {100, 100, 0}});
}

TEST(PathClass, SmoothClosedPathEndsOnItsFirstCurvePoint) {
    CPath path;
    path.SetKind(1);
    path.SetPrecision(1);
    // The curve starts at the corner of the second point, (100, 0), not of the first. The first
    // point's corner comes fourth, as (12.5, 12.5).
    Fill(path, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}});
    // Precision 1: one midpoint per corner, then the first again.
    ExpectCurve(
        path,
        {{87.5f, 12.5f, 0}, {87.5f, 87.5f, 0}, {12.5f, 87.5f, 0}, {12.5f, 12.5f, 0}, {87.5f, 12.5f, 0}});
}

TEST(PathClass, LengthAndTimeFollowThePointSpeeds) {
    struct Case {
        std::vector<Point> points;
        float length, time;
    };
    // The first segment is 5 long and goes from speed 100 to 50, a mean of 75 percent. The second
    // is 6 long at 50 percent. Together that is 6.67 + 12 = 18.67.
    const float mixed = 5.0f / 0.75f + 6.0f / 0.5f;
    // A segment with a mean speed of 0 takes infinite time. That holds for a length of 0 as well,
    // where a plain 0 / 0 would give NaN.
    const Case cases[] = {
        {{{0, 0, 100}, {3, 4, 100}, {3, 10, 100}}, 11, 11},
        {{{0, 0, 100}, {3, 4, 50}, {3, 10, 50}}, 11, mixed},
        {{{0, 0, 50}, {3, 4, 50}, {3, 10, 50}}, 11, 22},
        {{{0, 0, 100}}, 0, 0},
        {{{0, 0, 0}, {3, 4, 0}, {3, 10, 100}}, 11, INFINITY},
        {{{0, 0, 0}, {0, 0, 0}}, 0, INFINITY},
    };
    for (const Case& c : cases) {
        CPath path;
        path.SetClosed(false);
        Fill(path, c.points);
        EXPECT_FLOAT_EQ(path.GetLength(), c.length) << c.points.size();
        EXPECT_FLOAT_EQ(path.GetTime(), c.time) << c.points.size();
        EXPECT_EQ(path.Curve().front().distance, 0);
    }
    CPath path;
    path.SetClosed(false);
    Fill(path, cases[0].points);
    // Distances are running totals from the start, 5 and then 5 + 6, not the lengths of single
    // segments.
    EXPECT_EQ(path.Curve()[1].distance, 5);
    EXPECT_EQ(path.Curve()[2].distance, 11);
}

TEST(PathClass, PositionsAlongThePath) {
    CPath path;
    path.SetClosed(false);
    Fill(path, {{0, 0, 100}, {10, 0, 50}});
    struct Case {
        float t, x, speed;
    };
    // Positions outside 0..1 are held to the ends, so -1 answers as 0 and 2 as 1. Speed is
    // interpolated like the place: at 0.25 it is 100 - 0.25 * 50 = 87.5.
    for (const Case& c : {Case{0.5f, 5, 75}, Case{-1, 0, 100}, Case{0, 0, 100}, Case{2, 10, 50},
                          Case{1, 10, 50}, Case{0.25f, 2.5f, 87.5f}}) {
        float x, y, speed;
        path.GetPosition(c.t, x, y, speed);
        EXPECT_FLOAT_EQ(x, c.x) << c.t;
        EXPECT_EQ(y, 0) << c.t;
        EXPECT_FLOAT_EQ(speed, c.speed) << c.t;
        EXPECT_FLOAT_EQ(path.GetX(c.t), c.x) << c.t;
        EXPECT_FLOAT_EQ(path.GetSpeed(c.t), c.speed) << c.t;
    }
}

TEST(PathClass, RepeatedPointsAreAnsweredWithoutDividingByZero) {
    CPath path;
    path.SetClosed(false);
    Fill(path, {{0, 0, 100}, {5, 0, 100}, {5, 0, 100}, {10, 0, 100}});
    // The repeated point lies at half the length, so 0.5 falls on the segment of length 0 and
    // 0.50001 just behind it. The length is 10, hence x is 10 * t.
    for (float t : {0.1f, 0.5f, 0.50001f, 0.9f}) {
        const float x = path.GetX(t);
        EXPECT_TRUE(std::isfinite(x)) << t;
        EXPECT_NEAR(x, 10 * t, 1e-4f) << t;
    }
}

TEST(PathClass, PointLookupAndSetters) {
    CPath path;
    Fill(path, {{1, 2, 30}});
    // With one point, index 1 is already past the end. A bad index gives a stand-by point with
    // speed 1, not a null pointer, so callers may read it at once.
    for (int32_t index : {-1, 1, 1000}) {
        const PathPoint* p = path.GetPoint(index);
        EXPECT_EQ(p->x, 0);
        EXPECT_EQ(p->y, 0);
        EXPECT_EQ(p->speed, 1);
    }
    EXPECT_EQ(path.GetPoint(0)->speed, 30);
    path.SetPrecision(12);
    EXPECT_EQ(path.GetPrecision(), 8);
    path.SetPrecision(-3);
    EXPECT_EQ(path.GetPrecision(), 0);
    for (int32_t kind : {5, -1, 2}) {
        // Setting kind 1 first shows that an unknown kind writes 0 and does not just leave the old
        // value.
        path.SetKind(1);
        path.SetKind(kind);
        EXPECT_EQ(path.GetKind(), 0) << kind;
    }
}

TEST(PathClass, PointEditsCheckTheirIndex) {
    CPath path;
    path.SetClosed(false);
    EXPECT_EQ(path.AddPoint(0, 0, 100), 0);
    EXPECT_EQ(path.AddPoint(10, 0, 100), 1);
    path.InsertPoint(3, 99, 99, 100); // beyond the count: nothing
    path.InsertPoint(-1, 99, 99, 100);
    path.ChangePoint(2, 99, 99, 100);
    path.DeletePoint(2);
    EXPECT_EQ(path.GetNumber(), 2);
    // Still 10: none of the four calls with a bad index touched the points or the curve.
    EXPECT_EQ(path.GetLength(), 10);
    path.InsertPoint(2, 10, 10, 100); // at the count: appended
    path.InsertPoint(0, 0, -5, 100);
    EXPECT_EQ(path.GetNumber(), 4);
    // The appended point adds 10 and the one put in front adds 5, so 10 becomes 25. Moving the
    // front point to y -10 then gives 30, and deleting it gives 20.
    EXPECT_EQ(path.GetLength(), 25);
    path.ChangePoint(0, 0, -10, 100);
    EXPECT_EQ(path.GetLength(), 30);
    path.DeletePoint(0);
    EXPECT_EQ(path.GetLength(), 20);
    path.Clear();
    EXPECT_EQ(path.GetNumber(), 0);
    EXPECT_EQ(path.GetLength(), 0);
    EXPECT_TRUE(path.Curve().empty());
}

std::vector<Point> Points(const CPath& path) {
    std::vector<Point> points;
    for (int32_t i = 0; i < path.GetNumber(); ++i)
        points.push_back({path.GetPoint(i)->x, path.GetPoint(i)->y, path.GetPoint(i)->speed});
    return points;
}

// Places get a small tolerance because edits such as the rotation calculate in floats. Speeds are
// only carried along, so they must match exactly.
void ExpectPoints(const CPath& path, const std::vector<Point>& expected, const char* what) {
    const std::vector<Point> points = Points(path);
    ASSERT_EQ(points.size(), expected.size()) << what;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-4f) << what << " " << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-4f) << what << " " << i;
        EXPECT_EQ(points[i].speed, expected[i].speed) << what << " " << i;
    }
}

TEST(PathClass, EditsOfTheWholePath) {
    // An L of three points: bounding box (0, 0)-(20, 10), centre (10, 5).
    const std::vector<Point> start{{0, 0, 10}, {20, 0, 20}, {20, 10, 30}};
    struct Case {
        const char* what;
        void (*edit)(CPath&);
        std::vector<Point> expected;
    };
    // Mirror, flip, rescale and rotate keep the centre (10, 5) in place. Rescaling (0, 0) by 2 and
    // 0.5 gives 10 - 20 = -10 and 5 - 2.5 = 2.5. Rotating it turns the offset (-10, -5) into (-5,
    // 10), which is (5, 15). Appending a path to itself must add the three old points once,
    // although the list being read is the one that grows.
    const Case cases[] = {
        {"reverse", [](CPath& p) { p.Reverse(); }, {{20, 10, 30}, {20, 0, 20}, {0, 0, 10}}},
        {"shift", [](CPath& p) { p.Shift(1, -2); }, {{1, -2, 10}, {21, -2, 20}, {21, 8, 30}}},
        {"mirror", [](CPath& p) { p.Mirror(); }, {{20, 0, 10}, {0, 0, 20}, {0, 10, 30}}},
        {"flip", [](CPath& p) { p.Flip(); }, {{0, 10, 10}, {20, 10, 20}, {20, 0, 30}}},
        {"rescale", [](CPath& p) { p.Rescale(2, 0.5f); }, {{-10, 2.5f, 10}, {30, 2.5f, 20}, {30, 7.5f, 30}}},
        // 90 degrees counter-clockwise on the screen, y down: (dx, dy) -> (dy, -dx).
        {"rotate", [](CPath& p) { p.Rotate(90); }, {{5, 15, 10}, {5, -5, 20}, {15, -5, 30}}},
        {"append itself",
         [](CPath& p) { p.Append(p); },
         {{0, 0, 10}, {20, 0, 20}, {20, 10, 30}, {0, 0, 10}, {20, 0, 20}, {20, 10, 30}}},
    };
    for (const Case& c : cases) {
        CPath path;
        // An open straight path has one curve point for each point, which the size check below
        // relies on. A closed one would repeat its start.
        path.SetClosed(false);
        Fill(path, start);
        c.edit(path);
        ExpectPoints(path, c.expected, c.what);
        // The curve follows every edit.
        EXPECT_EQ(path.Curve().size(), c.expected.size()) << c.what;
    }
    CPath single;
    single.AddPoint(3, 4, 100);
    single.Reverse();
    ExpectPoints(single, {{3, 4, 100}}, "reverse one point");
    float cx = -1, cy = -1;
    CPath empty;
    empty.GetCenter(cx, cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
}

TEST(PathClass, AssignCopiesTheShapeAndPoints) {
    CPath source;
    source.SetKind(1);
    source.SetClosed(false);
    source.SetPrecision(2);
    Fill(source, {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}});
    CPath copy;
    // This point has to be gone after the assignment, which replaces the points and does not add
    // to them.
    copy.AddPoint(9, 9, 9);
    copy.Assign(source);
    EXPECT_EQ(copy.GetKind(), 1);
    EXPECT_FALSE(copy.GetClosed());
    EXPECT_EQ(copy.GetPrecision(), 2);
    ExpectPoints(copy, Points(source), "assign");
    EXPECT_EQ(copy.GetLength(), source.GetLength());
}

// ---- the table -------------------------------------------------------------------------------------

class PathTable : public ::testing::Test {
  protected:
    void SetUp() override {
        Path_Reset();
        // ErrorLast is global and searched for text below, so a message from an earlier test must
        // not remain in it.
        ErrorLast.clear();
    }
    void TearDown() override { Path_Reset(); }
};

// A package of one PATH chunk: a count, the record offsets, then the records and their names.
struct PathPackage {
    std::vector<uint8_t> bytes;
    PackageChunk chunk;

    void Word(uint32_t value) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(&bytes[at], &value, 4);
    }
    void Float(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Word(bits);
    }
    // Writes the length, the text and its terminating zero, then fills up to a multiple of four.
    // The result is the offset of the text itself, behind the length word. "pth_loop" takes 4 + 9
    // + 3 = 16 bytes.
    uint32_t Name(const char* text) {
        Word(uint32_t(std::strlen(text)));
        const auto at = uint32_t(bytes.size());
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        while (bytes.size() % 4)
            bytes.push_back(0);
        return at;
    }
    // Records of {kind, closed, precision, points}; a null name makes an empty slot.
    struct Record {
        const char* name;
        int32_t kind, closed, precision;
        std::vector<Point> points;
        // The default, all bits set, means that the real number of points is written. Another
        // value goes into the record as it is, so a test can claim points that are not there.
        uint32_t claimedPoints = ~0u;
    };
    explicit PathPackage(const std::vector<Record>& records) {
        Word(0); // the chunk data starts after one word
        Word(uint32_t(records.size()));
        const size_t offsets = bytes.size();
        // The offsets are reserved as zeros and filled in once each record's place is known. One
        // that stays 0 marks an empty slot, and no record can start at 0 because the first word is
        // there.
        for (size_t i = 0; i < records.size(); ++i)
            Word(0);
        for (size_t i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            if (!r.name) continue;
            // The name must be written before the record's offset is taken, since it makes the
            // buffer longer.
            const uint32_t name = Name(r.name);
            const auto at = uint32_t(bytes.size());
            // The slot is addressed by its index in the buffer, because a pointer kept from before
            // could be stale after the buffer grew.
            std::memcpy(&bytes[offsets + 4 * i], &at, 4);
            Word(name);
            Word(uint32_t(r.kind));
            Word(uint32_t(r.closed));
            Word(uint32_t(r.precision));
            Word(r.claimedPoints != ~0u ? r.claimedPoints : uint32_t(r.points.size()));
            for (const Point& p : r.points) {
                Float(p.x);
                Float(p.y);
                Float(p.speed);
            }
        }
        // This has to come last: the address and size of the buffer are taken here, and a further
        // Word could move or lengthen it.
        chunk = PackageChunk(bytes.data(), uint32_t(bytes.size()), 4, uint32_t(bytes.size() - 4),
                             Package_Tag("PATH"));
    }
};

TEST_F(PathTable, RecordsReadAsTheSamePathBuiltPointByPoint) {
    const std::vector<Point> points{{0, 0, 100}, {64, 0, 50}, {64, 32, 100}};
    PathPackage package(
        {{"pth_loop", 1, 0, 3, points}, {nullptr, 0, 0, 0, {}}, {"pth_line", 0, 1, 4, {{1, 2, 3}}}});
    ASSERT_TRUE(PATH_Load(package.chunk));
    ASSERT_EQ(Path_Number(), 3);
    // An empty slot still uses up an id, so the path behind it is found at 2 and the table's
    // number is 3.
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(0), "pth_loop");
    EXPECT_EQ(Path_Find("pth_line"), 2);
    EXPECT_EQ(Path_Find("pth_none"), -1);

    CPath built;
    built.SetKind(1);
    built.SetClosed(false);
    built.SetPrecision(3);
    Fill(built, points);
    const CPath* loaded = Path_Data(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKind(), 1);
    EXPECT_FALSE(loaded->GetClosed());
    EXPECT_EQ(loaded->GetPrecision(), 3);
    ExpectPoints(*loaded, points, "loaded");
    // The curve of the hand-built path is turned into plain points so that it can serve as the
    // expected value.
    ExpectCurve(*loaded, [&] {
        std::vector<Point> curve;
        for (const CurvePoint& p : built.Curve())
            curve.push_back({p.x, p.y, p.speed});
        return curve;
    }());
    EXPECT_EQ(loaded->GetLength(), built.GetLength());
    // Run-time paths are appended after the package's.
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_STREQ(Path_Name(3), "__newpath3");
}

TEST_F(PathTable, ARecordClaimingMorePointsThanThePackageHoldsIsDamage) {
    // The record holds one point and claims 100000000, far beyond the end of the bytes.
    PathPackage package({{"pth_bad", 0, 1, 4, {{1, 2, 3}}, 100000000}});
    EXPECT_FALSE(PATH_Load(package.chunk));
    EXPECT_EQ(Path_Data(0), nullptr);
    // The fixture does not clear the damage noted by this load, so the test does it itself.
    Package_ClearDamage();
}

TEST_F(PathTable, AddDuplicateAssignDelete) {
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_STREQ(Path_Name(0), "__newpath0");
    EXPECT_EQ(Path_Find("__newpath0"), 0);
    Path_Data(0)->AddPoint(0, 0, 100);
    Path_Data(0)->AddPoint(0, 10, 100);

    EXPECT_EQ(Path_Duplicate(0), 1);
    // A duplicate is named after its own slot, not after the path it was copied from.
    EXPECT_STREQ(Path_Name(1), "__newpath1");
    EXPECT_EQ(Path_Data(1)->GetNumber(), 2);
    EXPECT_EQ(Path_Duplicate(7), -1);

    EXPECT_FALSE(Path_Assign(0, 0));
    EXPECT_NE(ErrorLast.find("\nERROR: Can not assign a path to itself!\n"), std::string::npos);
    EXPECT_FALSE(Path_Assign(5, 0)); // outside the table
    EXPECT_FALSE(Path_Assign(0, 5));

    // Deleting empties the slot once. The second call finds no path there and returns false.
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_STREQ(Path_Name(0), "<undefined>");
    EXPECT_EQ(Path_Find("__newpath0"), -1);
    // Assigning into the empty slot makes a path there again.
    EXPECT_TRUE(Path_Assign(0, 1));
    EXPECT_TRUE(Path_Exists(0));
    // A new path is closed, so the way from (0, 0) to (0, 10) counts there and back: 20. The
    // setting came along through the duplicate and the assignment.
    EXPECT_EQ(Path_Data(0)->GetLength(), 20);
    // Deleting and refilling slot 0 never changed the size of the table.
    EXPECT_EQ(Path_Number(), 2);
}

} // namespace
