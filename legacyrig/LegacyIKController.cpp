#include "legacyrig/LegacyIKController.h"

#include "app/services/LogProgressManager.h"
#include "legacy/AnimUpgrade.h"
#include "legacyrig/LegacyReverseFoot.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/ControllerIK.h"

POM_DATA_OBJECT_CLASS(CIKController, CController3D, "IKControllerOld", 0x10B0, "IK");
POM_MEMBER(CIKController, String, _string, 0);
POM_MEMBER(CIKController, Parents, _parents, 0);
POM_MEMBER(CIKController, DecoratorAxis, _decoratorAxis, 0);

POM_DATA_OBJECT_CLASS(CIKControllerForRF, CIKController, "IKControllerForRF", 0x3000, "IK");
POM_MEMBER(CIKControllerForRF, ReverseFootController, _reverseFootController, 0);
POM_MEMBER(CIKControllerForRF, Index, _index, 0);

CIKController::CIKController() = default;
CIKController::~CIKController() = default;
CIKControllerForRF::CIKControllerForRF() = default;
CIKControllerForRF::~CIKControllerForRF() = default;

void CIKController::UpdateAvailableTrackMask(uint32_t& mask) const {
  mask &= 0x23Fu;
}

void CIKController::TransferToVKController_AC_to_V2000() {
  CObject3D* root = nullptr;
  CObject3D* end = nullptr;
  for (size_t i = 0; i < _string.GetCount(); ++i)
    if (CObject3D* object = _string.GetAt(i)) {
      if (!root) root = object;
      end = object;
    }
  if (!root) {
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("The IK controller \"%1\" has no chain and is left out.").arg(GetName().GetName()),
        CLogProgressManager::LogWarning, true);
    return;
  }
  CControllerIK* controller = CControllerIK::Create_();
  controller->SetParent(GetParent());
  controller->Init(root, end);
  // Init names the controller after the chain end; the document's own name, axis and matrix win.
  SetMemberValue(controller, CDataObject::__Name, GetName());
  SetMemberValue(controller, CControllerIK::__DecoratorAxis, _decoratorAxis);
  SetMemberValue(controller, CObject3D::__LTM, GetLTM());
  controller->CopyPoseMatricesFrom_AC(this);
  TranslateAllTracksToVK_AC_to_V2000(*this, controller);
}
