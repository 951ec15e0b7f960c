#pragma once

#include "objectmodel/Colors.h"

// The hue (degrees) of layer colour `index` >= 1: the fractional part of sin(index) + 0.618034...
// times 360, keeping the sign of that sum (index 4 gives about -49.96).
float StackColorHue(unsigned index);

// The colour of a new layer created as the `index`-th: `firstLayer` (the interface's first-layer
// grey) for 0, otherwise the hue of StackColorHue at saturation 0.5 and lightness 0.55, opaque.
RGBAi GenerateStackColorValue(unsigned index, const RGBAi& firstLayer);
