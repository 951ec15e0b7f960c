/*
 * Registers a CObject3D subclass that names itself on construction. The name comes from one static
 * accessor, so callers can compare against the same atom.
 */
#include "scene/Object3DHiddenInTree.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CObject3DHiddenInTree, CObject3D, "Hidden 3D Object", 0, "Dummy");

CAtom CObject3DHiddenInTree::BlendshapeControllersDummyName() {
  static const CAtom name(QStringLiteral("__BlendshapeControllers"));
  return name;
}

CObject3DHiddenInTree::CObject3DHiddenInTree() {
  ModifyFlags(0xF8, 0);
  SetName(BlendshapeControllersDummyName());
}

CObject3DHiddenInTree::~CObject3DHiddenInTree() = default;
