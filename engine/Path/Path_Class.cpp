/*
 * Keeps a list of control points and derives from it a polyline whose vertices carry their running
 * distance from the start. An edit changes the points or a setting, then regenerates the polyline
 * for the current kind and measures it again, so length, travel time and distances agree with the
 * points once the edit returns. Position lookups search those distances and interpolate between
 * two vertices, and drawing samples the lookup at even steps. The transforms work on the control
 * points, never on the derived vertices.
 */
#include "Path/Path_Class.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/Runner_Package.h"
#include "Base/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Answered for control points that do not exist; never written.
const PathPoint FallbackPoint{0, 0, 1};

CurvePoint ToCurve(const PathPoint& p) {
    return CurvePoint{p.x, p.y, p.speed, 0};
}

CurvePoint Midpoint(const CurvePoint& a, const CurvePoint& b) {
    return CurvePoint{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, 0};
}

float SquaredDistance(const CurvePoint& a, const CurvePoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

// The points start at byte 20 and take 12 bytes each, so point 2 is read from byte 44. The derived
// curve is not part of the record and is computed here.
bool CPath::LoadFromChunk(const uint8_t* record) {
    kind_ = static_cast<int32_t>(Package_ReadU32(record + 4));
    closed_ = Package_ReadU32(record + 8) != 0;
    precision_ = static_cast<int32_t>(Package_ReadU32(record + 12));
    const uint32_t count = Package_ReadU32(record + 16);
    points_.clear();
    points_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = record + 20 + 12 * i;
        points_.push_back(PathPoint{Bytes_ReadF32(at), Bytes_ReadF32(at + 4), Bytes_ReadF32(at + 8)});
    }
    Rebuild();
    return true;
}

void CPath::Assign(const CPath& source) {
    kind_ = source.kind_;
    closed_ = source.closed_;
    precision_ = source.precision_;
    points_ = source.points_;
    Rebuild();
}

// Kind, closing and precision survive. Measuring the empty curve is what sets length and time back
// to 0.
void CPath::Clear() {
    points_.clear();
    curve_.clear();
    ComputeLength();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    points_.push_back(PathPoint{x, y, speed});
    Rebuild();
    return GetNumber() - 1;
}

void CPath::AddPoints(const std::vector<PathPoint>& points) {
    points_.insert(points_.end(), points.begin(), points.end());
    Rebuild();
}

// An index equal to the count is allowed and appends.
void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index > GetNumber()) return;
    points_.insert(points_.begin() + index, PathPoint{x, y, speed});
    Rebuild();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= GetNumber()) return;
    points_[static_cast<size_t>(index)] = PathPoint{x, y, speed};
    Rebuild();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= GetNumber()) return;
    points_.erase(points_.begin() + index);
    Rebuild();
}

// The pointer leads into the point vector, so adding, inserting or deleting points can leave it
// dangling. Fetch it again after an edit.
const PathPoint* CPath::GetPoint(int32_t index) const {
    if (index < 0 || index >= GetNumber()) return &FallbackPoint;
    return &points_[static_cast<size_t>(index)];
}

void CPath::SetKind(int32_t kind) {
    // The unsigned cast folds both range checks into one: -1 becomes 4294967295, which is above 1
    // and so gives 0.
    kind_ = static_cast<uint32_t>(kind) > 1 ? 0 : kind;
    Rebuild();
}

void CPath::SetClosed(bool value) {
    closed_ = value;
    Rebuild();
}

void CPath::SetPrecision(int32_t precision) {
    precision_ = std::clamp(precision, 0, 8);
    Rebuild();
}

// ---- the curve -------------------------------------------------------------------------------------

