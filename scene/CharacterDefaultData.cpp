// The fixed children of a character that CCharacter creates or repairs when it is created or
// loaded, the check of loaded poses and the reduction of several bind poses to one.

#include "scene/Character.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <stdexcept>

namespace {

// A new pose named `name` under `parent`, one slot per controller from its "LTM".
CCharacterPose* NewPoseFromLTM(CCharacter* character, CDataObject* parent, const char* name) {
  CCharacterPose* pose = CCharacterPose::Create_();
  pose->SetName(CAtom(QString::fromUtf8(name)));
  pose->SetParent(parent);
  const auto& controllers = character->GetControllers();
  CArrayAccessor<Mat4f> accessor(pose, CCharacterPose::__Matrices);
  accessor.Array().assign(controllers.GetCount(), Mat4f(1.f));
  for (size_t i = 0; i < controllers.GetCount(); ++i)
    if (const CObject3D* controller = controllers.GetAt(i)) accessor.Array()[i] = controller->GetLTM();
  return pose;
}

CDummy* NewFolder(CCharacter* character, const CAtom& name) {
  CDummy* folder = CDummy::Create_();
  folder->SetName(name);
  folder->SetParent(character);
  return folder;
}

}  // namespace

void CCharacter::BuildCharacterDefaultData() {
  if (!GetAnimDummy()) NewFolder(this, AnimDummyName());
  if (!GetBindPosesDummy()) {
    CDummy* folder = NewFolder(this, BindPosesDummyName());
    std::vector<CMesh*> meshes;
    GetChildrenOfKindRec(meshes);
    CCharacterPose* bindPose = nullptr;
    for (CMesh* mesh : meshes) {
      if (!mesh->IsSkinned() || mesh->GetBindPose()) continue;
      if (!bindPose) {
        bindPose = NewPoseFromLTM(this, folder, "Bind Pose");
        SetMemberValue(this, __RefPose, bindPose);
        SetMemberValue(this, __RefPoseOld, NewPoseFromLTM(this, this, "__RefPoseOld"));
      }
      SetMemberValue(mesh, CMesh::__BindPose, bindPose);
    }
  }
  if (!FindBindPose() && !FindRefPose()) {
    CCharacterPose* refPose = NewPoseFromLTM(this, this, "__RefPose");
    SetMemberValue(this, __RefPose, refPose);
    SetMemberValue(this, __CurrentPose, refPose);
    SetMemberValue(this, __RefPoseOld, NewPoseFromLTM(this, this, "__RefPoseOld"));
  }
  BuildRigAnimation();
}

void CCharacter::BuildRigAnimation() {
  if (CAnimation* rig = GetRigPseudoAnim()) {
    // The time of this character's document goes back to 0, whichever document the interface
    // follows.
    if (CScene* scene = scenedocument::SceneOf(this)) {
      if (CTimelinePreferences::IsTimelineUnified())
        SetMemberValue(scene, CScene::__Time, int32_t(0));
      else if (CAnimation* current = GetCurrentAnim())
        SetMemberValue(current, CAnimation::__CurrentTime, int32_t(0));
    }
    if (rig->GetStackList().GetCount() > 0)
      if (CAnimStack* stack = rig->GetStackList().GetAt(0)) stack->TimeArrayResize(2);
    return;
  }
  CAnimation* rig = CAnimation::Create_();
  rig->SetParent(this);
  rig->SetName(RigAnimName());
  CAnimStack* stack = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(stack, index, rig);
  if (!stack) return;
  for (size_t i = 0; i < _controllers.GetCount(); ++i) {
    CObject3D* controller = _controllers.GetAt(i);
    if (controller && !controller->HasNoMRSTrack()) controller->CreateTrack(stack);
  }
  stack->TimeArrayAddKey(0, 1);
  SetMemberValue(rig, CAnimation::__CurrentStack, stack);
}

void CCharacter::OnCreation() {
  CObject3D::OnCreation();
  BuildCharacterDefaultData();
}

void CCharacter::OnChildrenLoaded() {
  CObject3D::OnChildrenLoaded();
  std::vector<CCharacterPose*> poses;
  GetChildrenOfKindRec(poses);
  const size_t count = _controllers.GetCount();
  for (const CCharacterPose* pose : poses) {
    if (CCharacter::FindCharacter(pose) != this || pose->GetMatrices().size() >= count) continue;
    throw std::runtime_error(
        QStringLiteral("The pose \"%1\" of the character \"%2\" holds %3 matrices for %4 "
                       "controllers.")
            .arg(pose->GetName().GetName(), GetName().GetName())
            .arg(pose->GetMatrices().size())
            .arg(count)
            .toStdString());
  }
}

void CCharacter::OnFileLoaded() {
  CObject3D::OnFileLoaded();
  BuildCharacterDefaultData();
  SetCurrentCharacterRec(this);
  if (!GetRefPoseOld()) {
    CCharacterPose* old = CCharacterPose::Create_();
    old->SetName(RefPoseOldName());
    old->SetParent(this);
    SetMemberValue(this, __RefPoseOld, old);
    if (const CCharacterPose* refPose = GetRefPose()) {
      CArrayAccessor<Mat4f> accessor(old, CCharacterPose::__Matrices);
      accessor.Array() = refPose->GetMatrices();
    }
  }
  KeepOnlyTheBindPoseMostUsed();
}

void CCharacter::KeepOnlyTheBindPoseMostUsed() {
  const CDummy* folder = GetBindPosesDummy();
  if (!folder) return;
  std::vector<CCharacterPose*> poses;
  for (CDataObject* child : folder->GetChildren())
    if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(static_cast<CCharacterPose*>(child));
  if (poses.size() < 2) return;

  std::vector<CMesh*> meshes;
  GetChildrenOfKindRec(meshes);
  const CCharacterPose* refPose = GetRefPose();
  CCharacterPose* kept = nullptr;
  size_t best = 0;
  for (CCharacterPose* pose : poses) {
    if (pose == refPose) {
      kept = pose;
      break;
    }
    size_t vertices = 0;
    for (const CMesh* mesh : meshes)
      if (mesh->GetBindPose() == pose) vertices += mesh->GetVertexArray().size();
    if (vertices > best) {
      best = vertices;
      kept = pose;
    }
  }
  for (CCharacterPose* pose : poses)
    if (pose != kept) pose->Erase();
  for (CMesh* mesh : meshes) SetMemberValue(mesh, CMesh::__BindPose, kept);
  CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(965)).arg(GetName().GetName()),
                                             CLogProgressManager::LogWarning, true);
}
