/*
 * Draws a box, an optional tinted mark and a label, and turns a press and release over the control
 * into a change of the subclass's state. A press takes the capture and sets the pressed flag,
 * moves update the hover flag, and the release ends the capture before it toggles. Painting reads
 * hover and checked state through one colour choice, whose alpha tells whether a mark is drawn.
 */
#include "ui/buttons/RenderCheckBox.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <memory>

namespace {

constexpr int kLabelFont = 3;

}  // namespace

int CRenderCheckBox::LabelWidth(const QString& text) {
  CRenderingFont* font = CHostServices::GetFont(kLabelFont);
  if (!font || text.isEmpty()) return 0;
  QRectangle box;
  font->ComputeTextBox(text, box);
  return box.right - box.left + 1;
}

// The product is truncated: a font height of 12 gives 16.8, so a side of 16.
int CRenderCheckBox::BoxSide() {
  return static_cast<int>(CHostServices::GetFontHeight(kLabelFont) * 1.4);
}

CRenderCheckBox::CRenderCheckBox(CRenderControl* parent, const CLocalString& name)
    : CRenderControl(parent, name) {
  ResizeWindow(LabelWidth(QString(name)) + BoxSide() + CRenderEngine::CheckBoxHorizontalOffset, BoxSide());
}

void CRenderCheckBox::OnLButtonDown(unsigned, QPoint, unsigned) {
  if (IsDisabled() || !HasState()) return;
  _pressed = true;
  if (GetParent()) GetParent()->Invalidate();
  SetCapture();
}

void CRenderCheckBox::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  // During a press the capture keeps moves coming from outside the box, so only part 0 counts as
  // hovering; without a press, a move arriving at all means the pointer is here.
  const bool hover = _pressed ? part == 0 : true;
  if (hover != _hover) {
    _hover = hover;
    if (GetParent()) GetParent()->Invalidate();
  }
  CRenderControl::OnMouseMove(flags, point, part);
}

void CRenderCheckBox::OnMouseLeave(CRenderControl* newHover) {
  // The old hover flag decides on the repaint, so it must be read before it is cleared.
  if (_hover && GetParent()) GetParent()->Invalidate();
  _hover = false;
  CRenderControl::OnMouseLeave(newHover);
}

void CRenderCheckBox::OnLoseCapture() {
  _pressed = false;
  if (GetParent()) GetParent()->Invalidate();
  ReleaseCapture();
}

void CRenderCheckBox::OnLButtonUp(unsigned, QPoint, unsigned part) {
  // A release counts only after a press that was accepted here; one refused by OnLButtonDown left
  // the flag false.
  if (!_pressed) return;
  OnLoseCapture();
  // The state is asked for again because it may have gone between press and release.
  if (part == 0 && HasState()) SetCheck(!IsChecked());
}

// Hovering takes precedence: a checked box gets colorHighlight and an unchecked one colorBackTop,
// so a mark shows under the pointer even when unchecked. HasState is tested first, so IsChecked is
// not called without a state.
RGBAi CRenderCheckBox::MarkColor() {
  const bool checked = HasState() && IsChecked();
  if (_hover) return checked ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorBackTop;
  if (!checked) return RGBAi{0, 0, 0, 0};
  return _checkColor.a != 0 ? _checkColor : CInterfaceDrawEngine::colorText;
}

void CRenderCheckBox::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  const int h = draw.bottom - draw.top + 1;
  // A square at the left end of the control, as wide as the control is high, less the margins.
  QRectangle box(draw.left + CRenderEngine::CheckBoxLeftDeflateRect,
                 draw.top + CRenderEngine::CheckBoxTopDeflateRect,
                 draw.left + (draw.bottom - draw.top) - CRenderEngine::CheckBoxRightDeflateRect,
                 draw.bottom - CRenderEngine::CheckBoxBottomDeflateRect);
  engine->DrawRect(box, CInterfaceDrawEngine::colorBlack);
  const RGBAi mark = MarkColor();
  if (mark.a != 0) {
    // Loaded at the first paint that needs a mark and then kept; while the load yields nothing,
    // later paints try again.
    if (!_checkImage) {
      if (CInterfaceDrawEngine* draws = CInterfaceDrawEngine::Get())
        _checkImage = draws->GetInterfaceTextureResizeY(
            QStringLiteral("CheckBox.png"),
            CHostServices::GetFontHeight(kLabelFont) - CRenderEngine::CheckBoxVerticalBoxToFontHalfOffset);
    }
    if (_checkImage) {
      // The mark is centred in the full-height square, not in the deflated box.
      const QRectangle square(draw.left, draw.top, draw.left + h - 1, draw.bottom);
      controlpaint::DrawTextureTinted(
          _checkImage, controlpaint::CenteredIn(square, _checkImage->width, _checkImage->height), mark);
    } else {
      controlpaint::DrawMissingImage(box);
    }
  }
  PaintText(box);
  // The line drawer belongs to the caller, and unique_ptr frees it after the outline, which lies
  // one pixel outside the box.
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (lines) {
    lines->SetAntialiasing(false);
    lines->SetWidth(1.f);
    lines->Begin();
    lines->DrawLineRect(QRectangle(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1),
                        CInterfaceDrawEngine::colorBlack);
    lines->End();
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderCheckBox::PaintText(const QRectangle& box) {
  CRenderingFont* font = CHostServices::GetFont(kLabelFont);
  if (!font) return;
  const QRectangle draw = GetDrawRect();
  // Centres the label vertically: rows 0..15 with a font height of 12 give 8 - 6 = 2.
  const int y = (draw.top + draw.bottom + 1) / 2 - CHostServices::GetFontHeight(kLabelFont) / 2;
  font->PaintText(QString(GetName()), box.right + CRenderEngine::CheckBoxToTextGap + 1, y,
                  CInterfaceDrawEngine::colorText);
}

void CRenderCheckBox::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

void CRenderCheckBoxScissored::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CRenderControl* parent = GetParent();
  if (!engine || !parent) {
    CRenderCheckBox::Paint();
    return;
  }
  const QRectangle window = parent->GetWindowRect();
  // The limit starts at 0, 0 because it is in the parent's own coordinates, not those of its
  // window position.
  const QRectangle limit(0, 0, window.Width(), window.Height() - CRenderEngine::SizeBarHeight);
  engine->SetScissorRect(GetLocalRect().Intersected(limit), false);
  CRenderCheckBox::Paint();
  // The scissor is engine state, so it has to be switched off or it would clip whatever is drawn
  // next.
  engine->DisableScissorRect();
}
