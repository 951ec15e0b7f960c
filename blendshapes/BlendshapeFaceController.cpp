#include "blendshapes/BlendshapeFaceController.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshapeFaceController, CBlendshapeController, "Blendshape Face Controller", 0, "");
POM_MEMBER(CBlendshapeFaceController, Click, _click, 0);
POM_MEMBER(CBlendshapeFaceController, InteractiveFaces, _interactiveFaces, 0);

CBlendshapeFaceController::CBlendshapeFaceController() = default;

CBlendshapeFaceController::~CBlendshapeFaceController() = default;
