// How well a colour reads against another, as the web's accessibility
// guidelines measure it: the ratio of their relative luminances, each plus
// 0.05, from 1 (the same) to 21 (black on white). Text needs 4.5 against what
// it sits on, large bold text 3. Colours are taken as sRGB, as scene files
// write them; alpha is ignored (blend a see-through colour over its backdrop
// with `over` first).
#pragma once

#include "engine/math.h"

namespace engine {

// 0 for black to 1 for white.
float relativeLuminance(Color c);
float contrastRatio(Color a, Color b);
// `top` drawn over an opaque `below`, as the widgets' blending draws it.
Color over(Color top, Color below);

}  // namespace engine
