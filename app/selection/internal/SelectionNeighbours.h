#pragma once

class CDataObject;
class CMemberAtomBase;

// What selections touch of the mesh and 3D-object classes, which belong to subsystems above the
// application core. They are found through the class registry by their names (the class "CMesh",
// its members "VertexArray", "_compiledSkinning", "_optimizedRenderSelectionInfo" and the 3D
// objects' "Flags"), so that the core links nothing above it. While no such class is registered
// there is no mesh, and every function below answers accordingly.
namespace selection_neighbours {

// True when `member` is the vertex array of the mesh class.
bool IsMeshVertexArray(const CMemberAtomBase* member);
// Invalidates the compiled skinning and the selection display data of every mesh in the subtree of
// `root`, walked in child order.
void InvalidateMeshSelectionCaches(CDataObject* root);
// True when `object` is a mesh whose "Flags" (made current first) has bit 0 set.
bool IsMeshWithFlagBit0(CDataObject* object);

// Member `name` of `object` when it exists with value type T, else null.
template <class T>
T* FindMember(CDataObject* object, const char* name, const CMemberAtomBase** member = nullptr);

}  // namespace selection_neighbours
