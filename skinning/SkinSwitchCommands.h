#pragma once
// The skin workshop's own commands: switching a character between its rigid and smooth skin layer,
// hiding and showing the faces of selected vertices, the select-through switch of vertex picking,
// and the weight locks of the weight list's rows. Each run is one undo step named after the command.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CCharacter;

// Whether the current character may switch between its two skin layers: it is in the rigging
// context without a current pose, and it has a mesh skinned here whose smooth skin was processed,
// or it has both a mesh skinned here and a skinned mesh that came skinned from elsewhere.
bool CanSwitchDuoSkin();

// Shows and edits the other skin layer: writes "StartMode" = not IsStartMode() of the character.
// Parameter: the character (CCharacter*). Without it: the current character.
class CActionSwitchDuoSkin : public CUserAction {
  POM_USER_ACTION(CActionSwitchDuoSkin)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec() { return CanSwitchDuoSkin(); }
  static void SelfExec();
};

// With vertices selected, hides the faces of the selected vertices of every mesh below the
// character (adding to those already hidden), counts one more hide and clears the vertex
// selections. With none selected, shows every hidden vertex again, selected, and resets the count.
// Parameter: the character (CCharacter*). Without it: the current character.
class CActionHiddenVerticesMeshes : public CUserAction {
  POM_USER_ACTION(CActionHiddenVerticesMeshes)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Something is hidden, or a vertex is selected in the current scene.
  static bool CanSelfExec();
  static void SelfExec();
  // The change itself; false when there is no character.
  static bool Apply(CCharacter* character);
};

// Turns the skin preference "FrontBackSelect" (vertex picking selects back faces too) over. No
// parameter.
class CActionSelectFrontBack : public CUserAction {
  POM_USER_ACTION(CActionSelectFrontBack)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Locks or frees the skin weights of joints listed in the weight list. Parameters: the joints
// (std::vector<CJoint*>*, all of one scene) and the new state (bool, true locks). A joint that
// already has that state is left alone, so a run changing nothing leaves no undo step.
class CActionSetWeightLocks : public CUserAction {
  POM_USER_ACTION(CActionSetWeightLocks)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
