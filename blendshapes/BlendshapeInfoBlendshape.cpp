#include "blendshapes/BlendshapeInfoBlendshape.h"

#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshapeInfoBlendshape, CDataObject, "Blendshape Info", 0, "");
POM_MEMBER(CBlendshapeInfoBlendshape, Blendshape, _blendshape, 0);
POM_MEMBER(CBlendshapeInfoBlendshape, Position, _position, 0);

CBlendshapeInfoBlendshape::CBlendshapeInfoBlendshape() = default;

CBlendshapeInfoBlendshape::~CBlendshapeInfoBlendshape() = default;
