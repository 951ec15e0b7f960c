#pragma once

#include <cstdint>

// A window that holds a channel selection (bit i for channel i: 0 to 8 move, rotate and scale X,
// Y, Z, 9 to 12 the IK and foot angles, 13 and 14 the blendshape channels, 15 the field of view, 16
// space switching): the Transform window. The channel commands run without parameters read it
// through this interface, found among the root control's children by the window's name.
class CChannelSelectionHolder {
 public:
  CChannelSelectionHolder() = default;
  CChannelSelectionHolder(const CChannelSelectionHolder&) = delete;
  CChannelSelectionHolder& operator=(const CChannelSelectionHolder&) = delete;
  virtual ~CChannelSelectionHolder() = default;

  virtual uint32_t GetChannelSelection() const = 0;
};
