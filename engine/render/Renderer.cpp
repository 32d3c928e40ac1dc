#include "engine/render/Renderer.h"

namespace engine {

Renderer::Renderer(int frameWidth, int frameHeight)
    : width_(frameWidth), height_(frameHeight), pixels_(static_cast<size_t>(frameWidth) * frameHeight * 4, 0) {}

Renderer::~Renderer() = default;

void Renderer::beginFrame(const AffineTransform& designToFrame) { designToFrame_ = designToFrame; }

void Renderer::endFrame() {}

}  // namespace engine
