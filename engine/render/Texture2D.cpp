/*
 * Fills a texture with premultiplied texels from an image or raw bytes, swaps them for another
 * texture's, and derives a half-size copy on demand. Each path that stores texels ends in
 * updateOpacity, which refreshes the opaque flag and raises version_. halfLevel compares that
 * version with the one its copy was made from, so code that writes texels must raise it or the old
 * copy stays in use.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

namespace engine {

bool Texture2D::initWithImage(const Image& image) {
    if (image.isEmpty()) {
        log("Texture2D: cannot make a texture from an empty image");
        return false;
    }
    // Straight from the image's bytes: no intermediate copy of a whole sheet.
    assign(image.getData(), image.getWidth(), image.getHeight(), image.hasPremultipliedAlpha());
    return true;
}

bool Texture2D::initWithImage(Image&& image) {
    // Only premultiplied pixels on a little-endian machine can be taken over unchanged. The
    // copying overload handles the rest and also logs the empty image.
    if (image.isEmpty() || !image.hasPremultipliedAlpha() || std::endian::native != std::endian::little)
        return initWithImage(static_cast<const Image&>(image));
    // The image's words hold bytes r, g, b, a in memory order: on little-endian that is our texel layout.
    const int w = image.getWidth(), h = image.getHeight();
    // Width and height were read first because taking the pixels leaves the image empty.
    texels_ = image.takePixels();
    width_ = w;
    height_ = h;
    updateOpacity();
    return true;
}

bool Texture2D::initWithData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied) {
    // The product is computed in size_t so large sides do not overflow int. assign reads width *
    // height * 4 bytes unchecked and relies on this test; 2 x 2 needs exactly 16.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) {
        log("Texture2D: %zu bytes do not make a %d x %d texture", pixels.size(), width, height);
        return false;
    }
    assign(pixels.data(), width, height, premultiplied);
    return true;
}

void Texture2D::assign(const uint8_t* p, int width, int height, bool premultiplied) {
    const size_t n = static_cast<size_t>(width) * height;
    texels_.resize(n);
    if (premultiplied && std::endian::native == std::endian::little) {
        std::memcpy(texels_.data(), p, n * 4);  // bytes r, g, b, a are r in the low byte already
    } else {
        for (size_t i = 0; i < n; ++i, p += 4) {
            uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
            if (!premultiplied && a != 255) {
                // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. A
                // channel of 255 gives exactly the alpha, so colour never exceeds it.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            texels_[i] = r | (g << 8) | (b << 16) | (a << 24);
        }
    }
    width_ = width;
    height_ = height;
    updateOpacity();
}

const Texture2D* Texture2D::halfLevel() const {
    if (width_ < 2 || height_ < 2) return nullptr;
    if (half_ && halfVersion_ == version_) return half_.get();
    const int w = (width_ + 1) / 2, h = (height_ + 1) / 2;
    auto* half = new (std::nothrow) Texture2D();
    if (!half) return nullptr;
    half->texels_.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* r0 = texels_.data() + static_cast<size_t>(2 * y) * width_;
        // With an odd height the last row has no partner and is averaged with itself; x1 does the
        // same for the last column. At width 5, x = 2 reads column 4 twice.
        const uint32_t* r1 = 2 * y + 1 < height_ ? r0 + width_ : r0;
        uint32_t* out = half->texels_.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, width_ - 1);
            const uint32_t t[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
            uint32_t texel = 0;
            for (int c = 0; c < 32; c += 8) {
                // Texels 10, 11, 11, 11 give 45 / 4 = 11. Four times 255 gives 1022 / 4 = 255, so
                // no channel spills into the next.
                uint32_t sum = 2;  // rounds to nearest
                for (uint32_t v : t) sum += (v >> c) & 0xff;
                texel |= (sum / 4) << c;
            }
            out[x] = texel;
        }
    }
    half->width_ = w;
    half->height_ = h;
    half->contentScale_ = contentScale_ / 2;
    half->updateOpacity();
    half_ = RefPtr<Texture2D>(half);
    // Drops the creation reference, leaving half_ as the owner; callers get a borrowed pointer.
    half->release();
    halfVersion_ = version_;
    return half;
}

size_t Texture2D::memoryBytes() const {
    size_t bytes = static_cast<size_t>(width_) * height_ * 4;
    if (half_) bytes += half_->memoryBytes();
    return bytes;
}

void Texture2D::replaceWith(Texture2D&& other) {
    // The old half level is freed at once. version_ is not taken from other but raised below, so
    // anyone comparing this object's version sees a change.
    half_ = nullptr;
    texels_ = std::move(other.texels_);
    width_ = other.width_;
    height_ = other.height_;
    contentScale_ = other.contentScale_;
    other.width_ = other.height_ = 0;
    updateOpacity();
}

Texture2D* Texture2D::createWithImage(const Image& image) {
    auto* t = new (std::nothrow) Texture2D();
    if (t && t->initWithImage(image)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

void Texture2D::updateOpacity() {
    ++version_;
    // ANDing all texels keeps the top byte at 255 only if each alpha is 255. An empty texture is
    // not opaque.
    uint32_t all = 0xff000000u;
    for (uint32_t t : texels_) all &= t;
    opaque_ = !texels_.empty() && (all & 0xff000000u) == 0xff000000u;
}

}  // namespace engine
