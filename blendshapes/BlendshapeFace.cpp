#include "blendshapes/BlendshapeFace.h"

#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshapeFace, CDataObject, "Blendshape Face", 0, "");
POM_MEMBER(CBlendshapeFace, KeyList, _keyList, 0);
POM_MEMBER(CBlendshapeFace, BlendshapeFaceControllerArray, _blendshapeFaceControllerArray, 0);

CBlendshapeFace::CBlendshapeFace() = default;

CBlendshapeFace::~CBlendshapeFace() = default;
