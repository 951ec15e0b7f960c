#pragma once

#include "animation/AnimStackKey.h"
#include "objectmodel/Colors.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CAnimation;
class CAnimStackSpaceSwitching;
class CAnimTrackBase;
class CCharacter;
class CContextMenuCallbackBase;
class CCustomControlGL;
class CObject3D;
class CRenderButtonStampBox;
class CRenderControl;
class CRenderKeyList;
class CStackerDialog;
class CStackerListCtrl;
class CTimelineDialog;
class QRectangle;
struct InterfaceStamp;
struct InterfaceTexture;

// One layer of an animation: a child of a CAnimation listed in its "StackList", whose children are
// its tracks (at most one per controller of the character) and its key selection.
//
// The layer owns the time array: entry i of "TimeArray" is the frame of key i of every track.
// Tracks register as dependants of "TimeArray", so every insertion, removal and reorder made here
// through an array accessor reaches each track in the same undo step, and the track applies the
// same edit to its per-key lists. The array holds at least one entry, in ascending time; the last
// entry closes the layer (in a looping layer it is the loop key and counts as a key).
//
// Used by one thread at a time (the running action, or the GUI thread while painting).
class CAnimStack : public CDataObject {
  POM_DATA_OBJECT(CAnimStack)

 public:
  // "Flags" bits.
  enum : uint32_t {
    FlagLoop = 0x1,
    FlagVisible = 0x2,
    // The layer's controller set is being edited (the Mixer's hammer).
    FlagControllerEditing = 0x4,
    FlagAdditive = 0x8,
  };
  // "FlagsNoModify" bits: the Stacker's ghost toggles.
  enum : uint32_t { ShowPreviousGhosts = 0x1, ShowNextGhosts = 0x2 };
  static constexpr uint32_t NoKey = 0xFFFFFFFF;

  static CMemberArrayStructAtom<CAnimStackKey> __TimeArray;
  static CMemberArrayStructAtom<int32_t> __WarningFrameList;
  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<uint32_t> __FlagsNoModify;
  static CMemberStructAtom<RGBAi> __Color;
  static CMemberStructAtom<float> __Opacity;
  static CMemberStructAtom<float> __Tweenage;
  static CMemberRefStructAtom<CReference<CAnimStackSpaceSwitching>> __SpaceSwitchingStack;

  // Named "Stack", visible, opaque, one entry at frame 0, tween 0.5.
  CAnimStack();
  ~CAnimStack() override;

  // ---- Members ----
  const std::vector<CAnimStackKey>& GetTimeArray() const { return _timeArray; }
  uint32_t GetTimeArraySize() const { return static_cast<uint32_t>(_timeArray.size()); }
  // "Time" of entry `index` (< GetTimeArraySize()).
  int32_t Time(uint32_t index) const { return _timeArray[index].Time; }
  uint32_t GetFlags() const { return _flags; }
  bool IsLooping() const { return (_flags & FlagLoop) != 0; }
  bool IsVisible() const { return (_flags & FlagVisible) != 0; }
  bool IsAdditive() const { return (_flags & FlagAdditive) != 0; }
  uint32_t GetFlagsNoModify() const { return _flagsNoModify; }
  const RGBAi& GetColor() const { return _color; }
  float GetOpacity() const { return _opacity; }
  float GetTweenage() const { return _tweenage; }
  CAnimStackSpaceSwitching* GetSpaceSwitchingStack() const;
  // Writes "Flags" (set then clear the given bits) through an accessor.
  void ModifyFlags(uint32_t set, uint32_t clear);
  // The animation the layer belongs to (its parent), or null.
  CAnimation* GetAnimation() const;

  // ---- Time-array edits (each through an accessor: undoable, reported to every track) ----
  // Grows by default entries at the end, or cuts the tail, to `count` entries.
  void TimeArrayResize(uint32_t count);
  // Inserts `count` default entries at `index` clamped to the entry count; answers the index used
  // (`index` unchanged when count is 0, which changes nothing). The caller sets their times.
  uint32_t TimeArrayAddKey(uint32_t index, uint32_t count);
  // Removes up to `count` entries from `index`; nothing when count is 0 or index is past the end.
  void TimeArrayRemoveKey(uint32_t index, uint32_t count);
  // Removes the entries whose byte is not 0, as one reorder (the kept entries first, in order)
  // followed by one removal at the tail. Nothing unless `mask` holds exactly one byte per entry.
  void TimeArrayRemoveKey(const std::vector<uint8_t>& mask);
  // Entry i becomes the former entry order[i]; the array takes the size of `order`. Refused when
  // an entry of `order` is past the end; reported only when something moved or the size changed.
  void TimeArrayReorderRCP(const std::vector<uint32_t>& order);
  // Single-entry writes; `index` must be below the entry count (others are ignored).
  void TimeArraySet(uint32_t index, const CAnimStackKey& key);
  void TimeArraySetFlags(uint32_t index, uint32_t flags);
  void TimeArraySetKeyTime(uint32_t index, int32_t time);
  void TimeArraySetFadeIn(uint32_t index, uint16_t frames);
  void TimeArraySetFadeOut(uint32_t index, uint16_t frames);

