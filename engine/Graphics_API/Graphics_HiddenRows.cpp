#include "Graphics_API/Graphics_HiddenRows.h"

#include <algorithm>
#include <vector>

namespace {

struct Rect {
    float left, top, right, bottom;
};

// The quad's corners as EmitQuad lays them out: top-left first, bottom-right third.
Rect QuadRect(const VertexTextured* quad) {
    return Rect{std::min(quad[0].x, quad[2].x), std::min(quad[0].y, quad[2].y),
                std::max(quad[0].x, quad[2].x), std::max(quad[0].y, quad[2].y)};
}

// Whether the rectangles together cover [left, right) on the rows [top, bottom), each of which they
// span whole.
bool CoverAcross(std::vector<Rect>& spanning, float left, float right) {
    std::sort(spanning.begin(), spanning.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    float reached = left;
    for (const Rect& r : spanning) {
        if (r.left > reached) return false;
        reached = std::max(reached, r.right);
        if (reached >= right) return true;
    }
    return reached >= right;
}

// The rows [top, bottom) of `area` that the occluders leave showing, as the span from the first such row
// to the last; empty (top == bottom) when none shows.
void ShownRows(const Rect& area, const std::vector<Rect>& occluders, float& top, float& bottom) {
    std::vector<Rect> touching;
    std::vector<float> edges{area.top, area.bottom};
    for (const Rect& o : occluders)
        if (o.left < area.right && o.right > area.left && o.top < area.bottom && o.bottom > area.top) {
            touching.push_back(o);
            if (o.top > area.top) edges.push_back(o.top);
            if (o.bottom < area.bottom) edges.push_back(o.bottom);
        }
    top = area.top, bottom = area.top;
    if (touching.empty()) {
        bottom = area.bottom;
        return;
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    bool anyShown = false;
    std::vector<Rect> spanning;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        spanning.clear();
        for (const Rect& o : touching)
            if (o.top <= edges[k] && o.bottom >= edges[k + 1]) spanning.push_back(o);
        if (CoverAcross(spanning, area.left, area.right)) continue;
        if (!anyShown) top = edges[k];
        bottom = edges[k + 1];
        anyShown = true;
    }
    if (!anyShown) bottom = top;
}

// The quad cut to rows [top, bottom) of the target, its texels following them 1:1.
void CutQuad(VertexTextured* quad, const BandQuadNote& note, const Rect& area, float top, float bottom) {
    const float vTop = float(note.texelTop + int32_t(top - area.top)) * note.inverseHeight;
    const float vBottom = float(note.texelTop + int32_t(bottom - area.top)) * note.inverseHeight;
    for (int k = 0; k < 6; ++k) {
        const bool atTop = quad[k].y == area.top;
        quad[k].y = atTop ? top : bottom;
        quad[k].v = atTop ? vTop : vBottom;
    }
}

bool IsWholeAxisAlignedQuad(const VertexTextured* quad, const Rect& area) {
    for (int k = 0; k < 6; ++k)
        if ((quad[k].x != area.left && quad[k].x != area.right) ||
            (quad[k].y != area.top && quad[k].y != area.bottom))
            return false;
    return area.left < area.right && area.top < area.bottom;
}

} // namespace

void HiddenRows_Trim(VertexTextured* vertices, uint32_t vertexCount, const BandQuadNote* notes,
                     size_t count) {
    std::vector<Rect> occluders;
    for (size_t n = count; n-- > 0;) {
        const BandQuadNote& note = notes[n];
        if (uint64_t{note.firstVertex} + 6 > vertexCount) continue;
        VertexTextured* quad = vertices + note.firstVertex;
        const Rect area = QuadRect(quad);
        if (!IsWholeAxisAlignedQuad(quad, area)) continue;
        if (!occluders.empty()) {
            float top = 0, bottom = 0;
            ShownRows(area, occluders, top, bottom);
            if (top != area.top || bottom != area.bottom) CutQuad(quad, note, area, top, bottom);
        }
        if (note.opaque) occluders.push_back(area);
    }
}
