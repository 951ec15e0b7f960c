#include "scene/BlendShapesSight.h"

#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendShapesSight, CObject3D, "Blendshapes Sight",
                      CDataObjectRegBase::FlagNotStored | CDataObjectRegBase::FlagNoUndo |
                          CDataObjectRegBase::FlagNotModification | CDataObjectRegBase::FlagNotCopied,
                      "");

CBlendShapesSight::CBlendShapesSight() = default;

CBlendShapesSight::~CBlendShapesSight() = default;
