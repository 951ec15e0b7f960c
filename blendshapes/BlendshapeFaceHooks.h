#pragma once

#include <vector>

// What applying a stored face asks of the Spinner, whose folder sits beside this one: a slot the
// views install at static initialisation.
struct CBlendshapeFaceHooks {
  // Fills `zones` with the pushed state of the Spinner's four face quadrants (upper left, upper
  // right, lower left, lower right); leaves it empty while the Spinner is closed. Unset: empty (a
  // stored face then writes no controller).
  void (*selectedBlendshapeZones)(std::vector<bool>& zones) = nullptr;
};

// The installed slots (installed during static initialisation, read on the thread that runs the
// commands).
CBlendshapeFaceHooks& BlendshapeFaceHooks();
