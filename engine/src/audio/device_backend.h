// The output a window run plays through: the machine's audio device. The audio
// system drops it for silence when the device does not open, so a machine
// without sound still plays the game.
#pragma once

#include <memory>

#include "engine/audio/audio_backend.h"

namespace engine {
class Runtime;
}

namespace engine::audio {

std::unique_ptr<AudioBackend> makeDeviceBackend();

// Switches the runtime's audio system to the device (or leaves it silent when
// there is none).
void useDeviceSound(Runtime& runtime);

}  // namespace engine::audio
