/*
 * Maps between frame pixels and design points, and turns host input into touch and key events. A
 * change of frame size or design resolution recomputes the scales, offsets and visible area, then
 * calls the geometry listener. Host calls only append to pending_; dispatchPendingInput() later
 * takes the whole queue, converts each point with the geometry of that moment and matches touches
 * by id against active_. That list holds a reference to each touch that is down.
 */
#include "engine/director/GLView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Touch.h"

namespace engine {
namespace {

// Stored in PendingInput::phase. Values up to kCancelled use ids and points; kKey uses key and
// pressed instead.
enum Phase { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3, kKey = 4 };

}  // namespace

// Gives back the references of touches still down. No cancelled event goes out; cancelAllTouches()
// is the call that tells listeners.
GLView::~GLView() {
    for (Touch* t : active_) t->release();
}

void GLView::updateScale() {
    ++geometryVersion_;
    scaleX_ = frameSize_.width / designSize_.width;
    scaleY_ = frameSize_.height / designSize_.height;
    offsetX_ = offsetY_ = 0;
    visibleOrigin_ = Vec2::ZERO;
    visibleSize_ = designSize_;
    if (policy_ != ResolutionPolicy::EXPAND) return;
    // The smaller scale fits the whole design area. For a 720 × 1280 design in an 800 × 1280
    // frame, s = min(1.11, 1) = 1 and offsetX_ = 40, so the visible area starts at x = -40 and is
    // 800 wide.
    const float s = std::min(scaleX_, scaleY_);
    scaleX_ = scaleY_ = s;
    // Whole pixels, so pictures drawn texel for pixel stay on the pixel grid.
    offsetX_ = std::round((frameSize_.width - designSize_.width * s) / 2);
    offsetY_ = std::round((frameSize_.height - designSize_.height * s) / 2);
    visibleOrigin_ = {-offsetX_ / s, -offsetY_ / s};
    visibleSize_ = {frameSize_.width / s, frameSize_.height / s};
}

void GLView::setFrameSize(float width, float height) {
    // The negated test also refuses NaN. A zero size would give a zero scale, by which
    // convertFrameToDesign() divides.
    if (!(width > 0) || !(height > 0)) {
        log("GLView: frame size %gx%g refused", static_cast<double>(width), static_cast<double>(height));
        return;
    }
    frameSize_ = {width, height};
    geometryChanged();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0) || !(height > 0)) {
        log("GLView: design resolution %gx%g refused", static_cast<double>(width),
            static_cast<double>(height));
        return;
    }
    designSize_ = {width, height};
    policy_ = policy;
    geometryChanged();
}

void GLView::geometryChanged() {
    updateScale();
    if (geometryListener_) geometryListener_();
}

// With frame height 1280, offsetX_ 40, offsetY_ 0 and scale 1, frame pixel (40, 1280) gives design
// point (0, 0).
Vec2 GLView::convertFrameToDesign(const Vec2& p) const {
    return {(p.x - offsetX_) / scaleX_, (frameSize_.height - offsetY_ - p.y) / scaleY_};
}

Vec2 GLView::convertDesignToFrame(const Vec2& p) const {
    return {offsetX_ + p.x * scaleX_, frameSize_.height - offsetY_ - p.y * scaleY_};
}

// Uses the same scales and offsets as convertDesignToFrame(); change both together, or drawing and
// touch positions part.
AffineTransform GLView::getDesignToFrameTransform() const {
    return {scaleX_, 0, 0, -scaleY_, offsetX_, frameSize_.height - offsetY_};
}

// One host call becomes one entry, so its touches go out together. The arrays are copied, and the
// caller may reuse them at once.
void GLView::queueTouches(int phase, int count, const int ids[], const float xs[], const float ys[]) {
    if (count <= 0 || !ids || !xs || !ys) return;
    PendingInput in;
    in.phase = phase;
    for (int i = 0; i < count; ++i) {
        in.ids.push_back(ids[i]);
        in.points.emplace_back(xs[i], ys[i]);
    }
    pending_.push_back(std::move(in));
}

