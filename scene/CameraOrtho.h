#pragma once

#include "scene/CameraBase.h"

// The orthographic camera of the six axis views (Front, Back, Right, Left, Top, Bottom). It looks
// along its own -Z axis and shows "CentimetersInHeight" world units from the bottom to the top of
// the view.
class CCameraOrtho : public CCameraBase {
  POM_DATA_OBJECT(CCameraOrtho)

 public:
  static CMemberStructAtom<float> __CentimetersInHeight;
  // Stored only.
  static CMemberStructAtom<float> __WorldOffsetX;
  static CMemberStructAtom<float> __WorldOffsetY;

  // The local matrices of the six axis cameras, by CameraId 0 to 5: Front identity, Back pi about
  // Y, Right +pi/2 about Y, Left -pi/2 about Y, Top -pi/2 about X, Bottom +pi/2 about X.
  static const Mat4f _sCameraMatrices[6];
  // The grid of each axis camera, by CameraId: Front and Back in the XY plane (pi/2 about X), Right
  // and Left in the YZ plane (pi/2 about Z), Top and Bottom on the ground.
  static const Mat4f _sGridOrientations[6];
  // The entry `cameraId` of _sCameraMatrices; the identity outside 0 to 5.
  static const Mat4f& CameraMatrix(int cameraId);

  CCameraOrtho();
  ~CCameraOrtho() override;

  float GetCentimetersInHeight() const { return _centimetersInHeight; }

  bool IsProjMatrixDirty() const override { return _projDirty; }
  // The inverse of the camera's global matrix.
  Mat4f ComputeViewMatrix(bool reference, int frame) override;
  // Height "CentimetersInHeight" (2 for the reference), width from the render manager's viewport
  // aspect; depth -1000 to 1000 around the camera plane.
  Mat4f ComputeProjMatrix(bool reference, int frame) override;
  bool IsOrthographic() const override { return true; }
  // Scales "CentimetersInHeight" by 0.995 per pixel of `step` (larger for a positive step), kept
  // within [1e-5, 1e6]. With `aroundSelection` the last selected 3D object keeps its place in the
  // focused view: the camera moves in its view plane. Nothing for a height that is not a number.
  void OnZoom(long step, bool aroundSelection) override;
  // Moves the camera in its view plane so that the scene follows the cursor in the focused view.
  // Nothing without a focused view.
  void OnPan(long dx, long dy, bool aroundSelection) override;

  // The offset along the camera's X and Y axes that keeps a point at normalised device position
  // `ndc` still when the view height goes from `oldHeight` to `newHeight` in a view of `aspect`
  // width over height. Pure.
  static Vec2f ZoomShift(const Vec2f& ndc, float oldHeight, float newHeight, float aspect);

  // Front and Back draw none.
  bool DrawGridDirectionTriangle() override { return GetCameraId() > 1; }
  // Shifts the camera in its view plane so that `point` comes to the centre of `view`.
  void CenterOnPoint(const Vec4f& point, CPomeliaView* view) override;
  // The camera's Z axis: the gizmo faces the view plane.
  bool GetGizmoToCamVector(const Mat4f& gizmo, Vec4f& out) override;
  // With the grid on, the grid of the camera's axis. Without, the central lines of the ground grid
  // (`groundOnly`), except in the Top and Bottom views and while the heads-up display is hidden.
  bool GetGridMatrix(bool gridOn, Mat4f& out, bool& groundOnly) override;
  // Front and Back look along Z, Right and Left along X, Top and Bottom along Y.
  bool IsAxisParallelToCameraDirection(unsigned axis) override;
  // `position` with the depth of `reference` (z, and y too in the Top and Bottom views); the Right
  // and Left views refuse.
  bool ComputeSnapPosition(unsigned mask, const Vec4f& position, const Vec4f& reference, Vec4f& out) override;
  // All three axes; otherwise the Y or Z axis, except in the Right and Left views.
  bool MustSnap(unsigned mask) override;

  // The orthographic projection of a view `height` units high with `aspect` width over height.
  static Mat4f OrthographicMatrix(float height, float aspect);

 private:
  float _centimetersInHeight = 500.f;
  float _worldOffsetX = 0.f;
  float _worldOffsetY = 0.f;
};
