// Particle effects: play, stop and clear, one cycle against looping, the enabled
// flag, game time, the particle cap, emitter shapes and repeatable runs.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fx/particle_effect.h"
#include "services/platform_services.h"
#include "support/test_runtime.h"

using engine::ParticleEffect;

namespace {

const char* kScene = R"({ "scene": "Main", "objects": [
  { "name": "Puff", "components": [ { "class": "ParticleEffect", "playOnEnable": false,
      "duration": 1, "rate": 10, "burst": 5, "lifetime": 0.5, "shape": "sphere" } ] },
  { "name": "Wind", "active": false, "components": [ { "class": "ParticleEffect", "looping": true,
      "duration": 0.5, "rate": 0, "burst": 3, "lifetime": 2, "color": "#80c0ff" } ] },
  { "name": "Confetti", "components": [ { "class": "ParticleEffect", "playOnEnable": false,
      "rate": 1000, "maxParticles": 40, "lifetime": 5, "speed": 2, "gravity": 9.8 } ] }
] })";

class Particles : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", kScene);
        load("Main");
    }
    ParticleEffect& fx(const std::string& name) { return *find("Main/" + name).get<ParticleEffect>(); }
};

TEST_F(Particles, OneCycleEmitsThenLivesOut) {
    ParticleEffect& puff = fx("Puff");
    EXPECT_FALSE(puff.isPlaying());
    puff.play();
    EXPECT_TRUE(puff.isPlaying());
    EXPECT_EQ(puff.particles().size(), 5u);  // the burst, at once

    seconds(0.3);  // 3 more from the rate; none old enough to die yet
    EXPECT_EQ(puff.particles().size(), 8u);
    seconds(0.75);  // the cycle is over: no more emission
    EXPECT_FALSE(puff.isPlaying());
    EXPECT_TRUE(puff.isAlive());
    seconds(0.45);
    EXPECT_FALSE(puff.isAlive());
    EXPECT_TRUE(puff.particles().empty());
}

TEST_F(Particles, StopLetsParticlesLiveOutAndClearRemovesThem) {
    ParticleEffect& puff = fx("Puff");
    puff.play();
    seconds(0.2);
    puff.stop();
    EXPECT_FALSE(puff.isPlaying());
    const auto live = puff.particles().size();
    seconds(0.1);
    EXPECT_EQ(puff.particles().size(), live);  // no new ones
    puff.clear();
    EXPECT_FALSE(puff.isAlive());

    // Playing again starts a fresh cycle with its burst.
    puff.play();
    EXPECT_EQ(puff.particles().size(), 5u);
    EXPECT_FLOAT_EQ(puff.time(), 0);
}

TEST_F(Particles, LoopingEffectShownAndHiddenWithItsObject) {
    ParticleEffect& wind = fx("Wind");
    find("Main/Wind").setActive(true);  // playOnEnable
    EXPECT_TRUE(wind.isPlaying());
    seconds(1.6);  // cycles start at 0, 0.5, 1.0 and 1.5 s
    EXPECT_TRUE(wind.isPlaying());
    EXPECT_EQ(wind.particles().size(), 12u);
    EXPECT_EQ(wind.color, (engine::Color{0x80 / 255.0f, 0xc0 / 255.0f, 1, 1}));

    find("Main/Wind").setActive(false);
    EXPECT_FALSE(wind.isAlive());
    find("Main/Wind").setActive(true);
    EXPECT_EQ(wind.particles().size(), 3u);
}

TEST_F(Particles, GameTimeCapAndGravity) {
    ParticleEffect& confetti = fx("Confetti");
    confetti.play();
    rt->setTimeScale(0);
    frames(10);
    EXPECT_TRUE(confetti.particles().empty());  // time scale 0: nothing happens
    confetti.unscaledTime = true;
    frames(1);
    EXPECT_EQ(confetti.particles().size(), 16u);  // 1000 a second for 1/60 s
    confetti.unscaledTime = false;
    rt->setTimeScale(1);
    seconds(0.5);
    EXPECT_EQ(confetti.particles().size(), 40u);  // the cap
    // Launched up at 2 within 25 degrees; gravity has turned the first ones round.
    EXPECT_TRUE(std::any_of(confetti.particles().begin(), confetti.particles().end(),
                            [](const ParticleEffect::Particle& p) { return p.velocity.y < 0; }));
}

