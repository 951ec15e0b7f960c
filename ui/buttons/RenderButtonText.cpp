/*
 * Paints a caption as a button and sizes the button to that caption. The constructor measures the
 * text through SizeToCaption; Paint measures it again to place it with CaptionPosition, so both
 * depend on the same font. The context-menu variant keeps the button's own mouse handling, passes
 * moves and left releases on to the menu under its row number, and paints plain left-aligned text.
 */
#include "ui/buttons/RenderButtonText.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

using E = CInterfaceDrawEngine;

namespace {

constexpr int kTextFont = 3;
const RGBAi kDisabledText{100, 100, 100, 255};

}  // namespace

CRenderButtonText::CRenderButtonText(CRenderControl* parent, const CLocalString& name)
    : CRenderButtonText(parent, name, QString(name)) {}

CRenderButtonText::CRenderButtonText(CRenderControl* parent, const CLocalString& name, const QString& caption)
    : CRenderButton(parent, name), _caption(caption) {
  SizeToCaption();
}

int CRenderButtonText::CaptionWidth() const {
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  // Without a font or text the width is 0, so the button gets only the fixed margin.
  if (!font || _caption.isEmpty()) return 0;
  QRectangle box;
  font->ComputeTextBox(_caption, box);
  // Both edges count as part of the box: left 0 and right 59 give 60.
  return box.right - box.left + 1;
}

void CRenderButtonText::SizeToCaption() {
  const int h = CHostServices::GetFontHeight(kTextFont);
  // Half a line of extra height is added: a font height of 13 gives 19.
  ResizeWindow(CaptionWidth() + CRenderEngine::ButtonTextHalfOffsetWidth, h + h / 2);
}

RGBAi CRenderButtonText::StateColor(bool hovered, bool disabled, bool light) {
  if (light) return hovered ? E::colorHighlight : E::colorBlack;
  if (disabled) return kDisabledText;
  return hovered ? E::colorHighlight : E::colorText;
}

QPoint CRenderButtonText::CaptionPosition(const QRectangle& draw, int textWidth, int fontHeight,
                                          unsigned offset, bool alignRight) {
  const int shift = static_cast<int>(offset);
  // The offset moves a centred caption right but a right-aligned one left. With draw from 0 to
  // 100, a text width of 40, font height 13 and offset 0, x is 29 centred and 55 right-aligned.
  const int x = alignRight ? draw.right - shift - textWidth + 1 - fontHeight / 2
                           : (draw.left + draw.right) / 2 + shift - textWidth / 2 - 1;
  const int y = (draw.top + draw.bottom) / 2 - fontHeight / 2;
  return QPoint(x, y);
}

void CRenderButtonText::Paint(unsigned offset) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  const bool pushedLook = IsPressing() != IsPushed();
  RGBAi colour = StateColor(IsHover(), IsDisabled(), (GetStyle() & StyleLight) != 0);
  if (pushedLook) {
    engine->DrawRect(draw, E::colorHighlight);
    GetDrawColor(colour);
    // Black replaces whatever GetDrawColor wrote, since the caption now lies on the highlight
    // ground.
    colour = E::colorBlack;
  } else {
    GetDrawColor(colour);
  }
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  if (!font) return;
  const QPoint at = CaptionPosition(draw, CaptionWidth(), CHostServices::GetFontHeight(kTextFont), offset,
                                    (GetStyle() & StyleAlignRight) != 0);
  font->PaintText(_caption, at.x(), at.y(), colour, 1.f);
}

void CRenderButtonText::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

QString CRenderButtonText::GetToolTipText(unsigned) {
  const QString name = GetName();
  // A tooltip that would only repeat the caption is left empty.
  return _caption == name ? QString() : name;
}

CRenderButtonTextInContextMenu::CRenderButtonTextInContextMenu(CRenderControl* parent,
                                                               const CLocalString& name,
                                                               const QString& caption, CRenderControl* menu,
                                                               int row)
    : CRenderButtonText(parent, name, caption), _menu(menu), _row(row) {}

void CRenderButtonTextInContextMenu::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderButtonText::OnMouseMove(flags, point, part);
  // The menu gets the row number in place of `part`, so it can tell which entry the pointer is on.
  if (_menu) _menu->OnMouseMove(flags, point, static_cast<unsigned>(_row));
}

void CRenderButtonTextInContextMenu::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  OnSpecifiedButtonUp(flags, point, part, ClickLeft);
  // The menu is told last, after the button has handled its own release, and nothing of the button
  // is used afterwards.
  if (_menu) _menu->OnLButtonUp(flags, point, static_cast<unsigned>(_row));
}

void CRenderButtonTextInContextMenu::Paint() {
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  if (!CRenderEngine::GetOrNot() || !font) return;
  const QRectangle draw = GetDrawRect();
  // Only the tint follows the state here: no pushed look is computed and no ground is drawn.
  RGBAi colour = StateColor(IsHover(), IsDisabled(), (GetStyle() & StyleLight) != 0);
  GetDrawColor(colour);
  const int h = CHostServices::GetFontHeight(kTextFont);
  font->PaintText(GetCaption(), draw.left, (draw.top + draw.bottom) / 2 - h / 2, colour, 1.f);
}
