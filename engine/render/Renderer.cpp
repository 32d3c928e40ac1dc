// The renderer's frame: submission, ordering, frame reuse and the drawing of each command through the
// stages, each in its own unit under engine/render:
//   RenderCommand   a quad becomes a command: frame corners, pixel bounds, texel mapping
//   ClipMasks       clip regions, their masks and runs, kept between frames
//   Spans           which pixels of each row a command covers
//   Occlusion       which of those a later opaque picture replaces (left undrawn)
//   Painter         how a command's spans are drawn, through the row kernels
//   RowKernels      the row loops, one table per instruction set
//   FrameReuse      which rows changed since the previous frame

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ClipMasks.h"
#include "engine/render/FilteredPictureCache.h"
#include "engine/render/FrameReuse.h"
#include "engine/render/GpuOutput.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Painter.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/RowKernels.h"
#include "engine/render/Spans.h"
#include "engine/render/Texture2D.h"

namespace engine {

using raster::Command;
using raster::Span;

namespace {

// Band rows smaller than this (pixels) are never served by a kept layer: blending a layer costs a pass
// over them, which pays only on large rectangles under many pictures.
constexpr int64_t kLayerPixels = 1 << 16;

// The frame's pixels, started at least a quarter page away from a page boundary. Large pictures sit on
// page boundaries (huge-page buffers), and copying between addresses only a few bytes apart modulo 4096
// runs several times slower on this hardware (each load waits on an unrelated store of the same page
// offset). Its storage is a pixel buffer: written once at the start, on huge pages where the kernel
// offers them (a first frame otherwise pays a page fault per 4 KiB of it).
class FrameStore {
  public:
    FrameStore(size_t n, uint32_t value) : store_(n + 2048 / sizeof(uint32_t)), first_(nullptr), size_(n) {
        // Keep the start at least a quarter page away from page offset 0 (the slack covers the largest
        // shift).
        constexpr uintptr_t kPage = 4096, kQuarter = 1024;
        const uintptr_t off = reinterpret_cast<uintptr_t>(store_.data()) % kPage;
        const uintptr_t shift =
            off >= kQuarter && off <= kPage - kQuarter ? 0 : (kPage + kQuarter - off) % kPage;
        first_ = store_.data() + shift / sizeof(uint32_t);
        std::fill(begin(), end(), value);
    }
    uint32_t* data() { return first_; }
    const uint32_t* data() const { return first_; }
    uint32_t* begin() { return first_; }
    uint32_t* end() { return first_ + size_; }

  private:
    PixelBuffer store_;
    uint32_t* first_;
    size_t size_;
};

}  // namespace

struct Renderer::State {
    State(int w, int h)
        : width(w),
          height(h),
          masks(w, h),
          // Scaled pictures cover more pixels on larger frames: room for half a frame of them.
          painter(w, std::max(kDefaultFilteredCacheBytes, static_cast<size_t>(w) * h * 2)),
          reuse(std::make_unique<FrameReuse>(w, h)) {
        commands.reserve(1024);
        levels.reserve(1024);
        order.reserve(1024);
    }

    void submit(const Texture2D* texture, const Vec2 pos[4], const Vec2 uv[4], Color4B color, BlendMode blend,
                float globalZ);
    void setTable(const kernels::Table& k) {
        painter.setTable(k);
        masks.setTable(k);
    }
    void endFrame();
    // The frame's pixels, made on first use: with a GPU output only a capture needs them.
    FrameStore& frame() {
        if (!frameStore)
            frameStore = std::make_unique<FrameStore>(static_cast<size_t>(width) * height, 0xff000000u);
        return *frameStore;
    }
    // Where rasterise draws: rows of `base` (row y at base + (y - y0) · width), columns [x0, x1) only,
    // and with `damage`, only the damaged columns of each row.
    struct Target {
        uint32_t* base;
        int y0, x0, x1;
        const FrameReuse* damage = nullptr;
        const FrameReuse::Layer* over = nullptr;  // pixels under its opaque runs are left undrawn
    };
    void drawWhole(size_t first, bool cleared);
    void drawPlanned(size_t first, bool cleared);
    long findLayer(const FrameReuse::Region& r, size_t first, size_t from, int& layer);
    void blendLayer(const FrameReuse::Region& r, int layer);
    void rasterise(const Command& c, int y0, int y1, size_t index, size_t lastHider);
    void rasterise(const Command& c, int y0, int y1, size_t index, size_t lastHider, const Target& t);
    void drawnRows(const Command& c, int& y0, int& y1);
    int64_t countPixels(const Command& c);
    QuadKey reuseKey(const Command& c);
    void record(const Command& c);

