/*
 * Registers the shape type with its members and answers whether a character uses a given shape, by
 * searching the object tree below that character.
 */
#include "blendshapes/Blendshape.h"

#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"

POM_DATA_OBJECT_CLASS(CBlendshape, CObject3D, "Blendshape", 0, "Blendshape");
POM_MEMBER(CBlendshape, VertexArray, _vertexArray, 0);
POM_MEMBER(CBlendshape, NormalArray, _normalArray, 0);
POM_MEMBER(CBlendshape, MaxLength, _maxLength, 0);

CBlendshape::CBlendshape() = default;

CBlendshape::~CBlendshape() = default;

namespace {

// Depth-first and ends at the first match; `object` itself is not tested, only what lies below it.
bool RefersTo(const CDataObject* object, const CBlendshape* shape) {
  for (const CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CBlendshapeInfoBlendshape::ClassReg()) &&
        static_cast<const CBlendshapeInfoBlendshape*>(child)->GetBlendshape().Get() == shape)
      return true;
    if (RefersTo(child, shape)) return true;
  }
  return false;
}

}  // namespace

// The shape's grandparent is taken as the mesh, so fewer than two ancestors answer false before
// FindCharacter is called.
bool CBlendshape::IsConnectedToAController() const {
  const CDataObject* folder = GetParent();
  const CDataObject* mesh = folder ? folder->GetParent() : nullptr;
  const CCharacter* character = mesh ? CCharacter::FindCharacter(mesh) : nullptr;
  return character && RefersTo(character, this);
}
