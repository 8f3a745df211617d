#pragma once
// A path: points with speed factors joined by straight lines (smooth curves come later), closed or
// open, with its length and the point at any position from 0 to 1.

#include <cstddef>
#include <cstdint>
#include <vector>

struct PathPoint {
    float x = 0, y = 0;
    float speed = 100; // percent of the normal speed
};

class CPath {
  public:
    CPath() = default;
    virtual ~CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    void Assign(const CPath& source);
    void AddPoint(float x, float y, float speed);
    void SetClosed(bool value);
    float GetLength() const { return length_; }
    float GetX(float position) const;
    float GetY(float position) const;
    // The point at the position (clamped to 0 to 1) and the speed factor there.
    void GetPosition(float position, float& x, float& y, float& speed) const;
    // A line strip along the path in the drawing colour: starting at (x, y), or moved by (x, y) when
    // absolute.
    void Draw(float x, float y, bool absolute) const;

    int32_t kind = 0; // 0 straight lines
    int32_t precision = 4;

  private:
    void ComputeLength();
    // The point after the last one: the first again on a closed path.
    const PathPoint& PointAt(size_t i) const { return points_[i % points_.size()]; }
    size_t SegmentCount() const;

    bool closed_ = true;
    std::vector<PathPoint> points_;
    // Distance from the start to each point along the path.
    std::vector<double> distances_;
    float length_ = 0;
};
