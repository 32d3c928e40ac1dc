#pragma once
// Intrusive reference counting and the autorelease pool.
//
// Every engine object that the scene graph shares derives from Ref. A new Ref starts with a count of 1,
// owned by whoever called `new`. `autorelease()` hands that ownership to the current pool, which releases
// the object when it is drained (once per frame by the director). The `create()` convention:
//
//     static Foo* create() {
//         auto* p = new (std::nothrow) Foo();
//         if (p && p->init()) { p->autorelease(); return p; }
//         delete p;
//         return nullptr;
//     }
//
// ENGINE_CREATE_FUNC(Foo) writes exactly that.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    /// Drops one reference; deletes the object when the count reaches 0.
    void release();
    /// Adds the object to the current autorelease pool; returns this.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

protected:
    Ref() = default;

private:
    uint32_t refCount_ = 1;
};

/// A stack of pools; the bottom one is drained by the director every frame. Main thread only.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();  ///< drains and pops itself
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    /// Releases every object added so far (objects added while draining wait for the next drain).
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

    /// The innermost pool (a default pool exists for the life of the process).
    static AutoreleasePool* current();

private:
    std::vector<Ref*> objects_;
};

namespace detail {
/// The bottom pool made on first use when no pool exists (owned by the process; never freed).
extern AutoreleasePool* gDefaultPool;
}  // namespace detail

/// Retaining smart pointer for places that must own a Ref outside the scene graph.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {  // NOLINT(google-explicit-constructor)
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

}  // namespace engine

#define ENGINE_CREATE_FUNC(Type)                      \
    static Type* create() {                           \
        auto* p = new (std::nothrow) Type();          \
        if (p && p->init()) {                         \
            p->autorelease();                         \
            return p;                                 \
        }                                             \
        delete p;                                     \
        return nullptr;                               \
    }
