#pragma once

#include "animation/AnimStack.h"

// A layer of sound in an animation: its keys are audio clips. It answers no to the editing features
// that only make sense for poses (curves, mirroring, channel resets, resampling, ghosts, looping,
// duplicating, merging, extracting, controller tracks) and yes to those of clips (each key has its
// own length, may be dragged beyond the time bar's range, closes the gap before it when deleted;
// the layer goes with its last clip).
class CAnimStackAudio : public CAnimStack {
  POM_DATA_OBJECT(CAnimStackAudio)

 public:
  CAnimStackAudio();
  ~CAnimStackAudio() override;

  bool CanOverrideLowerLayers() const override { return false; }
  QString GetKeyTimingToolTipText() const override;
  QString GetKeyListToolTipText() const override;
  bool CanCycleAndMirrorKeys() const override { return false; }
  bool CanShowCurves() const override { return false; }
  bool IsErasedWithItsLastKey() const override { return true; }
  bool CanDragBeyondTimeRange() const override { return true; }
  bool CanBeDuplicated() const override { return false; }
  bool CanBeMerged() const override { return false; }
  bool CanBeExtracted() const override { return false; }
  bool ShowsControllerHammers() const override { return false; }
  bool KeysHaveOwnLength() const override { return true; }
  bool CanLoop() const override { return false; }
  bool CanShowGhosts() const override { return false; }
  bool CanQuickSelectKeys() const override { return false; }
  bool ClosesLeadingGapOnKeyDeletion() const override { return true; }
  bool CanResetChannels() const override { return false; }
  bool IsResampled() const override { return false; }
  bool CanCopyPasteKeys() const override { return false; }
  bool CanHoldControllerTracks() const override { return false; }
  // The Mixer row of a sound layer: an ear switch (mute) for its "Flags" bit 1, no edit-lock switch,
  // and a menu without the additive or override entry.
  void MixerCreateShow(CStackerListCtrl* list, CRenderControl*& control) override;
  void MixerCreateHammer(CStackerListCtrl* list, CRenderControl*& control) override;
  void SetupMixerRMBContextMenu(std::vector<unsigned>& entries, CStackerListCtrl* list) override;
  // One undoable write of the entry's time: clips carry no parent spaces to keep consistent.
  void TimeArraySetKeyTimeVirtual(uint32_t index, int32_t time) override;
};
