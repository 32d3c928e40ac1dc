#pragma once
// Touch: one finger on the screen, from touch-down to touch-up. Locations are design points (y up).
// The GLView owns the touches and keeps one per active id; listeners must not keep them past the end.

#include <cstdint>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
  public:
    /// A touch `id` starting at `location` (design points).
    static Touch* create(int id, const Vec2& location);

    int getId() const { return id_; }
    /// Where the finger is now.
    Vec2 getLocation() const { return location_; }
    /// Where it was at the previous event of this touch (== location for the first).
    Vec2 getPreviousLocation() const { return previous_; }
    /// Where it went down.
    Vec2 getStartLocation() const { return start_; }
    /// location − previous location.
    Vec2 getDelta() const { return location_ - previous_; }
    /// Process-unique number of this touch (ids are reused; serials are not).
    uint64_t getSerial() const { return serial_; }

    /// Moves the touch (the GLView calls it).
    void moveTo(const Vec2& location);

  protected:
    Touch() = default;

  private:
    int id_ = 0;
    uint64_t serial_ = 0;
    Vec2 location_, previous_, start_;
};

}  // namespace engine
