// The image icons, drawn as vector shapes into the largest square centred in a
// rectangle. Each is drawn in one colour (the coin in its own golds, tinted by
// it), with details in a darker shade of it or left as gaps, so an icon on any
// button shows the button through its gaps.
#pragma once

#include "engine/math.h"
#include "engine/ui/icon.h"
#include "engine/ui/rect_layout.h"
#include "render/gl/vector_painter.h"

namespace engine::gfx {

void drawIcon(VectorPainter& paint, Icon icon, const PixelRect& rect, Color color);

}  // namespace engine::gfx
