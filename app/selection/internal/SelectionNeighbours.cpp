/*
 * Reaches members of other classes by name at run time instead of through their headers.
 * FindMember is the typed lookup that selection code uses to read such a member, while the mesh
 * functions compare a member with the registered mesh class or walk a subtree and invalidate two
 * cached members of each mesh in it.
 */
#include "app/selection/internal/SelectionNeighbours.h"

#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectOrSmartStructRegAtom.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/MemberAtom.h"

#include <array>
#include <cstdint>
#include <vector>

namespace selection_neighbours {
namespace {

const CAtom& MeshClassAtom() {
  static const CAtom atom("class CMesh");
  return atom;
}

// Asked of the registry on each call rather than kept, so a mesh class registered later is still
// found. Callers must handle null.
const CDataObjectRegBase* MeshClass() {
  return CDataObjectRegBase::GetDataObjectReg(MeshClassAtom());
}

// An object without a member of that name is left as it is.
void InvalidateNamed(CDataObject* object, const CAtom& name) {
  if (const CMemberAtomBase* member = object->GetMemberData(name)) object->InvalidateMember(*member);
}

// Goes on below a mesh as well, so meshes nested under other meshes are reached. `meshClass` must
// not be null; the caller checks it.
void InvalidateRec(CDataObject* object, const CDataObjectRegBase* meshClass) {
  static const CAtom compiledSkinning("_compiledSkinning");
  static const CAtom selectionInfo("_optimizedRenderSelectionInfo");
  if (object->IsKindOf(meshClass)) {
    InvalidateNamed(object, compiledSkinning);
    InvalidateNamed(object, selectionInfo);
  }
  for (CDataObject* child : object->GetChildren()) InvalidateRec(child, meshClass);
}

}  // namespace

template <class T>
T* FindMember(CDataObject* object, const char* name, const CMemberAtomBase** found) {
  if (!object) return nullptr;
  const CMemberAtomBase* member = object->GetMemberData(CAtom(name));
  // The type must match exactly, since the cast at the end would otherwise read the value as
  // something it is not.
  if (!member || member->GetValueTypeAtom() != CTypeAtom<T>::GetAtom()) return nullptr;
  // Written only on success; after a null answer the caller's variable keeps its old value.
  if (found) *found = member;
  // Brings a computed member up to date before its address is handed out.
  object->DoUpdateMemberValue(*member);
  return static_cast<T*>(member->GetPtr(static_cast<CDataObjectBase*>(object)));
}

// The template body is visible only here, so each value type used elsewhere needs its own
// instantiation; without it the caller does not link.
template uint32_t* FindMember<uint32_t>(CDataObject*, const char*, const CMemberAtomBase**);
template std::vector<uint8_t>* FindMember<std::vector<uint8_t>>(CDataObject*, const char*,
                                                                const CMemberAtomBase**);
template std::vector<std::array<uint32_t, 3>>* FindMember<std::vector<std::array<uint32_t, 3>>>(
    CDataObject*, const char*, const CMemberAtomBase**);

// The name alone would also match a "VertexArray" of another class, so the owner is compared too.
// Null gives false.
bool IsMeshVertexArray(const CMemberAtomBase* member) {
  static const CAtom vertexArray("VertexArray");
  return member && member->GetNameAtom() == vertexArray && member->GetOwner() &&
         static_cast<const CAtom&>(*member->GetOwner()) == MeshClassAtom();
}

void InvalidateMeshSelectionCaches(CDataObject* root) {
  const CDataObjectRegBase* meshClass = MeshClass();
  if (root && meshClass) InvalidateRec(root, meshClass);
}

}  // namespace selection_neighbours
