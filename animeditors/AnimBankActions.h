#pragma once
// The commands of the animation bank: the list's selection, folder, rename and move commands, and
// the bank's create, duplicate, import, export, new-folder and delete commands. Each is one undo
// step and one line of the action log (import and export hand over to the workspace, which logs
// the file command itself). Run without parameters (a button or a shortcut) each takes the dialog
// manager's current character or scene.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CAnimation;
class CCharacter;
class CDataObject;
class CDummy;
class CScene;

// Erases every animation selection of a scene. Parameter: the scene (`CScene*`).
class CActionDeselectAllAnims : public CUserAction {
  POM_USER_ACTION(CActionDeselectAllAnims)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Selects animations and folders: each listed object without an animation selection gets one.
// Parameter: `std::vector<CDataObject*>*`, logged as object paths; a replayed line naming an object
// that no longer exists changes nothing and says so in the log.
class CActionSelectAnimArray : public CUserAction {
  POM_USER_ACTION(CActionSelectAnimArray)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Deselects animations and folders: the first animation selection of each listed object is
// erased. Parameter and replay as CActionSelectAnimArray.
class CActionDeselectAnimArray : public CUserAction {
  POM_USER_ACTION(CActionDeselectAnimArray)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Opens or closes a folder of the bank. Parameters: the folder (`CDummy*`), open (`bool`).
class CActionOpenFolder : public CUserAction {
  POM_USER_ACTION(CActionOpenFolder)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Renames an animation or folder (made unique among its siblings). Parameters: the item
// (`CDataObject*`), the name (`QString`). A name that is empty, holds "/" or a control character is
// refused with a warning.
class CActionAnimBankRename : public CUserAction {
  POM_USER_ACTION(CActionAnimBankRename)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Moves an animation or folder into a folder; a folder other than the root animation folder is
// opened to show it. Parameters: the item, the destination (both `CDataObject*`). A move into the
// item itself or below it is refused.
class CActionAnimBankReparent : public CUserAction {
  POM_USER_ACTION(CActionAnimBankReparent)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// A new animation "New animation" (made unique) in the character's animation folder: one layer
// "All" holding one key and a track for every controller that has a move track; it becomes the
// current animation and the only selected one. Parameter: the character (`CCharacter*`); result:
// the animation (`CAnimation*`).
class CActionAnimBankCreateAnim : public CUserAction {
  POM_USER_ACTION(CActionAnimBankCreateAnim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  // Runs the command on the current character; an open bank window then renames the new animation
  // in place.
  static void SelfExec();
  static CAnimation* CreateAnim(CCharacter* character);
};

// Duplicates the selected animations and folders of the character's scene beside themselves (a
// selected folder brings its content, which is not copied a second time); afterwards exactly the
// copies are selected, and the copy of the current animation becomes current. Parameter: the
// character (`CCharacter*`).
class CActionAnimBankCopyAnim : public CUserAction {
  POM_USER_ACTION(CActionAnimBankCopyAnim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Asks for an animation exchange file and imports it (the workspace's import). Parameter: the
// character (`CCharacter*`, not read). Runs directly, without log line of its own.
class CActionAnimBankImportAnim : public CUserAction {
  POM_USER_ACTION(CActionAnimBankImportAnim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Asks for a path and exports the selected animations (the workspace's export). Parameter and
// running as CActionAnimBankImportAnim.
class CActionAnimBankExportAnim : public CUserAction {
  POM_USER_ACTION(CActionAnimBankExportAnim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// A new folder "New folder" (made unique) in the character's animation folder; the selection is
// kept. Parameter: the character (`CCharacter*`); result: the folder (`CDummy*`).
class CActionAnimBankCreateFolder : public CUserAction {
  POM_USER_ACTION(CActionAnimBankCreateFolder)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  // Runs the command on the current character; an open bank window then renames the new folder in
  // place.
  static void SelfExec();
};

// Deletes the selected animations and folders (with their content) of the scene's current
// character. Parameter: the scene (`CScene*`).
class CActionAnimBankDelete : public CUserAction {
  POM_USER_ACTION(CActionAnimBankDelete)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

namespace animbank {

// Whether `name` may name an animation, a folder or an object: not empty, no "/" and no control
// character.
bool IsAcceptableName(const QString& name);
// The objects that the animation selections of `scene` select, in the selection manager's order.
std::vector<CDataObject*> SelectedItems(CDataObject* scene);
// The dialog manager's current character and scene, or null.
CCharacter* CurrentCharacter();
CScene* CurrentScene();

}  // namespace animbank
