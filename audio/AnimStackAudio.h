#pragma once

#include "animation/AnimStack.h"
#include "objectmodel/Reference.h"

class CAnimTrackAudio;

// A layer of sound in an animation: its keys are audio clips. It answers no to the editing features
// that only make sense for poses (curves, mirroring, channel resets, resampling, ghosts, looping,
// duplicating, merging, extracting, controller tracks) and yes to those of clips (each key has its
// own length, may be dragged beyond the time bar's range, closes the gap before it when deleted;
// the layer goes with its last clip).
class CAnimStackAudio : public CAnimStack {
  POM_DATA_OBJECT(CAnimStackAudio)

 public:
  static CMemberRefStructAtom<CReference<CAnimTrackAudio>> __AudioTrack;

  CAnimStackAudio();
  ~CAnimStackAudio() override;

  // "AudioTrack": the layer's audio track, or null.
  CAnimTrackAudio* GetTrackAudio() const;
  // The layer's audio track, "AudioTrack" first filled (undoably) from the character's audio
  // object when empty; null when there is none.
  CAnimTrackAudio* GetUpdateTrackAudio();
  // The audio track found from the character's audio object, without writing "AudioTrack".
  CAnimTrackAudio* FindTrackAudio() const;

  // Clip lengths and drawing come from the audio track.
  int GetKeyLengthFrames(uint32_t key) const override;
  int GetKeyLengthPixel(unsigned key, float pixelsPerFrame) const override;
  // Asks for a sound file; false (no key made) when the dialog was cancelled.
  bool PreprocessKeyCreationAndStoreData(QString& data) override;
  // The new key (the selected one) takes a new entry of the file; placed after the previous clip's
  // sound when it was added behind a key at the current time.
  void PostprocessKeyCreation(const QString& data, bool insertedAfterCurrentKey) override;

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

  // Time bar, mini-bar and Stacker drawing of clips (waveforms, the music sign), menus and the
  // Mixer's volume slider.
  bool HandleNonStandardKeyTexture(unsigned key, const QRectangle& cell, const RGBAi& color,
                                   int keyLengthPixel, bool selected) override;
  void TimelineDrawText(unsigned key, CCustomControlGL* mainWindow, int x, int y, RGBAi color) override;
  void TimelineDrawSelectedKeyInfos(int rowTop, CTimelineDialog* dialog, const QRectangle& row,
                                    float timeUnitFactor) override;
  void MinibarDrawKey(unsigned key, const QRectangle& cell, const RGBAi& color, const RGBAi& second,
                      bool selected) override;
  void MinibarPaintKeyNumber(int key, int x, const QRectangle& rect, const RGBAi& color) override;
  void MinibarPaintGap(int xFrom, int xTo, const QRectangle& rect) override;
  void StackerDrawKey(CRenderKeyList* list, int key, const QRectangle& rect, RGBAi& keyColor,
                      RGBAi& textColor, unsigned keyMark, bool selected) override;
  void StackerDialogUpdateButtons(CStackerDialog* dialog, CRenderButtonStampBox* createButton,
                                  CRenderButtonStampBox* deleteButton) override;
  void MixerCreateStackSpecialControls(CStackerListCtrl* list, CRenderControl*& control) override;
  void SetupTimelineRMBContextMenu(bool onEmptyPlace, int key, std::vector<unsigned>& entries,
                                   CContextMenuCallbackBase*& callback, CTimelineDialog* dialog) override;

 private:
  CReference<CAnimTrackAudio> _audioTrack;
};
