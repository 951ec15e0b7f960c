#pragma once

#include <vector>

class CDataObject;

// What the commands of the application core read and change of a scene's selection.
namespace sceneselection {

// Appends the objects selected as a whole in `scene`, in the order of their selections'
// registration with the scene's selection manager. Nothing for a null scene.
void GetSelectedObjects(CDataObject* scene, std::vector<CDataObject*>& objects);
// Erases every animation selection of `scene`.
void DeselectAllAnims(CDataObject* scene);

}  // namespace sceneselection