void CPath::Rebuild() {
    // The curve has to be complete before ComputeLength runs, because that writes the distances
    // into its points.
    if (kind_ == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLength();
}

void CPath::ComputeStraight() {
    curve_.clear();
    if (points_.empty()) return;
    for (const PathPoint& p : points_)
        curve_.push_back(ToCurve(p));
    // Repeating the first point makes the closing side an ordinary segment: three control points
    // give four curve points.
    if (closed_) curve_.push_back(ToCurve(points_.front()));
}

// Each bend is a quadratic curve that has a control point as its handle and runs between the
// midpoints of the two sides meeting there. Neighbouring bends share a midpoint, so they join
// without a corner. An open path also gets its first and last control points as exact ends.
void CPath::ComputeSmooth() {
    curve_.clear();
    if (points_.empty()) return;
    const int32_t count = GetNumber();
    if (!closed_) curve_.push_back(ToCurve(points_.front()));
    // The loop runs to last + 1. With 4 points an open path bends around points 1 and 2, a closed
    // one around 1, 2, 3 and, through the modulo, 0.
    const int32_t last = closed_ ? count - 1 : count - 3;
    for (int32_t i = 1; i <= last + 1; ++i) {
        const CurvePoint prev = ToCurve(points_[static_cast<size_t>((i - 1) % count)]);
        const CurvePoint cur = ToCurve(points_[static_cast<size_t>(i % count)]);
        const CurvePoint next = ToCurve(points_[static_cast<size_t>((i + 1) % count)]);
        Subdivide(precision_, Midpoint(prev, cur), cur, Midpoint(cur, next));
    }
    if (closed_)
        curve_.push_back(curve_.front());
    else
        curve_.push_back(ToCurve(points_.back()));
}

// Appends the midpoints of the quadratic curve from start to end, the ends themselves excluded.
void CPath::Subdivide(int32_t depth, CurvePoint start, CurvePoint control, CurvePoint end) {
    // Each pass halves the curve: the first half is handled by recursion, the second by going
    // round the loop, and depth limits both. From (0, 0) with control (8, 0) to (8, 8) at depth 4,
    // the points added are (3.5, 0.5), (6, 2) and (7.5, 4.5).
    for (; depth > 0; --depth) {
        const CurvePoint middle{(start.x + 2 * control.x + end.x) / 4, (start.y + 2 * control.y + end.y) / 4,
                                (start.speed + 2 * control.speed + end.speed) / 4, 0};
        // The distance is squared, so a half is divided further only while its control point lies
        // more than 4 units from the outer end.
        if (SquaredDistance(start, control) > 16)
            Subdivide(depth - 1, start, Midpoint(start, control), middle);
        // The middle goes in after the first half and before the second, which keeps the curve
        // ordered from start to end as the running distances require.
        curve_.push_back(middle);
        if (!(SquaredDistance(control, end) > 16)) return;
        start = middle;
        control = Midpoint(control, end);
    }
}

// Time is summed per segment from the mean of its two end speeds: 50 units between speeds 100 and
// 300 have a mean factor of 2 and take 25 steps.
void CPath::ComputeLength() {
    length_ = 0;
    time_ = 0;
    if (curve_.empty()) return;
    curve_[0].distance = 0;
    for (size_t i = 1; i < curve_.size(); ++i) {
        const CurvePoint& a = curve_[i - 1];
        CurvePoint& b = curve_[i];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float squared = dx * dx + dy * dy;
        const float segment = std::sqrt(squared);
        length_ += segment;
        b.distance = length_;
        // Two neighbours of speed 0 never get anywhere: the time becomes +infinity, not NaN.
        const float meanSpeed = (a.speed + b.speed) * 0.5f / 100;
        time_ += meanSpeed == 0 ? INFINITY : segment / meanSpeed;
    }
}

// An empty curve answers (0, 0) at speed 100. Positions at or below 0 give the first point and
// those from 1 up give the last, so there is no extrapolation.
void CPath::GetPosition(float position, float& x, float& y, float& speed) const {
    x = 0;
    y = 0;
    speed = 100;
    if (curve_.empty()) return;
    const CurvePoint* at = &curve_.front();
    if (curve_.size() > 1 && length_ > 0 && position > 0) {
        if (position >= 1) {
            at = &curve_.back();
        } else {
            const float along = length_ * position;
            const size_t count = curve_.size();
            size_t i = 0;
            // Stops at the last segment at the latest, so i + 1 stays a valid index even if
            // rounding puts the target at the very end. With distances 0, 10 and 30, position 0.5
            // looks for 15, picks the second segment and gets t = 0.25.
            while (i + 2 < count && !(along < curve_[i + 1].distance))
                ++i;
            const CurvePoint& a = curve_[i];
            const CurvePoint& b = curve_[i + 1];
            const float span = b.distance - a.distance;
            at = &a;
            // Coinciding neighbours have no span to divide by, so the segment's start is the
            // answer.
            if (span != 0) {
                const float t = (along - a.distance) / span;
                x = a.x + (b.x - a.x) * t;
                y = a.y + (b.y - a.y) * t;
                speed = a.speed + (b.speed - a.speed) * t;
                return;
            }
        }
    }
    x = at->x;
    y = at->y;
    speed = at->speed;
}

float CPath::GetX(float position) const {
    float x, y, speed;
    GetPosition(position, x, y, speed);
    return x;
}

float CPath::GetY(float position) const {
    float x, y, speed;
    GetPosition(position, x, y, speed);
    return y;
}

float CPath::GetSpeed(float position) const {
    float x, y, speed;
    GetPosition(position, x, y, speed);
    return speed;
}

// ---- edits of the whole path -----------------------------------------------------------------------

void CPath::Reverse() {
    std::reverse(points_.begin(), points_.end());
    Rebuild();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : points_) {
        p.x += dx;
        p.y += dy;
    }
    Rebuild();
}

