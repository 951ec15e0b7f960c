// The scene's part of the services that lower layers call through their hook tables: the
// character of an object for the object model, the scene children a merge leaves out for the
// workspace. Installed during static initialisation; the installation only stores function
// pointers.

#include "app/workspace/WorkspaceHooks.h"
#include "mesh/BlendShapesSight.h"
#include "objectmodel/ObjectModelHooks.h"
#include "scene/Character.h"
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
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
