#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CAnimStack;

// The Stacker's commands that select keys, mark them and move or copy them within the layer.
// Each is one undo step; the layer's key selection (its CAnimStackSelection child) is made when a
// command needs it and the layer has none.

// Replaces the key selection by all keys, the first half or the second half of the keys (the final
// entry of a layer that does not loop is never touched). Parameters: the layer (`CAnimStack*`), the
// mode (`int`: 0 all, 1 first half, 2 second half; others all). When no newly selected key lies at
// the current time, the time bar moves to the first key of the range.
class CActionQuickSelectKeys : public CUserAction {
  POM_USER_ACTION(CActionQuickSelectKeys)
 public:
  enum : int { All = 0, FirstHalf = 1, SecondHalf = 2 };
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void QuickSelect(CAnimStack* stack, int mode);
  // A current layer in the animation context that allows quick selection.
  static bool CanQuickSelectCurrentStack();
  static void SelfExecMode(const CUserActionInfoBase& info, int mode);
};

// The same three selections as parameterless shortcut commands on the current layer.
class CActionQuickSelectAllKeys : public CActionQuickSelectKeys {
  POM_USER_ACTION(CActionQuickSelectAllKeys)
 public:
  static bool CanSelfExec() { return CanQuickSelectCurrentStack(); }
  static void SelfExec() { SelfExecMode(ActionInfo, All); }
};
class CActionQuickSelectFirstHalfKeys : public CActionQuickSelectKeys {
  POM_USER_ACTION(CActionQuickSelectFirstHalfKeys)
 public:
  static bool CanSelfExec() { return CanQuickSelectCurrentStack(); }
  static void SelfExec() { SelfExecMode(ActionInfo, FirstHalf); }
};
class CActionQuickSelectSecondHalfKeys : public CActionQuickSelectKeys {
  POM_USER_ACTION(CActionQuickSelectSecondHalfKeys)
 public:
  static bool CanSelfExec() { return CanQuickSelectCurrentStack(); }
  static void SelfExec() { SelfExecMode(ActionInfo, SecondHalf); }
};

// Click selection of one key, run on press and, without a drag, on release. Parameters: the layer
// (`CAnimStack*`), the entry index (`unsigned int`), the mouse flags (`unsigned int`: 0x4 Shift,
// 0x8 Control), the press flag (`bool`). The layer becomes its animation's current layer. Control
// toggles (never deselecting the key at the current time), Shift selects the range from the
// current key, a plain click selects the key alone (a press on a selected key keeps the group).
class CActionSelectKeys : public CUserAction {
  POM_USER_ACTION(CActionSelectKeys)
 public:
  enum : unsigned { MouseShift = 0x4, MouseControl = 0x8 };
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Sets or clears the key marks ("Flags" of the entries) as the key list's context menu offers.
// Parameters: the layer (`CAnimStack*`), the menu entry (`unsigned int`, an index of Entries).
class CActionSetKeyFlags : public CUserAction {
  POM_USER_ACTION(CActionSetKeyFlags)
 public:
  enum : unsigned { MarkExtreme = 0, MarkBreakdown = 1, RemoveSelectedMarks = 2, RemoveAllMarks = 3 };
  // The menu's text identifiers, in entry order, ending with 0: "Mark selected as extreme",
  // "Mark selected as breakdown", "Remove marks on selected", "Remove all marks".
  static const unsigned Entries[5];
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Moves keys before a target key, each carrying its own gap; the first entry keeps the former
// first time and the final entry stays last. Parameters: the layer (`CAnimStack*`), the target
// index (`unsigned int`), the keys (`std::vector<unsigned int>*`, ascending, distinct, before the
// final entry). Another list, a target past the final entry or a null layer is refused with an
// error in the log and changes nothing.
class CActionStackerMoveKeys : public CUserAction {
  POM_USER_ACTION(CActionStackerMoveKeys)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Inserts copies of keys (their values in every track) before the target position; the copies
// become the only selected keys. Parameters and refusals as CActionStackerMoveKeys.
class CActionStackerCopyKeys : public CUserAction {
  POM_USER_ACTION(CActionStackerCopyKeys)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
