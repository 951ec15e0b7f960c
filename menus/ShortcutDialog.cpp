/*
 * Shows the shortcut rows in a three-column list, captures a new key for a row and offers two
 * reset buttons. A click in the key column starts a capture, OnKeyDown puts the pressed
 * combination in the row, and EndPendingEdit later commits it through WireShortcuts, which updates
 * the map and saves the file. The list edits the rows owned by the preferences node in place, so
 * _backup holds what an abandoned capture has to restore. _editState tells how far a capture has
 * got, and _resetFlags decides which messages are posted. The reset buttons run as user actions
 * that find the open list through the shortcut manager.
 */
#include "menus/ShortcutDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "menus/ShortCutManager.h"
#include "menus/ShortCutPreferences.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlPaint.h"
#include "ui/lists/RowPaint.h"

CDialogReg<CShortcutDialog> CShortcutDialog::DialogReg(nullptr, 0);

CUserActionInfo<CActionResetThisShortcut> CActionResetThisShortcut::ActionInfo("CActionResetThisShortcut", 0);
CUserActionInfo<CActionResetAllShortcuts> CActionResetAllShortcuts::ActionInfo("CActionResetAllShortcuts", 0);

namespace {

// Qt key values, compared with the plain key before it is multiplied by 128. The modifier flags
// below come from a separate argument of the key event.
constexpr int kShiftKey = 0x01000020;
constexpr int kControlKey = 0x01000021;
constexpr int kAltKey = 0x01000023;
constexpr int kPlusKey = 0x2B;
constexpr int kMinusKey = 0x2D;
// The toolkit's modifier flags of a key press.
constexpr unsigned kFlagShift = 0x4;
constexpr unsigned kFlagControl = 0x8;
constexpr unsigned kFlagAlt = 0x20;

QString Text(unsigned id) {
  return QString(CLocalString(id));
}

void Post(const QString& text, CLogProgressManager::ELogMode mode) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, true);
}

CShortCutPreferences* Preferences() {
  return CShortCutManager::Get()->GetPreferences();
}

// The colour of a row waiting for its key.
const RGBAi kCaptureColour = CInterfaceDrawEngine::colorSwitch;

}  // namespace

// ---- Dialog ----

CShortcutDialog::CShortcutDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(NameText)) {
  ResizeWindow(CRenderEngine::ShortcutWindowWidth, CRenderEngine::ShortcutWindowHeight);
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
  SetTitle(Text(NameText));
  _resetAll = new CRenderButtonStampBox(this, CLocalString(ResetAllText), QStringLiteral("Base_Shtk.png"),
                                        QStringLiteral("Aux_Common_Reset_All.png"));
  _resetAll->SetActionInfo(&CActionResetAllShortcuts::ActionInfo);
  _resetThis = new CRenderButtonStampBox(this, CLocalString(ResetThisText), QStringLiteral("Base_Shtk.png"),
                                         QStringLiteral("Aux_Common_Reset.png"));
  _resetThis->SetActionInfo(&CActionResetThisShortcut::ActionInfo);
  // Positions are computed after creation because they depend on the buttons' own sizes. "Reset
  // all" is placed first, from the right edge, and "reset this" goes to its left. The list comes
  // last, as its top is derived from the button height.
  const int y = CRenderEngine::ShortcutButtonsTopOffset + CRenderEngine::ControlWindowClosedHeight;
  const int allWidth = _resetAll->GetLocalRect().Width();
  const int allLeft =
      CRenderEngine::ShortcutWindowWidth - CRenderEngine::ShortcutButtonsRightOffset - allWidth;
  _resetAll->MoveWindow(allLeft, y);
  _resetThis->MoveWindow(
      allLeft - CRenderEngine::ShortcutButtonsRightOffset - _resetThis->GetLocalRect().Width(), y);
  _list = new CShortcutListCtrl(this);
  // The list fills the width under the buttons.
  _list->MoveWindow(CRenderEngine::ShortcutPanelWidthOffset,
                    y + _resetAll->GetLocalRect().Height() + CRenderEngine::DialogHeightOffset);
  // The reset commands have no pointer to this dialog; they reach the list through this
  // registration.
  CShortCutManager::Get()->SetEditorList(_list);
}

