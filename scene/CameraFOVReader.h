#pragma once

class CAnimStack;

// An animated camera: its field of view interpolated in one layer. Layer mixing (CLayerMixFn) finds
// it by cross-casting the animated object; it is declared with the scene's objects so that the
// camera classes can implement it.
class CameraFOVReader {
 public:
  virtual ~CameraFOVReader() = default;
  // The camera's interpolated field of view at `frame` in `stack`.
  virtual float GetInterpolValueFOV(const CAnimStack* stack, int frame) = 0;
};
