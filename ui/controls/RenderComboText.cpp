/*
 * Measures and draws text items for the combo box and its drop list rows, with a variant that owns
 * its strings. PaintItem fetches a string through GetString, places it with TextX and, when it
 * would overrun the right edge, sets shader uniforms that fade it out there. Without a font
 * nothing is measured or drawn.
 */
#include "ui/controls/RenderComboText.h"

#include "render/ProgramUniform.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/RenderingFont.h"
#include "ui/core/HostServices.h"

#include <algorithm>

namespace {

constexpr int kInterfaceTextFont = 3;

int TextWidth(CRenderingFont* font, const QString& text) {
  if (!font || text.isEmpty()) return 0;
  QRectangle box;
  font->ComputeTextBox(text, box);
  return box.right - box.left + 1;
}

}  // namespace

CRenderComboText::CRenderComboText(CRenderControl* parent, const CLocalString& name)
    : CRenderCombo(parent, name), _font(CHostServices::GetFont(kInterfaceTextFont)) {}

void CRenderComboText::SizeToTexts(const std::vector<QString>& texts) {
  if (!_font) return;
  int widest = 0;
  for (const QString& text : texts) widest = std::max(widest, TextWidth(_font, text));
  const int line = _font->GetLineHeight();
  // The three extra line heights hold the side margins and the drop button: a widest text of 80
  // with a line height of 16 gives a width of 128.
  ResizeWindow(widest + 3 * line, line + CRenderEngine::ComboTextVerticalHalfOffset);
}

int CRenderComboText::TextX(const QRectangle& rect, int textWidth, int lineHeight, bool rightAligned) {
  // For a right edge of 99, a text width of 40 and a line height of 16, the text starts at 99 - 39
  // - 8 = 52 and ends at 91.
  if (rightAligned) return rect.right - (textWidth - 1) - lineHeight / 2;
  return rect.left + lineHeight / 2;
}

void CRenderComboText::GetDropListToolTipText(unsigned index, QString& text) const {
  GetString(index, text);
}

void CRenderComboText::PaintItem(const QRectangle& rect, const QRectangle& clip, int index,
                                 const RGBAi& colour) {
  if (!_font || index < 0) return;
  QString text;
  GetString(unsigned(index), text);
  if (text.isEmpty()) return;
  const int width = TextWidth(_font, text);
  const int line = _font->GetLineHeight();
  const int x = TextX(rect, width, line, (GetStyle() & StyleRightAligned) != 0);
  const QString program = QStringLiteral("DrawAlpha");
  // A text whose last pixel falls exactly on rect.right still fits and does not fade.
  const bool fades = x + width > rect.right + 1;
  if (fades) {
    // The fade column is a window coordinate in device pixels: the combo draws in its own frame,
    // the drop list (directly under the root) in the window's.
    const int left = clip == GetLocalRect() ? GetWindowRect().left : clip.left;
    const float limit = static_cast<float>(GetRenderHostInfo().pixelRatio * (left + rect.right + 1));
    SetProgramUniform(program, QStringLiteral("limit"), limit);
    SetProgramUniform(program, QStringLiteral("alphaBase"), 0.f);
  }
  // The height is the combo's own, which also suits drop list rows because they take the combo's
  // height; 24 with a line of 16 gives an offset of 5.
  const QRectangle draw = GetDrawRect();
  const int d = draw.bottom - draw.top + 1;
  _font->PaintText(text, x, rect.top + (d - line) / 2 + 1, colour, 1.f);
  // Restored so that later text drawn with this program does not fade at the old limit.
  if (fades) SetProgramUniform(program, QStringLiteral("alphaBase"), 1.f);
}

CRenderComboTextString::CRenderComboTextString(CRenderControl* parent, const CLocalString& name,
                                               const std::vector<QString>& texts)
    : CRenderComboText(parent, name), _texts(texts) {
  // Item 0 is selected even for an empty list; GetString then returns an empty text.
  StoreSel(0);
  SizeToTexts(_texts);
}

void CRenderComboTextString::GetString(unsigned index, QString& text) const {
  text = index < _texts.size() ? _texts[index] : QString();
}

void CRenderComboTextString::SetString(unsigned index, const QString& text) {
  if (index >= _texts.size()) _texts.resize(index + 1);
  _texts[index] = text;
  Invalidate();
}
