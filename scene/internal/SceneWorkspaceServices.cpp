// The scene's part of the services that lower layers call through their hook tables: the
// character of an object for the object model, the scene children a merge leaves out for the
// workspace. Installed during static initialisation; the installation only stores function
// pointers.

#include "app/actions/UserActionHooks.h"
#include "app/workspace/WorkspaceHooks.h"
#include "mesh/BlendShapesSight.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ObjectModelHooks.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "views/CameraBase.h"

namespace {

bool Install() {
  ObjectModelHooks().findCharacter = [](const CDataObject* object) -> CDataObject* {
    return CCharacter::FindCharacter(object);
  };
  // A merged document brings its characters and materials, not its cameras or point of view.
  WorkspaceHooks().isKeptOutOfMerge = [](const CDataObject* object) {
    return object->IsKindOf(CCameraBase::ClassReg()) || object->IsKindOf(CBlendShapesSight::ClassReg());
  };
  // An object's "LTM" follows its bind pose, else its reference pose.
  ObjectModelHooks().updateLTMFromBindOrDefaultPose = [](CDataObject* object) {
    if (!object->IsObject3D()) return;
    auto* object3D = static_cast<CObject3D*>(object);
    object3D->SetLTM(object3D->GetBindPoseOrBuildPoseLTM());
  };
  // At the end of every action the controllers depending on edited slots of the current
  // character's bind and reference poses are told.
  UserActionHooks().endActionForCharacter = [](CFileObject*, CDataObject* object) {
    CCharacter* character = object ? CCharacter::FindCharacter(object) : nullptr;
    if (!character) return;
    CCharacterPose* bind = character->FindBindPose();
    if (bind) bind->ForwardInfoFromModifiedCharacterIndices();
    CCharacterPose* refPose = character->GetRefPose();
    if (refPose && refPose != bind) refPose->ForwardInfoFromModifiedCharacterIndices();
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
