#pragma once
// Two-state check box: a square box at the left with a check mark, the name text as its label.
// Where the state lives is the subclass's business (IsChecked, SetCheck); a click released over the
// box toggles it. CRenderCheckBoxString keeps the state in the control.

#include "ui/core/RenderControl.h"

struct InterfaceTexture;

class CRenderCheckBox : public CRenderControl {
 public:
  // Sized to (label width + 1.4 label heights + gap, 1.4 label heights).
  CRenderCheckBox(CRenderControl* parent, const CLocalString& name);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMouseLeave(CRenderControl* newHover) override;

  // Draws the label right of `box`.
  virtual void PaintText(const QRectangle& box);
  virtual bool IsChecked() = 0;
  virtual void SetCheck(bool checked) = 0;
  // Whether there is a state to show and change; a bound box without its object has none and
  // ignores clicks.
  virtual bool HasState() { return true; }

  // Width of a label in the label font (0 without fonts) and the side of the box square.
  static int LabelWidth(const QString& text);
  static int BoxSide();

  bool IsHovered() const { return _hover; }
  bool IsPressed() const { return _pressed; }
  // Colour of the mark while not hovered; used when its alpha is not 0.
  void SetCheckColor(const RGBAi& colour) { _checkColor = colour; }
  // The colour the mark is drawn in, or alpha 0 when it is not drawn.
  RGBAi MarkColor();

 private:
  bool _hover = false;
  bool _pressed = false;
  InterfaceTexture* _checkImage = nullptr;
  RGBAi _checkColor{0, 0, 0, 0};
};

// The same box drawn inside its parent's window minus the size bar.
class CRenderCheckBoxScissored : public CRenderCheckBox {
 public:
  using CRenderCheckBox::CRenderCheckBox;
  void Paint() override;
};

// A check box that keeps its state; checked at construction.
class CRenderCheckBoxString : public CRenderCheckBox {
 public:
  using CRenderCheckBox::CRenderCheckBox;
  bool IsChecked() override { return _checked; }
  void SetCheck(bool checked) override { _checked = checked; }

 private:
  bool _checked = true;
};
