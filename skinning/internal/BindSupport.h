#pragma once
// Steps that the rigid bind and the smooth refinement take alike: which vertices take part, how the
// locked skins leave the work, where the vertex selection lives, and how progress and the closing
// message reach the log.

#include <cstddef>
#include <cstdint>
#include <vector>

class CDataObject;
class CMesh;
class CScene;
class CSelection;

namespace skinning {

// Whether the vertex at `vertex` of the merged mesh takes part: every vertex does when no flags
// are given.
bool TakesPart(const std::vector<uint32_t>& flags, size_t vertex);

// Moves the progress bar to `percent`, when a log is open.
void Progress(float percent);

// Keeps the worker thread at normal priority during long loops.
void KeepNormalPriority();

// The scene above `object`, or null.
CScene* SceneOf(const CDataObject* object);

// The vertex selection of a mesh: its first CSelection child, when bound to its vertices.
const CSelection* VertexSelectionOf(const CMesh* mesh);

// Fills `flags` with one entry a vertex of the meshes, in order: the vertex's selection value (0
// where a mesh has no vertex selection). Returns how many vertices are selected.
uint32_t SelectedVertexFlags(const std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags);

// A mesh whose skin is locked keeps its weights: it leaves `meshes` together with its run of
// `flags`, so that every other mesh keeps its own run of the merged mesh. Null meshes leave too.
// When flags are given, `count` becomes the number of flagged vertices left.
void DropLockedSkins(std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags, uint32_t& count);

// Posts the localised text `textId` with the seconds that `elapsedMs` gives, as information.
void PostFinished(int textId, long long elapsedMs);

}  // namespace skinning
