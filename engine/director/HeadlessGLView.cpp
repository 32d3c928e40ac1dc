/*
 * Builds a view without a window, refusing a bad size before allocating; the result is
 * autoreleased, so a caller that keeps it must retain it.
 */
#include "engine/director/HeadlessGLView.h"

#include "engine/base/Log.h"

namespace engine {

HeadlessGLView* HeadlessGLView::create(float width, float height) {
    if (!(width > 0) || !(height > 0)) {
        log("HeadlessGLView: frame size %gx%g refused", static_cast<double>(width),
            static_cast<double>(height));
        return nullptr;
    }
    auto* v = new (std::nothrow) HeadlessGLView();
    if (!v) return nullptr;
    v->setFrameSize(width, height);
    v->autorelease();
    return v;
}

}  // namespace engine