void GLView::handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]) {
    queueTouches(kBegan, count, ids, xs, ys);
}
void GLView::handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]) {
    queueTouches(kMoved, count, ids, xs, ys);
}
void GLView::handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]) {
    queueTouches(kEnded, count, ids, xs, ys);
}
void GLView::handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
    queueTouches(kCancelled, count, ids, xs, ys);
}

void GLView::handleKey(KeyCode key, bool pressed) {
    PendingInput in;
    in.phase = kKey;
    in.key = key;
    in.pressed = pressed;
    pending_.push_back(std::move(in));
}

void GLView::dispatchPendingInput(EventDispatcher* dispatcher, bool deliver) {
    // Handlers may queue more input: take the queue first; new input waits for the next frame.
    std::vector<PendingInput> queue;
    queue.swap(pending_);
    for (const PendingInput& in : queue) {
        if (in.phase == kKey) {
            if (!deliver || !dispatcher) continue;
            EventKeyboard ev(in.key, in.pressed);
            dispatcher->dispatchEvent(&ev);
            continue;
        }
        std::vector<Touch*> touches;  // retained while dispatched
        for (size_t i = 0; i < in.ids.size(); ++i) {
            const int id = in.ids[i];
            const Vec2 p = convertFrameToDesign(in.points[i]);
            auto it =
                std::find_if(active_.begin(), active_.end(), [id](Touch* t) { return t->getId() == id; });
            if (in.phase == kBegan) {
                if (it != active_.end()) {
                    // A lost touch-up: end the stale touch as cancelled so its claimer is not left waiting.
                    log("GLView: touch %d began while down; cancelling the old one", id);
                    Touch* stale = *it;
                    // Taken off active_ before the event, so a handler that calls
                    // cancelAllTouches() cannot release it a second time.
                    active_.erase(it);
                    if (deliver && dispatcher) {
                        EventTouch cancel(EventTouch::EventCode::CANCELLED, {stale});
                        dispatcher->dispatchEvent(&cancel);
                    }
                    stale->release();
                }
                Touch* t = Touch::create(id, p);
                t->retain();  // by active_
                active_.push_back(t);
                // A second reference, for the local list: a handler may empty active_ through
                // cancelAllTouches() while the event still points at this touch.
                t->retain();
                touches.push_back(t);
            } else {
                if (it == active_.end()) continue;  // not down: nothing to move or end
                Touch* t = *it;
                t->moveTo(p);
                t->retain();
                touches.push_back(t);
                // An ended or cancelled touch leaves active_ even when deliver is false, so a
                // later touch with the same id starts afresh.
                if (in.phase != kMoved) {
                    active_.erase(it);
                    t->release();
                }
            }
        }
        if (!touches.empty() && deliver && dispatcher) {
            const auto code = in.phase == kBegan   ? EventTouch::EventCode::BEGAN
                              : in.phase == kMoved ? EventTouch::EventCode::MOVED
                              : in.phase == kEnded ? EventTouch::EventCode::ENDED
                                                   : EventTouch::EventCode::CANCELLED;
            EventTouch ev(code, touches);
            dispatcher->dispatchEvent(&ev);
        }
        for (Touch* t : touches) t->release();
    }
}

void GLView::cancelAllTouches(EventDispatcher* dispatcher) {
    pending_.clear();
    std::vector<Touch*> touches;
    // Emptied before the event, so handlers see no active touches; the references now belong to
    // the local list.
    touches.swap(active_);
    if (!touches.empty() && dispatcher) {
        EventTouch ev(EventTouch::EventCode::CANCELLED, touches);
        dispatcher->dispatchEvent(&ev);
    }
    for (Touch* t : touches) t->release();
}

}  // namespace engine