  // ---- Queries ----
  // Keys counting the closing entry only in a looping layer.
  int GetNbKeysConsideringLoop() const;
  // Frames a per-frame cache of the layer covers (0 for fewer than two entries, 1 for two).
  uint32_t GetNbFrames() const;
  // Whether an entry lies exactly at `frame` (over all entries, or all but the closing one); its
  // index is written only on success. `sorted` stops at the first later entry.
  bool GetFrameKeyIndexIfExistingIncludingLoopIndex(int frame, int& index, bool sorted) const;
  bool GetFrameKeyIndexIfExistingExcludingLoopIndex(int frame, int& index, bool sorted) const;
  // The key interval holding `frame`: previous = next = k on key k; `outside` before the first key
  // or from the last key considering loop on.
  void FrameToKeyIndex(int frame, uint32_t& previous, uint32_t& next, bool& outside) const;
  // The key at the current frame of the time bar of the layer's document (frame 0 in the rigging
  // context), or NoKey.
  uint32_t GetCurrentKeyIndex() const;
  // True for a weight within 0.00001 of 0 or a hidden layer.
  bool NullOpacityOrNotVisible() const;

  // ---- Tracks ----
  // The tracks by controller index of the character (null where a controller has none), built on
  // first use; owned by the stack, valid until CleanTrackList or the stack's destruction.
  std::vector<CAnimTrackBase*>* GetTrackList() const;
  void CleanTrackList();
  // A track entering or leaving the stack takes its slot in a built list.
  void AddTrack(CAnimTrackBase* track);
  void RemoveTrack(CAnimTrackBase* track);
  // "ChannelMask" of the object's track, 0 without one.
  uint32_t GetChannelMask(const CObject3D* object) const;
  // Every track takes the bind pose on all move/rotate/scale channels at key `key`.
  void SetBindPose(uint32_t key);
  void ForceFKOnTargets();

  // ---- Creation ----
  // The animation (null: the dialog manager's current one), its character, and where a new layer
  // goes: above the current layer when it belongs to the animation, else at the bottom.
  static void PreCreate(CAnimation*& animation, CCharacter*& character, uint32_t& insertIndex,
                        int& colourIndex);
  // Inserts `stack` into the animation's "StackList" at `insertIndex`, parents, names and colours it.
  static void PostCreate(CAnimation* animation, CAnimStack* stack, uint32_t insertIndex, int colourIndex,
                         const QString& name);
  // A new keyed layer "New Stack" in `animation` (null: the current one); `index` and the result
  // are its position in "StackList". `stack` is null (and the result 0) without an animation.
  static int CreateMRSStack(CAnimStack*& stack, int& index, CAnimation* animation);
  // Writes the colour of the `index`-th layer into "Color" through an accessor.
  void GenerateStackColor(unsigned index);

  // ---- Kind of layer: what the editors and commands may do with it ----
  virtual bool IsSpaceSwitchingStack() const { return false; }
  virtual bool CanOverrideLowerLayers() const { return true; }
  // A track of the layer's own kind for a new controller; null lets the object make its own.
  virtual CAnimTrackBase* CreateStackTrack() { return nullptr; }
  virtual int GetKeyLengthFrames(uint32_t key) const;
  // Asks what a new key needs (a file for audio clips); false cancels the key creation.
  virtual bool PreprocessKeyCreationAndStoreData(QString& data);
  virtual void PostprocessKeyCreation(const QString& data, bool insertedAfterCurrentKey);
  virtual QString GetKeyTimingToolTipText() const;
  virtual QString GetKeyListToolTipText() const;
  virtual bool CanCycleAndMirrorKeys() const { return true; }
  virtual bool CanShowCurves() const { return true; }
  virtual bool IsErasedWithItsLastKey() const { return false; }
  virtual bool CanDragBeyondTimeRange() const { return false; }
  virtual bool CanBeDuplicated() const { return true; }
  virtual bool CanBeMerged() const { return true; }
  virtual bool CanBeExtracted() const { return true; }
  virtual bool ShowsControllerHammers() const { return true; }
  virtual bool KeysHaveOwnLength() const { return false; }
  virtual bool CanLoop() const { return true; }
  virtual bool CanShowGhosts() const { return true; }
  virtual bool CanQuickSelectKeys() const { return true; }
  virtual bool ClosesLeadingGapOnKeyDeletion() const { return false; }
  virtual bool CanResetChannels() const { return true; }
  virtual bool IsResampled() const { return true; }
  virtual bool CanCopyPasteKeys() const { return true; }
  // The animation's layer list or a layer's times changed.
  virtual void OnStackListOrTimeChanged() {}
  virtual bool CanHoldControllerTracks() const { return true; }
  // Moves key `index` (< entry count; others are ignored) to `time`. When another keyed layer has
  // an entry at `time`, each of the layer's move/rotate/scale keys at `index` moves into the space
  // the other visible layers give its object there (its value converted so the object keeps its
  // global transform); otherwise every key keeps the space it had.
  virtual void TimeArraySetKeyTimeVirtual(uint32_t index, int32_t time);

