/*
 * Edits one line of text held as a string and two indices, the caret and the anchor; the selection
 * is the span between them, empty when they are equal. The key, character and mouse handlers
 * change these and mostly end in InvalidateAndShowCaret, and Paint draws from them. A value comes
 * in through RefreshValue, which Paint runs when a refresh is pending, and goes out through
 * ValidateValue, run by Tab, Return, Enter and focus loss. The text held at focus or after a
 * refresh is kept as the one that Escape and Control+Z bring back.
 */
#include "ui/controls/RenderEdit.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlGroup.h"
#include "ui/core/ControlPaint.h"
#include "ui/controls/EditText.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// How many rows the font's ink reaches below its line box: the box keeps line height − ascender rows
// under the baseline, but the underscore and the descenders of some faces go deeper.
int InkBelowLineBox(CRenderingFont& font) {
  QRectangle box;
  font.ComputeTextBox(QStringLiteral("_gjpqy"), box);
  // With line height 16 and ascender 12 the box's last row is 3 below the baseline; ink that ends
  // at row 5 gives 2, ink that ends higher gives 0.
  return std::max(0, box.bottom - (font.GetLineHeight() - font.GetAscender() - 1));
}

// Asks for the keys held at this moment; QGuiApplication::keyboardModifiers would give the state
// as of the last events received.
int QueryModifiers() {
  return static_cast<int>(QGuiApplication::queryKeyboardModifiers());
}

// Null without an application object, so Copy and Paste both test the result.
QClipboard* Clipboard() {
  return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

int (*CRenderEdit::HeldModifiers_)() = &QueryModifiers;

CRenderEdit::CRenderEdit(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                         unsigned flags, unsigned maxLength)
    : CRenderControl(parent, name), _editFlags(flags), _font(font), _maxLength(maxLength) {}

CRenderEdit::~CRenderEdit() {
  DestroyCaretTimer();
}

bool CRenderEdit::IsLetter(const QChar& c) {
  return edittext::IsLetter(c);
}

bool CRenderEdit::ControlHeld() const {
  return (HeldModifiers_() & Qt::ControlModifier) != 0;
}
bool CRenderEdit::ShiftHeld() const {
  return (HeldModifiers_() & Qt::ShiftModifier) != 0;
}

void CRenderEdit::DestroyCaretTimer() {
  // An id of 0 means no timer, so repeated calls do nothing. The id is cleared even when the host
  // is already gone.
  if (_caretTimer == 0) return;
  if (CControlHost* host = GetHost()) host->DestroyTimer(this, _caretTimer);
  _caretTimer = 0;
}

// Making the timer anew restarts the blink, so the caret stays visible for a full half period
// after each edit: a flash time of 1000 ms gives 500. The lower bound of 1 keeps a negative time
// from becoming a huge unsigned interval.
void CRenderEdit::InvalidateAndShowCaret() {
  DestroyCaretTimer();
  if (CControlHost* host = GetHost()) {
    const int flash = QApplication::cursorFlashTime() / 2;
    _caretTimer = host->CreateControlTimer(this, static_cast<unsigned>(std::max(flash, 1)));
  }
  _caretVisible = true;
  Invalidate();
}

void CRenderEdit::ClearText() {
  _text.clear();
  _caret = _anchor = 0;
}

// Applies neither TestCharacter nor the length limit, and leaves the revert text as it was.
void CRenderEdit::SetText(const QString& text) {
  _text = text;
  _caret = _anchor = _text.size();
  Invalidate();
}

// On a 3-character text, (-1, 9) becomes (0, 3). The anchor may lie after the caret, so users of
// the selection sort the two first.
void CRenderEdit::SetSelection(int anchor, int caret) {
  const int length = _text.size();
  _anchor = std::clamp(anchor, 0, length);
  _caret = std::clamp(caret, 0, length);
  Invalidate();
}

// Selected group members count as active without the focus, so Paint gives them the same box,
// selection and caret as the focused edit.
bool CRenderEdit::IsActive() const {
  if (HasFocus()) return true;
  CControlHost* host = GetHost();
  CRenderControl* self = const_cast<CRenderEdit*>(this);
  CControlGroup* group = host ? host->FindGroup(self) : nullptr;
  return group && group->IsSelected(self);
}

// Anchor 5 and caret 2 remove three characters from index 2, and both end at 2. Repainting is left
// to the caller.
void CRenderEdit::DeleteSelection() {
  const int start = std::min(_anchor, _caret);
  const int end = std::max(_anchor, _caret);
  _text.remove(start, end - start);
  _anchor = _caret = start;
}

// Selects the whole restored text. It now equals the revert text, so a second Escape is reported
// as not handled.
void CRenderEdit::Revert() {
  _text = _revertText;
  _anchor = 0;
  _caret = _text.size();
  InvalidateAndShowCaret();
}

void CRenderEdit::Copy(bool cut) {
  // This test also covers cutting: an edit that refuses the clipboard keeps its text.
  if (!HasSelection() || !AllowsClipboardCopy()) return;
  const int start = std::min(_anchor, _caret);
  const int end = std::max(_anchor, _caret);
  if (QClipboard* clipboard = Clipboard()) clipboard->setText(_text.mid(start, end - start));
  if (cut) {
    DeleteSelection();
    Invalidate();
  }
}

void CRenderEdit::Paste() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
  if (!data || !data->hasText()) return;
  const QString pasted = data->text();
  for (const QChar c : pasted) {
    if (!TestCharacter(c)) continue;
    // The selection goes only when a character is accepted, so pasting nothing but refused
    // characters leaves it in place.
    if (HasSelection()) DeleteSelection();
    // With a limit of 5, pasting "1234" at the end of "abc" gives "abc12"; the rest is dropped.
    if (static_cast<unsigned>(_text.size()) < _maxLength) {
      _text.insert(_caret, c);
      ++_caret;
      _anchor = _caret;
    }
  }
  InvalidateAndShowCaret();
}

