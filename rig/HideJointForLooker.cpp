#include "rig/HideJointForLooker.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CHideJointForLooker, CJoint, "CHideJointForLooker", 0x2F14, "");

namespace {

// "Flags" bit the hidden joints carry beside their cleared visible bit.
constexpr uint32_t kHiddenJointFlag = 0x80;

}  // namespace

CHideJointForLooker::CHideJointForLooker() {
  ModifyFlags(kHiddenJointFlag, CObject3D::FlagVisible);
}

CHideJointForLooker::~CHideJointForLooker() = default;

void CHideJointForLooker::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CJoint::OnRefDeleted(reference, target);
  // Erase does nothing while the joint is itself being destroyed.
  Erase();
}
