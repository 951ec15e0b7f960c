#pragma once

#include "scene/Camera.h"

class CAnimStack;
struct RGBAi;

// A perspective camera the user animates: the views that show it keep its picture's aspect ratio
// ("Ratio" in the orientation of "Mode") and its clip planes are its own.
class CCameraAnimated : public CCamera {
  POM_DATA_OBJECT(CCameraAnimated)

 public:
  // Index into the ratio table: 0 32/9, 1 21/9, 2 18/9, 3 16/9, 4 16/10, 5 4/3, 6 1/1.
  static CMemberStructAtom<int32_t> __Ratio;
  // 0 landscape, 1 portrait.
  static CMemberStructAtom<int32_t> __Mode;
  static CMemberStructAtom<float> __NearClipPlane;
  static CMemberStructAtom<float> __FarClipPlane;

  // Width over height of ratio `index` in landscape (`portrait` false) or portrait; 1 for an index
  // outside 0 to 6.
  static float RatioValue(int32_t index, bool portrait);

  CCameraAnimated();
  ~CCameraAnimated() override;

  float ComputeNearClipPlane(bool reference) const override;
  float ComputeFarClipPlane(bool reference) const override;
  float GetRatio() const override;
  bool KeepsRatio() const override { return true; }
  bool CanZoomWithWheel() const override { return false; }
  bool IsAnimatedCamera() const override { return true; }
  // Whether the camera's "Constraint" is a look-at target (the camera then turns toward it).
  bool HasLookAtTargetConstraint() const override;
  bool RecordsCameraMoves() const override { return true; }
  // Rolls the camera by `step` x 0.005 radian about its viewing (Z) axis through the transform
  // engine's rig path; a keyed camera (animation context) is left as it is.
  void OnTilt(long step) override;
  bool HasFOVChannel() const override { return true; }
  bool NeedsSceneUniqueName() const override { return true; }
  int GetDefaultTangentType() const override { return 3; }

  // ---- Drawing (cameras/CameraAnimatedDrawing.cpp) ----
  // The body (the interface's camera mesh, 15 units long whatever the camera's scale) in grey, white
  // when selected, or in the theme's colours while its target aims it; its ghosts; its frustum
  // while ShowFrustrum. Nothing while a view looks through the camera.
  void Render() override;
  // One pick identifier for the whole body; none while a view looks through the camera.
  void RenderPick(unsigned& counter, const CElementPredicate* elements) override;
  // The body where the camera stands at `frame` of `stack`'s animation, in `colour` at `alpha`.
  void RenderGhost(float alpha, const RGBAi& colour, int frame, CAnimStack* stack);
  // Whether the frustum shows: the camera is the last selected object and the properties window is
  // the active dialog.
  bool ShowFrustrum() const;

 private:
  int32_t _ratioIndex = 3;
  int32_t _mode = 0;
  float _nearClipPlane = 15.f;
  float _farClipPlane = 30000.f;
};
