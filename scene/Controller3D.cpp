/*
 * Answers selection and key-copy questions for rig controllers through the virtual
 * GetFunctionalObjectsGroup, so a derived controller that fills its groups changes both what
 * counts as a selected chain and what a copy takes along.
 */
#include "scene/Controller3D.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/CameraBase.h"

POM_DATA_OBJECT_CLASS(CController3D, CObject3D, "Controller3D", 0, "Dummy");
POM_MEMBER(CController3D, TargetRenderSizeRatio, _targetRenderSizeRatio, 0);

namespace {

bool IsAnimatedCameraObject(const CObject3D* object) {
  return object->IsKindOf(CCameraBase::ClassReg()) &&
         static_cast<const CCameraBase*>(object)->IsAnimatedCamera();
}

}  // namespace

CController3D::CController3D() {
  SetMemberValue(this, __TargetRenderSizeRatio, 1.0f);
}

CController3D::~CController3D() = default;

unsigned CController3D::GetSelectionMode() const {
  unsigned mode = IsSelected() ? SelectionController : 0u;
  std::vector<CObject3D*> chain;
  GetFunctionalObjectsGroup(3, chain);
  for (const CObject3D* object : chain) {
    if (object && object->IsSelected()) {
      mode |= SelectionChain;
      break;
    }
  }
  return mode;
}

bool CController3D::GetObjectsToClipboardCopy(std::set<CObject3D*>& objects, CAnimStack* stack) {
  // A controller selected without any object of its chain yields mode 1, fails this test and is
  // copied alone.
  if (stack && GetTrack(stack) && (GetSelectionMode() & SelectionChain)) {
    std::vector<CObject3D*> group;
    GetFunctionalObjectsGroup(0, group);
    for (CObject3D* object : group)
      if (object && !IsAnimatedCameraObject(object)) objects.insert(object);
  }
  // Group 0 may already have supplied the controller; the set absorbs the duplicate.
  objects.insert(this);
  return true;
}

void CController3D::GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const {
  // The call is virtual, so the question climbs from constraint to constraint until an override
  // answers or none is left.
  if (const CController3D* constraint = GetConstraint()) constraint->GetFunctionalObjectsGroup(group, out);
}
