/*
 * Gives the animated camera a chosen picture ratio and clip planes held in members, so zooming
 * does not change its depth range. The overridden plane methods feed the projection that the
 * parent class builds, while GetRatio looks up the stored index and orientation in a table.
 */
#include "scene/CameraAnimated.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Controller3D.h"

POM_DATA_OBJECT_CLASS(CCameraAnimated, CCamera, "Camera Animated", 0x80, "Camera");
POM_MEMBER(CCameraAnimated, Ratio, _ratioIndex, 0);
POM_MEMBER(CCameraAnimated, Mode, _mode, 0);
POM_MEMBER(CCameraAnimated, NearClipPlane, _nearClipPlane, 0);
POM_MEMBER(CCameraAnimated, FarClipPlane, _farClipPlane, 0);

float CCameraAnimated::RatioValue(int32_t index, bool portrait) {
  static const float landscape[7] = {3.5555556f, 2.3333333f, 2.f, 1.7777778f, 1.6f, 1.3333334f, 1.f};
  // Reciprocals of the landscape entries: index 3 is 1.7777778 there and 0.5625 here.
  static const float upright[7] = {0.28125f, 0.42857143f, 0.5f, 0.5625f, 0.625f, 0.75f, 1.f};
  if (index < 0 || index > 6) return 1.f;
  return portrait ? upright[index] : landscape[index];
}

CCameraAnimated::CCameraAnimated() {
  SetMemberValue(this, __Ratio, 3);
  SetMemberValue(this, __Mode, 0);
  SetMemberValue(this, __NearClipPlane, 15.f);
  SetMemberValue(this, __FarClipPlane, 30000.f);
}

CCameraAnimated::~CCameraAnimated() = default;

bool CCameraAnimated::HasLookAtTargetConstraint() const {
  const CController3D* constraint = GetConstraint();
  return constraint && constraint->IsLookAtTarget();
}

// The argument is ignored, so the normal and reference projections share the same planes.
float CCameraAnimated::ComputeNearClipPlane(bool) const {
  return _nearClipPlane;
}

float CCameraAnimated::ComputeFarClipPlane(bool) const {
  return _farClipPlane;
}

float CCameraAnimated::GetRatio() const {
  return RatioValue(_ratioIndex, _mode == 1);
}
