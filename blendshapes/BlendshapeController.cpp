#include "blendshapes/BlendshapeController.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshapeController, CObject3D, "Blendshape Controller", 0, "");
POM_MEMBER(CBlendshapeController, Mesh, _mesh, 0);

CBlendshapeController::CBlendshapeController() = default;

CBlendshapeController::~CBlendshapeController() = default;
