#include "scene/BlendShapesSight.h"

#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/PomeliaView.h"

// Registers the sight as a 3D object class whose flags keep it out of stored files, undo,
// modification tracking, copies and the tree, so its presence in a scene leaves no trace in the
// user's document.
POM_DATA_OBJECT_CLASS(CBlendShapesSight, CObject3D, "BlendShapesSight",
                      CDataObjectRegBase::FlagNotStored | CDataObjectRegBase::FlagNoUndo |
                          CDataObjectRegBase::FlagNotModification | CDataObjectRegBase::FlagNotCopied |
                          CDataObjectRegBase::FlagHiddenInTree | CPomeliaView::ClassOnTop,
                      "Unk_Node");

const char* const CBlendShapesSight::SightImageName = "Blendshapes_Sight.png";

CBlendShapesSight::CBlendShapesSight() = default;

CBlendShapesSight::~CBlendShapesSight() = default;
