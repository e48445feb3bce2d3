// Scene files name a banner or MREC anchor by word: "topLeft", "topCentre",
// "topRight", "centreLeft", "centred", "centreRight", "bottomLeft",
// "bottomCentre" or "bottomRight".
#pragma once

#include "engine/class_info.h"
#include "engine/services/ad_service.h"

namespace engine {

template <>
struct FieldCodec<ScreenAnchor> {
    static void read(const FieldSource& v, ScreenAnchor& out, LoadContext& ctx);
};

}  // namespace engine
