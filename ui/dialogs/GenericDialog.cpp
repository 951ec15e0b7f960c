/*
 * Draws and runs a titled dialog window that can be folded to its title band and widened according
 * to a resizement mode. Init() restores the folded state and placement from the saved position,
 * and a click on the triangle changes and saves that state. In modes 1 to 6 a mouse move starts a
 * timer, the timer widens the dialog, and the mouse leaving narrows it again; modes 7 to 12 keep
 * it wide. The folded and expanded flags feed the width calculation, so they are set before the
 * resize or placement that depends on them.
 */
#include "ui/dialogs/GenericDialog.h"

#include "app/preferences/DialogPosition.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/core/HostServices.h"
#include "ui/core/InterfaceManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTitleFont = 0;
const QString kFoldedGlyph = QString(QChar(0x25B8));
const QString kUnfoldedGlyph = QString(QChar(0x25BE));

using E = CInterfaceDrawEngine;

}  // namespace

// How long the mouse must stay over a dialog, in milliseconds, before it widens; shared by the
// dialogs of this class.
int CGenericDialog::_sResizementDelayMs = 150;

CGenericDialog::CGenericDialog(CRenderControl* parent, const CLocalString& name)
    : CRenderDialog(parent, name), _title(QString(name)) {
  ResizeWindow(CRenderEngine::ControlWindowWidth, CRenderEngine::GenericDialogInitHeight);
  if (CRenderingFont* font = CHostServices::GetFont(kTitleFont)) {
    for (const QString& glyph : {kFoldedGlyph, kUnfoldedGlyph}) {
      // Both glyphs are measured and the largest side wins, so the triangle's area stays the same
      // when the glyph changes: boxes of 9 by 12 and 12 by 8 give 12. A size of 0 turns off
      // drawing, picking and clicking the triangle.
      QRectangle box;
      font->ComputeTextBox(glyph, box);
      _foldGlyphSize = std::max({_foldGlyphSize, box.right - box.left + 1, box.bottom - box.top + 1});
    }
  }
}

CGenericDialog::~CGenericDialog() {
  DestroyResizeTimer();
}

void CGenericDialog::DestroyResizeTimer() {
  if (!_resizeTimer) return;
  if (CControlHost* host = GetHost()) host->DestroyTimer(this, _resizeTimer);
  // Cleared even without a host, since a leftover id would keep OnMouseMoveForResizement from
  // starting a timer again.
  _resizeTimer = 0;
}

void CGenericDialog::SetTitle(const QString& title) {
  _title = title;
  Invalidate();
}

void CGenericDialog::Init() {
  CRenderDialog::Init();
  InitPosition();
}

// Dialogs without a registration, and the settings pop-up, keep the size and place they were
// given. For the others the folded state is held aside while UpdatePlacement runs and is applied
// last, so that the closed height is what remains. Without a saved position the current state
// stands.
void CGenericDialog::InitPosition() {
  CDialogRegBase* reg = GetRegistration();
  if (!reg || reg == CDialogManager::SettingsDialogReg()) return;
  bool folded = _folded;
  if (CDialogPosition* position = GetSavedPositionOrNot())
    folded = (position->GetFlags() & CDialogPosition::FlagFolded) != 0;
  CInterfaceManager::Get()->UpdatePlacement(this);
  _folded = folded;
  if (folded) ResizeWindow(GetLocalRect().Width(), CRenderEngine::ControlWindowClosedHeight);
}

// Unlike a click on the triangle, this does not write the state to the saved position. Unfolding
// leaves it to UpdatePlacement to find the open size again.
void CGenericDialog::SetFolded(bool folded) {
  _folded = folded;
  if (folded)
    ResizeWindow(GetLocalRect().Width(), CRenderEngine::ControlWindowClosedHeight);
  else
    CInterfaceManager::Get()->UpdatePlacement(this);
}

