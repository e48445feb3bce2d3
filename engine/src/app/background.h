// The game sent to the background and brought back (a browser tab switched
// away or closed, the driver's `hidden on`): what goes with it beside the host
// stopping its frames. The time scale is left alone: the game is held where it
// is, not paused by its own rules, and goes on exactly there.
#pragma once

namespace engine {
class Runtime;
}

namespace engine::app {

// Saves the store and waits for it to be kept (a closed tab may never run
// another line), and holds every sound where it is.
void enterBackground(Runtime& runtime);
// Lets the sounds go on from where they were held.
void leaveBackground(Runtime& runtime);

}  // namespace engine::app
