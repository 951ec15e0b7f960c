#pragma once

#include <cstdint>

// The channel set of the channel commands run without parameters (key copy, mirror, cycle
// maker): the Transform window's channel selection (bit i for channel i: 0 to 8 move, rotate and
// scale X, Y, Z, 9 to 12 the IK and foot angles, 13 and 14 the blendshape channels, 15 the field
// of view, 16 space switching). The window is the root control's child named "TRANSFORM"; while it
// is not open every channel is selected, as in a window just opened.
uint32_t TransformWindowChannelMask();

// Every channel bit, the selection of a new Transform window.
constexpr uint32_t kAllTransformChannels = 0xFFFFFFFFu;
