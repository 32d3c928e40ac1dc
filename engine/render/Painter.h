#pragma once
// The renderer's last stage: the pixels of a command's spans, put into frame rows through the row
// kernels. Private to engine/render.
//
// Each command is drawn one way, chosen once (prepare): a fill (no texture, or one colour stretched), a
// copy of texels (unscaled, on whole pixels), rows of its kept filtered picture (scaled, axis-aligned,
// seen before), filtered samples of two texel rows (scaled, axis-aligned), or a turning row (rotated or
// sheared, sampled and blended by one kernel). A large turning picture of soft detail on a frame of at
// least 1.5 pixels per design point is drawn from its soft samples instead: turning samples one per
// 2 × 2 pixels, made row by row as drawn and kept while its command stays the same, magnified 2 ×.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/RowKernels.h"
#include "engine/render/Spans.h"

namespace engine {
class FilteredPictureCache;
struct FilteredPicture;
struct RenderStats;
}  // namespace engine

namespace engine::raster {

struct SoftSamples;

/// How one command is drawn: made by Painter::prepare, then handed to each of its spans.
struct CommandPaint {
    const Command* cmd = nullptr;
    const FilteredPicture* picture = nullptr;  ///< its kept filtered picture, or null
    bool turning = false;                      ///< drawn by the table's drawTurned
    kernels::TurnedRow turned;                 ///< the turning rows' fixed part (u, v are set per span)
    int du = 0, dv = 0;                        ///< 16.16 texel steps along a row
    SoftSamples* soft = nullptr;               ///< drawn magnified from these samples, when set
};

class Painter {
  public:
    /// For a frame `width` pixels wide, keeping up to `filteredBytes` of filtered pictures.
    Painter(int width, size_t filteredBytes);
    ~Painter();

    void setTable(const kernels::Table& k) { table_ = &k; }
    /// Frame pixels per design point of the frame being drawn (soft samples are taken one per point).
    void setPixelsPerPoint(float p) { pixelsPerPoint_ = p; }
    const kernels::Table& table() const { return *table_; }

    /// The filtered pictures kept between frames.
    FilteredPictureCache& filtered() { return *filtered_; }
    const FilteredPictureCache& filtered() const { return *filtered_; }

    /// Works out how `c` is drawn (making its filtered picture at its second sighting); a kept picture it
    /// draws from counts in stats.filteredQuads.
    CommandPaint prepare(const Command& c, RenderStats& stats);
    /// Draws pixels `piece` of row y (row: the frame row's first pixel) as the span `whole` that holds
    /// them would draw them: a span cut by a picture on top samples where the whole span would.
    void drawSpan(CommandPaint& p, Span piece, Span whole, uint32_t* row, int y);

  private:
    struct ClearMap;
    const FilteredPicture* filteredPicture(const Command& c, RenderStats& stats);
    const ClearMap* clearMap(const Texture2D* tex, int64_t covered);
    SoftSamples* softSamples(const Command& c);
    const uint32_t* softRow(SoftSamples& s, int j, int k0, int k1);

    const kernels::Table* table_ = &kernels::chosenTable();
    std::unique_ptr<FilteredPictureCache> filtered_;
    std::vector<uint32_t> samples_;   // one row of filtered texels
    std::vector<uint32_t> texelRow_;  // two texel rows blended vertically (axis-aligned sampling)
    std::vector<ClearMap> clearMaps_;
    uint64_t clearUse_ = 0;
    float pixelsPerPoint_ = 1;
    std::vector<std::unique_ptr<SoftSamples>> soft_;
    uint64_t softUse_ = 0;
};

}  // namespace engine::raster
