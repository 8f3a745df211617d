#include "Path/Path_Class.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"

#include <algorithm>
#include <cmath>

void CPath::Assign(const CPath& source) {
    kind = source.kind;
    precision = source.precision;
    closed_ = source.closed_;
    points_ = source.points_;
    ComputeLength();
}

void CPath::AddPoint(float x, float y, float speed) {
    points_.push_back(PathPoint{x, y, speed});
    ComputeLength();
}

void CPath::SetClosed(bool value) {
    closed_ = value;
    ComputeLength();
}

size_t CPath::SegmentCount() const {
    if (points_.size() < 2) return 0;
    return closed_ ? points_.size() : points_.size() - 1;
}

void CPath::ComputeLength() {
    distances_.assign(1, 0.0);
    for (size_t i = 0; i < SegmentCount(); ++i) {
        const PathPoint& a = PointAt(i);
        const PathPoint& b = PointAt(i + 1);
        distances_.push_back(distances_.back() + std::hypot(double(b.x) - a.x, double(b.y) - a.y));
    }
    length_ = static_cast<float>(distances_.back());
}

void CPath::GetPosition(float position, float& x, float& y, float& speed) const {
    x = y = 0;
    speed = 100;
    if (points_.empty()) return;
    const PathPoint* from = &points_.front();
    const PathPoint* to = from;
    double t = 0;
    if (SegmentCount() > 0 && length_ > 0) {
        const double along = std::clamp(double(position), 0.0, 1.0) * distances_.back();
        // The last segment whose start is not beyond the distance.
        const auto next = std::upper_bound(distances_.begin() + 1, distances_.end() - 1, along);
        const auto i = static_cast<size_t>(next - distances_.begin() - 1);
        const double span = distances_[i + 1] - distances_[i];
        from = &PointAt(i);
        to = &PointAt(i + 1);
        t = span > 0 ? (along - distances_[i]) / span : 0;
    }
    x = static_cast<float>(from->x + (to->x - double(from->x)) * t);
    y = static_cast<float>(from->y + (to->y - double(from->y)) * t);
    speed = static_cast<float>(from->speed + (to->speed - double(from->speed)) * t);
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

void CPath::Draw(float x, float y, bool absolute) const {
    float startX, startY, speed;
    GetPosition(0.0f, startX, startY, speed);
    const float dx = absolute ? x : x - startX, dy = absolute ? y : y - startY;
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
