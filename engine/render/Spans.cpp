#include "engine/render/Spans.h"

namespace engine::raster {

void edgeBands(const Command& c, EdgeBands& out) {
    // A row crosses the edges whose ends lie on either side of its centre, and which those are changes
    // only at the corners' heights: between two consecutive corner heights the same edges (two, for a
    // convex quad) cross every row. Each row then intersects only its band's edges, in the same order and
    // with the same expression as testing all four would.
    float heights[4];
    int corners = 0;
    for (float h : c.y)
        if (h == h) heights[corners++] = h;
    std::sort(heights, heights + corners);
    out.count = 0;
    out.first = corners > 0 ? heights[0] : 0;
    for (int k = 0; k + 1 < corners; ++k) {
        const float top = heights[k], bottom = heights[k + 1];
        if (!(top < bottom)) continue;
        EdgeBands::Band& b = out.bands[out.count++];
        b.bottom = bottom, b.edges = 0;
        // An edge crosses every centre yc in [top, bottom) when one end is at most top and the other at
        // least bottom: no corner lies strictly between them.
        for (uint8_t e = 0; e < 4; ++e) {
            const float ya = c.y[EdgeBands::kEdges[e][0]], yb = c.y[EdgeBands::kEdges[e][1]];
            if ((ya <= top && bottom <= yb) || (yb <= top && bottom <= ya)) b.edge[b.edges++] = e;
        }
    }
}

}  // namespace engine::raster
