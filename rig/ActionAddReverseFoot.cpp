#include "rig/ActionAddReverseFoot.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/ArrayAccessor.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <cmath>
#include <vector>

CUserActionInfo<CActionAddReverseFoot> CActionAddReverseFoot::ActionInfo("CActionAddReverseFoot", 0);

namespace {

// Below this horizontal ankle -> ball length the foot has no forward direction.
constexpr float kMinimalFootLength = 1e-5f;
// The leg from hip to ball: hip, knee, ankle and ball at least.
constexpr unsigned kMinimalChain = 4;
// "Unable to set reverse foot due to vertical or null ankle-ball axis (last 2 joints)".
constexpr int kTextVerticalFoot = 1503;

bool IsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg());
}

void Warn(const QString& line) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(line, CLogProgressManager::LogWarning, true);
}

// The number of joints from `top` down to `bottom`, both included; 0 when `bottom` is not below
// `top` through joints alone or one of them is not one of a character's objects.
unsigned ChainLength(const CObject3D* top, const CObject3D* bottom) {
  unsigned count = 1;
  for (const CDataObject* object = bottom; object != top; object = object->GetParent()) {
    const CDataObject* parent = object->GetParent();
    if (!IsJoint(parent) || static_cast<const CObject3D*>(parent)->GetControllerIndex() == -1) return 0;
    ++count;
  }
  return count;
}

// Gives the new controller and its locators a track in every layer of the character's animations
// that animates one of the chain's joints; each key of the controller's tracks starts unlocked with
// the chain's rig keys as its reference records.
void AddTracks(CControllerReverseFoot* controller, CCharacter* character) {
  std::vector<CAnimStack*> stacks;
  character->GetChildrenOfKindRec(stacks);
  const CReferenceArray<CObject3D>& chain = controller->GetJointsString();
  for (CAnimStack* stack : stacks) {
    // The layers' track lists do not hold the new objects yet.
    stack->CleanTrackList();
    bool animatesChain = false;
    for (size_t i = 0; i < chain.GetCount() && !animatesChain; ++i)
      animatesChain = chain.GetAt(i) && chain.GetAt(i)->GetTrack(stack);
    if (!animatesChain) continue;
    if (!controller->GetTrack(stack)) controller->CreateTrack(stack);
    for (unsigned i = 0; i < CControllerReverseFoot::LocatorCount; ++i)
      if (CReverseFootLocator_VK* locator = controller->GetLocator(i); locator && !locator->GetTrack(stack))
        locator->CreateTrack(stack);
    stack->CleanTrackList();
  }
  CActionAddIK::TakeRigRecords(controller, character);
}

}  // namespace

void CActionAddReverseFoot::Execute(const CParamListBase& params, CParamList**) {
  CObject3D* a = nullptr;
  CObject3D* b = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CObject3D*>(&a), new CReadParameterDirect<CObject3D*>(&b));
  PublicExecute(a, b);
}

bool CActionAddReverseFoot::CanSelfExec() {
  return CanSelfExecCommon(false);
}

void CActionAddReverseFoot::SelfExec() {
  CObject3D* top = nullptr;
  CObject3D* bottom = nullptr;
  IsSelectionValid(&top, &bottom, false);
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(2, new CParameterDirect<CObject3D*>(top), new CParameterDirect<CObject3D*>(bottom)),
      nullptr);
}

CControllerReverseFoot* CActionAddReverseFoot::PublicExecute(CObject3D* a, CObject3D* b) {
  if (!a || !b) return nullptr;
  CObject3D* root = a->IsAncestor(b) ? a : b;
  CObject3D* end = root == a ? b : a;
  CCharacter* character = CCharacter::FindCharacter(root);
  if (!IsJoint(root) || !IsJoint(end) || root == end || !root->IsAncestor(end) || !character ||
      ChainLength(root, end) < kMinimalChain) {
    Warn(
        QStringLiteral("Unable to set reverse foot: select the hip and the ball joint of a leg of at least "
                       "four joints"));
    return nullptr;
  }
  Mat4f endMatrix(1.f);
  Mat4f parentMatrix(1.f);
  end->GetBindPoseOrBuildPoseCTM(endMatrix);
  static_cast<CObject3D*>(end->GetParent())->GetBindPoseOrBuildPoseCTM(parentMatrix);
  const Vec4f d = endMatrix[3] - parentMatrix[3];
  if (std::sqrt(d.x * d.x + d.z * d.z) < kMinimalFootLength) {
    Warn(QString(CLocalString(kTextVerticalFoot)));
    return nullptr;
  }

  auto* controller = CControllerReverseFoot::Create_();
  // The ball joint composes its parent's scale as any joint.
  end->ModifyFlags(0, CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo);
  {
    CRefArrayAccessor<CObject3D> chain(controller, CControllerIK::__JointsString);
    for (CDataObject* object = end; object && object != root; object = object->GetParent())
      chain.Insert(0, static_cast<CObject3D*>(object));
    chain.Insert(0, root);
  }
  controller->SetParent(character);
  controller->Init(false);
  controller->OnAfterConstructionPublic();
  AddTracks(controller, character);

  if (CScene* scene = scenedocument::SceneOf(character))
    CSelectionManager::Get(scene)->DeselectAllControllers();
  CSelection::SelectObject(controller);
  return controller;
}
