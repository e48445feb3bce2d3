/*
 * Each step is forwarded to the runtime's services: going away writes out the preference store, if
 * there is one, before suspending the audio; coming back only lifts that suspension.
 */
#include "app/background.h"

#include "engine/audio/audio_system.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"

namespace engine::app {

void enterBackground(Runtime& runtime) {
    if (runtime.services().prefs) {
        runtime.services().prefs->save();
        runtime.services().prefs->flush();
    }
    runtime.system<AudioSystem>().setSuspended(true);
}

void leaveBackground(Runtime& runtime) { runtime.system<AudioSystem>().setSuspended(false); }

}  // namespace engine::app