// True during the temporary widening of modes 1 to 6, which ends when the mouse leaves. The
// lasting width of modes 7 to 12 does not forbid the move.
bool CGenericDialog::DownDockedMoveIsForbidden() const {
  const int mode = ValidResizementMode();
  return _expanded && mode >= 1 && mode <= 6;
}

int CGenericDialog::ValidResizementMode() const {
  // A mode outside the list (a damaged preferences file) reads as the standard size.
  const int mode = GetResizementMode();
  return mode < 0 || mode > 12 ? 0 : mode;
}

// Both mode ranges add half a width per step: mode 3 gives 2.5 while expanded and 1 otherwise, and
// mode 9 gives 2.5 in either state. A folded dialog keeps factor 1.
float CGenericDialog::WidthFactor(int mode, bool expanded, bool folded) {
  if (mode <= 0 || mode > 12 || folded) return 1.f;
  if (mode > 6) return 1.f + float(mode - 6) * 0.5f;
  return expanded ? 1.f + float(mode) * 0.5f : 1.f;
}

void CGenericDialog::ComputeResizedRect(QRectangle& rect) const {
  const int mode = ValidResizementMode();
  if (mode == 0 || _folded) return;
  int factor = mode;
  if (mode > 6)
    factor = mode - 6;
  else if (!_expanded)
    return;
  // The dialog's own client rectangle, unwidened: the base's, not GetClientRect (which widens).
  const QRectangle local = GetLocalRect();
  const int w = local.right - local.left + 1 - ((GetStyle() & StyleBordered) ? 2 : 0);
  // Moves the inclusive right edge out by the extra width. With w = 200, mode 3 expanded and
  // rect.right = 199, the sum is 200 * 1.5 + 200 = 500, so the edge becomes 499: 500 pixels from
  // 0, matching WidthFactor's 2.5.
  rect.right = int(std::trunc(float(w) * (float(factor) * 0.5f) + float(rect.right + 1))) - 1;
}

void CGenericDialog::OnResize() {
  CRenderDialog::OnResize();
  const QRectangle draw = GetDrawRect();
  const int W = draw.right - draw.left + 1;
  int right = -1;  // right edge of the next button; -1 before the first
  struct Slot {
    unsigned long bit;
    unsigned id;
  };
  // Placed from the right edge leftwards; a button that is switched off or absent leaves no gap.
  // The first one found takes the edge offset, which is different for the close button.
  for (const Slot& slot : {Slot{DialogCloseButton, CloseButtonId}, Slot{DialogHelpButton, HelpButtonId},
                           Slot{DialogOptionsButton, OptionsButtonId}}) {
    if (!(GetDialogStyle() & slot.bit)) continue;
    CRenderControl* button = GetChild(slot.id);
    if (!button) continue;
    const QRectangle r = button->GetLocalRect();
    const int w = r.right - r.left;
    if (right < 0)
      right = slot.id == CloseButtonId ? W - 1 - CRenderEngine::GenericDialogHelpAndPrefButtonsHorizontalGap
                                       : W - 1 - CRenderEngine::GenericDialogHelpAndPrefButtonsRightOffset;
    const int top = CRenderEngine::GenericDialogHelpAndPrefButtonsTopOffset;
    if (r.left != right - w || r.top != top)
      button->SetLocalRect(QRectangle(right - w, top, right, top + r.bottom - r.top));
    // The extra 1 accounts for inclusive edges: with right = 295, w = 16 and a gap of 4, the
    // button starts at 279 and the next one ends at 274, leaving 275 to 278 free.
    right = right - w - CRenderEngine::GenericDialogHelpAndPrefButtonsHorizontalGap - 1;
  }
}

