#pragma once
// The commands that rename, delete, duplicate, re-parent, show and hide the 3D objects of a scene,
// and the two that detach skins when meshes or joints leave their character. The Tree window runs
// them from its context menu and its drag and drop; "DeleteObject", "DeleteTreeObject" and
// "ToggleShowSelected" also run without parameters from a shortcut or a button. Each is one undo
// step and one line of the action log.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class CCharacter;
class CDataObject;
class CScene;

namespace sceneobjects {
// Whether `name` may name an object: not empty, no "/" (it separates the parts of object paths in
// the action log) and no control character.
bool IsAcceptableName(const QString& name);
// The dialog manager's current scene, or null.
CScene* CurrentScene();
// The characters below `scene`, depth first in child order, leaving out those of animation
// exchange files held in the scene (documents of their own).
std::vector<CCharacter*> CharactersExceptPOAN(const CDataObject* scene);
}  // namespace sceneobjects

// Renames an object (made unique among its siblings). Parameters: the object (`CDataObject*`), the
// name (`QString`). A name that is empty or holds "/" or a control character is refused with a
// warning.
class CActionRenameObject : public CUserAction {
  POM_USER_ACTION(CActionRenameObject)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// The Delete key: in the rig context (and in the animation context unless the general preference
// "SupprButtonDeletekeyInAnimMode" is on) deletes the selected objects ("DeleteTreeObject"),
// otherwise the selected keys of the current layer ("TimelineDeleteKey"). Runs on the calling
// thread without a line of its own; the command it starts is logged.
class CActionDeleteObject : public CUserAction {
  POM_USER_ACTION(CActionDeleteObject)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool MustDeleteObjectOrKey();
  static bool CanSelfExec();
  static void SelfExec();
};

// Deletes every selected object of the scene with its hierarchy, in two passes: first the selected
// joints detach the skins of characters that lose all their joints, then the objects are erased.
// Objects that refuse deletion stay and say why; deleting joints that influence a locked skinned
// mesh warns once. Posts "Tree / n object(s) deleted". Parameter: the scene (`CScene*`).
class CActionDeleteTreeObject : public CUserAction {
  POM_USER_ACTION(CActionDeleteTreeObject)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Moves objects under a new parent, keeping their global transforms; the new parent is shown
// opened in trees. A move that makes some character's transforms impossible to evaluate (a space
// switching loop) is undone as a whole. Parameters: the objects (`std::vector<CDataObject*>*`,
// logged as object paths; a replayed line naming an unknown object is refused), the new parent
// (`CDataObject*`).
class CActionReparentObjects : public CUserAction {
  POM_USER_ACTION(CActionReparentObjects)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Copies each selected object that can be duplicated, with its hierarchy, under its own parent and
// selects the copies instead; an object below another selected object is copied with it only.
// Parameter: the scene (`CScene*`).
class CActionDuplicateSelected : public CUserAction {
  POM_USER_ACTION(CActionDuplicateSelected)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// The seven show and hide commands: a change (show, hide, toggle) over a range (the selected
// objects, the selected objects with their hierarchies, every 3D object of the scene). Parameter:
// the scene (`CScene*`).
class CActionShowHideBase : public CUserAction {
 public:
  enum EChange : uint32_t { Show = 0, Hide = 1, Toggle = 2 };
  enum ERange : uint32_t { Selected = 0, Hierarchy = 1, All = 2 };
  CActionShowHideBase(EChange change, ERange range) : _change(change), _range(range) {}
  void Execute(const CParamListBase& params, CParamList** results) override;

 private:
  EChange _change;
  ERange _range;
};

#define POM_SHOW_HIDE_ACTION(C, change, range)  \
  class C : public CActionShowHideBase {        \
    POM_USER_ACTION(C)                          \
   public:                                      \
    C() : CActionShowHideBase(change, range) {} \
  };
POM_SHOW_HIDE_ACTION(CActionShowSelected, Show, Selected)
POM_SHOW_HIDE_ACTION(CActionHideSelected, Hide, Selected)
POM_SHOW_HIDE_ACTION(CActionShowHierarchy, Show, Hierarchy)
POM_SHOW_HIDE_ACTION(CActionHideHierarchy, Hide, Hierarchy)
POM_SHOW_HIDE_ACTION(CActionShowAll, Show, All)
POM_SHOW_HIDE_ACTION(CActionHideAll, Hide, All)
#undef POM_SHOW_HIDE_ACTION

// Shows the hidden and hides the shown among the selected objects; without parameters on the
// current scene, while something is selected.
class CActionToggleShowSelected : public CActionShowHideBase {
  POM_USER_ACTION(CActionToggleShowSelected)
 public:
  CActionToggleShowSelected() : CActionShowHideBase(Toggle, Selected) {}
  static bool CanSelfExec();
  static void SelfExec();
};

// Unskins every mesh at or below the moved object whose character is not the destination's.
// Parameters: the moved object, the destination (both `CDataObject*`).
class CActionUnskinMeshesNotUnderTheSameCharacter : public CUserAction {
  POM_USER_ACTION(CActionUnskinMeshesNotUnderTheSameCharacter)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void UnskinMeshesNotUnderTheSameCharacter(CDataObject* moved, CDataObject* destination);
};

// Counts the joints at or below the moved object that leave their character for the destination;
// a character whose every joint has left (over the calls since ClearCounter) has all its meshes
// unskinned. Parameters: the moved object, the destination (both `CDataObject*`).
class CActionUnskinMeshesWithoutJoints : public CUserAction {
  POM_USER_ACTION(CActionUnskinMeshesWithoutJoints)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void UnskinMeshesWithoutJoints(CDataObject* moved, CDataObject* destination);
  static void ClearCounter();
  // The number of joints counted as leaving `character` since the last ClearCounter.
  static uint32_t CountOf(const CCharacter* character);

 private:
  static std::map<const CCharacter*, uint32_t> _counter;
};
