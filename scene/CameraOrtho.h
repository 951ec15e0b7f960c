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

  // The orthographic projection of a view `height` units high with `aspect` width over height.
  static Mat4f OrthographicMatrix(float height, float aspect);

 private:
  float _centimetersInHeight = 500.f;
  float _worldOffsetX = 0.f;
  float _worldOffsetY = 0.f;
};
