// The animated camera's target, its navigation through the transform core, and its editing: the
// right-click lock toggle, copies, deletion and the orientation kept while its target aims it.
#include "scene/CameraAnimated.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/text/LocalString.h"
#include "cameras/ActionAddCameraAnimated.h"
#include "cameras/CameraTarget.h"
#include "rig/ActionToggleIKLock.h"
#include "rig/HideJointForLooker.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"
#include "views/ActionTransformAxis.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

// "Couldn't delete %1 because its corresponding target was not selected too".
constexpr uint32_t kTextTargetNotSelected = 931;
// The roll of a tilt drag per pixel.
constexpr float kTiltRadiansPerPixel = 0.005f;

}  // namespace

CController3D* CCameraAnimated::GetCameraTarget() {
  CController3D* constraint = GetConstraint();
  return constraint && constraint->IsKindOf(CCameraTarget::ClassReg()) ? constraint : nullptr;
}

void CCameraAnimated::OnTilt(long step) {
  const float angle = static_cast<float>(step) * kTiltRadiansPerPixel;
  CActionTransformAxis transient;
  transient.TransformFromTransMat(scenedocument::SceneOf(this), CActionTransformBase::KindRotate,
                                  CActionTransformBase::OrientationLocal, 0,
                                  glm::rotate(Mat4f(1.f), angle, Vec3f(0.f, 0.f, 1.f)),
                                  CActionTransformBase::RotateXYZ, this, nullptr, false, nullptr, true);
  AfterNavigation();
}

bool CCameraAnimated::OnRButtonDown(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) {
  if (auto* target = static_cast<CControllerIK*>(GetCameraTarget()))
    if (CUserActionManager* manager = CUserActionManager::GetOrNot())
      manager->ExecuteAction(CActionToggleIKLock::ActionInfo,
                             CParamList(1, new CParameterDirect<CControllerIK*>(target)), nullptr);
  return true;
}

void CCameraAnimated::OnAfterCopy(const CDataObject* source) {
  CCamera::OnAfterCopy(source);
  // A copy still pointing at the original's target has none of its own.
  CController3D* target = GetCameraTarget();
  if (target && target->GetChainRootObject() == this) return;
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(CHideJointForLooker::ClassReg())) {
      CActionAddCameraAnimated::AddCameraTarget(this, static_cast<CHideJointForLooker*>(child));
      return;
    }
}

QString CCameraAnimated::GetCantDeleteMessage() const {
  const QString text = CLocalString(kTextTargetNotSelected);
  return text.arg(GetName().GetName());
}

void CCameraAnimated::InitParametersForOrientationPreservationInAnimationModeForFabrikSolve() {
  if (CSpinnerDialog::GetMRSMode() != 0) return;
  const CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  if (!spinner || !(spinner->GetOptionsArray()[0].Flags & SpinnerModeOptions::FlagWorld)) return;
  auto* target = static_cast<CCameraTarget*>(GetCameraTarget());
  if (!target || !target->OverrideInterpolate()) return;
  _savedOrientationMatrix = GetCurrentGTT().matrix;
  _preserveOrientation = true;
}

void CCameraAnimated::ClearParametersUsedForOrientationPreservationInAnimationModeForFabrikSolve() {
  _preserveOrientation = false;
}
