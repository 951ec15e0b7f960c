#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CAnimation;
class CAnimStack;

// The small commands of the Mixer's layer list: rename, current layer, selection, additive or
// override type and reordering. Each is one undo step; none runs without parameters.

// Renames a layer. Parameters the layer (`CAnimStack*`) and the new name (`QString`); the name is
// made unique among the layer's siblings.
class CActionStackRename : public CUserAction {
  POM_USER_ACTION(CActionStackRename)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Reads its parameters (`CAnimation*`, `bool`) and changes nothing: older logs name it.
class CActionSetGlobalIKFlagIndex : public CUserAction {
  POM_USER_ACTION(CActionSetGlobalIKFlagIndex)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Makes a layer its animation's current one ("CurrentStack"), leaving the selection as it is.
// Parameters the animation (`CAnimation*`) and the layer (`CAnimStack*`).
class CActionSetCurrentStack : public CUserAction {
  POM_USER_ACTION(CActionSetCurrentStack)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Empties the animation's "SelectedStackList". Parameter the animation (`CAnimation*`).
class CActionDeselectAllStacks : public CUserAction {
  POM_USER_ACTION(CActionDeselectAllStacks)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Appends the layers not yet selected to the "SelectedStackList" of the first layer's animation.
// Parameter the layers (`std::vector<CAnimStack*>*`); an empty or null vector changes nothing.
class CActionSelectStackArray : public CUserAction {
  POM_USER_ACTION(CActionSelectStackArray)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Removes the layers from the "SelectedStackList" of the first layer's animation (layers not in it
// are ignored). Parameter the layers (`std::vector<CAnimStack*>*`).
class CActionDeselectStackArray : public CUserAction {
  POM_USER_ACTION(CActionDeselectStackArray)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Type 1 makes the layer additive ("Flags" bit 3 set), any other value an override layer (bit
// cleared). Parameters the layer (`CAnimStack*`) and the type (`unsigned int`).
class CActionSetStackType : public CUserAction {
  POM_USER_ACTION(CActionSetStackType)
 public:
  enum : unsigned { Override = 0, Additive = 1 };
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Reorders the animation's "StackList": new[i] = old[order[i]]. Parameters the animation
// (`CAnimation*`) and the order (`std::vector<unsigned int>*`). An order that is not a permutation
// of all rows is refused with a log error and changes nothing.
class CActionMixerReorderStacks : public CUserAction {
  POM_USER_ACTION(CActionMixerReorderStacks)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Whether `order` holds each of 0 .. count - 1 exactly once.
  static bool IsPermutation(const std::vector<unsigned>& order, size_t count);
  // The order after dropping the rows `dragged` (ascending) of `count` rows at row `drop`: the
  // other rows in order, the dragged ones inserted before the first of them whose index is not
  // below `drop` (at the end when there is none).
  static std::vector<unsigned> DropOrder(size_t count, const std::vector<unsigned>& dragged, unsigned drop);
};