void CGenericDialog::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  E* draw = E::GetOrNot();
  if (!engine || !draw) return;
  RGBAi frame = E::colorBlack;
  RGBAi text = E::colorText;
  CControlHost* host = GetHost();
  CRenderControl* active = host ? host->GetActiveDialog() : nullptr;
  CDialogManager* manager = CDialogManager::GetOrNot();
  // The dialog is also highlighted while its own settings pop-up is the active one, so the pair
  // reads as one.
  if (active && (active == this || (manager && active == manager->FindSettingsDialog(this)))) {
    frame = E::colorHighlight;
    text = E::colorBlack;
  }
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  const QRectangle rect = GetDrawRect();
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  const int band = CRenderEngine::ControlWindowClosedHeight;
  engine->DrawRect(QRectangle(0, 0, w, band - 1), frame);
  // `h` is the height less one, so a dialog folded to exactly the band's height fails this test
  // and shows the title band alone.
  if (h >= band)
    draw->DrawBackGradient(QRectangle(0, band, w, h), false, E::colorBackTop, E::colorBackBottom);
  draw->DrawBorders(rect, draw->stampCornerFill, draw->stampCorner, frame);
  if (CRenderingFont* font = CHostServices::GetFont(kTitleFont)) {
    if (_foldGlyphSize != 0 && (GetDialogStyle() & DialogFoldable))
      font->PaintText(_folded ? kFoldedGlyph : kUnfoldedGlyph,
                      CRenderEngine::GenericDialogFoldTriangleLeftOffset,
                      _foldGlyphSize / 2 + CRenderEngine::GenericDialogFoldTriangleTopOffset -
                          CHostServices::GetFontHeight(kTitleFont),
                      text, 1.f);
    font->PaintText(_title, CRenderEngine::GenericDialogFoldTriangleLeftOffset + GetTitleIndent(),
                    CRenderEngine::GenericDialogTitleTopOffset, text, 1.f);
  }
  engine->EnableMultisample(true);
}

void CGenericDialog::PaintPick(unsigned& pickId) {
  CRenderDialog::PaintPick(pickId);
  const int s = _foldGlyphSize;
  if (s != 0 && (GetDialogStyle() & DialogFoldable)) {
    const int half = s / 2;
    const int L = CRenderEngine::GenericDialogFoldTriangleLeftOffset;
    const int T = CRenderEngine::GenericDialogFoldTriangleTopOffset;
    // The clickable area extends beyond the glyph: with s = 12, L = 10 and T = 12 it covers x 4 to
    // 27 and y 0 to 23, twice the glyph's size in both directions.
    controlpaint::PaintPickRect(QRectangle(L - half, T - s, L + s + half - 1, T + 2 * half - 1), pickId);
  } else {
    // Uses up the triangle's number even when it is not shown, so that the parts counted after it
    // keep theirs.
    ++pickId;
  }
}

void CGenericDialog::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  CRenderDialog::OnLButtonUp(flags, point, part);
  if (part != FoldTrianglePart || _foldGlyphSize == 0 || !(GetDialogStyle() & DialogFoldable)) return;
  _folded = !_folded;
  if (_folded)
    ResizeWindow(GetLocalRect().Width(), CRenderEngine::ControlWindowClosedHeight);
  else
    CInterfaceManager::Get()->UpdatePlacement(this);
  if (CDialogPosition* position = GetSavedPosition()) {
    CAccessor<CMemberStructAtom<uint32_t>> accessor(position, CDialogPosition::__Flags);
    uint32_t& value = accessor.Value();
    // Changes the folded bit and keeps the other flags; InitPosition reads it back when the dialog
    // is next created.
    value = _folded ? (value | CDialogPosition::FlagFolded) : (value & ~CDialogPosition::FlagFolded);
  }
}

void CGenericDialog::OnInvalidate() {
  if (CDialogManager* manager = CDialogManager::GetOrNot())
    if (CRenderDialog* settings = manager->FindSettingsDialog(this)) settings->Invalidate();
}

// _hoverChanging is true just while OnResize runs, marking this change of width as coming from the
// mouse and not from a new size.
void CGenericDialog::SetExpanded(bool expanded) {
  _expanded = expanded;
  _hoverChanging = true;
  OnResize();
  _hoverChanging = false;
}

