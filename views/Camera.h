#pragma once

#include "views/CameraBase.h"

// The perspective camera. A new one sits "_targetDistance" from the origin, 30 degrees above the
// ground, looking at the origin, turned 0.2 radian about the world Y axis.
class CCamera : public CCameraBase {
  POM_DATA_OBJECT(CCamera)

 public:
  // Stored only.
  static CMemberStructAtom<float> ___ratio;

  CCamera();
  ~CCamera() override;

  // Near and far clip planes: 0.005 and 50 times "_targetDistance"; 0.02 and 200 for the
  // reference matrices.
  virtual float ComputeNearClipPlane(bool reference) const;
  virtual float ComputeFarClipPlane(bool reference) const;

  bool IsProjMatrixDirty() const override { return _projDirty; }
  // The inverse of an orthonormal look-at frame rebuilt from the camera's global matrix.
  Mat4f ComputeViewMatrix(bool reference, int frame) override;
  // Right-handed perspective of GetFOV, with the aspect of the current layout's view that shows
  // the camera (else of the render manager's viewport; 1 when that is empty).
  Mat4f ComputeProjMatrix(bool reference, int frame) override;
  bool IsPerspective() const override { return true; }

  // The look-at rebuild of the view matrix for a camera whose global matrix is `global` and whose
  // target lies `distance` ahead; pure, for tests and for the animated camera.
  static Mat4f LookAtViewMatrix(const Mat4f& global, float distance, bool reference);
  // The standard right-handed perspective matrix.
  static Mat4f PerspectiveMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane);

 private:
  float _ratio = 1.f;
};
