// The fixed children of a character that CCharacter creates or repairs when it is created or
// loaded and the check of loaded poses. The rig animation is built by the animation folder
// (animation/CharacterAnimations.cpp), the reduction of several bind poses to one by the mesh
// folder (mesh/CharacterMeshes.cpp), whose classes they are about.

#include "scene/Character.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "scene/CharacterMeshHooks.h"
#include "scene/CharacterPose.h"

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
    // The skinned meshes without a bind pose share one, taken from the controllers' "LTM".
    const CCharacterMeshHooks& meshHooks = CharacterMeshHooks();
    std::vector<CDataObject*> meshes;
    if (meshHooks.skinnedMeshesWithoutBindPose) meshHooks.skinnedMeshesWithoutBindPose(this, meshes);
    if (!meshes.empty()) {
      CCharacterPose* bindPose = NewPoseFromLTM(this, folder, "Bind Pose");
      SetMemberValue(this, __RefPose, bindPose);
      SetMemberValue(this, __RefPoseOld, NewPoseFromLTM(this, this, "__RefPoseOld"));
      if (meshHooks.setBindPose)
        for (CDataObject* mesh : meshes) meshHooks.setBindPose(mesh, bindPose);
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
