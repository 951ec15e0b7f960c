#pragma once
// The commands that build and edit blendshape controllers from the Face window: adding face and
// simple controllers, channels and in-between placements, assigning shapes to placements,
// reordering controllers, flipping a controller's up/down flag, choosing the mouse button of face
// controllers, opening and closing controllers in the list, and deleting controllers and
// placements. Each runs through the action manager with flags 0, so a run that changes something
// is one undo step named after the command and one line of the action log.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CCharacter;
class CRenderComboBlendshapeMesh;

// Sets "Click" of the selected face controllers directly under a controllers folder.
// Parameters: CObject3DHiddenInTree* (the character's "__BlendshapeControllers"), unsigned (the
// menu text: 1463 left, 1464 middle, 1465 right; any other gives 0xFFFFFFFF). A controller whose
// "Click" changes loses its painted pick area and every shape placement (each erased by the
// placement's own rule); one that already has the value is left alone.
class CActionChooseDirection : public CUserAction {
  POM_USER_ACTION(CActionChooseDirection)
 public:
  enum : unsigned { LeftText = 1463, MiddleText = 1464, RightText = 1465 };
  // The "Click" value of a menu text.
  static uint32_t ClickOf(unsigned text);
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: CDataObject*, bool. Writes "Opened" of a blendshape controller; any other object is
// left alone.
class CActionOpenBlendshapeController : public CUserAction {
  POM_USER_ACTION(CActionOpenBlendshapeController)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameter: CBlendshapeChannel*. A new channel of the same direction right after it in its
// controller's channel list, holding one placement without shape at +1 (up, right) or -1 (down,
// left).
class CActionAddBlendshapeChannel : public CUserAction {
  POM_USER_ACTION(CActionAddBlendshapeChannel)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameter: CBlendshapeChannel*. A placement without shape at half the position of the channel's
// placement nearest to 0.
class CActionAddBlendshapeInfo : public CUserAction {
  POM_USER_ACTION(CActionAddBlendshapeInfo)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: CBlendshape* (null clears), CBlendshapeInfoBlendshape*. The placement takes the
// shape; the shape is deselected and the placement selected.
class CActionAssignShape : public CUserAction {
  POM_USER_ACTION(CActionAssignShape)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: std::vector<CBlendshapeController*>* (the controllers to move), CBlendshapeController*
// (the one to put them before). Reorders the current character's "Controllers": the moved ones keep
// their order among themselves and go before the target, or to the end when the target is not
// listed.
class CActionMoveBlendshapeController : public CUserAction {
  POM_USER_ACTION(CActionMoveBlendshapeController)
 public:
  // The new order of `count` entries (entry i of the result is the old index placed at i) when the
  // entries flagged in `moved` go before entry `target` (none: 0xFFFFFFFF or past the end).
  static std::vector<uint32_t> Order(const std::vector<bool>& moved, uint32_t target);
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameter: CBlendshapeFaceController*. Inverts its "IsUp".
class CActionModifyPositionBlendshapeController : public CUserAction {
  POM_USER_ACTION(CActionModifyPositionBlendshapeController)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// No parameter. Erases the selected blendshape controllers below the current character, then the
// selected placements still below it (each by the placement's own erase rule).
class CActionDelete : public CUserAction {
  POM_USER_ACTION(CActionDelete)
 public:
  // A current character with a selected blendshape controller or placement below it.
  static bool CanSelfExec();
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// No parameter; returns the new controller (CBlendshapeController*). A face controller named
// "Face Bs Ctrller" (made unique among its siblings) with its four default channels, driving the
// mesh chosen in the Face window's combo, made the only selected controller.
class CActionAddBlendshapeFaceController : public CUserAction {
  POM_USER_ACTION(CActionAddBlendshapeFaceController)
 public:
  // The Face window's combo, set while the window exists.
  static CRenderComboBlendshapeMesh* _comboBlendshapeMesh;
  // The combo, refreshed, has a mesh at its selected index.
  static bool CanSelfExec();
  // Runs the command; with the Face window open, starts renaming the new controller in its list.
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// As the face controller command, for a simple controller "Bs Ctrller" with one up channel.
class CActionAddBlendshapeSimpleController : public CUserAction {
  POM_USER_ACTION(CActionAddBlendshapeSimpleController)
 public:
  static CRenderComboBlendshapeMesh* _comboBlendshapeMesh;
  static bool CanSelfExec();
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

namespace faceedit {
// The dialog manager's current character, or null.
CCharacter* CurrentCharacter();
}  // namespace faceedit
