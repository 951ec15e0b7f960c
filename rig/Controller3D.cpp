/*
 * Registers the controller class under CObject3D; its constructor and destructor are defaulted.
 */
#include "rig/Controller3D.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CController3D, CObject3D, "Controller", 0, "");

CController3D::CController3D() = default;

CController3D::~CController3D() = default;
