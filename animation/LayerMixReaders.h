#pragma once

#include "scene/CameraFOVReader.h"

#include <vector>

class CAnimStack;

// What layer mixing reads of the tracks that are not move/rotate/scale tracks, and of the objects
// they animate. The track classes of blendshape controllers and animated cameras implement these
// beside CAnimTrackBase, and the objects beside CObject3D; CLayerMixFn finds them by cross-casting
// the object's track in a layer (CObject3D::GetTrack) and the object itself, so a track of another
// kind contributes nothing to these mixes.

// The two axis values of a blendshape controller, as a key holds them and as the layers mix them.
struct BlendshapeAxisValues {
  float values[2] = {0.f, 0.f};
};

// A blendshape controller's track in one layer.
class BlendshapeTrackReader {
 public:
  virtual ~BlendshapeTrackReader() = default;
  // The axis values of key `key` (below the track's key count): axis 0 then axis 1; empty when the
  // key holds none.
  virtual std::vector<float> GetKeyValues(unsigned key) const = 0;
  // The track's interpolated axis values at `frame` in its layer `stack` (the layer's loop applied).
  virtual std::vector<float> GetInterpolValues(const CAnimStack* stack, int frame) = 0;
};

// A blendshape controller: the range its channels allow on each axis.
class BlendshapeAxisLimits {
 public:
  virtual ~BlendshapeAxisLimits() = default;
  // `value` limited to the range the controller's channels on axis `axis` (0 or 1) allow.
  virtual float LimitAxisValue(unsigned axis, float value) const = 0;
};

// An animated camera's track in one layer.
class CameraFOVTrackReader {
 public:
  virtual ~CameraFOVTrackReader() = default;
  // True when the track's field-of-view channel is disabled (it is in every additive layer).
  virtual bool IsFOVChannelDisabled() const = 0;
  // The field of view key `key` (below the track's key count) holds, -1 when it holds none.
  virtual float GetKeyFOV(unsigned key) const = 0;
};
