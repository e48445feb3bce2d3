// A scene event that passes a number along, such as a slider's new value.
//
// Scene files configure it like any scene event. When it fires, every binding
// whose operation takes a float receives the number passed to invoke(), so such
// a binding needs no argument in the file. Bindings of operations with other argument
// types keep what the file gave them, so a binding can also hand over the
// slider's own object and let the operation read the value from it.
//
// Code listens with listen(owner, fn). A listener lives as long as its owner:
// once the owner is destroyed it is dropped, so a capture of the owner never
// outlives it. An error inside a listener is logged against its owner and the
// others still run.
#pragma once

#include <functional>
#include <vector>

#include "engine/class_info.h"
#include "engine/handle.h"
#include "engine/scene_event.h"

namespace engine {

class FloatEvent {
public:
    using Listener = std::function<void(float)>;

    SceneEvent bindings;

    void listen(Component& owner, Listener listener);
    void clearListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    void invoke(float value);

private:
    struct Entry {
        Ref<Component> owner;
        Listener call;
    };
    std::vector<Entry> listeners_;
};

template <>
struct FieldCodec<FloatEvent> {
    static void read(const FieldSource& v, FloatEvent& out, LoadContext& ctx) {
        ctx.resolveEventPassing(v, out.bindings, ArgType::Float);
    }
};

}  // namespace engine