CShortcutDialog::~CShortcutDialog() {
  CShortCutManager* manager = CShortCutManager::GetOrNot();
  // The registration is withdrawn only if it is still this dialog's list, so closing one editor
  // does not unregister a list set by another. GetOrNot allows for the manager being gone already.
  if (manager && manager->GetEditorList() == _list) manager->SetEditorList(nullptr);
}

void CShortcutDialog::Init() {
  CRenderDialog::Init();
  OnResize();  // puts the title buttons just made at the band's right end
}

void CShortcutDialog::OnLoseCapture() {
  CGenericDialog::OnLoseCapture();
  UnifyWindowPositionsInBothContexts();
}

// ---- List ----

CShortcutListCtrl::CShortcutListCtrl(CRenderControl* parent)
    : CRenderListCtrl(parent, CLocalString(NameText)),
      _rows(&Preferences()->GetShortcutsInfo()),
      _columns{CRenderEngine::ShortcutPanelFirstColumnWidth, CRenderEngine::ShortcutPanelSecondColumnWidth,
               CRenderEngine::ShortcutPanelThirdColumnWidth} {
  ResizeWindow(CRenderEngine::ShortcutWindowWidth - 2 * CRenderEngine::ShortcutPanelWidthOffset,
               CRenderEngine::ShortcutWindowHeight - CRenderEngine::ControlWindowClosedHeight -
                   15 * CRenderEngine::DialogHeightOffset);
  ModifyStyle(StyleNoBackground | StyleSingleSelection, 0x20000000ul);
  if (CRenderingFont* font = rowpaint::TextFont())
    SetItemHeight(static_cast<int>(font->GetLineHeight() * 1.4f));
  _background =
      controlpaint::LoadImage(QStringLiteral("Shortcut_BG.png"), CRenderEngine::ResourcesScale * 0.5f);
}

CShortcutListCtrl::~CShortcutListCtrl() = default;

unsigned CShortcutListCtrl::GetCount() const {
  return _rows ? static_cast<unsigned>(_rows->size()) : 0u;
}

// An index outside the rows gives null, and callers rely on that as their range check. It is
// tested against the node's vector at the time of the call, because the list keeps a pointer to
// that vector and no copy.
CShortcutInfo* CShortcutListCtrl::Row(unsigned index) const {
  return _rows && index < _rows->size() ? (*_rows)[index] : nullptr;
}

void CShortcutListCtrl::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  CRenderListCtrl::OnLButtonDown(flags, point, part);
  // A click ends the previous capture mode before a new one may start. The base class has handled
  // the click by now, so _selected is read after it.
  _keyInput = false;
  _captureHighlight = false;
  QPoint local = point;
  ScreenToControl(local);
  // The first two columns only select. The key column starts where their widths end, measured in
  // the control's own coordinates, hence the conversion above.
  if (_selected >= 0 && local.x() > _columns[0] + _columns[1])
    ActivateShortcutKeyInput(static_cast<unsigned>(_selected));
  Invalidate();
}

// The prompt overwrites the key in the shared row, so _backup must already hold the row's values;
// ActivateData takes that copy on selection. The map keeps the old binding until WireShortcuts
// runs, so a capture that ends without a key changes nothing permanent.
void CShortcutListCtrl::ActivateShortcutKeyInput(unsigned index) {
  CShortcutInfo* row = Row(index);
  if (!row) return;
  if (!row->Assignable || row->Hardcoded) {
    Post(Text(TextActionFixed)
             .arg(Text(row->Description), Text(row->CategoryDescription), row->KeyDescription),
         CLogProgressManager::LogWarning);
    _captureHighlight = false;
    _resetFlags = 0;
    return;
  }
  _keyInput = true;
  row->KeyCode = 0;
  row->KeyDescription = Text(TextPressAKey);
  _editState = EditWaitingForKey;
  _captureHighlight = true;
  _resetFlags = ResetCapturing;
  Invalidate();
}

