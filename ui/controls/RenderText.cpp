/*
 * Paints a single line of text and, for links, swaps its colour as the pointer comes and goes. The
 * size is settled once in the constructor from the stored text, whereas each paint asks the
 * virtual GetText, so a subclass may show something else within the same bounds. Mouse handlers
 * only change the current colour and request a repaint; Paint reads that colour without knowing
 * about hovering.
 */
#include "ui/controls/RenderText.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"

#include <QSize>

#include <algorithm>

namespace {

int TextWidth(CRenderingFont* font, const QString& text) {
  // Without a font nothing can be measured, so the width is 0 and the control falls back to its
  // minimum size.
  if (!font || text.isEmpty()) return 0;
  QRectangle box;
  font->ComputeTextBox(text, box);
  return box.right - box.left + 1;
}

}  // namespace

CRenderText::CRenderText(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                         const RGBAi& colour, const RGBAi& hoverColour, const int& margin)
    : CRenderControl(parent, name),
      _font(font),
      _colour(colour),
      _hoverColour(hoverColour),
      _currentColour(colour),
      _text(name),
      _margin(margin) {
  SizeToText();
}

CRenderText::CRenderText(CRenderControl* parent, const CLocalString& name, const QString& text,
                         CRenderingFont* font, const RGBAi& colour, const int& margin)
    : CRenderText(parent, name, text, font, colour, RGBAi{0, 0, 0, 255}, margin) {}

CRenderText::CRenderText(CRenderControl* parent, const CLocalString& name, const QString& text,
                         CRenderingFont* font, const RGBAi& colour, const RGBAi& hoverColour,
                         const int& margin)
    : CRenderControl(parent, name),
      _font(font),
      _colour(colour),
      _hoverColour(hoverColour),
      _currentColour(colour),
      _text(text),
      _margin(margin) {
  SizeToText();
}

QSize CRenderText::SizeFor(int textWidth, int lineHeight) {
  // The two-line minimum keeps very short texts from becoming slivers: at a line height of 12, a
  // text of 10 with an offset of 4 would need 14 but gets 24.
  return QSize(std::max(textWidth + CRenderEngine::TextWidthOffset, 2 * lineHeight), lineHeight);
}

void CRenderText::SizeToText() {
  const QSize size = SizeFor(TextWidth(_font, _text), _font ? _font->GetLineHeight() : 0);
  ResizeWindow(size.width(), size.height());
}

bool CRenderText::FillsBackground(unsigned long style) {
  // The filled bit wins over the transparent one: 0x10 alone leaves the background, while 0x50 and
  // 0 both fill it.
  return (style & StyleFilled) || !(style & StyleTransparent);
}

int CRenderText::TextX(unsigned long style, const QRectangle& draw, int textWidth, int margin) {
  int x = (style & StyleAlignRight) ? draw.right + 1 - textWidth - margin : draw.left + margin;
  // Centring overrides right alignment when both bits are set and ignores the margin. In a
  // rectangle from 0 to 99, a text of 40 with margin 5 starts at 55 when right aligned and at 30
  // when centred.
  if (style & StyleCentred) x = (draw.right + 1 - draw.left - textWidth) / 2;
  return x;
}

void CRenderText::GetText(QString& text) {
  text = _text;
}

QString CRenderText::GetToolTipText(unsigned) {
  const QString name = GetName();
  return _text == name ? QString() : name;
}

void CRenderText::OnLButtonUp(unsigned, QPoint, unsigned) {
  if ((GetStyle() & StyleLink) && GetParent()) GetParent()->OnMenuButtonClicked(GetName().GetId());
}

void CRenderText::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (GetStyle() & StyleLink) {
    // Moving over the control is what switches to the hover colour; OnMouseLeave must switch it
    // back, or the link would stay lit.
    _currentColour = _hoverColour;
    Invalidate();
  }
  CRenderControl::OnMouseMove(flags, point, part);
}

void CRenderText::OnMouseLeave(CRenderControl* next) {
  if (GetStyle() & StyleLink) {
    _currentColour = _colour;
    Invalidate();
  }
  CRenderControl::OnMouseLeave(next);
}

QCursor CRenderText::GetControlCursor() {
  return QCursor((GetStyle() & StyleLink) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CRenderText::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  QString text;
  GetText(text);
  const QRectangle draw = GetDrawRect();
  if (FillsBackground(GetStyle())) engine->DrawRect(draw, CInterfaceDrawEngine::colorBlack);
  if (!_font) return;
  const int x = TextX(GetStyle(), draw, TextWidth(_font, text), _margin);
  const int h = draw.bottom - draw.top + 1;
  // The middle of the line is set on the middle of the rectangle, each half rounded down by
  // itself: for rows 0 to 20 and a line height of 13 this is 21 - 10 - 6 = 5.
  const int y = draw.bottom + 1 - h / 2 - _font->GetLineHeight() / 2;
  _font->PaintText(text, x, y, _currentColour, 1.f);
}

void CRenderText::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
