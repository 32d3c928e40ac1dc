#pragma once
// ParticleSystemQuad: a gravity-mode particle emitter drawing each particle as a textured, tinted,
// spinning square.
//
// Every setting is a base value and a variance: each new particle takes base + variance × r with r
// uniform in [−1, 1] from the system's own random generator (seed it with setRandomSeed for repeatable
// runs; by default the seed is drawn from the process's 48-bit generator, which the host seeds).
// Units: points, seconds, degrees (angle counter-clockwise from +x, spin clockwise), points/s and
// points/s². Colours are straight RGBA in 0…1.
//
// Per frame (update, scheduled while the node runs): new particles are emitted at `emissionRate` per
// second up to `totalParticles` while the system is active; a particle accelerates by gravity plus
// radial acceleration (away from the emitter) plus tangential acceleration (perpendicular to it), moves,
// and interpolates size, colour and spin from start to end over its life. After `duration` seconds
// (kDurationInfinity: never) emission stops; when the last particle has died a system with
// auto-remove removes itself from its parent.
//
// Position types: FREE (default) — particles stay where they were emitted in the world when the emitter
// moves; RELATIVE and GROUPED — particles move with the emitter.

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

class ParticleSystemQuad : public Node {
  public:
    static constexpr float kDurationInfinity = -1;
    /// As an end size: "the same as the start size".
    static constexpr float kStartSizeEqualToEndSize = -1;

    enum class PositionType { FREE, RELATIVE, GROUPED };
    enum class Mode { GRAVITY };

    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(int totalParticles) { return createWithTotalParticles(totalParticles); }
    static ParticleSystemQuad* createWithTotalParticles(int totalParticles);

    bool init() override;
    virtual bool initWithTotalParticles(int totalParticles);

    // ---- emitter -----------------------------------------------------------------------------------------
    void setTotalParticles(int n);
    int getTotalParticles() const { return total_; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    void setDuration(float seconds) { duration_ = seconds; }
    float getDuration() const { return duration_; }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    float getEmissionRate() const { return emissionRate_; }
    void setEmitterMode(Mode) {}
    Mode getEmitterMode() const { return Mode::GRAVITY; }
    void setPositionType(PositionType t) { positionType_ = t; }
    PositionType getPositionType() const { return positionType_; }
    void setSourcePosition(const Vec2& p) { sourcePosition_ = p; }
    const Vec2& getSourcePosition() const { return sourcePosition_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    const Vec2& getPosVar() const { return posVar_; }

    // ---- gravity mode ------------------------------------------------------------------------------------
    void setGravity(const Vec2& g) { gravity_ = g; }
    const Vec2& getGravity() const { return gravity_; }
    void setSpeed(float v) { speed_ = v; }
    float getSpeed() const { return speed_; }
    void setSpeedVar(float v) { speedVar_ = v; }
    float getSpeedVar() const { return speedVar_; }
    void setRadialAccel(float v) { radialAccel_ = v; }
    float getRadialAccel() const { return radialAccel_; }
    void setRadialAccelVar(float v) { radialAccelVar_ = v; }
    float getRadialAccelVar() const { return radialAccelVar_; }
    void setTangentialAccel(float v) { tangentialAccel_ = v; }
    float getTangentialAccel() const { return tangentialAccel_; }
    void setTangentialAccelVar(float v) { tangentialAccelVar_ = v; }
    float getTangentialAccelVar() const { return tangentialAccelVar_; }
    void setAngle(float degrees) { angle_ = degrees; }
    float getAngle() const { return angle_; }
    void setAngleVar(float degrees) { angleVar_ = degrees; }
    float getAngleVar() const { return angleVar_; }

    // ---- particles ---------------------------------------------------------------------------------------
    void setLife(float s) { life_ = s; }
    float getLife() const { return life_; }
    void setLifeVar(float s) { lifeVar_ = s; }
    float getLifeVar() const { return lifeVar_; }
    void setStartSize(float v) { startSize_ = v; }
    float getStartSize() const { return startSize_; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setEndSize(float v) { endSize_ = v; }
    float getEndSize() const { return endSize_; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setStartSpin(float degrees) { startSpin_ = degrees; }
    float getStartSpin() const { return startSpin_; }
    void setStartSpinVar(float degrees) { startSpinVar_ = degrees; }
    float getStartSpinVar() const { return startSpinVar_; }
    void setEndSpin(float degrees) { endSpin_ = degrees; }
    float getEndSpin() const { return endSpin_; }
    void setEndSpinVar(float degrees) { endSpinVar_ = degrees; }
    float getEndSpinVar() const { return endSpinVar_; }

    // ---- drawing -----------------------------------------------------------------------------------------
    /// The particle picture (retained); without one particles are solid squares.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }
    void setBlendAdditive(bool additive) { additive_ = additive; }
    bool isBlendAdditive() const { return additive_; }

    // ---- life --------------------------------------------------------------------------------------------
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    bool isActive() const { return active_; }
    /// Stops emitting; living particles finish their lives.
    void stopSystem();
    /// Kills every particle and starts emitting again from time 0.
    void resetSystem();
    /// Reseeds the generator (repeatable bursts for tests).
    void setRandomSeed(uint64_t seed);

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    std::string getTypeName() const override { return "ParticleSystemQuad"; }

  protected:
    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

  private:
    struct Particle {
        Vec2 pos, startPos, dir;
        Color4F color, deltaColor;
        float size, deltaSize;
        float rotation, deltaRotation;
        float timeToLive;
        float radialAccel, tangentialAccel;
    };
    float random11();
    void addParticle();

    std::vector<Particle> particles_;
    int total_ = 0;
    float duration_ = kDurationInfinity;
    float elapsed_ = 0;
    float emissionRate_ = 0;
    float emitCounter_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
    PositionType positionType_ = PositionType::FREE;
    Vec2 sourcePosition_, posVar_;
    Vec2 gravity_;
    float speed_ = 0, speedVar_ = 0;
    float radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0, tangentialAccelVar_ = 0;
    float angle_ = 0, angleVar_ = 0;
    float life_ = 0, lifeVar_ = 0;
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = 0, endSizeVar_ = 0;
    Color4F startColor_{1, 1, 1, 1}, startColorVar_{0, 0, 0, 0}, endColor_{1, 1, 1, 1},
        endColorVar_{0, 0, 0, 0};
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    RefPtr<Texture2D> texture_;
    bool additive_ = false;
    uint64_t rng_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace engine
