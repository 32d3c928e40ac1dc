/*
 * Creates autoreleased touches with serials counted up from 1 and records their movement.
 */
#include "engine/event/Touch.h"

namespace engine {

Touch* Touch::create(int id, const Vec2& location) {
    static uint64_t serials = 0;
    auto* t = new (std::nothrow) Touch();
    if (!t) return nullptr;
    t->id_ = id;
    t->serial_ = ++serials;
    t->location_ = t->previous_ = t->start_ = location;
    t->autorelease();
    return t;
}

void Touch::moveTo(const Vec2& location) {
    // Saved before the overwrite, or getDelta() would come out as zero.
    previous_ = location_;
    location_ = location;
}

}  // namespace engine
