/*
 * Draws a scrolling list of wrapped text items that a subclass supplies by index. OnUpdate only
 * marks the layout as stale; OnRefresh, run from Paint if still needed, measures new items and
 * updates the scroll range. The line count of each item and their total are shared state:
 * scrolling works in lines, and Paint turns the scroll position back into an item through
 * FindLine.
 */
#include "ui/controls/MultiLineEdit.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/controls/ScrollBar.h"

#include <algorithm>

namespace {

constexpr int kTextFont = 3;
constexpr int kVertical = 0;

int LineStep() {
  return std::max(CHostServices::GetFontHeight(kTextFont) + CRenderEngine::MultiLineEditLinesVerticalGap, 1);
}

}  // namespace

CMultiLineEdit::CMultiLineEdit(CRenderControl* parent, const CLocalString& name, bool drawBackground)
    : CRenderControl(parent, name), _drawBackground(drawBackground) {
  ModifyStyle(StyleVScroll, 0);
}

CRenderingFont* CMultiLineEdit::Font() {
  return CHostServices::GetFont(kTextFont);
}

void CMultiLineEdit::GetContentStringAndColor(unsigned index, QString& text, RGBAi& colour) const {
  GetContentString(index, text);
  colour = CInterfaceDrawEngine::colorText;
}

QRectangle CMultiLineEdit::TextRect() const {
  const int d = CRenderEngine::MultiLineEditDeflateRect;
  const QRectangle draw = GetDrawRect();
  return QRectangle(draw.left + d, draw.top + d, draw.right - d, draw.bottom - d);
}

void CMultiLineEdit::OnUpdate() {
  _needsLayout = true;
  VScrollBar& bar = GetScrollInfo(kVertical);
  // Tested before the new lines enter the range: with range 15 and page 5, position 10 or more
  // follows the end, while 9 keeps the reader's place.
  _stickToBottom = bar.GetPos() >= bar.GetRange() - bar.GetPage();
  Invalidate();
}

void CMultiLineEdit::OnRefresh() {
  if (!_needsLayout) return;
  _needsLayout = false;
  const unsigned count = GetContentCount();
  // When the content shrinks, counts leave from the back and their lines leave the total with
  // them; counts that stay are not measured again.
  while (_lineCounts.size() > count) {
    _totalLines -= _lineCounts.back();
    _lineCounts.pop_back();
  }
  CRenderingFont* font = Font();
  const int height = std::max(CHostServices::GetFontHeight(kTextFont), 1);
  const QRectangle text = TextRect();
  const unsigned width = static_cast<unsigned>(std::max(text.right - text.left + 1, 1));
  for (unsigned i = static_cast<unsigned>(_lineCounts.size()); i < count; ++i) {
    QString item;
    GetContentString(i, item);
    int lines = 1;
    if (font) {
      QRectangle box;
      font->ComputeFormattedTextBox(item, width, box);
      // A box 48 pixels high with a font height of 16 counts as 3 lines.
      lines = (box.bottom - box.top + 1) / height;
    }
    _lineCounts.push_back(lines);
    _totalLines += lines;
  }
  VScrollBar& bar = GetScrollInfo(kVertical);
  const int page = (text.bottom - text.top + 1) / LineStep();
  SetScrollInfo(kVertical, _stickToBottom ? 0x7FFFFFFF : bar.GetPos(), page, _totalLines, 3);
}

bool CMultiLineEdit::OnMouseWheel(unsigned, short delta, QPoint) {
  VScrollBar& bar = GetScrollInfo(kVertical);
  // With a step of 3, a delta of -240 moves 6 lines down; a delta smaller than 120 either way
  // moves nothing.
  SetScrollPos(kVertical, bar.GetPos() - (delta / 120) * bar.GetStep());
  Invalidate();
  return true;
}

void CMultiLineEdit::FindLine(int line, unsigned* item, int* itemStart) const {
  int start = 0;
  unsigned k = 0;
  for (; k < _lineCounts.size(); ++k) {
    if (start + _lineCounts[k] > line) break;
    start += _lineCounts[k];
  }
  *item = k;
  *itemStart = start;
}

void CMultiLineEdit::Paint() {
  if (_needsLayout) OnRefresh();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  if (_drawBackground) engine->DrawRect(draw, CInterfaceDrawEngine::colorBlack);
  CRenderingFont* font = Font();
  if (!font) return;
  const int step = LineStep();
  const int position = GetScrollPos(kVertical);
  unsigned item = 0;
  int start = 0;
  FindLine(position, &item, &start);
  const QRectangle text = TextRect();
  int top = text.top - step * (position - start);
  const unsigned count = std::min<unsigned>(GetContentCount(), static_cast<unsigned>(_lineCounts.size()));
  for (unsigned j = item; j < count && top <= draw.bottom; ++j) {
    QString content;
    RGBAi colour = CInterfaceDrawEngine::colorText;
    GetContentStringAndColor(j, content, colour);
    const QRectangle itemRect(text.left, top, text.right, text.bottom);
    engine->PushInterfaceScissorRect(itemRect, true);
    font->PaintFormattedText(content, itemRect, colour, colour);
    engine->PopInterfaceScissorRect();
    top += step * _lineCounts[j];
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CMultiLineEdit::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
