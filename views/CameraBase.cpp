/*
 * Registers the cameras' common base class as a kind of CObject3D.
 */
#include "views/CameraBase.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CCameraBase, CObject3D, "Camera", 0, "Camera");

CCameraBase::CCameraBase() = default;

CCameraBase::~CCameraBase() = default;
