#pragma once
// The time bar's commands: moving the current time (to a frame, to the first, previous, next or last
// key, one frame back or forth), dragging the selected keys of a layer and the fade handles of a key,
// and showing or hiding the curve board. Each is one command with one log line; key and fade drags
// are one undo step each, and a move of the current time is undone with them (on its own it is
// view state, kept with the document's next change). The key and frame steps also run without
// parameters (buttons and shortcuts) on the dialog manager's current animation or layer. Times are
// never clamped to a range.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>

class CAnimation;
class CAnimStack;
class CScene;

// Parameter: the scene (`CScene*`). Negates its "CurveboardForeground".
class CActionToggleCurveboard : public CUserAction {
  POM_USER_ACTION(CActionToggleCurveboard)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene);
};

// Parameters: the animation (`CAnimation*`), the time (int), the layer (`CAnimStack*`, may be null).
// The layer becomes the animation's current one, then the time becomes the current time of the
// animation's scene. A layer of another animation is refused with a log error.
class CActionSetCurrentTime : public CUserAction {
  POM_USER_ACTION(CActionSetCurrentTime)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimation* animation, int time, CAnimStack* stack);
};

// Parameter: the animation. The earliest first key over all its layers, hidden ones included.
class CActionFirstKey : public CUserAction {
  POM_USER_ACTION(CActionFirstKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  // The new time, false when the animation has no layer to go to.
  static bool FirstKeyTime(const CAnimation* animation, int32_t& time);
};

// Parameter: the animation. The latest last key over all its layers: the loop key of a looping
// layer, the entry before the closing one otherwise.
class CActionLastKey : public CUserAction {
  POM_USER_ACTION(CActionLastKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static bool LastKeyTime(const CAnimation* animation, int32_t& time);
};

// Parameter: the layer. The last key strictly before the current time of the current document's
// scene; from the first key or earlier it wraps to the last key (entry count - 2). The closing entry
// is never chosen, and a layer of one entry has no key to go to.
class CActionPreviousKey : public CUserAction {
  POM_USER_ACTION(CActionPreviousKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static bool PreviousKeyTime(const CAnimStack& stack, int32_t current, int32_t& time);
};

// Parameter: the layer. The first key strictly after the current time; from the last key (entry
// count - 2) or later it wraps to the first. Never the closing entry; nothing with one entry.
class CActionNextKey : public CUserAction {
  POM_USER_ACTION(CActionNextKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static bool NextKeyTime(const CAnimStack& stack, int32_t current, int32_t& time);
};

// Parameter: the layer. One frame back or forth on the current document's scene, then the sound of
// the layer's character around the new time plays ("AudioScrubDuration" milliseconds).
class CActionPreviousFrame : public CUserAction {
  POM_USER_ACTION(CActionPreviousFrame)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionNextFrame : public CUserAction {
  POM_USER_ACTION(CActionNextFrame)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Parameters: the layer, the offset in frames (int). The time bar runs it as a mouse action with the
// total drag offset. The selected keys move by the offset; one that would land on an unselected key
// (or on a key moved before it) steps back toward its old place to the nearest free frame. The
// entries are then put back in time order (the closing entry stays last and, when passed, follows
// one frame after the last key), and the current time follows the key that was under it. An offset
// of 0, a layer without key selection or without selected keys change nothing; a null layer and
// times beyond the 32-bit range are refused with a log error.
class CActionTimelineMoveKey : public CUserAction {
  POM_USER_ACTION(CActionTimelineMoveKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, int offset);
};

// Parameters: the layer, the key index (int), the offset (int), the fade-in flag (bool). Dragging
// a fade-in handle left (negative offset) or a fade-out handle right lengthens the fade. Fades stay
// within 1 and 65,535 frames. A null layer or an index outside the time array is refused with a log
// error.
class CActionTimelineAdjustFade : public CUserAction {
  POM_USER_ACTION(CActionTimelineAdjustFade)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, int index, int offset, bool fadeIn);
  // The new fade length: `fade` - offset for a fade-in, `fade` + offset for a fade-out, in 64 bits,
  // kept within 1 and 65,535.
  static uint16_t AdjustedFade(uint16_t fade, int offset, bool fadeIn);
};
