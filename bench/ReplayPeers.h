/*
 * Draws the same list of recorded quads with three different rasterisers behind one shape of
 * class. Each replay clears its target to black, then walks the records in order, turning each
 * record's clip into a ClipBox and touching the rasteriser's clip only when that box differs from
 * the open one. The peers convert a texture on its first draw and keep the result for later
 * replays, so the first pass costs more than the following ones. pixels() is meant to be read
 * after replay() has returned, since the last call there completes the frame.
 */
#pragma once
// Replays of one recorded frame (engine::DrawRecord, see Renderer::recordInto) through three
// rasterisers, so the game's renderer can be compared with peers on the same draw list:
//
//  - OwnReplay: our Renderer (frame reuse off), the records submitted again in frame pixels;
//  - SdlReplay: SDL2's software renderer onto a 720 × 1280 surface, SDL_RenderCopyEx with blending
//    (colour and alpha modulation as the record says);
//  - CairoReplay: cairo (pixman) onto an image surface, bilinear filter, the quad's opacity through
//    paint_with_alpha (cairo has no per-draw colour tint: tinted quads draw untinted).
//
// Clip regions are replayed as their bounding boxes in all three. Each replay keeps its copies of the
// textures it has seen (retained, keyed by the texture), so a steady replay converts nothing.

#include <SDL.h>
#include <cairo.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace bench {

struct ClipBox {
    // The defaulted comparison covers the coordinates too, so boxes that are off must carry equal
    // coordinates to count as the same state.
    bool on = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const ClipBox&) const = default;
};

inline ClipBox clipOf(const engine::DrawRecord& r) {
    // An unclipped record gives the all-zero box whatever its clip fields hold, so a run of
    // unclipped records compares equal and causes no clip changes.
    return r.clipped ? ClipBox{true, r.clipX0, r.clipY0, r.clipX1, r.clipY1} : ClipBox{};
}

// The texel bounding box of a record.
inline void uvBounds(const engine::DrawRecord& r, float& u0, float& v0, float& u1, float& v1) {
    // The limits start inverted and far outside texel coordinates, so the first corner replaces
    // all four. The result holds only the extent, not which corner had which texel.
    u0 = v0 = 1e30f;
    u1 = v1 = -1e30f;
    for (const auto& c : r.corners) {
        u0 = std::min(u0, c.uv.x), u1 = std::max(u1, c.uv.x);
        v0 = std::min(v0, c.uv.y), v1 = std::max(v1, c.uv.y);
    }
}

class OwnReplay {
  public:
    // Reuse off: the replay measures drawing the whole list, like the peers.
    OwnReplay(int w, int h) : renderer_(w, h) { renderer_.setFrameReuse(false); }
    void replay(const std::vector<engine::DrawRecord>& records) {
        renderer_.beginFrame(engine::AffineTransform::identity());
        ClipBox open;
        for (const engine::DrawRecord& r : records) {
            const ClipBox box = clipOf(r);
            if (!(box == open)) {
                // The open clip is ended before another begins, so clips follow one another here
                // and never nest.
                if (open.on) renderer_.endClip();
                if (box.on) {
                    // The rectangle drawn between beginClip and beginClipContent is the clip's
                    // shape; the quads submitted after that are its content.
                    renderer_.beginClip(1, false, 0);
                    renderer_.drawRect(engine::Rect(static_cast<float>(box.x0), static_cast<float>(box.y0),
                                                    static_cast<float>(box.x1 - box.x0),
                                                    static_cast<float>(box.y1 - box.y0)),
                                       engine::AffineTransform::identity(), engine::Color4B::WHITE);
                    renderer_.beginClipContent();
                }
                open = box;
            }
            renderer_.drawQuad(r.texture, r.corners, r.color, r.blend);
        }
        // The last record may have left its clip open; it has to be closed before the frame ends.
        if (open.on) renderer_.endClip();
        renderer_.endFrame();
    }
    const uint8_t* pixels() const { return renderer_.pixels(); }

