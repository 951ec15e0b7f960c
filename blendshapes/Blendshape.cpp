#include "blendshapes/Blendshape.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshape, CObject3D, "Blendshape", 0, "Blendshape");

CBlendshape::CBlendshape() = default;

CBlendshape::~CBlendshape() = default;