void CPath::Append(const CPath& other) {
    // A copy first: the other path may be this one.
    AddPoints(std::vector<PathPoint>(other.points_));
}

// Uses the control points, not the smoothed curve. Without points the starting extremes cancel out
// and the centre is (0, 0).
void CPath::GetCenter(float& x, float& y) const {
    float minX = 100000000, minY = 100000000, maxX = -100000000, maxY = -100000000;
    for (const PathPoint& p : points_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    x = (minX + maxX) / 2;
    y = (minY + maxY) / 2;
}

// The change receives each point's offset from the centre and edits it in place. The centre is
// taken once before the loop, since moving points would shift it.
template <typename Change> void CPath::MoveAboutCenter(Change change) {
    float cx, cy;
    GetCenter(cx, cy);
    for (PathPoint& p : points_) {
        float dx = p.x - cx, dy = p.y - cy;
        change(dx, dy);
        p.x = cx + dx;
        p.y = cy + dy;
    }
    Rebuild();
}

void CPath::Mirror() {
    MoveAboutCenter([](float& dx, float&) { dx = -dx; });
}

void CPath::Flip() {
    MoveAboutCenter([](float&, float& dy) { dy = -dy; });
}

void CPath::Rotate(float degrees) {
    const float radians = degrees * DegreesToRadians;
    const float c = std::cos(radians), s = std::sin(radians);
    MoveAboutCenter([c, s](float& dx, float& dy) {
        // The new x waits in a local because the next line still needs the old dx. At 90 degrees
        // the offset (1, 0) becomes (0, -1), a counterclockwise turn where y grows downward.
        const float x = c * dx + s * dy;
        dy = c * dy - s * dx;
        dx = x;
    });
}

void CPath::Rescale(float xscale, float yscale) {
    MoveAboutCenter([xscale, yscale](float& dx, float& dy) {
        dx *= xscale;
        dy *= yscale;
    });
}

void CPath::Draw(float x, float y, bool absolute) const {
    float startX, startY, speed;
    GetPosition(0.0f, startX, startY, speed);
    // When not absolute, the path's own start is subtracted, so position 0 lands exactly on (x,
    // y).
    const float dx = absolute ? x : x - startX, dy = absolute ? y : y - startY;
    // Samples about every 4 units, so a length of 100 gives 25 steps. A path shorter than 2 units
    // rounds to 0 and draws nothing.
    const auto steps = static_cast<int32_t>(std::lround(length_ / 4.0f));
    if (steps <= 0) return;
    // A closed path gets one vertex more, back at the start.
    const int32_t count = closed_ ? steps + 1 : steps;
    auto* vertex = static_cast<VertexColour*>(Graphics_AllocVerts(PRIMITIVE_LINE_STRIP,
                                                                  Texture_GetTexture(Display_WhiteTexture()),
                                                                  VERTEX_SIZE_COLOUR, uint32_t(count)));
    if (!vertex) return;
    const uint32_t argb = Draw_GetColourARGB();
    for (int32_t k = 0; k < count; ++k) {
        float px, py;
        GetPosition(float(k) / float(steps), px, py, speed);
        vertex[k] = VertexColour{px + dx, py + dy, g_DrawDepth, argb};
    }
}