void CGenericDialog::OnMouseMoveForResizement() {
  const int mode = ValidResizementMode();
  // Further moves do not restart a running timer, so the delay counts from the first move over the
  // dialog.
  if (_expanded || _resizeTimer || mode < 1 || mode > 6) return;
  if (CControlHost* host = GetHost())
    _resizeTimer = host->CreateTimer(this, unsigned(_sResizementDelayMs), false);
}

void CGenericDialog::OnTimer(unsigned& id) {
  if (id != _resizeTimer || _resizeTimer == 0) return;
  if (!_expanded) SetExpanded(true);
  DestroyResizeTimer();
  BringToFront();
  Invalidate();
  // Open context menus stay above the widened dialog.
  if (CControlHost* host = GetHost()) {
    // Held as a local copy, so raising a menu cannot disturb the loop if the host's own set
    // changes.
    const std::set<CRenderControl*> menus = host->GetPopups(CControlHost::PopupContextMenus);
    for (CRenderControl* menu : menus) menu->BringToFront();
  }
}

void CGenericDialog::OnMouseLeaveForResizement(CRenderControl* newHover) {
  // Moving onto a control owned by this dialog is not leaving it. A null `newHover` is, and it
  // also stops a pending timer, so a quick pass across the dialog does not widen it.
  if (newHover && newHover->GetOwner() == this) return;
  if (_expanded) SetExpanded(false);
  Invalidate();
  DestroyResizeTimer();
}

void CGenericDialog::OnResizementSettingChanged() {
  OnResize();
  const QRectangle local = GetLocalRect();
  const QRectangle moving = GetMovingRect();
  const QRectangle client = CHostServices::GetClientRect();
  const int W = client.right - client.left + 1;
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  // The furthest right the dialog may start with its moving rectangle still inside the margin.
  // With W = 1000, m = 10, local.left = 700 and a moving rectangle from 700 to 1099, the bound is
  // 590, so the right edge lands on 989. This limit is applied last and wins over the left margin
  // when both cannot be met.
  const int upperBound = W - m - (moving.right + 1 - local.left);
  int x = std::max(local.left, local.left - moving.left + m);
  x = std::min(x, upperBound);
  MoveWindow(x, local.top);
  if (CRenderDialog* upper = GetUpperDialog()) {
    // `local` still holds the position from before the move: a dialog that had to be pulled left
    // no longer fits under the upper one, so the dock is released.
    if (local.left > upperBound) {
      upper->SetDockDown(nullptr, true);
    } else {
      const QRectangle u = upper->GetLocalRect();
      upper->MoveWindow(u.left, u.top);
    }
  }
}

QString CGenericDialog::GetToolTipText(unsigned) {
  const QString name = QString(GetName());
  // The name is worth showing when the title has been changed to something else; otherwise the
  // tooltip stays empty.
  return GetTitle() == name ? QString() : name;
}

void CGenericDialog::UnifyWindowPositionsInBothContexts() {
  CDialogRegBase* reg = GetRegistration();
  if (!reg) return;
  const unsigned current = CurrentContext();
  CPreferences* preferences = CPreferences::Get();
  CDialogPosition* from = preferences->GetDialogPosition(CPreferences::InterfaceContexts[current],
                                                         reg->GetDialogAtom(), reg->IsSharedByContexts());
  // The other context is 1 - current, which relies on the contexts being 0 and 1. When both
  // lookups give the same object there is nothing to copy. The position alone is carried over, so
  // the folded flag can still differ between contexts.
  CDialogPosition* to = preferences->GetDialogPosition(CPreferences::InterfaceContexts[1 - current],
                                                       reg->GetDialogAtom(), reg->IsSharedByContexts());
  if (!from || !to || from == to) return;
  const float x = from->GetPosX();
  const float y = from->GetPosY();
  CAccessor<CMemberStructAtom<float>>(to, CDialogPosition::__PosX).Value() = x;
  CAccessor<CMemberStructAtom<float>>(to, CDialogPosition::__PosY).Value() = y;
}
