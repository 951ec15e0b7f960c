#pragma once

#include "animation/MRSTrackEvaluation.h"

class CAnimStack;
class CAnimTrackMRS;

// The evaluation inputs of `track` in its layer `stack`: the layer's times and loop flag, the key
// values, the keys' spaces, the tangent mode words and the stored tangents. Missing keys, tangents or
// tangent lists read as identity values and default modes.
MRSTrackData ReadMRSTrackData(const CAnimTrackMRS& track, const CAnimStack& stack);

// The track's value at `frame` in `stack`, its tangents recomputed and its frames built from the
// keys: frames outside the layer wrap in a looping layer and hold the end keys otherwise. A layer
// without a frame (a single entry) gives key 0's value, a track without keys the identity.
CMRSKey EvaluateMRSTrackAt(const CAnimTrackMRS& track, const CAnimStack& stack, int frame);
