#pragma once
// The key and fade commands of the time bar's layer menu: delete the selected keys, add or remove
// the fade-in or fade-out of the selected keys, select every key after the first selected one.
// Each takes the layer (`CAnimStack*`) and acts on the keys its key selection marks; a layer
// without a key selection is left as it is. Each is one command, one undo step, one log line.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CAnimStack;

// Puts the key indices in [first, last) in the ascending order of the layer's key times (index a
// before b when time(a) < time(b)); keys at equal times end in no particular order among
// themselves. Every index must be below the layer's entry count.
void SortKeyIndicesByTime(const CAnimStack& stack, std::vector<uint32_t>::iterator first,
                          std::vector<uint32_t>::iterator last);

// Removes the selected keys; the closing entry is never removed. A layer left with its closing
// entry alone gets one default key at position 0. A layer that is erased with its last key (the
// sound layer) is erased itself when all its keys are selected. Without parameters it runs on the
// dialog manager's current layer.
class CActionTimelineDeleteKey : public CUserAction {
  POM_USER_ACTION(CActionTimelineDeleteKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec() { return true; }
  static void SelfExec();
  static void StaticExecute(CAnimStack* stack);
};

// Sets the fade-in or the fade-out of every selected entry (the closing one included) to 5 frames,
// or removes it (0). The four commands below fix which fade and which value.
class CActionTimelineFadeBase : public CUserAction {
 public:
  CActionTimelineFadeBase(bool fadeIn, bool remove) : _fadeIn(fadeIn), _remove(remove) {}
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, bool fadeIn, bool remove);
  // The length a new fade takes, in frames.
  static constexpr uint16_t AddedFade = 5;

 private:
  bool _fadeIn;
  bool _remove;
};

class CActionTimelineAddFadeIn : public CActionTimelineFadeBase {
  POM_USER_ACTION(CActionTimelineAddFadeIn)
 public:
  CActionTimelineAddFadeIn() : CActionTimelineFadeBase(true, false) {}
};

class CActionTimelineAddFadeOut : public CActionTimelineFadeBase {
  POM_USER_ACTION(CActionTimelineAddFadeOut)
 public:
  CActionTimelineAddFadeOut() : CActionTimelineFadeBase(false, false) {}
};

class CActionTimelineRemoveFadeIn : public CActionTimelineFadeBase {
  POM_USER_ACTION(CActionTimelineRemoveFadeIn)
 public:
  CActionTimelineRemoveFadeIn() : CActionTimelineFadeBase(true, true) {}
};

class CActionTimelineRemoveFadeOut : public CActionTimelineFadeBase {
  POM_USER_ACTION(CActionTimelineRemoveFadeOut)
 public:
  CActionTimelineRemoveFadeOut() : CActionTimelineFadeBase(false, true) {}
};

// Selects every key from the first selected one to the last key (the closing entry counts only in
// a looping layer). Nothing changes without a selected key.
class CActionTimelineSelectFollowingKeys : public CUserAction {
  POM_USER_ACTION(CActionTimelineSelectFollowingKeys)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack);
};