  private:
    engine::Renderer renderer_;
};

class SdlReplay {
  public:
    SdlReplay(int w, int h) {
        // The software renderer draws straight into this surface, so the surface must outlive it.
        // If either creation fails, renderer_ stays null; check ok() before calling replay() or
        // pixels().
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        // SDL reads this hint when a texture is created, so it has to be set before textureFor
        // makes the first one.
        if (renderer_) SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    }
    ~SdlReplay() {
        // Textures belong to the renderer and go before it, and the surface goes last. Each
        // release balances the retain in textureFor.
        for (auto& [tex, sdl] : textures_) {
            SDL_DestroyTexture(sdl);
            const_cast<engine::Texture2D*>(tex)->release();
        }
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    SdlReplay(const SdlReplay&) = delete;
    SdlReplay& operator=(const SdlReplay&) = delete;
    bool ok() const { return renderer_ != nullptr; }

    void replay(const std::vector<engine::DrawRecord>& records) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        // The previous replay may have ended inside a clip. `open` starts as off, so without this
        // reset leading unclipped records would match it and be drawn inside the old clip.
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        ClipBox open;
        for (const engine::DrawRecord& r : records) {
            const ClipBox box = clipOf(r);
            if (!(box == open)) {
                // x1 and y1 are taken as exclusive edges: a box from (60, 280) to (660, 920) is
                // 600 wide and 640 high.
                SDL_Rect rect{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
                SDL_RenderSetClipRect(renderer_, box.on ? &rect : nullptr);
                open = box;
            }
            draw(r);
        }
        // SDL may queue draw commands; presenting makes the software renderer carry them out, so
        // the surface holds the whole picture.
        SDL_RenderPresent(renderer_);
    }
    const void* pixels() const { return surface_->pixels; }

  private:
    SDL_Texture* textureFor(const engine::Texture2D* tex) {
        auto it = textures_.find(tex);
        if (it != textures_.end()) return it->second;
        // SDL blends straight alpha: undo the premultiplication once.
        const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
        std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
        const uint32_t* src = tex->getTexels();
        for (size_t i = 0; i < argb.size(); ++i) {
            uint32_t p = src[i], a = p >> 24;
            // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
            // cap covers a channel larger than its alpha, and alpha 0 gives 0 instead of a
            // division by zero.
            auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0u; };
            // Source texels hold red in the low byte, SDL's format holds blue there: 0x80402010
            // becomes 0x80204080, unpremultiplied and with red and blue exchanged.
            argb[i] = (a << 24) | (un(p & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un((p >> 16) & 0xff);
        }
        SDL_Texture* t =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (t) {
            SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        }
        // Retaining keeps the address in use. Were the texture freed, another could be created at
        // the same address and find the wrong cached copy.
        const_cast<engine::Texture2D*>(tex)->retain();
        // A failed creation is stored as null as well, so it is not tried again and draw() skips
        // its records.
        textures_.emplace(tex, t);
        return t;
    }

    void draw(const engine::DrawRecord& r) {
        const auto& bl = r.corners[0].pos;
        const auto& br = r.corners[1].pos;
        const auto& tl = r.corners[2].pos;
        const auto& tr = r.corners[3].pos;
        const SDL_BlendMode mode =
            r.blend == engine::BlendMode::ADDITIVE ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (!r.texture) {
            SDL_SetRenderDrawBlendMode(renderer_, mode);
            SDL_SetRenderDrawColor(renderer_, r.color.r, r.color.g, r.color.b, r.color.a);
            // SDL's rectangle fill is axis-aligned, so an untextured quad is drawn as the bounding
            // box of its corners, which is exact when it is not turned.
            const float x0 = std::min({bl.x, br.x, tl.x, tr.x}), x1 = std::max({bl.x, br.x, tl.x, tr.x});
            const float y0 = std::min({bl.y, br.y, tl.y, tr.y}), y1 = std::max({bl.y, br.y, tl.y, tr.y});
            SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
            SDL_RenderFillRectF(renderer_, &rect);
            return;
        }
        SDL_Texture* t = textureFor(r.texture);
        if (!t) return;
        // Blend mode, tint and alpha stay on the texture, which many records may share, so all
        // three are set for each draw.
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureColorMod(t, r.color.r, r.color.g, r.color.b);
        SDL_SetTextureAlphaMod(t, r.color.a);
        float u0, v0, u1, v1;
        uvBounds(r, u0, v0, u1, v1);
        // SDL takes whole texels here. The size is rounded from the extent, not from the rounded
        // ends: 10.4 to 12.6 starts at 10 and is 2 wide. At least one texel is kept for a region
        // thinner than that.
        SDL_Rect src{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(v0)),
                     std::max(1, static_cast<int>(std::lround(u1 - u0))),
                     std::max(1, static_cast<int>(std::lround(v1 - v0)))};
        // A parallelogram from a rectangle: width along bl → br, height along tl → bl, turned by the
        // angle of bl → br (clockwise on a y-down screen), mirrored when the corners wind the other way.
        const float ex = br.x - bl.x, ey = br.y - bl.y, fx = bl.x - tl.x, fy = bl.y - tl.y;
        const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
        // With bl (100, 200) and br (100, 230), ex is 0 and ey is 30, giving width 30 and angle
        // 90.
        const double angle = std::atan2(ey, ex) * 180.0 / M_PI;
        const float cx = (bl.x + tr.x) * 0.5f, cy = (bl.y + tr.y) * 0.5f;
        // SDL turns about the centre of dst when given no centre point, so the unturned rectangle
        // is placed around the midpoint of the quad's diagonal.
        SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        // The cross product is positive for an upright quad (30 × 30 gives 900) and stays so under
        // rotation. When negative, only the height axis is reversed, because the angle already
        // follows the width; hence a vertical flip.
        const SDL_RendererFlip flip = ex * fy - ey * fx < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        SDL_RenderCopyExF(renderer_, t, &src, &dst, angle, nullptr, flip);
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unordered_map<const engine::Texture2D*, SDL_Texture*> textures_;
};

class CairoReplay {
  public:
    CairoReplay(int w, int h) {
        // cairo reports failure through error objects rather than null pointers, so nothing is
        // checked for null here and there is no ok().
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr_ = cairo_create(surface_);
    }
    ~CairoReplay() {
        for (auto& [tex, s] : textures_) {
            cairo_surface_destroy(s);
            const_cast<engine::Texture2D*>(tex)->release();
        }
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    CairoReplay(const CairoReplay&) = delete;
    CairoReplay& operator=(const CairoReplay&) = delete;

    void replay(const std::vector<engine::DrawRecord>& records) {
        // cairo_paint fills only the current clip, so a clip left by the last replay would keep
        // old pixels outside it. The reset also matches `open` starting as off.
        cairo_reset_clip(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        cairo_paint(cr_);
        ClipBox open;
        for (const engine::DrawRecord& r : records) {
            const ClipBox box = clipOf(r);
            if (!(box == open)) {
                // cairo_clip intersects with the clip already set; without the reset, two separate
                // boxes in a row would leave nothing to draw in.
                cairo_reset_clip(cr_);
                if (box.on) {
                    cairo_rectangle(cr_, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
                    cairo_clip(cr_);
                }
                open = box;
            }
            draw(r);
        }
        cairo_surface_flush(surface_);
    }
    const uint8_t* pixels() { return cairo_image_surface_get_data(surface_); }

  private:
    cairo_surface_t* surfaceFor(const engine::Texture2D* tex) {
        auto it = textures_.find(tex);
        if (it != textures_.end()) return it->second;
        // cairo's ARGB32 is premultiplied like ours, with red and blue in the other order.
        const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        // cairo asks for a flush before its pixels are written directly and for mark_dirty
        // afterwards, so that it does not work from stale contents.
        cairo_surface_flush(s);
        uint8_t* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const uint32_t* src = tex->getTexels();
        for (int y = 0; y < h; ++y) {
            // Destination rows are found by cairo's own stride, while source rows are packed with
            // w texels each.
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                uint32_t p = src[static_cast<size_t>(y) * w + x];
                // Alpha and green stay in place while the outer two colours swap: 0x80402010
                // becomes 0x80102040.
                row[x] = (p & 0xff00ff00u) | ((p & 0xff) << 16) | ((p >> 16) & 0xff);
            }
        }
        cairo_surface_mark_dirty(s);
        const_cast<engine::Texture2D*>(tex)->retain();
        textures_.emplace(tex, s);
        return s;
    }

    void draw(const engine::DrawRecord& r) {
        cairo_set_operator(cr_,
                           r.blend == engine::BlendMode::ADDITIVE ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
        const auto& c = r.corners;
        if (!r.texture) {
            cairo_set_source_rgba(cr_, r.color.r / 255.0, r.color.g / 255.0, r.color.b / 255.0,
                                  r.color.a / 255.0);
            // Corners are stored as two pairs, so the outline goes 0, 1, 3, 2; in index order the
            // path would cross itself.
            cairo_move_to(cr_, c[0].pos.x, c[0].pos.y);
            cairo_line_to(cr_, c[1].pos.x, c[1].pos.y);
            cairo_line_to(cr_, c[3].pos.x, c[3].pos.y);
            cairo_line_to(cr_, c[2].pos.x, c[2].pos.y);
            cairo_close_path(cr_);
            cairo_fill(cr_);
            return;
        }
        // The affine map texel → frame from three corners: pos = M · uv + t.
        const double du1 = c[1].uv.x - c[0].uv.x, dv1 = c[1].uv.y - c[0].uv.y;
        const double du2 = c[2].uv.x - c[0].uv.x, dv2 = c[2].uv.y - c[0].uv.y;
        const double det = du1 * dv2 - du2 * dv1;
        // A zero determinant means the three texel corners span no area, so no map exists and the
        // quad is skipped.
        if (std::fabs(det) < 1e-9) return;
        const double px1 = c[1].pos.x - c[0].pos.x, py1 = c[1].pos.y - c[0].pos.y;
        const double px2 = c[2].pos.x - c[0].pos.x, py2 = c[2].pos.y - c[0].pos.y;
        cairo_matrix_t m;
        // Cramer's rule on the two edges from corner 0; the fourth corner is not consulted, so the
        // quad must be a parallelogram. For an upright 30 × 30 quad showing 32 × 32 texels, det is
        // -1024 and xx is 30 · -32 / -1024 = 0.9375.
        m.xx = (px1 * dv2 - px2 * dv1) / det;
        m.xy = (px2 * du1 - px1 * du2) / det;
        m.yx = (py1 * dv2 - py2 * dv1) / det;
        m.yy = (py2 * du1 - py1 * du2) / det;
        // The offset makes corner 0 land exactly: at y 130 with v 32 and yy 0.9375, y0 is 130 - 30
        // = 100.
        m.x0 = c[0].pos.x - m.xx * c[0].uv.x - m.xy * c[0].uv.y;
        m.y0 = c[0].pos.y - m.yx * c[0].uv.x - m.yy * c[0].uv.y;
        float u0, v0, u1, v1;
        uvBounds(r, u0, v0, u1, v1);
        cairo_save(cr_);
        // cairo fixes a source to the transform in force when it is set, so the transform must
        // come first. The rectangle below is then given in texels too.
        cairo_transform(cr_, &m);
        cairo_set_source_surface(cr_, surfaceFor(r.texture), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr_, u0, v0, u1 - u0, v1 - v0);
        if (r.color.a == 255) {
            cairo_fill(cr_);
        } else {
            // cairo_fill takes no opacity and paint covers the whole clip, so the quad becomes a
            // clip within the record's box. cairo_restore undoes it along with the transform.
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, r.color.a / 255.0);
        }
        cairo_restore(cr_);
    }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unordered_map<const engine::Texture2D*, cairo_surface_t*> textures_;
};

}  // namespace bench