bool CRenderEdit::OnKeyDown(int key, int repeatCount, unsigned flags) {
  CControlHost* host = GetHost();
  CControlGroup* group = host ? host->FindGroup(this) : nullptr;
  // Only the group's current member echoes. A member that receives the echo fails this test, so it
  // does not pass the key on again.
  const bool current = group && group->GetCurrent() == this;
  if (current && EchoesIntoGroup()) {
    std::function<void(CRenderControl*)> echo = [&](CRenderControl* member) {
      member->OnKeyDown(key, repeatCount, flags);
    };
    group->Functor(echo);
  }
  const bool control = ControlHeld();
  const int length = _text.size();
  switch (key) {
    case Qt::Key_Escape:
      if (_text == _revertText) return false;
      Revert();
      return true;
    case Qt::Key_Z:
      if (!control) return true;
      if (_text == _revertText) return false;
      Revert();
      return true;
    case Qt::Key_Tab:
      // The value is written while the edit still stands; an edit that renames in place is
      // destroyed right after.
      ValidateValue(true);
      if (_editFlags & EditRenameInPlace) {
        DestroyWindow();
      } else if (host && host->Intercept(this) == this) {
        host->SetFocus(nullptr);
      }
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ValidateValue(true);
      // `current` is true only with a group, so the pointer needs no test of its own.
      if (current) group->UnselectAll();
      if (host && host->GetFocus() == this) host->SetFocus(nullptr);
      return true;
    case Qt::Key_Backspace:
      if (HasSelection()) {
        DeleteSelection();
        Invalidate();
      } else if (_anchor > 0) {
        // Without a selection anchor and caret are equal, so either gives the position: "abc" with
        // the caret at 2 becomes "ac" with the caret at 1.
        _caret = _anchor - 1;
        _text.remove(_caret, 1);
        _anchor = _caret;
        InvalidateAndShowCaret();
      }
      return true;
    case Qt::Key_Delete:
      if (HasSelection()) {
        DeleteSelection();
        Invalidate();
      } else if (_anchor < length) {
        _text.remove(_anchor, 1);
        _caret = _anchor;
        InvalidateAndShowCaret();
      }
      return true;
    case Qt::Key_C:
      if (control) Copy(false);
      return true;
    case Qt::Key_X:
      if (control) Copy(true);
      return true;
    case Qt::Key_V:
      if (control) Paste();
      return true;
    case Qt::Key_Home:
    case Qt::Key_Up:
      // The movement keys set only the caret; the code after the switch decides whether the
      // selection grows or collapses.
      _caret = 0;
      break;
    case Qt::Key_End:
    case Qt::Key_Down:
      _caret = length;
      break;
    case Qt::Key_Left:
      if (_caret > 0) _caret = control ? edittext::WordLeft(_text, _caret) : _caret - 1;
      break;
    case Qt::Key_Right:
      if (_caret < length) _caret = control ? edittext::WordRight(_text, _caret) : _caret + 1;
      break;
    default:
      // Keys without a meaning here count as handled too; typed characters come in through OnChar.
      return true;
  }
  // With Shift the anchor stays and the selection stretches to the caret. Without it the selection
  // collapses to the moved caret: anchor 1 and caret 4 with Left give 3 for both, not the
  // selection's left end.
  if (!ShiftHeld()) _anchor = _caret;
  InvalidateAndShowCaret();
  return true;
}

