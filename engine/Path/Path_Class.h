#pragma once
// A path: control points with speed factors joined by straight lines or smoothed into a curve, closed or
// open. The curve points carry their distance from the start, so the point at any position from 0 to 1
// along the path is a lookup.

#include <cstdint>
#include <vector>

struct PathPoint {
    float x = 0, y = 0;
    float speed = 100; // percent of the normal speed
};

struct CurvePoint {
    float x = 0, y = 0, speed = 100;
    float distance = 0; // along the curve from its first point
};

class CPath {
  public:
    CPath() = default;
    virtual ~CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Kind, closed, precision and points from a PATH record (name word, kind, closed, precision, count,
    // then x, y, speed per point). The record must hold `count` points; the reader checks that.
    bool LoadFromChunk(const uint8_t* record);
    void Assign(const CPath& source);
    void Clear();

    int32_t AddPoint(float x, float y, float speed);
    // Appends them all with one rebuild.
    void AddPoints(const std::vector<PathPoint>& points);
    // 0 <= index <= count, else nothing.
    void InsertPoint(int32_t index, float x, float y, float speed);
    // 0 <= index < count, else nothing.
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    // The control point, or a shared point (0, 0) with speed 1 for an index outside the points.
    const PathPoint* GetPoint(int32_t index) const;

    void GetPosition(float position, float& x, float& y, float& speed) const;
    float GetX(float position) const;
    float GetY(float position) const;
    float GetSpeed(float position) const;

    float GetLength() const { return length_; }
    // Steps to travel the path at speed 1 with the point speeds applied.
    float GetTime() const { return time_; }
    int32_t GetNumber() const { return static_cast<int32_t>(points_.size()); }
    int32_t GetKind() const { return kind_; }
    bool GetClosed() const { return closed_; }
    int32_t GetPrecision() const { return precision_; }
    const std::vector<CurvePoint>& Curve() const { return curve_; }

    // 0 straight, 1 smooth; anything else becomes straight.
    void SetKind(int32_t kind);
    void SetClosed(bool value);
    // Depth of the smoothing, clamped to 0..8.
    void SetPrecision(int32_t precision);

    void Reverse();
    void Shift(float dx, float dy);
    void Append(const CPath& other);
    // Mirror, Flip, Rotate and Rescale work about the centre of the points' bounding box.
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Rescale(float xscale, float yscale);
    void GetCenter(float& x, float& y) const;

    // A line strip along the path in the drawing colour: starting at (x, y), or moved by (x, y) when
    // absolute.
    void Draw(float x, float y, bool absolute) const;

  private:
    void Rebuild();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(int32_t depth, CurvePoint start, CurvePoint control, CurvePoint end);
    void ComputeLength();
    template <typename Change> void MoveAboutCenter(Change change);

    int32_t kind_ = 0;
    bool closed_ = true;
    int32_t precision_ = 4;
    std::vector<PathPoint> points_;
    std::vector<CurvePoint> curve_;
    float length_ = 0;
    float time_ = 0;
};
