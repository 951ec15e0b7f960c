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

namespace {

// While controllers are converted, setting up a chain does not invalidate the watchers of every
// controller of the scene (a walk of the whole document per controller): the upgrade does it once
// after the conversion (TouchWatchersAfterConversion).
class WatchersUntouched {
 public:
  WatchersUntouched() : _was(CControllerIK::_sDoNotUpdateWatcheds) {
    CControllerIK::_sDoNotUpdateWatcheds = true;
  }
  ~WatchersUntouched() { CControllerIK::_sDoNotUpdateWatcheds = _was; }
  WatchersUntouched(const WatchersUntouched&) = delete;
  WatchersUntouched& operator=(const WatchersUntouched&) = delete;

 private:
  const bool _was;
};

}  // namespace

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
  {
    const WatchersUntouched untouched;
    controller->Init(root, end);
  }
  controller->InvalidateMember(CControllerIK::__Watcheds);
  // Init names the controller after the chain end; the document's own name, axis and matrix win.
  SetMemberValue(controller, CDataObject::__Name, GetName());
  SetMemberValue(controller, CControllerIK::__DecoratorAxis, _decoratorAxis);
  SetMemberValue(controller, CObject3D::__LTM, GetLTM());
  controller->CopyPoseMatricesFrom_AC(this);
  TranslateAllTracksToVK_AC_to_V2000(*this, controller);
}
