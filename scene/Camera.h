#pragma once

#include "scene/CameraBase.h"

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
  // The inverse of an orthonormal look-at frame rebuilt from the camera's global matrix at `frame`
  // (GlobalMatrixAtFrame).
  Mat4f ComputeViewMatrix(bool reference, int frame) override;
  // Right-handed perspective of GetFOV, with the aspect of the current layout's view that shows
  // the camera (else of the render manager's viewport; 1 when that is empty).
  Mat4f ComputeProjMatrix(bool reference, int frame) override;
  bool IsPerspective() const override { return true; }

  // Moves the eye toward its pivot (the target point, or with `aroundSelection` the last selected
  // 3D object when it lies more than 1 unit away) or away from it, keeping the orientation; the
  // distance to the pivot becomes the new "_targetDistance". The eye never reaches nor passes the
  // pivot: the distance stays within [1e-5, 1e6].
  void OnZoom(long step, bool aroundSelection) override;
  // Moves the eye in its view plane so that the pivot (the target point, or with `aroundSelection`
  // the last selected 3D object other than the camera) follows the cursor in the focused view.
  // Nothing without a focused view or where the pivot does not project to a finite width.
  void OnPan(long dx, long dy, bool aroundSelection) override;
  // Moves the eye, orientation kept, so that its target point becomes `point`.
  void CenterOnPoint(const Vec4f& point, CPomeliaView* view) override;
  // The unit vector from the gizmo's position to the eye; false when they coincide.
  bool GetGizmoToCamVector(const Mat4f& gizmo, Vec4f& out) override;
  // The whole ground grid, unrotated, when the grid is on.
  bool GetGridMatrix(bool gridOn, Mat4f& out, bool& groundOnly) override;
  // `reference` with x and y of `position`: the point keeps its depth along Z.
  bool ComputeSnapPosition(unsigned mask, const Vec4f& position, const Vec4f& reference, Vec4f& out) override;
  // A perspective view snaps onto the origin only: all three axes snapped put `vector` there (state
  // 7); otherwise the state is 0 unless `mask` shares a bit with `axis`, and then the coordinate
  // the snapped axes call for is cleared. Always decides.
  bool AvoidAnyNonOriginSnap(unsigned mask, int axis, Vec4f& vector, unsigned& outMask) override;
  // All three axes, or the Y or Z axis.
  bool MustSnap(unsigned mask) override;

  // The new eye position of a zoom by `step` of an eye at `eye` whose offset to its pivot is
  // `offset`, and the new distance to the pivot; false when the offset is not finite. Pure.
  static bool ZoomEye(const Vec3f& eye, const Vec3f& offset, long step, Vec3f& newEye, float& newDistance);

  // The look-at rebuild of the view matrix for a camera whose global matrix is `global` and whose
  // target lies `distance` ahead; pure, for tests and for the animated camera.
  static Mat4f LookAtViewMatrix(const Mat4f& global, float distance, bool reference);
  // The standard right-handed perspective matrix.
  static Mat4f PerspectiveMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane);

 private:
  float _ratio = 1.f;
};
