#include "scene/Joint.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CJoint, CObject3D, "Joint", 0x40, "Joint");

CJoint::CJoint() {
  ModifyFlags(FlagCompensateScale, FlagCompensateScaleToo);
}

CJoint::~CJoint() = default;