  // ---- Drawing and menus in the animation editors ----
  // The editors (time bar with its minibar, Stacker key list, Mixer layer list) lay out their rows
  // and let the layer draw its keys, controls and menus. GUI thread, inside the editors' paint and
  // menu calls, with the GL context current for the drawing ones.
  //
  // The time bar's row of this layer, top at `rowTop`, inside `row`: keys (with loop and switch
  // stamps and numbers), fades and the timings between keys; `timeUnitFactor` scales frames into
  // the displayed time unit. The last argument is the time bar's and unused by the layer.
  void TimelinePaint(int rowTop, CTimelineDialog* dialog, const QRectangle& row, float timeUnitFactor, int);
  // The row's pick colours: every key considered reserves five ids from `firstPickId` (the key,
  // its fade-in handle, its fade-out handle, two unused), drawn or scrolled away, and the running
  // id is advanced past them.
  void TimelinePaintPick(unsigned& firstPickId, int rowTop, CTimelineDialog* dialog, const QRectangle& row,
                         int);
  // Width of key `key`'s cell on the time bar at `pixelsPerFrame`.
  virtual int GetKeyLengthPixel(unsigned key, float pixelsPerFrame) const;
  // True when the layer drew key `key` itself (clips); false lets the time bar fill the cell.
  virtual bool HandleNonStandardKeyTexture(unsigned key, const QRectangle& cell, const RGBAi& color,
                                           int keyLengthPixel, bool selected);
  // The inside of a key cell: the loop stamp, the switch stamp or the key number.
  virtual void TimelinePaintKey(int key, CCustomControlGL* mainWindow, const QRectangle& keyRect,
                                const RGBAi& textColor, int x, int y);
  // The number key + 1 centred in a key-sized box whose top-left is (x, y).
  virtual void TimelineDrawText(unsigned key, CCustomControlGL* mainWindow, int x, int y, RGBAi color);
  // A stamp tinted `color`, at half its size times the resources scale, or an interface texture at
  // its own size, centred in `rect`.
  static void TimelineDrawTexture(const InterfaceStamp& stamp, const QRectangle& rect, const RGBAi& color);
  static void TimelineDrawTexture(const InterfaceTexture& texture, const QRectangle& rect);
  // The timings between keys on the row.
  virtual void TimelineDrawSelectedKeyInfos(int rowTop, CTimelineDialog* dialog, const QRectangle& row,
                                            float timeUnitFactor);
  // Minibar: one key cell (`color` fills it), a key number written from x, the bar between keys.
  virtual void MinibarDrawKey(unsigned key, const QRectangle& cell, const RGBAi& color, const RGBAi& second,
                              bool selected);
  virtual void MinibarPaintKeyNumber(int key, int x, const QRectangle& rect, const RGBAi& color);
  virtual void MinibarPaintGap(int xFrom, int xTo, const QRectangle& rect);
  // One key of the Stacker's key list; `keyColor` and `textColor` come in as the list's and leave
  // as drawn. `keyMark`: bit 0 extreme, bit 1 breakdown.
  virtual void StackerDrawKey(CRenderKeyList* list, int key, const QRectangle& rect, RGBAi& keyColor,
                              RGBAi& textColor, unsigned keyMark, bool selected);
  // The Stacker's create-key and delete-key buttons take this layer's image and tooltips.
  virtual void StackerDialogUpdateButtons(CStackerDialog* dialog, CRenderButtonStampBox* createButton,
                                          CRenderButtonStampBox* deleteButton);
  // Creates the Mixer row's controls of this layer under `list` and places them in the row of top
  // `y` and height `buttonSize`; a control the layer does not have stays null.
  void MixerCreateStackControls(int y, CStackerListCtrl* list, CRenderControl*& slider, CRenderControl*& show,
                                CRenderControl*& hammer, const QRectangle& row, int buttonSize);
  virtual void MixerCreateStackSpecialControls(CStackerListCtrl* list, CRenderControl*& control);
  virtual void MixerCreateShow(CStackerListCtrl* list, CRenderControl*& control);
  virtual void MixerCreateHammer(CStackerListCtrl* list, CRenderControl*& control);
  // Fill the editors' context menus with entry words (0 ends the list). The time bar's list is
  // emptied first; `callback` is left to the time bar unless the layer handles its own entries.
  virtual void SetupTimelineRMBContextMenu(bool onEmptyPlace, int key, std::vector<unsigned>& entries,
                                           CContextMenuCallbackBase*& callback, CTimelineDialog* dialog);
  virtual void SetupMixerRMBContextMenu(std::vector<unsigned>& entries, CStackerListCtrl* list);

