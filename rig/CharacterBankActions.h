#pragma once
// The commands of the character bank: renaming a character, choosing a character's current pose
// and the current character, creating a character, and creating or deleting a character's custom
// reference pose. Each is one undo step and one line of the action log; run without parameters (a
// button or a shortcut) each takes the dialog manager's current scene or character.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CCharacter;

// Renames a character (made unique among its siblings). Parameters: the object (`CDataObject*`),
// the name (`QString`). A name that is empty or holds "/" or a control character is refused with a
// warning.
class CActionCharacterRename : public CUserAction {
  POM_USER_ACTION(CActionCharacterRename)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Sets a character's "CurrentPose", or clears it for a null pose ("Paint & Check"). Parameters:
// the character (`CCharacter*`), the pose (`CCharacterPose*`).
class CActionCharacterSetCurrentPose : public CUserAction {
  POM_USER_ACTION(CActionCharacterSetCurrentPose)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Makes a character the current one of its scene and its only selected object; nothing when it
// already is current. Parameter: the character (`CCharacter*`).
class CActionSetCurrentCharacter : public CUserAction {
  POM_USER_ACTION(CActionSetCurrentCharacter)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// A new empty character "New character" (made unique) under the scene, current and selected.
// Parameter: the scene (`CScene*`); result: the character (`CCharacter*`). Without parameters, an
// open bank window then renames the new character in place.
class CActionCharacterBankCreateCharacter : public CUserAction {
  POM_USER_ACTION(CActionCharacterBankCreateCharacter)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// A custom reference pose built from the character's current local matrices; it becomes "RefPose"
// and "CurrentPose". Enabled for the current character in "Paint & Check" once its skeleton was
// moved away from its rest in the rig layer. Parameter: the character (`CCharacter*`).
class CActionCharacterBankAddRefPose : public CUserAction {
  POM_USER_ACTION(CActionCharacterBankAddRefPose)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  // Whether the command may run for `character` (see above).
  static bool CanAddRefPose(const CCharacter* character);
};

// Erases the custom reference pose; the bind pose serves as "RefPose" again. Enabled for a current
// character with both. Parameter: the character (`CCharacter*`).
class CActionCharacterBankDeleteRefPose : public CUserAction {
  POM_USER_ACTION(CActionCharacterBankDeleteRefPose)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
