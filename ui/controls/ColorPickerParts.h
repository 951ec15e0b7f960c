#pragma once
// The two small children of the colour picker: the 8 x 8 marker drawn on the ring and in the
// triangle (it draws nothing when picking, so presses on it reach the picker), and the button that
// restores the default colour.

#include "ui/buttons/RenderButtonText.h"
#include "ui/core/RenderControl.h"

class CRenderColorPicker;
struct InterfaceTexture;

class CColorPickerGizmo : public CRenderControl {
 public:
  CColorPickerGizmo(CRenderControl* parent, const CLocalString& name);
  void Paint() override;
  void PaintPick(unsigned&) override {}

 private:
  InterfaceTexture* _texture;
};

class CColorPickerSetDefaultButton : public CRenderButtonText {
 public:
  // Text 1193 ("Reset Color"); `picker` is the parent.
  explicit CColorPickerSetDefaultButton(CRenderColorPicker* picker);
  // The normal release, then the picker's RestoreDefault when released over the button.
  void OnDrop(bool over) override;

 private:
  CRenderColorPicker* _picker;
};
