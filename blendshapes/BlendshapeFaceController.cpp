#include "blendshapes/BlendshapeFaceController.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"

#include <algorithm>

POM_DATA_OBJECT_CLASS(CBlendshapeFaceController, CBlendshapeController, "Blendshape Face Controller", 0, "");
POM_MEMBER(CBlendshapeFaceController, Click, _click, 0);
POM_MEMBER(CBlendshapeFaceController, InteractiveFaces, _interactiveFaces, 0);

CBlendshapeFaceController::CBlendshapeFaceController() = default;

CBlendshapeFaceController::~CBlendshapeFaceController() = default;

bool CBlendshapeFaceController::AddInteractiveFace(uint32_t face) {
  if (std::find(_interactiveFaces.begin(), _interactiveFaces.end(), face) != _interactiveFaces.end())
    return false;
  std::vector<uint32_t> faces = _interactiveFaces;
  faces.push_back(face);
  SetMemberValue(this, __InteractiveFaces, faces);
  return true;
}

bool CBlendshapeFaceController::RemoveInteractiveFace(uint32_t face) {
  const auto found = std::find(_interactiveFaces.begin(), _interactiveFaces.end(), face);
  if (found == _interactiveFaces.end()) return false;
  std::vector<uint32_t> faces = _interactiveFaces;
  faces.erase(faces.begin() + (found - _interactiveFaces.begin()));
  SetMemberValue(this, __InteractiveFaces, faces);
  return true;
}
