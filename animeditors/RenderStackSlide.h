#pragma once

#include "animation/AnimStack.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/core/RenderControl.h"

// A Mixer row's layer-weight slider: the layer's "Opacity" (0.00 to 1.00) drawn as a bar filled
// in the layer's colour from the left, with the value written over it. Dragging anywhere on the
// slider moves the value by the pointer's horizontal distance over the slider's inner width, in
// steps of 0.01; the whole drag is one command (CActionSetStackOpacity run as a mouse drag), so one
// undo step and one log line. It follows its layer through a reference; without it the slider
// draws empty and ignores the mouse. GUI thread only.
class CRenderStackSlide : public CRenderControl, public CRefOwner {
 public:
  static constexpr float Minimum = 0.f;
  static constexpr float Maximum = 1.f;

  CRenderStackSlide(CRenderControl* parent, CAnimStack* stack);
  ~CRenderStackSlide() override;

  // The value `dx` pixels from the drag's start at `startValue` over a slider whose inner width is
  // `innerWidth` (at least 1 is used): clamped to [Minimum, Maximum], then snapped to hundredths
  // (0.3349 gives 0.33, 0.3351 gives 0.34).
  static float DragValue(float startValue, int dx, int innerWidth);
  // The value as shown: two decimals.
  static QString FormatFloatText(float value);
  // The width of the bar's fill for `value` over `innerWidth` pixels (0 to innerWidth).
  static int FillWidth(float value, int innerWidth);

  float GetValue() const;
  // The inner width of the bar: the draw rectangle less its one-pixel border.
  int GetInnerWidth() const;
  bool IsDragging() const { return _dragging; }
  CAnimStack* GetStack() const { return _stack.Get(); }

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 private:
  void EndDrag();

  CReference<CAnimStack> _stack{this};
  bool _dragging = false;
  int _startX = 0;
  float _startValue = 0.f;
};
