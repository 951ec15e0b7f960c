#include "scene/Controller3D.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CController3D, CObject3D, "Controller", 0, "");

CController3D::CController3D() = default;

CController3D::~CController3D() = default;

void CController3D::GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const {
  if (const CController3D* constraint = GetConstraint()) constraint->GetFunctionalObjectsGroup(group, out);
}