// True means the key was consumed, which includes keys that were refused, so a shortcut is not
// meant to run while one is being typed. False, outside a capture, leaves the key to others. The
// capture stays open after a valid key, so another combination can replace it, and the last
// accepted one is committed.
bool CShortcutListCtrl::OnKeyDown(int key, int, unsigned flags) {
  CShortcutInfo* row = SelectedRow();
  if (!row || !_keyInput) return false;
  // Modifiers alone keep the capture; "+" and "-" are fixed keys.
  if (key == kShiftKey || key == kControlKey || key == kAltKey || key == kPlusKey || key == kMinusKey)
    return true;
  // The event flags have other values than the code's modifier bits, so they are translated one by
  // one. Z with Control and Shift gives 0x5A x 128 = 11520, plus 2 and 1, so 11523 (0x2D03), which
  // is the default code of Redo.
  unsigned code = static_cast<unsigned>(key) * 128u;
  if (flags & kFlagControl) code += 2;
  if (flags & kFlagShift) code += 1;
  if (flags & kFlagAlt) code += 4;
  CShortCutPreferences::KeyText(code);
  // A refused combination leaves the row and the edit state as they were: either the prompt is
  // still shown or the previously accepted key stays pending.
  if (!CanWireShortcuts(code)) return true;
  row->KeyCode = code;
  row->KeyDescription = CShortCutPreferences::KeyText(code);
  _pendingCode = code;
  _editState = EditKeyPressed;
  _resetFlags = ResetCapturing;
  Invalidate();
  return true;
}

// Tests whether the combination may be given to the selected row. A code used by another
// assignable command passes, because WireShortcuts will take it from that command. The exact code
// is compared, so Delete alone is refused while CMD + Delete, a different code, is not.
bool CShortcutListCtrl::CanWireShortcuts(unsigned code) {
  const QString text = CShortCutPreferences::KeyText(code);
  // The text is searched and not compared for equality, because modifier words may precede the key
  // name.
  if (text.contains(QStringLiteral("UNKNOWN KEY"))) {
    Post(Text(TextUnknownKey), CLogProgressManager::LogWarning);
    return false;
  }
  if (_rows) {
    for (const CShortcutInfo* row : *_rows) {
      if (row->KeyCode == code && !row->Assignable) {
        Post(Text(TextKeyNotAssignable).arg(row->KeyDescription), CLogProgressManager::LogWarning);
        return false;
      }
    }
  }
  const CShortcutInfo* selected = SelectedRow();
  return selected && selected->Assignable;
}

// Closes a capture in one of two ways: with no accepted key the row gets its saved values back,
// otherwise the pending code is wired and saved. It works on the selected row, so it must run
// before the selection changes.
void CShortcutListCtrl::EndPendingEdit() {
  CShortcutInfo* row = SelectedRow();
  if (row && _editState == EditWaitingForKey) {
    row->KeyCode = _backup.KeyCode;
    row->KeyDescription = _backup.KeyDescription;
  } else if (row && _editState == EditKeyPressed) {
    WireShortcuts(_pendingCode);
  }
  _editState = EditNone;
  _keyInput = false;
  if (_resetFlags == ResetCapturing) _resetFlags = 0;
}

void CShortcutListCtrl::ActivateData(unsigned index) {
  // The pending edit belongs to the row still selected and to its backup, so it is settled before
  // both are replaced. Reversing the order would write the old row's key into the newly selected
  // one.
  EndPendingEdit();
  _selected = Row(index) ? static_cast<int>(index) : -1;
  if (CShortcutInfo* row = SelectedRow()) _backup = *row;
  Invalidate();
}

void CShortcutListCtrl::OnLoseFocus() {
  EndPendingEdit();
  _captureHighlight = false;
  Invalidate();
}

