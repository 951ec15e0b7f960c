#pragma once

class CDataObject;
class CMemberAtomBase;

// What selections touch of the mesh class, which belongs to a subsystem above the application core.
// It is found through the class registry by its name (the class "CMesh", its members
// "VertexArray", "_compiledSkinning" and "_optimizedRenderSelectionInfo"), so that the core links
// nothing above it. While no such class is registered
// there is no mesh, and every function below answers accordingly.
namespace selection_neighbours {

// True when `member` is the vertex array of the mesh class.
bool IsMeshVertexArray(const CMemberAtomBase* member);
// Invalidates the compiled skinning and the selection display data of every mesh in the subtree of
// `root`, walked in child order.
void InvalidateMeshSelectionCaches(CDataObject* root);

// Member `name` of `object` when it exists with value type T, else null.
template <class T>
T* FindMember(CDataObject* object, const char* name, const CMemberAtomBase** member = nullptr);

}  // namespace selection_neighbours
