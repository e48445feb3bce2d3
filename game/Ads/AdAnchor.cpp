/*
 * Reads a ScreenAnchor field from its word in scene data by casting the word's list position to
 * the enum.
 */
#include "Ads/AdAnchor.h"

#include "engine/ui/ui_root.h"

namespace engine {

// The words follow the order of ScreenAnchor.
void FieldCodec<ScreenAnchor>::read(const FieldSource& v, ScreenAnchor& out, LoadContext&) {
    // The list runs row by row, so "centred" is 4 and "bottomRight" is 8.
    out = static_cast<ScreenAnchor>(detail::readChoice(v, {"topLeft", "topCentre", "topRight", "centreLeft", "centred",
                                                           "centreRight", "bottomLeft", "bottomCentre",
                                                           "bottomRight"}));
}

}  // namespace engine