// A lower quality level emits its share of the particles and holds that share
// of the cap; the share's fractions add up over the frames.
TEST_F(Particles, LowQualityEmitsItsShare) {
    services->device.setQualityLevel(0);
    const float share = engine::Device::qualityPreset(0).particleShare;
    ParticleEffect& confetti = fx("Confetti");
    confetti.play();
    frames(2);  // 1000 a second for 1/30 s: 33 at the top level
    EXPECT_NEAR(static_cast<float>(confetti.particles().size()), 100 / 3.0f * share, 1.0f);
    seconds(0.5);
    EXPECT_EQ(confetti.particles().size(), static_cast<std::size_t>(std::lround(40 * share)));  // the cap, shared
}

// Where a particle was emitted: it has flown straight (no gravity) since.
engine::Vec3 start(const ParticleEffect::Particle& p) { return p.position - p.velocity * p.age; }

TEST_F(Particles, ShapesPlaceAndAimParticles) {
    struct Case {
        const char* shape;
        std::function<bool(const ParticleEffect::Particle&)> fits;
    };
    const Case cases[] = {
        {"point", [](const auto& p) { return engine::length(start(p)) < 1e-4f; }},
        {"sphere", [](const auto& p) { return engine::length(start(p)) <= 2.0f + 1e-4f; }},
        {"hemisphere", [](const auto& p) { return p.velocity.y >= 0 && start(p).y >= -1e-4f; }},
        {"cone", [](const auto& p) {
             return std::fabs(start(p).y) < 1e-4f && p.velocity.y >= std::cos(30 * engine::kDegToRad) - 1e-4f;
         }},
        {"box", [](const auto& p) {
             return std::fabs(start(p).x) <= 0.5f && std::fabs(start(p).z) <= 1.5f && p.velocity.x == 0;
         }},
    };
    for (const auto& c : cases) {
        writeFile("Shape.scene", std::string(R"({ "scene": "Shape", "objects": [ { "name": "E", "components": [
          { "class": "ParticleEffect", "burst": 200, "maxParticles": 200, "shapeRadius": 2, "shapeAngle": 30,
            "boxSize": [1, 1, 3], "shape": ")") + c.shape + R"(" } ] } ] })");
        load("Shape");
        const auto& e = *find("Shape/E").get<ParticleEffect>();
        ASSERT_EQ(e.particles().size(), 200u) << c.shape;
        for (const auto& p : e.particles()) {
            EXPECT_NEAR(engine::length(p.velocity), 1.0f, 1e-3f) << c.shape;
            ASSERT_TRUE(c.fits(p)) << c.shape;
        }
    }
}

TEST_F(Particles, RunsRepeatAndLeaveTheGameRandomAlone) {
    auto snapshot = [&] {
        fx("Puff").play();
        seconds(0.2);
        std::vector<float> xs;
        for (const auto& p : fx("Puff").particles()) xs.push_back(p.position.x);
        return xs;
    };
    engine::Random untouched(rt->random());
    auto first = snapshot();
    EXPECT_EQ(rt->random().next(), untouched.next());
    // The next run, from boot, sees the same puff.
    rt.reset();
    rt = std::make_unique<engine::Runtime>(engine::RuntimeConfig{dir, "Main", 1});
    load("Main");
    EXPECT_EQ(snapshot(), first);
}

TEST_F(Particles, SceneFieldsAndOperations) {
    for (const char* op : {"Play", "Stop", "Clear"}) EXPECT_NE(ParticleEffect::staticClass().op(op), nullptr) << op;
    writeFile("Bad.scene", R"({ "scene": "Bad", "objects": [ { "name": "E", "components": [
      { "class": "ParticleEffect", "shape": "ring" } ] } ] })");
    load("Bad");
    EXPECT_TRUE(log.contains("ParticleEffect.shape"));
    EXPECT_TRUE(log.contains("found \"ring\""));
}

}  // namespace
