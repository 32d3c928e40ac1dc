/*
 * Simulates and draws a pool of short-lived squares on the CPU. The init path validates the pool
 * size, seeds the random generator and schedules update(), which emits through addParticle(),
 * advances the living particles and drops dead ones; draw() then only reads the pool.
 * addParticle() fixes a particle's random choices and per-second rates at birth, so later changes
 * to the colour, size or spin settings affect new particles only, while gravity and the source
 * position are read afresh in each update. The random draws share one state, so their order is
 * part of what makes a seeded run repeatable.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/render/Texture2D.h"

namespace engine {

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createWithTotalParticles(150);
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int totalParticles) {
    auto* p = new (std::nothrow) ParticleSystemQuad();
    if (p && p->initWithTotalParticles(totalParticles)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// Defined here because the header only forward-declares Texture2D, and releasing the RefPtr member
// needs the complete type.
ParticleSystemQuad::~ParticleSystemQuad() = default;

bool ParticleSystemQuad::init() {
    return initWithTotalParticles(150);
}

bool ParticleSystemQuad::initWithTotalParticles(int totalParticles) {
    // Sizes outside 1…100000 make initialisation fail, so the create functions then return null.
    if (!Node::init() || totalParticles <= 0 || totalParticles > 100000) return false;
    setTotalParticles(totalParticles);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // The + 1 keeps the seed non-zero even when lrand48() returns 0.
    setRandomSeed(static_cast<uint64_t>(lrand48()) * 2654435761ull + 1);
    scheduleUpdate();
    return true;
}

// Lowering the limit drops the surplus at the end of the pool at once. Reserving the full limit
// means that emission in update() does not reallocate the vector.
void ParticleSystemQuad::setTotalParticles(int n) {
    total_ = std::max(0, n);
    particles_.reserve(static_cast<size_t>(total_));
    if (static_cast<int>(particles_.size()) > total_) particles_.resize(static_cast<size_t>(total_));
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    texture_ = RefPtr<Texture2D>(texture);
}

void ParticleSystemQuad::setRandomSeed(uint64_t seed) {
    // A xorshift state of zero would stay zero for good, so a zero seed is replaced by the
    // member's default constant.
    rng_ = seed ? seed : 0x9e3779b97f4a7c15ull;
}

float ParticleSystemQuad::random11() {
    // xorshift64*: small, fast and the same on every platform.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 0x2545f4914f6cdd1dull;
    // The top 24 bits give 0…2^24 − 1; dividing by 2^23 gives [0, 2), and a float holds 24 bits
    // exactly, so 1 itself is not reached.
    return static_cast<float>(r >> 40) / static_cast<float>(1u << 23) - 1.f;  // [-1, 1)
}

void ParticleSystemQuad::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

// The random state is left alone, so a restarted burst differs from the last one unless
// setRandomSeed() is called too.
void ParticleSystemQuad::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

// Auto-removal unschedules the update, so a system that is added to a tree again needs it
// scheduled here.
void ParticleSystemQuad::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystemQuad::addParticle() {
    Particle p;
    // A large variance could make the life negative; it is cut to 0, and such a particle dies in
    // the same update() that emitted it.
    p.timeToLive = std::max(0.f, life_ + lifeVar_ * random11());
    p.pos = {sourcePosition_.x + posVar_.x * random11(), sourcePosition_.y + posVar_.y * random11()};
    auto clamp01 = [](float v) { return std::clamp(v, 0.f, 1.f); };
    // Braced initialisers are evaluated left to right, which fixes the order of the random draws
    // as r, g, b, a.
    Color4F start{clamp01(startColor_.r + startColorVar_.r * random11()),
                  clamp01(startColor_.g + startColorVar_.g * random11()),
                  clamp01(startColor_.b + startColorVar_.b * random11()),
                  clamp01(startColor_.a + startColorVar_.a * random11())};
    Color4F end{clamp01(endColor_.r + endColorVar_.r * random11()),
                clamp01(endColor_.g + endColorVar_.g * random11()),
                clamp01(endColor_.b + endColorVar_.b * random11()),
                clamp01(endColor_.a + endColorVar_.a * random11())};
    p.color = start;
    // Turns a start-to-end difference into a rate per second: size 10 to 30 over 4 s gives 5 per
    // second. A zero life gives rate 0 instead of a division by zero.
    const float inv = p.timeToLive > 0 ? 1.f / p.timeToLive : 0.f;
    p.deltaColor = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv,
                    (end.a - start.a) * inv};
    p.size = std::max(0.f, startSize_ + startSizeVar_ * random11());
    // This branch takes no random draw, so choosing it shifts the values that the later settings
    // receive from the same seed.
    if (endSize_ == kStartSizeEqualToEndSize) {
        p.deltaSize = 0;
    } else {
        p.deltaSize = (std::max(0.f, endSize_ + endSizeVar_ * random11()) - p.size) * inv;
    }
    const float spin0 = startSpin_ + startSpinVar_ * random11();
    const float spin1 = endSpin_ + endSpinVar_ * random11();
    p.rotation = spin0;
    p.deltaRotation = (spin1 - spin0) * inv;
    // FREE: remember where the emitter was in the world; RELATIVE/GROUPED: in the emitter's own space.
    p.startPos =
        positionType_ == PositionType::FREE ? convertToWorldSpace(getAnchorPointInPoints()) : Vec2::ZERO;
    const float a = degreesToRadians(angle_ + angleVar_ * random11());
    const float speed = speed_ + speedVar_ * random11();
    p.dir = {std::cos(a) * speed, std::sin(a) * speed};
    p.radialAccel = radialAccel_ + radialAccelVar_ * random11();
    p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * random11();
    particles_.push_back(p);
}

void ParticleSystemQuad::update(float dt) {
    if (active_ && emissionRate_ > 0) {
        const float rate = 1.f / emissionRate_;
        // Time is only saved up while there is room; otherwise a full pool would release a burst
        // as soon as particles died.
        if (static_cast<int>(particles_.size()) < total_) emitCounter_ += dt;
        // The remainder carries over to the next frame: at 10 per second a frame of 0.25 s emits
        // two particles and keeps 0.05 s.
        while (static_cast<int>(particles_.size()) < total_ && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        if (duration_ != kDurationInfinity && duration_ < elapsed_) stopSystem();
    }
    // Particles emitted above are advanced in this same pass, by the whole dt.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            particles_[i] = particles_.back();  // order does not matter for additive or equal-z squares
            particles_.pop_back();
            // The index stays put because the particle moved in from the back has not been
            // advanced yet.
            continue;
        }
        Vec2 radial = p.pos - sourcePosition_;
        radial = radial.normalized();
        // The radial direction turned 90° counter-clockwise.
        Vec2 tangential{-radial.y, radial.x};
        Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
        // Velocity is updated before position, so the step moves with the new velocity.
        p.dir += accel * dt;
        p.pos += p.dir * dt;
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    if (!active_ && particles_.empty() && autoRemove_) {
        unscheduleUpdate();
        removeFromParent();  // careful: may free this node; nothing may touch members after it
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t) {
    if (!renderer || particles_.empty()) return;
    const Texture2D* tex = texture_.get();
    // Texture coordinates are passed in pixels; they are all 0 without a texture.
    const float tw = tex ? static_cast<float>(tex->getPixelsWide()) : 0,
                th = tex ? static_cast<float>(tex->getPixelsHigh()) : 0;
    const BlendMode blend = additive_ ? BlendMode::ADDITIVE : BlendMode::NORMAL;
    const uint8_t opacity = getDisplayedOpacity();
    const Color3B tint = getDisplayedColor();
    // Particles live in the emitter's space; in FREE mode each is shifted back by how far the emitter has
    // moved in the world since the particle was emitted.
    const Vec2 anchor = getAnchorPointInPoints();
    const Vec2 worldNow = nodeToWorld.apply(anchor);
    for (const Particle& p : particles_) {
        Vec2 centre = nodeToWorld.apply(anchor + p.pos);
        if (positionType_ == PositionType::FREE)
            centre -= worldNow - p.startPos;  // stays where it was emitted
        const float h = p.size / 2;
        const float r = degreesToRadians(p.rotation);
        const float cs = std::cos(r), sn = std::sin(r);
        // Clockwise spin on a y-up screen.
        auto corner = [&](float x, float y) {
            // With r = 90° the point (0, 1) goes to (1, 0), so top turns to right.
            Vec2 local{x * cs + y * sn, -x * sn + y * cs};
            // The centre is already in world space, so only the offset from it is transformed
            // here, as a vector.
            return centre + nodeToWorld.applyVector(local);
        };
        // Adding 0.5 rounds to nearest: 0.5 becomes 128 rather than 127.
        auto q8 = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
        Color4B c(static_cast<uint8_t>(q8(p.color.r) * tint.r / 255),
                  static_cast<uint8_t>(q8(p.color.g) * tint.g / 255),
                  static_cast<uint8_t>(q8(p.color.b) * tint.b / 255),
                  static_cast<uint8_t>(q8(p.color.a) * opacity / 255));
        // The lower corners get the largest v, because v runs down the picture while y runs up.
        QuadVertex q[4] = {{corner(-h, -h), {0, th}},
                           {corner(h, -h), {tw, th}},
                           {corner(-h, h), {0, 0}},
                           {corner(h, h), {tw, 0}}};
        renderer->drawQuad(tex, q, c, blend, getGlobalZOrder());
    }
}

}  // namespace engine
