// The scene's part of the services that lower layers call through their hook tables: the
// character of an object and an object's matrix from its poses for the object model, the scene
// children a merge leaves out for the workspace. Installed during static initialisation; the
// installation only stores function pointers.

#include "app/workspace/WorkspaceHooks.h"
#include "objectmodel/ObjectModelHooks.h"
#include "scene/BlendShapesSight.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Object3D.h"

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
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