  // ---- Space-switch keys across layers ----
  // Whether the entry at `frame` (one must lie exactly there) switches the space of `object`, or,
  // with a null object, of a controller of the dialog manager's current character: this layer
  // alone gives it another space there than at the previous entry (than its parent at entry 0).
  bool IsASwitchKey(int frame, CObject3D* object) const;
  // Whether this layer alone gives `object` another space than its parent at any entry.
  bool IsObjectSpaceSwitched(CObject3D* object) const;
  // Whether a layer of `stacks` switches, at `frame`, the space of an object that this layer also
  // animates (a track in the same slot of both track lists, with the same target).
  bool DoesAnotherStackHaveTheSameTargetAndHaveASwitchAtThisFrame(
      int frame, const std::vector<const CAnimStack*>& stacks) const;
  // "WarningFrameList" brought up to date: the frames at which another keyed layer switches the
  // space of an object this layer animates while this layer has no entry there, ascending.
  const std::vector<int32_t>& GetWarningFrameList();
  // The two halves of a key move: the spaces of the move/rotate/scale keys at `index` in track-list
  // order are appended to `spaces` before "Time" changes; afterwards each key takes its space at
  // `time` (see TimeArraySetKeyTimeVirtual), every key touched recorded in the undo step.
  void TimeArraySetKeyTimePreAcc(uint32_t index, int32_t time, std::vector<CObject3D*>& spaces) const;
  void TimeArraySetKeyTimePostAcc(uint32_t index, int32_t time, const std::vector<CObject3D*>& spaces);

  // ---- Layer-wide key operations ----
  // Writes what the layer's tracks give at `frame` into key `key`: the tracks of selected objects,
  // or of every object with `create`, which first inserts a key at `key` timed `frame` (when it
  // lands just before a closing entry that lies before `frame`, the closing entry moves on so the
  // new last key keeps the former last key's length). Then `key` is the only selected key. Nothing
  // happens unless `key` names an entry (with `create`, at most the entry count).
  void CopyFrameToKey(int frame, uint32_t key, bool create);
  // The Spinner's tween slider: the selected objects' current key (the last key when the current
  // frame holds none) takes the pose between the previous key (at "Tweenage" 0), itself (0.5)
  // and the next key (1). Nothing for a layer without keys.
  void TweenMachineInterpolate();
  // One key per frame from the first key to the last (a looping layer: to the frame before its
  // loop key, which keeps its time), each holding what the layer showed at that frame. Nothing for
  // a single-entry layer that does not loop.
  void Bake();

  // ---- Data-object hooks ----
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void OnMemberModified(const CAtom& name) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnDeletion() override;
  // Refuses (std::runtime_error naming the stack) a document whose time array is empty.
  void OnObjectLoaded() override;
  // Refuses (std::runtime_error naming the stack and the key) a document whose time array no frame
  // range holds (DescribeUnheldKeyTime); the tracks refuse it first, naming themselves.
  void OnChildrenLoaded() override;
  // The fault of a time array that no frame range holds: an entry earlier than the one before it,
  // or one INT32_MAX frames or more after entry 0 (FindUnheldKeyTime). Said as the end of a sentence
  // whose subject is the layer or a track, naming both keys and their frames; empty when none.
  QString DescribeUnheldKeyTime() const;

 private:
  // The character owning the layer's animation, or null.
  CCharacter* FindCharacter() const;
  // Recomputes "WarningFrameList" through an accessor.
  void ComputeWarningFrameList();
  // IsASwitchKey at entry `k` for one object.
  bool IsASwitchKeyAtEntry(uint32_t k, CObject3D* object) const;
  // Every track drops its per-frame caches, or (`modified`) marks its tangents out of date; with
  // `keysModified` its target then hears that its keys were modified (OnKeyModified).
  void TellTracksOfChange(bool modified, bool keysModified = false);

  std::vector<CAnimStackKey> _timeArray;
  std::vector<int32_t> _warningFrameList;
  uint32_t _flags = FlagVisible;
  uint32_t _flagsNoModify = 0;
  RGBAi _color;
  float _opacity = 1.f;
  float _tweenage = 0.5f;
  CReference<CAnimStackSpaceSwitching> _spaceSwitchingStack;

  mutable std::unique_ptr<std::vector<CAnimTrackBase*>> _trackList;
};
