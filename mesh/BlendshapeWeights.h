#pragma once

#include <vector>

// The weights a blendshape channel gives its targets for one channel value.
namespace blendshapeweights {

// A target placed along a channel: its position and its slot in the mesh's target list.
struct Placement {
  float position = 0.f;
  unsigned target = 0;
};

// Adds to `influences` (indexed by target slot; slots outside it are ignored) the weights that
// value `v` gives the channel's placements: the neighbours below and above v among the placements
// and an implicit neutral entry at 0 (later entries win ties, the neutral one last) share 1 in
// proportion to their nearness; a value on a position gives it 1; a neighbour beyond [-1, 1] counts
// as missing, so a value past the outermost target in range gives that target 1.
void AddChannelWeights(float v, const std::vector<Placement>& placements, std::vector<float>& influences);

}  // namespace blendshapeweights
