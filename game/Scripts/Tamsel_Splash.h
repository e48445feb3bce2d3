// The splash screen: a bar that fills while the game starts and the privacy
// notice. The bar is only something to watch; the ad facade's start-up routine
// leaves this scene whatever the bar or the notice show.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/image.h"

class Tamsel_Splash : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Splash)
public:
    Tamsel_Splash() = default;

    engine::Ref<engine::Object> privacyPolicy;  // the notice with its accept and reject buttons
    engine::Ref<engine::FillImage> Loadingimage;
    float waitTime = 7;  // seconds the bar takes to fill; above 0

    void onStart() override;

    // Hides the notice, remembers the consent and runs the bar again beside any
    // fill still running (both then drive the same bar).
    void Accept();
    // Quits the game; nothing is written.
    void Reject();

private:
    engine::Routine LoadScene(float fillTime);
};