void CRenderEdit::OnChar(int character, int repeatCount, unsigned flags) {
  CControlHost* host = GetHost();
  CControlGroup* group = host ? host->FindGroup(this) : nullptr;
  if (group && group->GetCurrent() == this && EchoesIntoGroup()) {
    std::function<void(CRenderControl*)> echo = [&](CRenderControl* member) {
      member->OnChar(character, repeatCount, flags);
    };
    group->Functor(echo);
  }
  // Codes below 32 are control characters such as backspace, tab and return, whose keys OnKeyDown
  // deals with; codes above 0xFFFF do not fit in one QChar.
  if (character < 32 || character > 0xFFFF) return;
  const QChar c(static_cast<ushort>(character));
  if (!TestCharacter(c)) return;
  // Removing the selection before the length test lets typing replace text in a full edit: at
  // limit 3, "abc" with "b" selected takes "x" and becomes "axc".
  if (HasSelection()) {
    DeleteSelection();
    InvalidateAndShowCaret();
  }
  if (static_cast<unsigned>(_text.size()) < _maxLength) {
    // TestCharacter judges the character as typed; the text receives what FilterCharacter makes of
    // it.
    _text.insert(_caret, FilterCharacter(c));
    ++_caret;
  }
  InvalidateAndShowCaret();
  _anchor = _caret;
}

int CRenderEdit::HitIndex(QPoint point) {
  if (_text.isEmpty()) return 0;
  ScreenToControl(point);
  std::vector<unsigned> positions;
  if (_font) _font->ComputeCharPositions(GetDisplayText(), positions);
  if (positions.empty()) return 0;
  const QRectangle rect = GetDrawRect();
  const int width = static_cast<int>(positions.back());
  const int origin = IsRightAligned() ? rect.right - width - 1 : rect.left + 2;
  // The positions measure the displayed text, which a subclass may make longer than the stored
  // one, so the index is held to the stored length.
  return std::min(edittext::HitIndex(positions, origin, point.x()), _text.size());
}

void CRenderEdit::OnLButtonDown(unsigned, QPoint point, unsigned) {
  CControlHost* host = GetHost();
  // Without the focus, or with Shift or Control down, a press leaves caret and selection alone and
  // starts no drag.
  if (!HasFocus() || !host || host->_shiftDown || host->_controlDown) return;
  _caret = _anchor = HitIndex(point);
  InvalidateAndShowCaret();
  SetCapture();
  _mouseSelecting = true;
}

void CRenderEdit::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  SetHover(true);
  CRenderControl::OnMouseMove(flags, point, part);
  if (!_mouseSelecting) return;
  _caret = HitIndex(point);
  InvalidateAndShowCaret();
}

void CRenderEdit::OnLButtonUp(unsigned, QPoint, unsigned) {
  if (_mouseSelecting) OnLoseCapture();
}

// Ends the drag for both a button release and a capture lost otherwise; the selection made so far
// stays.
void CRenderEdit::OnLoseCapture() {
  ReleaseCapture();
  _mouseSelecting = false;
}

// Selects the whole text, not the word under the pointer.
void CRenderEdit::OnLButtonDblClk(unsigned, QPoint, unsigned) {
  _anchor = 0;
  _caret = _text.size();
  InvalidateAndShowCaret();
}

QCursor CRenderEdit::GetControlCursor() {
  return QCursor(Qt::IBeamCursor);
}

// Several calls before a paint lead to a single RefreshValue.
void CRenderEdit::SetRefresh() {
  _refreshPending = true;
  Invalidate();
}

void CRenderEdit::RequestRefreshFromAnyThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    SetRefresh();
    return;
  }
  // The flag is set before the repaint is asked for, so that the paint it causes finds it. Without
  // an application object the branch above is taken instead.
  _refreshRequested = true;
  if (CControlHost* host = GetHost()) host->Invalidate();
}

void CRenderEdit::OnTimer(unsigned&) {
  // The blink stands still while no window of the application is active; Paint hides the caret
  // then as well.
  if (!QApplication::activeWindow()) return;
  _caretVisible = !_caretVisible;
  Invalidate();
}

void CRenderEdit::OnGetFocus() {
  // Everything is selected, so the first character typed replaces the old text.
  _anchor = 0;
  _caret = _text.size();
  InvalidateAndShowCaret();
  _revertText = _text;
}

void CRenderEdit::OnLoseFocus() {
  DestroyCaretTimer();
  // The next paint reads the value again, so a text that ValidateValue did not take over gives way
  // to the actual value.
  _refreshPending = true;
  ValidateValue(false);
  Invalidate();
  if (_editFlags & EditRenameInPlace) DestroyWindow();
}

int CRenderEdit::GetRightTextOffset() {
  return edittext::RightTextOffset(_text, CRenderEngine::DisplaySizesScale);
}

