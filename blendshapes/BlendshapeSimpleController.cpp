/*
 * Registers the simple blendshape controller as a data object class and gives each new one its
 * default name.
 */
#include "blendshapes/BlendshapeSimpleController.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CBlendshapeSimpleController, CBlendshapeController, "BlendshapeController", 0x1200, "");

CBlendshapeSimpleController::CBlendshapeSimpleController() {
  SetName(CAtom(QStringLiteral("BS Controller")));
}

CBlendshapeSimpleController::~CBlendshapeSimpleController() = default;
