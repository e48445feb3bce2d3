/*
 * Moves a runner by the charge in a fill bar. fillBar adds charge and SEtBtn tracks the button;
 * each racing frame with the button up drains the bar and decides whether he moves, and a held
 * button freezes that decision.
 */
#include "Scripts/Tamsel_CharacterRuuner.h"

#include "Scripts/Tamsel_RunnerMager.h"
#include "engine/object.h"
#include "engine/time.h"

ENGINE_REGISTER(Tamsel_CharacterRuuner, engine::Behaviour) {
    c.field("speed", &Tamsel_CharacterRuuner::speed);
    c.field("fill", &Tamsel_CharacterRuuner::fill);
    c.field("pressed", &Tamsel_CharacterRuuner::pressed);
    c.field("move", &Tamsel_CharacterRuuner::move);
    c.op("fillBar", &Tamsel_CharacterRuuner::fillBar);
    c.op("SEtBtn", &Tamsel_CharacterRuuner::SEtBtn);
}

namespace {

bool racing() {
    Tamsel_RunnerMager* race = Tamsel_RunnerMager::instance.get();
    return race && race->play;
}

}  // namespace

void Tamsel_CharacterRuuner::onStart() {
    anim = object().get<engine::AnimationController>();
    // Kept because speed grows while running and has to fall back to this when the bar runs dry.
    startVal = speed;
}

void Tamsel_CharacterRuuner::onFrame() {
    if (!racing()) return;
    const float dt = engine::time::delta();
    // While the button is held, and just after a release, the bar keeps its charge
    // and the father keeps doing what he did.
    if (!pressed) {
        if (fill->fill() > 0) {
            // Drains 1 per second, so a charge of 0.5 carries him for about half a second.
            fill->setFill(fill->fill() - dt);
            move = true;
            anim->setBool("Run", true);
        } else {
            move = false;
            anim->setBool("Run", false);
            speed = startVal;
            if (startVal > 1) anim->setSpeed(1);
        }
    }
    if (move) {
        object().setPosition(object().position() + object().forward() * (speed * dt));
        speed += 0.1f * dt;
        // The animation keeps pace only above 1, so a slow run is not played in slow motion.
        if (speed > 1) anim->setSpeed(speed);
    }
}

void Tamsel_CharacterRuuner::fillBar(float value) {
    if (!racing()) return;
    if (fill->fill() <= 1) fill->setFill(fill->fill() + value);
}

// A press counts at once, a release only after fillwait's 0.2 seconds, so quick taps do not drain
// the bar in between.
void Tamsel_CharacterRuuner::SEtBtn(bool press) {
    if (press) pressed = true;
    else startRoutine(fillwait());
}

engine::Routine Tamsel_CharacterRuuner::fillwait() {
    co_await engine::waitSeconds(0.2);
    pressed = false;
}