    int width, height;
    AffineTransform designToFrame;
    std::unique_ptr<FrameStore> frameStore;
    Color4B clearColor{0, 0, 0, 255};
    bool inFrame = false;
    int changedY0 = 0, changedY1 = 0;  // rows the last frame may have changed
    std::vector<Command> commands;
    std::vector<GpuLevel> levels;  // per command, the level a GPU samples its picture at
    std::vector<uint32_t> order;   // drawing order: commands sorted by (z, submission)
    uint32_t sequence = 0;
    raster::ClipMasks masks;
    raster::Painter painter;
    raster::Occlusion occlusion;
    std::unique_ptr<FrameReuse> reuse;  // null while reuse is off
    std::vector<int64_t> partPixels;    // per command, pixels drawn so far this frame
    std::vector<int> partRows;          // per command, rows drawn so far this frame
    RenderStats stats;
    float magnification = 0;  // of the frame being collected
    bool stretchedParts = false;
    bool keptLayers = true;
    std::vector<DrawRecord>* records = nullptr;
    GpuOutput* gpu = nullptr;
    size_t first = 0;  // of the last frame: its first drawn command and whether it started cleared
    bool cleared = true;
    GpuFrame gpuFrame() {
        return {commands, levels, order, first, cleared, raster::packPremultiplied(clearColor),
                masks,    width,  height};
    }
};

Renderer::Renderer(int frameWidth, int frameHeight)
    : s_(std::make_unique<State>(std::max(1, frameWidth), std::max(1, frameHeight))) {
    setWideKernels(true);
}

Renderer::~Renderer() = default;

int Renderer::frameWidth() const {
    return s_->width;
}

int Renderer::frameHeight() const {
    return s_->height;
}

bool Renderer::inFrame() const {
    return s_->inFrame;
}

const uint8_t* Renderer::pixels() const {
    // The GPU's frame is gone once the browser showed it: the last one is drawn again and read back.
    if (s_->gpu && !s_->inFrame) s_->gpu->readFrame(s_->gpuFrame(), s_->frame().data());
    return reinterpret_cast<const uint8_t*>(s_->frame().data());
}

void Renderer::setClearColor(Color4B c) {
    s_->clearColor = c;
}

const RenderStats& Renderer::stats() const {
    return s_->stats;
}

void Renderer::setStretchedParts(bool on) {
    s_->stretchedParts = on;
}

bool Renderer::frameChanged() const {
    return s_->changedY0 < s_->changedY1;
}

void Renderer::changedRows(int& y0, int& y1) const {
    y0 = s_->changedY0, y1 = s_->changedY1;
}

void Renderer::recordInto(std::vector<DrawRecord>* records) {
    s_->records = records;
}

const AffineTransform& Renderer::designToFrame() const {
    return s_->designToFrame;
}

void Renderer::setFilteredCacheCapacity(size_t bytes) {
    s_->painter.filtered().setCapacity(bytes);
}

size_t Renderer::filteredCacheBytes() const {
    return s_->painter.filtered().bytes();
}

void Renderer::setWideKernels(bool on) {
    const kernels::Table& best = kernels::chosenTable();
    s_->setTable(on ? best : kernels::narrowestUpTo(best, 128));
}

bool Renderer::wideKernels() const {
    return s_->painter.table().vectorBits >= 256;
}

void Renderer::setOcclusion(bool on) {
    s_->occlusion.setEnabled(on);
}

void Renderer::setKeptLayers(bool on) {
    s_->keptLayers = on;
}

void Renderer::setFrameReuse(bool enabled) {
    if (!enabled) {
        s_->reuse.reset();
    } else if (!s_->reuse) {
        s_->reuse = std::make_unique<FrameReuse>(s_->width, s_->height);
    }
}

bool Renderer::frameReuse() const {
    return s_->reuse != nullptr;
}

int64_t Renderer::reusedPixels() const {
    return s_->reuse ? s_->reuse->reusedPixels() : 0;
}

void Renderer::beginFrame(const AffineTransform& designToFrame) {
    State& s = *s_;
    s.designToFrame = designToFrame;
    s.commands.clear();
    s.levels.clear();
    s.masks.beginFrame();
    s.sequence = 0;
    s.magnification = 0;
    s.inFrame = true;
    s.painter.filtered().beginFrame();
    s.painter.setPixelsPerPoint(
        std::sqrt(std::fabs(designToFrame.a * designToFrame.d - designToFrame.b * designToFrame.c)));
}

void Renderer::setGpuOutput(GpuOutput* output) {
    s_->gpu = output;
    if (output) output->forgetMasks();
}

void Renderer::drawQuad(const Texture2D* texture, const QuadVertex corners[4], Color4B color, BlendMode blend,
                        float globalZ) {
    Vec2 pos[4], uv[4];
    for (int i = 0; i < 4; ++i) {
        pos[i] = s_->designToFrame.apply(corners[i].pos);
        uv[i] = corners[i].uv;
    }
    s_->submit(texture, pos, uv, color, blend, globalZ);
}

void Renderer::drawRect(const Rect& rect, const AffineTransform& transform, Color4B color, BlendMode blend,
                        float globalZ) {
    QuadVertex q[4] = {{{rect.getMinX(), rect.getMinY()}, {}},
                       {{rect.getMaxX(), rect.getMinY()}, {}},
                       {{rect.getMinX(), rect.getMaxY()}, {}},
                       {{rect.getMaxX(), rect.getMaxY()}, {}}};
    for (auto& v : q) v.pos = transform.apply(v.pos);
    drawQuad(nullptr, q, color, blend, globalZ);
}

void Renderer::beginClip(float alphaThreshold, bool inverted, float globalZ) {
    if (!s_->inFrame) return;
    s_->masks.open(alphaThreshold, inverted, globalZ);
}

void Renderer::beginClipContent() {
    s_->masks.beginContent();
}

void Renderer::endClip() {
    s_->masks.close();
}

void Renderer::endFrame() {
    if (!s_->inFrame) return;
    s_->endFrame();
}

void Renderer::State::submit(const Texture2D* texture, const Vec2 pos[4], const Vec2 given[4], Color4B color,
                             BlendMode blend, float globalZ) {
    if (!inFrame) return;
    // A picture drawn at half its size or less along both edges is sampled from its half level: bilinear
    // filtering of the full texels would skip some. A GPU samples the level from its own mipmaps: it is
    // told which and how, and no half level is made here (a whole sheet's, on the frame first showing a
    // picture of it small).
    Vec2 uv[4] = {given[0], given[1], given[2], given[3]};
    const bool soft = texture && texture->softDetail();
    int level = 0, w = texture ? texture->getPixelsWide() : 0, h = texture ? texture->getPixelsHigh() : 0;
    while (w >= 2 && h >= 2 && !masks.inStencil() &&
           std::min(uv[1].distance(uv[0]) / std::max(pos[1].distance(pos[0]), 1e-6f),
                    uv[2].distance(uv[0]) / std::max(pos[2].distance(pos[0]), 1e-6f)) >= 2) {
        if (!gpu) {
            const Texture2D* half = texture->halfLevel();
            if (!half) break;
            texture = half;
        }
        ++level, w = (w + 1) / 2, h = (h + 1) / 2;
        for (Vec2& t : uv) t = t * 0.5f;
    }
    GpuLevel sampled;
    if (gpu && level > 0) {
        // The command as the software would make it from the half level, for its texel rectangle and
        // snapping: only the level's shape is used (the full texture's texels stand in for its own).
        Command at;
        if (raster::makeCommand(texture, pos, uv, color, blend, width, height, at)) {
            sampled = {static_cast<uint8_t>(level),
                       at.oneToOne,
                       at.offU,
                       at.offV,
                       std::min(at.tu0, w - 1),
                       std::min(at.tv0, h - 1),
                       std::min(at.tu1, w - 1),
                       std::min(at.tv1, h - 1)};
        }
        std::copy(given, given + 4, uv);
    }
    Command c;
    if (!raster::makeCommand(texture, pos, uv, color, blend, width, height, c)) return;
    c.soft = soft;
    c.z = globalZ;
    c.seq = sequence++;
    if (masks.inStencil()) {
        masks.addStencil(c);
        return;
    }
    if (texture && !c.flat && !stretchedParts) {
        // 1 / the smallest singular value of the pixel-to-texel mapping: the most a texel is enlarged.
        const float t = c.dudx * c.dudx + c.dudy * c.dudy + c.dvdx * c.dvdx + c.dvdy * c.dvdy;
        const float det = c.dudx * c.dvdy - c.dudy * c.dvdx;
        const float least = (t - std::sqrt(std::max(0.f, t * t - 4 * det * det))) / 2;
        // On a GPU the mapping is the full texture's: scaled to the level's texels, as the software has it.
        const float scale = static_cast<float>(1 << sampled.halvings);
        if (least > 0) magnification = std::max(magnification, scale / std::sqrt(least));
    }
    c.clip = masks.regionFor(globalZ);
    commands.push_back(c);
    levels.push_back(sampled);
}

// Draws rows [y0, y1) of a command drawn at `index` (drawing order from the frame's first), cut under
// the hiders drawn after it up to `lastHider`.
void Renderer::State::rasterise(const Command& c, int y0, int y1, size_t index, size_t lastHider) {
    rasterise(c, y0, y1, index, lastHider, Target{frame().data(), 0, 0, width});
}

// The same into `t`, over its columns only: each span is counted whole and its pieces there are drawn as
// the whole span draws them.
void Renderer::State::rasterise(const Command& c, int y0, int y1, size_t index, size_t lastHider,
                                const Target& t) {
    if (c.by1 <= y0 || c.by0 >= y1) return;
    const bool hidden = occlusion.hidersOf(c, index, lastHider);
    raster::CommandPaint paint = painter.prepare(c, stats);
    auto rowOf = [&](int y) { return t.base + static_cast<size_t>(y - t.y0) * width; };
    const bool whole = t.x0 == 0 && t.x1 == width && !t.damage;
    auto columns = [&](int y, Span& piece) {
        piece.x0 = std::max(piece.x0, t.x0), piece.x1 = std::min(piece.x1, t.x1);
        if (t.damage) {
            int x0, x1;
            t.damage->damagedColumns(y, x0, x1);
            piece.x0 = std::max(piece.x0, x0), piece.x1 = std::min(piece.x1, x1);
        }
        return piece.x0 < piece.x1;
    };
    // A piece of span `sp`, but where the layer drawn over it later is opaque: it replaces them.
    auto draw = [&](int y, Span piece, Span sp, uint32_t* row) {
        if (!t.over) {
            painter.drawSpan(paint, piece, sp, row, y);
            return;
        }
        t.over->split(
            y, piece.x0, piece.x1,
            [&](int a, int b) {
                painter.drawSpan(paint, Span{a, b}, sp, row, y);
            },
            [&](int a, int b) { stats.hiddenPixels += b - a; });
    };
    if (!hidden) {
        masks.forEachSpan(c, y0, y1, [&](int y, Span sp) {
            stats.pixels += sp.x1 - sp.x0;
            Span piece = sp;
            if (whole || columns(y, piece)) draw(y, piece, sp, rowOf(y));
        });
        return;
    }
    masks.forEachSpan(c, y0, y1, [&](int y, Span sp) {
        uint32_t* row = rowOf(y);
        // Pixels under a later opaque picture are counted but not drawn: that picture replaces them.
        stats.pixels += sp.x1 - sp.x0;
        stats.hiddenPixels += occlusion.cut(y, sp, [&](Span piece) {
            if (columns(y, piece)) draw(y, piece, sp, row);
        });
    });
}

// Over a band's damaged rows, the commands from `from` on (none of which changed there) may be blended
// as the kept layer of their composite, made now when it does not hold them and making it pays. Returns
// where drawing continues after the layer, or -1 when there is none.
long Renderer::State::findLayer(const FrameReuse::Region& r, size_t first, size_t from, int& layer) {
    const size_t n = order.size() - first;
    const int64_t area = static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
    if (from >= n || area < kLayerPixels) return -1;
    long end = -1;
    layer = reuse->layerServing(r, from, end);
    if (layer < 0) {
        // A layer costs one blend of its rectangle a frame: made only when the pictures it replaces
        // cover more than that, and are more than one (a layer of one picture costs what drawing it does).
        int64_t covered = 0;
        int pictures = 0;
        for (size_t k = from; k < n && (covered < area || pictures < 2); ++k) {
            const Command& c = commands[order[first + k]];
            if (c.blend != BlendMode::NORMAL) break;
            const int64_t over =
                static_cast<int64_t>(std::max(0, std::min(c.bx1, r.x1) - std::max(c.bx0, r.x0))) *
                std::max(0, std::min(c.by1, r.y1) - std::max(c.by0, r.y0));
            covered += over;
            pictures += over > 0 ? 1 : 0;
        }
        if (4 * covered < 3 * area || pictures < 2 || !reuse->mayMakeLayer()) return -1;
        const RenderStats kept = stats;  // the frame's stats count the commands as drawn on the frame
        const int made = reuse->beginLayer(r.x0, r.y0, r.x1, r.y1, from);
        FrameReuse::Layer& l = reuse->layer(made);
        const Target into{l.pixels.get(), l.y0, l.x0, l.x1};
        for (size_t k : l.drawn)  // over transparent pixels: nothing hides
            rasterise(commands[order[first + k]], l.y0, l.y1, k, k, into);
        reuse->endLayer(made);
        stats = kept;
        layer = reuse->layerServing(r, from, end);
    }
    return end;
}

// Blends the kept layer over region `r`'s rows and columns.
void Renderer::State::blendLayer(const FrameReuse::Region& r, int layer) {
    const FrameReuse::Layer& l = reuse->layer(layer);
    uint32_t* pixels = frame().data();
    for (int y = r.y0; y < r.y1; ++y) {
        const size_t i = static_cast<size_t>(y - l.y0);
        int x0, x1;
        reuse->damagedColumns(y, x0, x1);
        const int a = std::max(x0, l.spanX0[i]), b = std::min(x1, l.spanX1[i]);
        if (a >= b) continue;
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        const uint32_t* src = l.row(y);
        // Opaque runs replace what is under them: copied.
        l.split(
            y, a, b,
            [&](int u, int v) {
                kernels::blendRow(painter.table(), row + u, src + u, v - u, kernels::kWhite, false, false);
            },
            [&](int u, int v) { std::copy(src + u, src + v, row + u); });
    }
}

int64_t Renderer::State::countPixels(const Command& c) {
    int64_t n = 0;
    masks.forEachSpan(c, 0, height, [&](int, Span sp) { n += sp.x1 - sp.x0; });
    return n;
}

// The rows rasterising a command visits: its bounds, cut to its clip's.
void Renderer::State::drawnRows(const Command& c, int& y0, int& y1) {
    y0 = c.by0, y1 = c.by1;
    if (c.clip >= 0) {
        const raster::ClipRegion& clip = masks.build(c.clip);
        y0 = std::max(y0, clip.by0), y1 = std::min(y1, clip.by1);
    }
}

void Renderer::State::record(const Command& c) {
    DrawRecord r{};
    r.texture = c.tex;
    for (int i = 0; i < 4; ++i) {
        r.corners[i].pos = Vec2(c.x[i], c.y[i]);
        // The texel mapping is affine in frame positions, so it gives back each corner's coordinates.
        if (c.tex)
            r.corners[i].uv =
                Vec2(c.uo + c.dudx * c.x[i] + c.dudy * c.y[i], c.vo + c.dvdx * c.x[i] + c.dvdy * c.y[i]);
    }
    r.color = c.straight;
    r.blend = c.blend;
    if (c.clip >= 0) {
        const raster::ClipRegion& clip = masks.region(c.clip);
        r.clipped = true;
        r.clipX0 = clip.bx0, r.clipY0 = clip.by0, r.clipX1 = clip.bx1, r.clipY1 = clip.by1;
    }
    records->push_back(r);
}

// What a command's pixels depend on, for comparing frames. Builds the command's clip mask first (as
// rasterising it would) so that the mask's build stamp and bounds are known.
QuadKey Renderer::State::reuseKey(const Command& c) {
    QuadKey k{};
    k.texture = reinterpret_cast<uintptr_t>(c.tex);
    k.version = c.tex ? c.tex->getVersion() : 0;
    for (int i = 0; i < 4; ++i) k.x[i] = c.x[i], k.y[i] = c.y[i];
    k.uo = c.uo, k.dudx = c.dudx, k.dudy = c.dudy, k.vo = c.vo, k.dvdx = c.dvdx, k.dvdy = c.dvdy;
    k.tu0 = c.tu0, k.tv0 = c.tv0, k.tu1 = c.tu1, k.tv1 = c.tv1;
    k.color = c.color;
    k.blend = static_cast<uint32_t>(c.blend);
    k.clip = c.clip;
    if (c.clip >= 0) {
        const raster::ClipRegion& clip = masks.build(c.clip);
        k.clipRect = clip.rect ? 1 : 0;
        k.clipStamp = clip.stamp;
        k.cx0 = clip.bx0, k.cy0 = clip.by0, k.cx1 = clip.bx1, k.cy1 = clip.by1;
    }
    k.bx0 = c.bx0, k.by0 = c.by0, k.bx1 = c.bx1, k.by1 = c.by1;
    return k;
}

void Renderer::State::drawWhole(size_t first, bool cleared) {
    if (cleared) std::fill(frame().begin(), frame().end(), raster::packPremultiplied(clearColor));
    for (size_t k = first; k < order.size(); ++k) {
        const Command& c = commands[order[k]];
        const int64_t before = stats.pixels;
        rasterise(c, 0, height, k - first, order.size());
        if (reuse) reuse->drawnWhole(k - first, stats.pixels - before);
    }
    if (reuse) reuse->finish(0);
}

// Redraws the rows the frame reuse planned; every other row still holds the previous frame, which had
// the same commands there.
void Renderer::State::drawPlanned(size_t first, bool cleared) {
    const uint32_t clear = raster::packPremultiplied(clearColor);
    const size_t n = order.size() - first;
    std::vector<int64_t>& counts = reuse->pixelCounts();
    // Commands whose count is unknown (new this frame) are counted as they are drawn; one drawn on all
    // its rows needs no separate count.
    partPixels.assign(n, 0);
    partRows.assign(n, 0);
    for (const FrameReuse::Region& r : reuse->regions()) {
        uint32_t* rows = frame().data() + static_cast<size_t>(r.y0) * width;
        // A band's rows: the commands after the last that changed there may come as one kept layer.
        const size_t from = std::max(r.start, static_cast<size_t>(r.lastChanged + 1));
        int layer = -1;
        const long layerEnd = r.band >= 0 && keptLayers ? findLayer(r, first, from, layer) : -1;
        Target into{frame().data(), 0, r.x0, r.x1, r.band >= 0 ? reuse.get() : nullptr};
        if (layerEnd >= 0) into.over = &reuse->layer(layer);
        // Rows kept part-way must hold what the commands before that point drew: nothing later hides them.
        const size_t last = r.takeAfter >= 0 ? static_cast<size_t>(r.takeAfter) : n;
        if (r.band >= 0) {
            // The band holds what the commands before r.start drew: where a later opaque picture paints
            // over it, it need not be copied back.
            // Only large regions that hiders cover a quarter of at least: elsewhere finding the runs
            // costs more than the copy they save.
            const int64_t area = static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
            if (r.start > 0 && area >= raster::Occlusion::kMinCutArea &&
                occlusion.hidersOver(raster::Box{r.x0, r.y0, r.x1, r.y1}, r.start - 1, last, area / 4))
                reuse->restore(r, frame().data(), into.over, [&](int y, int a, int b, auto& copy) {
                    stats.hiddenKeptPixels +=
                        occlusion.cut(y, raster::Span{a, b}, [&](raster::Span p) { copy(p.x0, p.x1); });
                });
            else
                reuse->restore(r, frame().data(), into.over);
        } else if (cleared) {
            std::fill(rows, rows + static_cast<size_t>(r.y1 - r.y0) * width, clear);
        }
        for (size_t k = r.start; k < n; ++k) {
            if (layerEnd >= 0 && k == from) {
                blendLayer(r, layer);
                into.over = nullptr;
                k = static_cast<size_t>(layerEnd);
                if (k >= n) break;
            }
            const Command& c = commands[order[first + k]];
            const size_t lastHider = k <= last ? last : n;
            if (counts[k] < 0) {
                const int64_t before = stats.pixels;
                rasterise(c, r.y0, r.y1, k, lastHider, into);
                int y0, y1;
                drawnRows(c, y0, y1);
                partPixels[k] += stats.pixels - before;
                partRows[k] += std::max(0, std::min(y1, r.y1) - std::max(y0, r.y0));
            } else {
                rasterise(c, r.y0, r.y1, k, lastHider, into);
            }
            if (static_cast<long>(k) == r.takeAfter) reuse->take(r, frame().data());
        }
    }
    const int64_t drawn = stats.pixels;
    int64_t total = 0;
    for (size_t k = 0; k < n; ++k) {
        if (counts[k] < 0) {
            const Command& c = commands[order[first + k]];
            int y0, y1;
            drawnRows(c, y0, y1);
            counts[k] = partRows[k] == std::max(0, y1 - y0) ? partPixels[k] : countPixels(c);
        }
        total += counts[k];
    }
    stats.pixels = total;
    reuse->finish(total - drawn);
}

void Renderer::State::endFrame() {
    inFrame = false;
    stats = {};
    stats.maxMagnification = magnification;
    order.resize(commands.size());
    bool sorted = true;
    for (size_t i = 0; i < commands.size(); ++i) {
        order[i] = static_cast<uint32_t>(i);
        if (i > 0 && commands[i].z < commands[i - 1].z) sorted = false;
    }
    if (!sorted) {
        // (z, submission order) is a total order, so an unstable sort gives the stable result without the
        // scratch buffer std::stable_sort would allocate.
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            const Command &ca = commands[a], &cb = commands[b];
            return ca.z < cb.z || (ca.z == cb.z && ca.seq < cb.seq);
        });
    }
    // A picture that paints every pixel opaquely (a background) hides everything before it, the clear
    // included: drawing starts at the last such picture.
    auto coversFrame = [this](const Command& c) {
        return c.clip < 0 && c.blend == BlendMode::NORMAL && c.axisAligned && c.bx0 == 0 && c.by0 == 0 &&
               c.bx1 == width && c.by1 == height && (c.color >> 24) == 255 &&
               (c.tex == nullptr || (c.color == kernels::kWhite && c.tex->isOpaque()));
    };
    size_t first = order.size();
    while (first > 0 && !coversFrame(commands[order[first - 1]])) --first;
    const bool cleared = first == 0;
    if (!cleared) --first;
    bool planned = false;
    if (reuse) {
        std::vector<QuadKey>& keys = reuse->beginKeys();
        for (size_t k = first; k < order.size(); ++k) keys.push_back(reuseKey(commands[order[k]]));
        const AffineTransform& t = designToFrame;
        FrameKey key{width, height, 0u, cleared ? 1 : 0, {t.a, t.b, t.c, t.d, t.tx, t.ty}};
        if (cleared) key.clear = raster::packPremultiplied(clearColor);
        planned = reuse->plan(key);
    }
    changedY0 = planned ? height : 0, changedY1 = planned ? 0 : height;
    if (planned)
        for (const FrameReuse::Region& r : reuse->regions())
            changedY0 = std::min(changedY0, r.y0), changedY1 = std::max(changedY1, r.y1);
    this->first = first, this->cleared = cleared;
    if (gpu) {
        // The GPU draws a changed frame whole; the comparison above only decides whether it draws.
        if (reuse) reuse->finish(0);
        if (changedY0 < changedY1) gpu->drawFrame(gpuFrame());
    } else {
        occlusion.findHiders(commands, order, first, masks);
        if (planned)
            drawPlanned(first, cleared);
        else
            drawWhole(first, cleared);
    }
    if (records) records->clear();
    for (size_t k = first; k < order.size(); ++k) {
        ++stats.quads;
        if (records) record(commands[order[k]]);
    }
    stats.clips = masks.builtCount();
}

}  // namespace engine