void CRenderEdit::OnRefresh() {
  // The exchange reads and clears in one step, so a request from another thread in between is not
  // lost.
  if (_refreshRequested.exchange(false)) SetRefresh();
}

void CRenderEdit::Paint() {
  if (_refreshRequested.exchange(false)) _refreshPending = true;
  if (_refreshPending) {
    // Cleared before RefreshValue, so a refresh asked for during it stays pending for the next
    // paint. All this precedes the return for a missing engine or font, so the value is read even
    // when nothing can be drawn.
    _refreshPending = false;
    RefreshValue();
    _revertText = _text;
  }
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !_font) return;
  const QString display = GetDisplayText();
  const bool active = IsActive();
  std::vector<unsigned> positions;
  _font->ComputeCharPositions(display, positions);
  // Keeps back() and the clamps to count - 1 below valid when the font yields no positions.
  if (positions.empty()) positions.push_back(0);
  const int width = static_cast<int>(positions.back());
  const QRectangle rect = GetDrawRect();
  // The right edge is inclusive: with right 99, width 40 and no offset the text starts at 60 and
  // fills 60 to 99.
  const int x = IsRightAligned() ? rect.right + 1 - width + GetRightTextOffset()
                                 : rect.left + CRenderEngine::RenderEditTextOffset;
  // The line box sits on the bottom row, lifted by as much as the face's underscores and descenders
  // reach below it, so that the clip to the edit's rectangle cuts nothing of the text.
  const int y = rect.bottom + 1 - _font->GetLineHeight() - InkBelowLineBox(*_font);

  const bool light = UseLightStyle() || (_editFlags & EditLightStyle);
  RGBAi colour = CInterfaceDrawEngine::colorText;
  if (_editFlags & EditTransparent) {
    if (light) colour = CInterfaceDrawEngine::colorBlack;
  } else if (light) {
    engine->DrawRect(rect,
                     IsDisabled() ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorHighlight);
    colour = CInterfaceDrawEngine::colorBlack;
  } else if ((_editFlags & EditFramed) || active) {
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    if (lines) {
      lines->SetAntialiasing(false);
      lines->SetWidth(1.f);
      lines->Begin();
      lines->DrawLineRect(rect, CInterfaceDrawEngine::colorBlack);
      lines->End();
    }
    QRectangle inner = rect;
    inner.left += 1;
    inner.top += 1;
    inner.right -= 1;
    inner.bottom -= 1;
    engine->DrawRect(inner, CInterfaceDrawEngine::colorBlack);
  }
  // From here on each later rule overrides the earlier ones: disabled, then the override, then
  // empty. At the default ratio of 127 a component of 200 dims to 99.
  if (IsDisabled()) {
    const RGBAi text = CInterfaceDrawEngine::colorText;
    const int ratio = DisabledColorRatio();
    colour = RGBAi{static_cast<uint8_t>(text.r * ratio / 255), static_cast<uint8_t>(text.g * ratio / 255),
                   static_cast<uint8_t>(text.b * ratio / 255), text.a};
  }
  // An alpha of 0 means that no override is set.
  if (_textColorOverride.a != 0) colour = _textColorOverride;
  // Applies to what GetDisplayText may supply while the text itself is empty.
  if (_text.isEmpty()) colour = CInterfaceDrawEngine::colorBackTop;
  _font->PaintText(display, x, y, colour, 1.f);

  const int count = static_cast<int>(positions.size());
  const int start = std::clamp(std::min(_anchor, _caret), 0, count - 1);
  const int end = std::clamp(std::max(_anchor, _caret), 0, count - 1);
  if (HasSelection() && active) {
    QRectangle selection;
    selection.left = x + static_cast<int>(positions[start]);
    // With the caret at the right end the fill stops one pixel short and leaves the caret its own
    // column: x 10 and position 30 put the caret at 40 and the fill's edge at 39.
    selection.right = x + static_cast<int>(positions[end]) - (_caret > _anchor ? 1 : 0);
    selection.top = y - 1;
    selection.bottom = rect.bottom - 1;
    engine->DrawRect(selection, CInterfaceDrawEngine::colorText);
    // The selected part is drawn a second time, in black, because the fill has covered the first
    // drawing.
    _font->PaintText(display.mid(start, end - start), selection.left, y, CInterfaceDrawEngine::colorBlack,
                     1.f);
  }
  if (active && _caretVisible && QApplication::activeWindow()) {
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    if (lines) {
      const int cx = x + static_cast<int>(positions[std::clamp(_caret, 0, count - 1)]);
      lines->SetAntialiasing(false);
      lines->SetWidth(1.f);
      lines->Begin();
      lines->DrawLine(cx, y - 1, cx, rect.bottom + 1, CInterfaceDrawEngine::colorText);
      lines->End();
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderEdit::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
