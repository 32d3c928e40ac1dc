#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {
namespace detail {
AutoreleasePool* gDefaultPool = nullptr;
}  // namespace detail

namespace {

std::vector<AutoreleasePool*>& poolStack() {
    static std::vector<AutoreleasePool*> stack;
    return stack;
}

}  // namespace

Ref::~Ref() = default;

void Ref::retain() {
    assert(refCount_ > 0 && "retain of a dead object");
    ++refCount_;
}

void Ref::release() {
    assert(refCount_ > 0 && "release of a dead object");
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current()->addObject(this);
    return this;
}

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool() {
    clear();
    auto& stack = poolStack();
    auto it = std::find(stack.begin(), stack.end(), this);
    if (it != stack.end()) stack.erase(it);
}

void AutoreleasePool::addObject(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::clear() {
    // Releasing may autorelease more objects into this pool: swap first so they wait for the next drain.
    std::vector<Ref*> pending;
    pending.swap(objects_);
    for (Ref* r : pending) r->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool* AutoreleasePool::current() {
    auto& stack = poolStack();
    if (stack.empty()) {
        // The process-wide default pool; created on first use and never destroyed, so objects
        // autoreleased during static destruction cannot reach a dead pool. Kept in a variable the
        // compiler cannot drop, so leak checkers see it as reachable.
        detail::gDefaultPool = new AutoreleasePool();
    }
    return stack.back();
}

}  // namespace engine
