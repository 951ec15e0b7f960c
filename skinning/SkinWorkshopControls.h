#pragma once
// The controls of the Skin Atelier window: the weight edit of a weight list row, the weight ramp
// that adds or removes weight on the selected vertices by dragging, and the buttons that show the
// state of the skin (select-through, smooth skin out of date, rigid or smooth layer, mirror,
// hidden vertices). They read the current scene and character of the dialog manager at each paint.
// GUI thread only.

#include "app/preferences/SkinWorkshopPreferences.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "objectmodel/Subscription.h"
#include "ui/buttons/RenderButtonBitmap.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/edits/RenderValueEditBase.h"

#include <QString>

struct InterfaceTexture;

// The weight of one row of the weight list on the last selected vertex (nothing while no vertex is
// selected), in yellow, or red for a weight of 0. A typed 1 attaches the selected vertices to the
// row's joint, any other value sets the joint's weight; in the rigid layer only 0 and 1 are taken.
class CRenderWeightEdit : public CRenderValueEditBase {
 public:
  enum : unsigned { NameText = 631 };
  CRenderWeightEdit(CRenderControl* parent, unsigned row);

  int GetRightTextOffset() override;
  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
  unsigned GetRow() const { return _row; }

 private:
  unsigned _row;
};

// The weight ramp: a press on an active ramp opens a "SpinnerWeight" drag; every 10 pixels up add
// one step to the last selected joint's weight on the selected vertices (down removes), the step
// being the skin setting "SpinnerStep", or 1 in the rigid layer. The release closes one undo step.
// A double click edits the step. Active only with a joint last selected, another unlocked row to
// share weight with, and vertices selected.
class CRenderSpinnerWeightZone : public CRenderButtonBitmap, public CRefOwner {
 public:
  enum : unsigned { NameText = 633, StepEditText = 620 };
  explicit CRenderSpinnerWeightZone(CRenderControl* parent);
  ~CRenderSpinnerWeightZone() override;

  void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) override;
  QCursor GetControlCursor() override;
  void Paint() override;
  void OnRefresh() override;
  bool OnClicked(QPoint point) override;
  void OnDrag(QPoint point, bool over) override;
  void OnDrop(bool over) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  bool IsInactive() const { return _inactive; }
  float GetCumulativeIncrement() const { return _increment; }
  CRenderControl* GetStepEdit() const { return _stepEdit; }
  // The step of one 10-pixel notch: 1 in the rigid layer, else the skin setting "SpinnerStep".
  static float CurrentStep();
  // Whether the ramp's drag is under way (the weight list then keeps its rows).
  static bool IsDragging() { return _Dragging; }
  // The text written on the ramp for a step: "0. " and "1. " near 0 and 1, else ".10" style.
  static QString StepText(float step);
  // One move of the drag: adds `dy` pixels to `accumulator`; once it reaches 10 in either direction
  // the increment loses (accumulator / 10) steps (up, negative dy, adds) and the accumulator is
  // emptied. Answers whether the increment changed.
  static bool Accumulate(int dy, float step, int& accumulator, float& increment);

 private:
  CReference<CSkinWorkshopPreferences> _preferences{this};
  InterfaceTexture* _disabledImage = nullptr;
  bool _inactive = true;
  int _accumulator = 0;
  float _increment = 0.f;
  int _lastY = 0;
  bool _dragging = false;
  CRenderControl* _stepEdit = nullptr;
  static bool _Dragging;
};

// The select-through switch: its aux icon is red while vertex picking selects back faces too.
class CRenderButtonStampBoxFrontBackSelect : public CRenderButtonStampBoxPushable {
 public:
  CRenderButtonStampBoxFrontBackSelect(CRenderControl* parent, const CLocalString& name);
  bool GetAuxColor(RGBAi& colour) override;
  bool IsPushed() override;
};

// The smooth processing button: red aux icon while the current character's smooth skin no longer
// follows its rigid weights.
class CProcessEndSkinButton : public CRenderButtonStampBox {
 public:
  CProcessEndSkinButton(CRenderControl* parent, const CLocalString& name);
  bool GetAuxColor(RGBAi& colour) override;
};

// The rigid or smooth layer switch: pushed while the current character shows its rigid layer.
class CSwitchSkinButton : public CRenderButtonStampBoxPushable {
 public:
  CSwitchSkinButton(CRenderControl* parent, const CLocalString& name);
  bool IsPushed() override;
};

// The mirror button: its skin half is greyed while the current character is not in the rigging
// context without a pose (then only joints are mirrored).
class CMirrorSkinButton : public CRenderButtonStampBoxPushableWith2ImageFiles {
 public:
  CMirrorSkinButton(CRenderControl* parent, const CLocalString& name);
  void GetSecondImageColor(RGBAi& colour) override;
};

// The hide button: pushed while vertices are hidden; a plus sign while pressing again would hide
// more (vertices are selected).
class CShowHiddenVerticesButton : public CRenderButtonStampBoxPushableWith2ImageFiles {
 public:
  CShowHiddenVerticesButton(CRenderControl* parent, const CLocalString& name);
  bool IsPushed() override;
  bool HasSecondImage() override;
  void GetSecondImageColor(RGBAi& colour) override;
};
