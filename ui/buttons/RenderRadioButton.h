#pragma once
// One button of a radio group. The group's first button, its head, lists the buttons in order
// (itself first) and holds the selected index (GetValue, SetValue; a plain head always reports 0).
// A click released over a button selects it through its head. The buttons are children of the
// parent control; the head owns only the list.

#include "ui/core/RenderControl.h"

#include <vector>

struct InterfaceTexture;

class CRenderRadioButton : public CRenderControl {
 public:
  // Sized to (label width + 1.4 label heights + gap, 1.4 label heights).
  CRenderRadioButton(CRenderControl* parent, const CLocalString& name);
  ~CRenderRadioButton() override;

  // Appends `button` to this head's list and makes this its head (unless it is the head itself).
  CRenderRadioButton* AddChild(CRenderRadioButton* button);
  // On a head: selects `button` and invalidates every member.
  void OnSetRadio(CRenderRadioButton* button);
  // Whether the head's value equals the button's index, both compared as bytes.
  bool IsRadioSet(CRenderRadioButton* button);

  virtual unsigned char GetValue() { return 0; }
  virtual void SetValue(unsigned char) {}

  CRenderRadioButton* GetHead() { return _head ? _head : this; }
  const std::vector<CRenderRadioButton*>& GetMembers() const { return _members; }
  // Index of `button` in this head's list, the list's size when absent.
  size_t IndexOf(const CRenderRadioButton* button) const;
  bool IsHovered() const { return _hover; }
  void SetDotColor(const RGBAi& colour) { _dotColor = colour; }

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMouseLeave(CRenderControl* newHover) override;

 private:
  void InvalidateMembers();

  CRenderRadioButton* _head = nullptr;
  std::vector<CRenderRadioButton*> _members;
  bool _hover = false;
  bool _pressed = false;
  InterfaceTexture* _ringImage = nullptr;
  InterfaceTexture* _dotImage = nullptr;
  RGBAi _dotColor{0, 0, 0, 0};
};