// Gives code to the selected row, taking it from another assignable row if needed. If Redo holds
// CMD + Z and Undo is given it, Redo is shown without a key and a message names both commands. A
// row that may not lose its key makes the change fail instead. During a full reset the flag
// suppresses the message.
bool CShortcutListCtrl::WireShortcuts(unsigned code) {
  CShortcutInfo* selected = SelectedRow();
  CShortCutPreferences* preferences = Preferences();
  bool ok = selected && selected->Assignable;
  if (selected && _rows) {
    for (CShortcutInfo* row : *_rows) {
      if (row == selected || row->KeyCode != code || row->Action == selected->Action) continue;
      if (ok && row->Assignable && !row->Hardcoded) {
        if (!(_resetFlags & ResetAll)) {
          Post(Text(TextKeyMoved)
                   .arg(row->KeyDescription, Text(selected->Description), Text(selected->CategoryDescription),
                        Text(row->Description), Text(row->CategoryDescription)),
               CLogProgressManager::LogWarning);
          _resetFlags |= ResetKeyTaken;
        }
        row->KeyCode = 0;
        row->KeyDescription = Text(CShortCutPreferences::NoKeyText);
        // The map is updated for the row that lost its key before the selected row gets its final
        // values below.
        preferences->SetShortcutsFromInfo();
      } else {
        ok = false;
      }
    }
  }
  if (ok) {
    selected->KeyCode = code;
    // The text is read straight from the cache and would be empty for a code not yet described.
    // Both ways in have called KeyText beforehand: OnKeyDown for a typed key and
    // GetDefaultShortcut for a reset.
    auto cached = CShortCutPreferences::KeyCombinationsDescriptions.find(code);
    selected->KeyDescription =
        cached == CShortCutPreferences::KeyCombinationsDescriptions.end() ? QString() : cached->second;
    preferences->SetShortcutsFromInfo();
    // One change gives one message: a taken key has already been reported above with both
    // commands, and a reset posts its own text.
    if (!(_resetFlags & (ResetKeyTaken | ResetThis | ResetAll)))
      Post(Text(TextActionMapped).arg(Text(selected->Description), selected->KeyDescription),
           CLogProgressManager::LogInformation);
    _editState = EditNone;
    Invalidate();
  }
  // The file is saved even when the binding was refused, and the result tells whether saving
  // worked, not whether the key was accepted.
  return CShortCutManager::Get()->SaveToFile();
}

void CShortcutListCtrl::ResetThisShortcut() {
  CShortcutInfo* row = SelectedRow();
  if (!row) return;
  _resetFlags = ResetThis;
  // The old text is kept for the message, because wiring overwrites it in the row.
  const QString previous = row->KeyDescription;
  CShortcutInfo defaults;
  Preferences()->GetDefaultShortcut(row->Action, defaults);
  // Hardcoded here means that the command has no default, and its key is then left alone. If
  // another command now uses the default key, WireShortcuts takes it back and reports that, so the
  // message below is skipped.
  if (!defaults.Hardcoded) WireShortcuts(defaults.KeyCode);
  if (!(_resetFlags & ResetKeyTaken))
    Post(Text(TextThisReset).arg(Text(row->Description), previous, row->KeyDescription),
         CLogProgressManager::LogInformation);
  _resetFlags = 0;
  Invalidate();
}

void CShortcutListCtrl::ResetAllShortcuts() {
  _resetFlags = ResetAll;
  CShortCutPreferences* preferences = Preferences();
  // The order matters: setting the defaults empties the map, so the fixed keys are bound again
  // after it, and the rows are then recomputed from the finished map. Saving comes last because
  // the recomputation may add bindings. WireShortcuts is not involved, so a single message covers
  // the reset.
  preferences->SetDefaultShortcuts();
  // "+" and "-" are fixed: they stay bound.
  preferences->BindFixedKeys();
  preferences->RecomputeShortcutInfo();
  CShortCutManager::Get()->SaveToFile();
  _rows = &preferences->GetShortcutsInfo();
  Post(Text(TextAllReset), CLogProgressManager::LogInformation);
  _resetFlags = 0;
  Invalidate();
}

// ---- Drawing ----

