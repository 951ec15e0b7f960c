// The scene's side of vertex picking: the candidate meshes and the focused view that picks them.

#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <algorithm>

namespace {

// The skin workshop's "FrontBackSelect": vertices on every side of the meshes are picked.
bool FrontBackSelect() {
  // When there are no preferences, or no skin workshop node in them, the answer is false.
  CPreferences* preferences = CPreferences::GetOrNot();
  CSkinWorkshopPreferences* node =
      preferences ? preferences->GetPrefNode<CSkinWorkshopPreferences>() : nullptr;
  return node && node->GetFrontBackSelect();
}

}  // namespace

// Turns the selection into characters: a selected character stands for itself, a selected joint
// for the character found from it. The visible skinned meshes below each are then gathered. Other
// selected objects add nothing, so the result is empty when neither a character nor a joint is
// selected.
std::vector<CMesh*> CScene::VertexPickMeshes() {
  std::vector<CSelection*> selections;
  CSelectionManager::Get(this)->GetSelectionList(selections, nullptr);
  std::vector<CCharacter*> characters;
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    CCharacter* character = nullptr;
    if (object && object->IsKindOf(CCharacter::ClassReg()))
      character = static_cast<CCharacter*>(object);
    else if (object && object->IsKindOf(CJoint::ClassReg()))
      character = CCharacter::FindCharacter(object);
    // Several selected joints can lead to one character; keeping it once stops its meshes from
    // being listed once per joint.
    if (character && std::find(characters.begin(), characters.end(), character) == characters.end())
      characters.push_back(character);
  }
  std::vector<CMesh*> meshes;
  for (CCharacter* character : characters) {
    std::vector<CMesh*> below;
    character->GetChildrenOfKindRec(below);
    for (CMesh* mesh : below)
      if (mesh->IsSkinned() && (mesh->GetFlags() & CObject3D::FlagVisible)) meshes.push_back(mesh);
  }
  return meshes;
}

// Does nothing without candidate meshes or without views for the current layout. Views that are
// not focused are passed over.
void CScene::HierarchyVertexPick(CDataObject*, unsigned mode, const QPoint& first, const QPoint& second,
                                 bool ring, const std::vector<QPoint>& lasso) {
  const std::vector<CMesh*> meshes = VertexPickMeshes();
  if (meshes.empty()) return;
  std::vector<CPomeliaView>* views = GetLayoutViews(GetLayoutIndex());
  if (!views) return;
  const bool frontAndBack = FrontBackSelect();
  for (CPomeliaView& view : *views) {
    if (!view.m_focused) continue;
    // A ring pick uses only the second point: the first point, the lasso and the front-and-back
    // setting do not affect it.
    if (ring)
      view.HierarchyRingVertexPick(mode, second, meshes);
    else
      view.HierarchyRectangleOrLassoVertexPick(mode, first, second, meshes, lasso, frontAndBack);
  }
}
