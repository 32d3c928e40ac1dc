#include "engine/render/Texture2D.h"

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
    if (image.isEmpty() || !image.hasPremultipliedAlpha() || std::endian::native != std::endian::little)
        return initWithImage(static_cast<const Image&>(image));
    // The image's words hold bytes r, g, b, a in memory order: on little-endian that is our texel layout.
    const int w = image.getWidth(), h = image.getHeight();
    texels_ = image.takePixels();
    width_ = w;
    height_ = h;
    updateOpacity();
    return true;
}

bool Texture2D::initWithData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied) {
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

void Texture2D::replaceWith(Texture2D&& other) {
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
    uint32_t all = 0xff000000u;
    for (uint32_t t : texels_) all &= t;
    opaque_ = !texels_.empty() && (all & 0xff000000u) == 0xff000000u;
}

}  // namespace engine
