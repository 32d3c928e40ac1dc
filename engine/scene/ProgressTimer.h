#pragma once
// ProgressTimer: shows a part of a sprite's picture that grows with a percentage (0…100).
//
// BAR type: the shown part is a rectangle around `midpoint` (normalised 0…1 in the picture). Along each
// axis the bar change rate says how much of the growth happens there: rate 1 grows that axis from 0 to
// full with the percentage, rate 0 keeps it full. Midpoint (0, 0.5) with rate (1, 0) is a bar filling
// from left to right; midpoint (1, 0.5) fills from the right. (RADIAL is accepted and drawn as a bar
// growing from the midpoint on both axes.) The timer holds a reference on its sprite, which is drawn
// with the timer's own colour and opacity; the content size is the sprite's.

#include "engine/scene/Node.h"

namespace engine {

class Sprite;

class ProgressTimer : public Node {
  public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sprite);
    virtual bool initWithSprite(Sprite* sprite);

    Sprite* getSprite() const { return sprite_; }
    void setSprite(Sprite* sprite);
    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return rate_; }
    /// Clamped to 0…100.
    void setPercentage(float percent);
    float getPercentage() const { return percentage_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    /// The shown part, normalised to the picture (0…1 on both axes).
    Rect shownPart() const;

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    std::string getTypeName() const override { return "ProgressTimer"; }
    std::string getDumpImage() const override;

  protected:
    ProgressTimer() = default;
    ~ProgressTimer() override;

  private:
    Sprite* sprite_ = nullptr;  // retained
    Type type_ = Type::RADIAL;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
    float percentage_ = 0;
    bool reverse_ = false;
};

}  // namespace engine
