#include "blendshapes/Blendshape.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshape, CObject3D, "Blendshape", 0, "Blendshape");
POM_MEMBER(CBlendshape, VertexArray, _vertexArray, 0);
POM_MEMBER(CBlendshape, NormalArray, _normalArray, 0);

CBlendshape::CBlendshape() = default;

CBlendshape::~CBlendshape() = default;
