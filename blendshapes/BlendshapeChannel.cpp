#include "blendshapes/BlendshapeChannel.h"

#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshapeChannel, CDataObject, "Blendshape Channel", 0, "");
POM_MEMBER(CBlendshapeChannel, Direction, _direction, 0);
POM_MEMBER(CBlendshapeChannel, Attenuation, _attenuation, 0);
POM_MEMBER(CBlendshapeChannel, BlendshapeInfoArray, _blendshapeInfoArray, 0);

CBlendshapeChannel::CBlendshapeChannel() = default;

CBlendshapeChannel::~CBlendshapeChannel() = default;
