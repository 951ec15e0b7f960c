#pragma once

#include "ui/edits/RenderIntEditBase.h"

class CAnimStack;
class CRenderKeyList;

// The Stacker's three timing edits, integer edits in the displayed time unit (frames, or
// milliseconds at the scene's frame rate as the time bar's "TimeUnit" says). A commit outside the
// bounds is clamped, and a changed value runs its command as one undo step. Bounds are computed in
// frames and shown in the unit, like the value; the tooltip states them. GUI thread only.

// The time of key row `index` of the list's layer; runs "SetKeyTime". Bounds: one frame after the
// previous entry (frame -9999 for the first key) up to the time that brings the last key row to
// frame 9999.
class CRenderKeyTimeEdit : public CRenderIntEditBase<int> {
 public:
  CRenderKeyTimeEdit(CRenderKeyList* list, unsigned index);
  unsigned GetIndex() const { return _index; }
  // The bounds for the layer as it is now; false without a layer or for a row it does not have.
  static bool Bounds(const CAnimStack* stack, unsigned index, int& minimum, int& maximum);

  int ReadValue(int* out) const override;
  void WriteValue(int value) override;
  void RefreshValue() override;
  void ValidateValue(bool force) override;

 private:
  CRenderKeyList* _list;
  unsigned _index;
};

// Gap `index` (from entry index to index + 1) of the list's layer; runs "SetKeyGap", which retimes
// every selected gap when the edited key is selected. At least one frame. A layer whose keys have a
// length of their own (audio clips) shows key `index`'s length, read-only.
class CRenderKeyGapEdit : public CRenderIntEditBase<int> {
 public:
  CRenderKeyGapEdit(CRenderKeyList* list, unsigned index);
  unsigned GetIndex() const { return _index; }

  int ReadValue(int* out) const override;
  void WriteValue(int value) override;
  void RefreshValue() override;
  void ValidateValue(bool force) override;
  int DisabledColorRatio() override { return 192; }
  QString GetToolTipText(unsigned part) override;
  // Filled with the highlight colour while the key after the gap is selected.
  void Paint() override;

 private:
  CRenderKeyList* _list;
  unsigned _index;
};

// The sum of the selected gaps of the dialog manager's current layer; runs "SetKeyGapSum". At least
// one frame per selected gap. Empty and disabled without a layer, without a key selection, or for a
// layer whose keys have a length of their own.
class CRenderKeyGapSumEdit : public CRenderIntEditBase<int> {
 public:
  explicit CRenderKeyGapSumEdit(CRenderControl* parent);

  int ReadValue(int* out) const override;
  void WriteValue(int value) override;
  void RefreshValue() override;
  void ValidateValue(bool force) override;

 private:
  void UpdateRange();
};