void CShortcutListCtrl::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  const int itemHeight = GetItemHeight();
  const int first = GetScrollPos(0);
  const RGBAi selectedColour = _captureHighlight ? kCaptureColour : CInterfaceDrawEngine::colorHighlight;
  const RGBAi cellColour = CInterfaceDrawEngine::colorDark;
  engine->DrawRect(draw, CInterfaceDrawEngine::colorBlack);
  // Every row position down to the bottom gets its three cells, filled rows or not.
  for (int position = 0;; ++position) {
    const int top = (first + position) * itemHeight;
    if (top > draw.bottom) break;
    const bool isSelected = first + position == _selected;
    const RGBAi& fill = isSelected ? selectedColour : cellColour;
    int left = draw.left + _offset;
    for (int column = 0; column < 3; ++column) {
      const int right = column == 2 ? draw.right : left + _columns[column] - 2;
      engine->DrawRect(QRectangle(left, top, right, top + itemHeight - 2), fill);
      left += _columns[column];
    }
  }
  rowpaint::DrawBackgroundImage(_background, draw, GetLocalRect());
  if (_selected >= 0)
    rowpaint::OutlineRect(RowRectangle(static_cast<unsigned>(_selected)), CInterfaceDrawEngine::colorLight);
  const unsigned count = GetCount();
  // Drawing starts at the scroll position and stops at the first row below the visible area, so
  // the cost depends on the window height and not on the number of rows.
  for (unsigned index = static_cast<unsigned>(first); index < count; ++index) {
    const QRectangle row = RowRectangle(index);
    if (row.top > draw.bottom) break;
    DrawItem(row, index, CInterfaceDrawEngine::colorText);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

QRectangle CShortcutListCtrl::RowRectangle(unsigned index) const {
  const QRectangle draw = GetDrawRect();
  const int top = static_cast<int>(index) * GetItemHeight();
  return QRectangle(draw.left, top, draw.right, top + GetItemHeight() - 2);
}

// The colour passed in is ignored: the row chooses its own from its selection state, and a key
// that cannot be changed is shaded.
void CShortcutListCtrl::DrawItem(QRectangle const& rect, unsigned index, RGBAi const&) {
  CRenderingFont* font = rowpaint::TextFont();
  const CShortcutInfo* row = Row(index);
  if (!font || !row) return;
  const bool isSelected = static_cast<int>(index) == _selected;
  const RGBAi normal = isSelected ? CInterfaceDrawEngine::colorSelectedItem : CInterfaceDrawEngine::colorText;
  const RGBAi keyColour = isSelected                             ? CInterfaceDrawEngine::colorSelectedItem
                          : (!row->Assignable || row->Hardcoded) ? CInterfaceDrawEngine::colorShade
                                                                 : CInterfaceDrawEngine::colorText;
  const int y = rect.bottom + 1 - font->GetLineHeight();
  const int windowLeft = GetWindowRect().left;
  const float noLimit = 3.0e38f;
  const int x = rect.left + _offset;
  const CShortcutInfo* previous = index > 0 ? Row(index - 1) : nullptr;
  // The category is printed at the first row of its group, which works because the rows are sorted
  // by category text. The comparison uses the row above even when that one is scrolled out of
  // view, so a group cut by the top edge shows no heading.
  if (!previous || previous->CategoryDescription != row->CategoryDescription)
    rowpaint::PaintFadingText(Text(row->CategoryDescription), x + CRenderEngine::ShortcutWindowTextOffsetLeft,
                              y, normal, noLimit, windowLeft);
  rowpaint::PaintFadingText(Text(row->Description),
                            x + _columns[0] + CRenderEngine::ShortcutWindowTextOffsetLeft + 1, y, normal,
                            noLimit, windowLeft);
  // Centres the key text in the third column: in a column 100 wide, a text 40 wide starts at 50 -
  // 20 + 2 = 32.
  const int keyX =
      x + _columns[0] + _columns[1] + _columns[2] / 2 - rowpaint::TextWidth(row->KeyDescription) / 2 + 2;
  rowpaint::PaintFadingText(row->KeyDescription, keyX, y, keyColour, noLimit, windowLeft);
}

// ---- Reset commands ----

namespace {

// The editor list the reset commands act on: the open editor's.
CShortcutListCtrl* EditorList() {
  CShortCutManager* manager = CShortCutManager::GetOrNot();
  return manager ? manager->GetEditorList() : nullptr;
}

// The rows belong to the GUI thread: the command's work runs there, right after its Execute.
void OnGuiThread(void (CShortcutListCtrl::*work)()) {
  // The list is looked up again when the work runs and not when it is queued, because the editor
  // may have been closed in between; the work is then dropped.
  CUserActionManager::Get()->RunWhenNoActionRuns([work] {
    if (CShortcutListCtrl* list = EditorList()) (list->*work)();
  });
}

}  // namespace

// Resetting one shortcut needs a selected row, while the full reset below needs just an open
// editor.
bool CActionResetThisShortcut::CanSelfExec() {
  const CShortcutListCtrl* list = EditorList();
  return list && list->IsDataSelected();
}

// The button goes through the action manager and not directly to the list. Execute then queues the
// list method, so the row changes happen after the action itself has ended.
void CActionResetThisShortcut::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionResetThisShortcut::Execute(const CParamListBase&, CParamList**) {
  OnGuiThread(&CShortcutListCtrl::ResetThisShortcut);
}

bool CActionResetAllShortcuts::CanSelfExec() {
  return EditorList() != nullptr;
}

void CActionResetAllShortcuts::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionResetAllShortcuts::Execute(const CParamListBase&, CParamList**) {
  OnGuiThread(&CShortcutListCtrl::ResetAllShortcuts);
}
