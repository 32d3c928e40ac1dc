/*
 * Fills a layer's rectangle with one colour through Renderer::drawRect. The colour is kept as the
 * node's own colour and opacity, so what ancestors cascade is applied at draw time. The init
 * overloads here build on initWithColor(color), which sets colour, position and size.
 */
#include "engine/scene/LayerColor.h"

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Hands over an autoreleased layer, or deletes it when initFn fails. A null p from a failed
// allocation skips initFn, and deleting null does nothing.
template <class Fn>
LayerColor* finish(LayerColor* p, Fn&& initFn) {
    if (p && initFn(p)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

}  // namespace

LayerColor* LayerColor::create() {
    return finish(new (std::nothrow) LayerColor(), [](LayerColor* l) { return l->init(); });
}
LayerColor* LayerColor::create(const Color4B& color) {
    return finish(new (std::nothrow) LayerColor(), [&](LayerColor* l) { return l->initWithColor(color); });
}
LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return finish(new (std::nothrow) LayerColor(),
                  [&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    if (!Layer::init()) return false;
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    const Rect visible = Director::getInstance()->getVisibleRect();
    setPosition(visible.origin);
    setContentSize(visible.size);
    return true;
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!initWithColor(color)) return false;
    // Replaces the visible area's origin and size, which the call above has just set.
    setPosition(Vec2::ZERO);
    setContentSize({width, height});
    return true;
}

void LayerColor::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t) {
    if (!renderer) return;
    const Size& s = getContentSize();
    renderer->drawRect(Rect(0, 0, s.width, s.height), nodeToWorld,
                       Color4B(getDisplayedColor(), getDisplayedOpacity()), BlendMode::NORMAL,
                       getGlobalZOrder());
}

}  // namespace engine
