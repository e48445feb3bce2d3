#include "Scripts/Tamsel_Splash.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "Scripts/LoadingBar.h"
#include "Scripts/SavedProgress.h"
#include "engine/runtime.h"

ENGINE_REGISTER(Tamsel_Splash, engine::Behaviour) {
    c.field("privacyPolicy", &Tamsel_Splash::privacyPolicy);
    c.field("Loadingimage", &Tamsel_Splash::Loadingimage);
    c.field("waitTime", &Tamsel_Splash::waitTime);
    c.op("Accept", &Tamsel_Splash::Accept);
    c.op("Reject", &Tamsel_Splash::Reject);
}

void Tamsel_Splash::onStart() { startRoutine(LoadScene(waitTime)); }

void Tamsel_Splash::Accept() {
    privacyPolicy->setActive(false);
    saved::setFlag(saved::Privacy);
    startRoutine(LoadScene(waitTime));
}

void Tamsel_Splash::Reject() { engine::Runtime::current().quit(); }

// Despite its name it loads nothing: it only fills the bar, starting over while
// it finds the bar not full after its ramp.
engine::Routine Tamsel_Splash::LoadScene(float fillTime) {
    // A zero fill time would divide by zero every frame and never fill.
    if (!(fillTime > 0) || !std::isfinite(fillTime))
        throw std::invalid_argument("Tamsel_Splash.waitTime must be more than 0 seconds, not " +
                                    std::to_string(fillTime));
    RoutineClock clock;
    while (Loadingimage->fill() <= 0.99f) {
        float timer = 0;
        while (timer <= fillTime) {
            timer += clock.tick();
            Loadingimage->setFill(timer / fillTime);
            co_await engine::endOfFrame();
        }
    }
}
