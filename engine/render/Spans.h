#pragma once
// The renderer's span walk: which pixels of each row a command covers, as runs [x0, x1). Private to
// engine/render.
//
// A pixel is covered when its centre lies inside the quad, with half-open edges: a row crosses the edges
// whose ends lie on either side of its centre, and the pixels between the two outermost crossings are
// covered. Which edges those are changes only at the corners' heights, so the bands between consecutive
// corner heights are found once per command (edgeBands) and each row intersects only its band's edges.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/render/RenderCommand.h"

namespace engine::raster {

/// A half-open pixel range on one row.
struct Span {
    int x0, x1;
};

/// A half-open pixel rectangle.
struct Box {
    int x0, y0, x1, y1;
};

/// Runs of pixels of each row: runs[rowStart[y] … rowStart[y + 1]) in pairs [x0, x1), left to right.
struct RowRuns {
    std::vector<uint32_t> rowStart;
    std::vector<int32_t> runs;
};

/// Appends the runs of at least minRun (≥ 1) consecutive x in [x0, x1) for which inside(x) holds.
template <class Inside>
void appendRuns(std::vector<int32_t>& runs, int x0, int x1, int minRun, Inside&& inside) {
    int x = x0;
    while (x < x1) {
        while (x < x1 && !inside(x)) ++x;
        const int start = x;
        while (x < x1 && inside(x)) ++x;
        if (x - start >= minRun) runs.push_back(start), runs.push_back(x);
    }
}

/// The bands of rows between a command's corner heights and the edges crossing each.
struct EdgeBands {
    struct Band {
        float bottom;  ///< rows whose centre is under this lie in a later band (the top: the last's bottom)
        int edges;
        uint8_t edge[4];  ///< indexes into kEdges
    };
    static constexpr int kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    float first;  ///< the lowest corner height: rows whose centre is above it cross nothing
    int count;    ///< bands, 0 when no row crosses the quad
    Band bands[3];
};

/// The bands of a command that is not axis-aligned. A corner whose height is not a number is left out:
/// every test against it fails, so its edges never cross a row.
void edgeBands(const Command& c, EdgeBands& out);

/// The span of row centre `yc` in band `b`, cut to [x0, x1); false when the row crosses nothing there.
inline bool bandSpan(const Command& c, const EdgeBands::Band& b, float yc, int x0, int x1, Span& out) {
    float lo = 1e30f, hi = -1e30f;
    for (int k = 0; k < b.edges; ++k) {
        const int* e = EdgeBands::kEdges[b.edge[k]];
        float ya = c.y[e[0]], yb = c.y[e[1]];
        float xa = c.x[e[0]], xb = c.x[e[1]];
        float xi = xa + (yc - ya) * (xb - xa) / (yb - ya);
        lo = std::min(lo, xi);
        hi = std::max(hi, xi);
    }
    if (hi <= lo) return false;
    // Crossings of a huge quad may lie beyond any int: they are cut to the frame's reach first.
    lo = std::clamp(lo, -1e6f, 1e6f), hi = std::clamp(hi, -1e6f, 1e6f);
    out.x0 = std::max(x0, static_cast<int>(std::ceil(lo - 0.5f)));
    out.x1 = std::min(x1, static_cast<int>(std::ceil(hi - 0.5f)));
    return out.x0 < out.x1;
}

/// Calls fn(y, span) for each row of `box` that the command covers, top to bottom, its span cut to the
/// box.
template <class SpanFn>
void forEachSpan(const Command& c, Box box, SpanFn&& fn) {
    const int x0 = std::max(box.x0, c.bx0), x1 = std::min(box.x1, c.bx1);
    const int y0 = std::max(box.y0, c.by0), y1 = std::min(box.y1, c.by1);
    if (x0 >= x1 || y0 >= y1) return;
    if (c.axisAligned) {
        for (int y = y0; y < y1; ++y) fn(y, Span{x0, x1});
        return;
    }
    EdgeBands eb;
    edgeBands(c, eb);
    if (eb.count == 0) return;
    int band = 0;
    // Spans are found a few rows at a time before any is drawn, so that the rows' divisions overlap
    // instead of each waiting behind the drawing of the row before.
    constexpr int kBatch = 8;
    int rows[kBatch];
    Span spans[kBatch];
    for (int y = y0; y < y1;) {
        int found = 0;
        for (; y < y1 && found < kBatch; ++y) {
            float yc = static_cast<float>(y) + 0.5f;
            if (yc < eb.first) continue;
            while (band < eb.count && !(yc < eb.bands[band].bottom)) ++band;
            if (band == eb.count) {
                y = y1;
                break;
            }
            if (bandSpan(c, eb.bands[band], yc, x0, x1, spans[found])) rows[found++] = y;
        }
        for (int k = 0; k < found; ++k) fn(rows[k], spans[k]);
    }
}

/// forEachSpan, with each span cut further to the runs of `runs` on its row.
template <class SpanFn>
void forEachSpanInRuns(const Command& c, Box box, const RowRuns& runs, SpanFn&& fn) {
    forEachSpan(c, box, [&](int y, Span s) {
        const int32_t* r = runs.runs.data();
        for (uint32_t i = runs.rowStart[static_cast<size_t>(y)];
             i < runs.rowStart[static_cast<size_t>(y) + 1]; i += 2) {
            if (r[i] >= s.x1) break;
            const int x0 = std::max(r[i], s.x0), x1 = std::min(r[i + 1], s.x1);
            if (x0 < x1) fn(y, Span{x0, x1});
        }
    });
}

}  // namespace engine::raster
