#pragma once
// The frame-rate edit's command: writes the scene's "FrameRate" as an on-scene integer edit, then
// retimes the scene so that nothing changes in seconds: every animation's keys, and, while the
// dialog manager follows an animation, the time bar's range and the current frame. The write and
// the retiming are one undo step.

#include "app/actions/UserActionEdits.h"

#include <cstdint>

class CScene;

class CUserActionRenderEditFrameRate : public CUserActionEditIntOnScene<unsigned int> {
 public:
  static CUserActionInfo<CUserActionRenderEditFrameRate> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }

  // Parameters as every member edit: the scene, the member name ("FrameRate"), the new rate.
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Retimes `scene` from `oldRate` to `newRate` frames per second. Nothing when the rates are equal
  // or either is 0 (a rate of 0 has no frames to map). Inside a command only (the changes join its
  // undo step).
  static void ResampleScene(CScene* scene, unsigned int oldRate, unsigned int newRate);
  // A time-bar value or frame at the new rate: newRate × v / oldRate in single precision, the
  // product first, truncated toward zero. An unset time-bar value stays unset; oldRate 0 leaves v.
  static int32_t ScaleFrame(int32_t v, unsigned int newRate, unsigned int oldRate);
};
