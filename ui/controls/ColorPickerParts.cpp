/*
 * Implements the picker's marker, a tinted dot image, and its reset button, which passes a
 * completed click on to the picker.
 */
#include "ui/controls/ColorPickerParts.h"

#include "render/RenderEngine.h"
#include "ui/controls/ColorPicker.h"
#include "ui/core/ControlPaint.h"

#include <QString>

CColorPickerGizmo::CColorPickerGizmo(CRenderControl* parent, const CLocalString& name)
    : CRenderControl(parent, name),
      _texture(
          controlpaint::LoadImage(QStringLiteral("Color_Picker_Dot.png"), CRenderEngine::ResourcesScale)) {
  ResizeWindow(8, 8);
}

void CColorPickerGizmo::Paint() {
  // White tint at full alpha leaves the image's own colours unchanged.
  controlpaint::DrawTextureTinted(_texture, GetDrawRect(), RGBAi{255, 255, 255, 255});
}

CColorPickerSetDefaultButton::CColorPickerSetDefaultButton(CRenderColorPicker* picker)
    : CRenderButtonText(picker, CLocalString(1193)), _picker(picker) {}

void CColorPickerSetDefaultButton::OnDrop(bool over) {
  // The base class finishes its release handling before the colour changes; a release outside the
  // button restores nothing.
  CRenderButtonText::OnDrop(over);
  if (over) _picker->RestoreDefault();
}
