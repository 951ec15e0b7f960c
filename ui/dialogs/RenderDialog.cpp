/*
 * Gives dialogs their title buttons, dragging, vertical docking and remembered position. Docked
 * dialogs form a doubly linked stack through _upper and _lower, and each one places the next from
 * OnMove and OnResize, so a whole stack follows its top. A drag runs from OnLButtonDown through
 * OnMouseMove, which only notes a dock candidate, to OnLoseCapture, which makes the link and saves
 * the position. Positions are saved per interface context through the registration; a dialog
 * without one works but remembers nothing.
 */
#include "ui/dialogs/RenderDialog.h"

#include "app/preferences/DialogPosition.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/host/GLHostAccess.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Writes a member of a saved position, when there is one, through an accessor.
template <class M, class V>
void SetMember(CDialogPosition* position, M& member, const V& value) {
  if (position) SetMemberValue(position, member, value);
}

// Edges are inclusive, hence the + 1: left 0 and right 99 are 100 pixels.
int DrawWidth(const CRenderControl* control) {
  const QRectangle draw = control->GetDrawRect();
  return draw.right - draw.left + 1;
}

}  // namespace

CRenderDialog::CRenderDialog(CRenderControl* parent, const CLocalString& name)
    : CRenderControl(parent, name) {
  ModifyStyle(StyleTextureCached, 0);
  CDialogManager::Get()->AddDialog(this);
}

CRenderDialog::~CRenderDialog() {
  // The manager may already be gone at shutdown, so it is not created again just to remove an
  // entry.
  if (CDialogManager* manager = CDialogManager::GetOrNot()) manager->RemoveDialog(this);
  // A dialog deleted without DestroyWindow still leaves its stack.
  if (_upper && _upper->_lower == this) _upper->_lower = nullptr;
  if (_lower && _lower->_upper == this) _lower->_upper = nullptr;
}

void CRenderDialog::Init() {
  // GetPrefNode yields a function that is called in turn; the options button appears only when
  // both the function and its result exist.
  if (_registration && _registration->GetPrefNode() && _registration->GetPrefNode()())
    _dialogStyle |= DialogOptionsButton;
  struct Button {
    unsigned long bit;
    unsigned id;
    const char* image;
  };
  static const Button buttons[] = {{DialogCloseButton, CloseButtonId, "Win_Close_02.png"},
                                   {DialogHelpButton, HelpButtonId, "Win_Help.png"},
                                   {DialogOptionsButton, OptionsButtonId, "Win_Options.png"}};
  for (const Button& b : buttons) {
    // A button that already exists is skipped, so calling Init again adds no duplicates.
    if (!(_dialogStyle & b.bit) || GetChild(b.id)) continue;
    auto* button = new CRenderButtonStamp(this, b.id, QString::fromLatin1(b.image), QString());
    button->ModifyStyle(CRenderButton::StyleReportAtPress, 0);
  }
}

const QString& CRenderDialog::GetTitle() const {
  static const QString empty;
  return empty;
}

QString CRenderDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual");
}

// Init reads these bits to create the title buttons, so button bits have to be set before it runs.
void CRenderDialog::ModifyDialogStyle(unsigned long add, unsigned long remove) {
  ModifyStyle(_dialogStyle, add, remove);
}

unsigned CRenderDialog::CurrentContext() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  // Any context other than 1, and a missing manager, count as 0, which keeps the index into
  // InterfaceContexts at 0 or 1.
  const int context = manager ? manager->GetInterfaceContext() : 0;
  return context == 1 ? 1u : 0u;
}

CDialogPosition* CRenderDialog::GetSavedPosition() const {
  if (!_registration) return nullptr;
  return CPreferences::Get()->GetDialogPosition(CPreferences::InterfaceContexts[CurrentContext()],
                                                _registration->GetDialogAtom(),
                                                _registration->IsSharedByContexts());
}

CDialogPosition* CRenderDialog::GetSavedPositionOrNot() const {
  if (!_registration) return nullptr;
  CPreferences* preferences = CPreferences::Get();
  if (!preferences->GetPreferences()) return nullptr;
  return preferences->GetDialogPositionOrNot(CPreferences::InterfaceContexts[CurrentContext()],
                                             _registration->GetDialogAtom(),
                                             _registration->IsSharedByContexts());
}

// ---- activation and order ----

void CRenderDialog::ActivateDialog() {
  if (_dialogStyle & DialogActivationOnlyToFront)
    BringToFront();
  else
    SetActiveDialog();
}

void CRenderDialog::BringToFront() {
  if (_dialogStyle & DialogKeepsPaintOrder) return;
  if (CDialogManager* manager = CDialogManager::GetOrNot()) {
    // While its settings dialog is open, a dialog stays where it is in the order, unless that
    // settings dialog keeps its own paint order.
    CRenderDialog* settings = manager->FindSettingsDialog(this);
    if (settings && !(settings->_dialogStyle & DialogKeepsPaintOrder)) return;
  }
  // The lower dialogs are raised first, so in a stack A, B, C the order is C, B, A and the top one
  // ends in front.
  if (_lower) _lower->BringToFront();
  CRenderControl::BringToFront();
}

// ---- drag ----

void CRenderDialog::OnLButtonDown(unsigned, QPoint point, unsigned part) {
  if (part != 0 || (_dialogStyle & DialogFixedPosition)) return;
  _moving = true;
  SetCapture();
  // Dragging takes the dialog out of the stack above it, and saves that, but keeps the dialogs
  // docked below, which move along.
  if (_upper) _upper->SetDockDown(nullptr, true);
  const QRectangle window = GetWindowRect();
  _grabOffset = QPoint(point.x() - window.left, point.y() - window.top);
  // Distance from the pointer to the right edge: window left 100, drawn right 199 and a grab at
  // 150 give 150. FindDock needs it to compare right edges as well as left ones.
  _grabOffsetRight = window.left + GetDrawRect().right + 1 - point.x();
  _candidate = nullptr;
  _candidateByLeft = true;
}

void CRenderDialog::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  if (!_moving) return;
  const QRectangle client = CHostServices::GetClientRect();
  const int W = client.right - client.left + 1;
  const int H = client.bottom - client.top + 1;
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  const int d = CRenderEngine::DockDownScreenMargin;
  const QRectangle local = GetLocalRect();
  const QRectangle moving = GetMovingRect();
  // lx and rx are how far the whole stack reaches left and right of this dialog's left edge, and
  // hm is the stack's height. The limits below thus hold for all docked dialogs, not just this
  // one.
  const int lx = local.left - moving.left;
  const int rx = moving.right + 1 - local.left;
  const int hm = moving.bottom + 1 - moving.top;
  const QPoint wanted = point - _grabOffset;
  const QPoint wantedRight(point.x() + _grabOffsetRight, wanted.y());

  bool byLeft = true;
  CRenderDialog* candidate = nullptr;
  if (CDialogManager* manager = CDialogManager::GetOrNot())
    candidate = manager->FindDock(this, wanted, wantedRight, byLeft);
  // Docking needs the consent of both dialogs and enough host height for the candidate with the
  // moving stack under it.
  if (candidate && CanDock() && candidate->CanDock() && hm + candidate->GetLocalRect().bottom + 1 <= H) {
    const QRectangle c = candidate->GetLocalRect();
    // Docking by the right edge lines up the drawn right edges: a candidate at 100 with drawn
    // right 299 and an own drawn right of 199 give x = 200, so both end at 399.
    const int x = byLeft ? c.left : c.left + candidate->GetDrawRect().right - GetDrawRect().right;
    if (x - lx > d && x + rx < W - d) {
      _candidate = candidate;
      _candidateByLeft = byLeft;
      MoveWindow(x, c.bottom + d + 1);
      Invalidate();
      return;
    }
  }
  _candidate = nullptr;
  _candidateByLeft = true;
  // Without a dock the stack is held inside the margins: W = 1000, rx = 200 and m = 10 allow x up
  // to 790. The right limit is applied last and wins if the stack is too wide.
  int x = std::max(wanted.x(), lx + m);
  x = std::min(x, W - rx - m);
  int y = std::max(wanted.y(), m);
  // A stack too tall for the host keeps only the top margin.
  if (H - hm - m >= 0) y = std::min(y, H - hm - m);
  MoveWindow(x, y);
  Invalidate();
}

void CRenderDialog::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  if (!_moving) return;
  // One last move makes the release point count before the drag is ended and saved.
  OnMouseMove(flags, point, part);
  OnLoseCapture();
}

void CRenderDialog::OnLoseCapture() {
  ReleaseCapture();
  if (!_moving) return;
  _moving = false;
  // Docking comes before the position is read, because SetDockDown may move this window.
  if (_candidate) _candidate->SetDockDown(this, _candidateByLeft);
  _candidate = nullptr;
  const QRectangle c = CHostServices::GetClientRect();
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  const int wc = CRenderEngine::ControlWindowWidth;
  const QRectangle local = GetLocalRect();
  float posX;
  // The position is measured from the nearer side, in units of m + wc. With m = 10 and wc = 290, a
  // left edge at 160 gives 0.5. From the right, a dialog touching the margin gives -1 and one 300
  // further in gives -2, so the sign tells the sides apart.
  if ((local.left + local.right) / 2 < (c.left + c.right) / 2)
    posX = float(local.left - m) / float(m + wc);
  else
    posX = float(c.left - c.right + local.right + m) / float(m + wc) - 1.f;
  const int height = c.bottom + 1 - c.top;
  const float posY = height > 0 ? float(local.top) / float(height) : 0.f;
  CDialogPosition* position = GetSavedPosition();
  SetMember(position, CDialogPosition::__PosX, posX);
  SetMember(position, CDialogPosition::__PosY, posY);
  SetMember(position, CDialogPosition::__DockLeft, CAtom());
  SetMember(position, CDialogPosition::__DockRight, CAtom());
}

void CRenderDialog::MoveWindowUnderMouse() {
  QPoint cursor;
  GLHostCursorPos(MainGLHost(), &cursor);
  // Plays a single drag step without capture; the candidate is dropped afterwards, so nothing is
  // docked or saved. The grab offsets of the last press still apply.
  _moving = true;
  OnMouseMove(0, cursor, 0);
  _moving = false;
  _candidate = nullptr;
}

QRectangle CRenderDialog::GetMovingRect() {
  const QRectangle local = GetLocalRect();
  const QRectangle draw = GetDrawRect();
  QRectangle rect(local.left, local.top, local.left + draw.right - draw.left,
                  local.top + draw.bottom - draw.top);
  bool byLeft = _lowerByLeft;
  // Bounded walk: a broken link cycle cannot loop forever.
  int guard = 0;
  for (CRenderDialog* lower = _lower; lower && guard < 1000; lower = lower->_lower, ++guard) {
    const QRectangle window = lower->GetWindowRect();
    // Each lower dialog adds its height plus 4: a window from 0 to 99 adds 104. The sideways
    // growth depends on the edge it is docked by.
    rect.bottom += window.bottom - window.top + 1 + 4;
    const QRectangle lowerLocal = lower->GetLocalRect();
    if (byLeft)
      rect.right = std::max(rect.right, lowerLocal.left + DrawWidth(lower) - 1);
    else
      rect.left = std::min(rect.left, lowerLocal.left);
    byLeft = lower->_lowerByLeft;
  }
  return rect;
}

void CRenderDialog::PaintPick(unsigned& pickId) {
  RenderTextureContextAsPick(pickId);
}

// ---- docking ----

void CRenderDialog::SetDockDown(CRenderDialog* lower, bool byLeft) {
  if (lower == this) return;
  // The former lower dialog is released first, and the new one is taken from its former upper, so
  // a dialog has at most one neighbour on each side.
  if (_lower) _lower->_upper = nullptr;
  _lower = lower;
  _lowerByLeft = byLeft;
  if (lower) {
    if (lower->_upper && lower->_upper != this) lower->_upper->_lower = nullptr;
    lower->_upper = this;
    // The links must be set before this, since PlaceLower reads them.
    PlaceLower(false);
  }
  // Undocking is saved too: a null lower writes an empty atom.
  CDialogPosition* position = GetSavedPosition();
  SetMember(position, CDialogPosition::__DownDockIsByLeft, byLeft);
  SetMember(position, CDialogPosition::__DockDown,
            lower && lower->_registration ? lower->_registration->GetDialogAtom() : CAtom());
}

void CRenderDialog::ResetDockLinks() {
  // Unlike SetDockDown(nullptr), this unlinks both sides without saving or moving anything.
  if (_upper && _upper->_lower == this) _upper->_lower = nullptr;
  if (_lower && _lower->_upper == this) _lower->_upper = nullptr;
  _upper = nullptr;
  _lower = nullptr;
  _lowerByLeft = true;
}

void CRenderDialog::PlaceLower(bool keepX) {
  if (!_lower) return;
  const QRectangle local = GetLocalRect();
  // A bottom of 299 and a margin of 4 give y = 304, leaving rows 300 to 303 free.
  const int y = local.bottom + CRenderEngine::DockDownScreenMargin + 1;
  int x = _lower->GetLocalRect().left;
  if (!keepX) x = _lowerByLeft ? local.left : local.left + GetDrawRect().right - _lower->GetDrawRect().right;
  _lower->MoveWindow(x, y);
}

void CRenderDialog::MoveDockedDownWindowThanksToDockNature(bool keepX) {
  PlaceLower(keepX);
}

void CRenderDialog::OnMove() {
  PlaceLower(false);
}

void CRenderDialog::OnResize() {
  CRenderControl::OnResize();
  // Takes back the push to the left made by an earlier resize. The shift is cleared before the
  // move, so it is taken back only once.
  if (IsChangingHovering() && _pushLeftShift != 0) {
    const QRectangle local = GetLocalRect();
    const int shift = _pushLeftShift;
    _pushLeftShift = 0;
    MoveWindow(local.left + shift, local.top);
    return;
  }
  if (DownDockedMoveIsForbidden()) {
    const QRectangle local = GetLocalRect();
    const QRectangle client = CHostServices::GetClientRect();
    const int hostWidth = client.right - client.left + 1;
    // A dialog drawn past the right margin is pushed left by the difference between drawn and
    // local width: 300 against 200 gives 100, kept for the way back.
    if (local.left + DrawWidth(this) > hostWidth - CRenderEngine::DockLeftRightScreenMargin) {
      _pushLeftShift = DrawWidth(this) - (local.right - local.left + 1);
      CRenderControl::MoveWindow(local.left - _pushLeftShift, local.top);
    }
    // The dialogs below keep their x here and follow only vertically.
    PlaceLower(true);
    return;
  }
  PlaceLower(false);
}

void CRenderDialog::OnSizeBarMoved() {
  std::vector<uint16_t> positions;
  for (unsigned id : {471u, 472u}) {
    auto* bar = dynamic_cast<CRenderSizeBar*>(GetChild(id));
    // A missing bar leaves no placeholder, so with only the second bar present its offset is
    // stored first. Negative offsets become 0.
    if (!bar) continue;
    positions.push_back(uint16_t(std::max(0, bar->GetBarOffset())));
  }
  SetMember(GetSavedPosition(), CDialogPosition::__SizeBarPositions, positions);
}

void CRenderDialog::OnDestroy() {
  if (_upper) {
    // A neighbour's link is cleared only if it still points here. The saved dock is left
    // untouched, so closing a dialog does not forget its place in the stack.
    if (_upper->_lower == this) {
      _upper->_lower = nullptr;
      _upper->_lowerByLeft = true;
    }
    _upper = nullptr;
  }
  if (_lower) {
    if (_lower->_upper == this) _lower->_upper = nullptr;
    _lower = nullptr;
  }
  if (CDialogManager* manager = CDialogManager::GetOrNot())
    if (CRenderDialog* settings = manager->FindSettingsDialog(this)) settings->DestroyWindow();
}

void CRenderDialog::OnMenuButtonClicked(unsigned id) {
  switch (id) {
    case CloseButtonId:
      DestroyWindow();
      break;
    case HelpButtonId:
      CWebPages::Open(GetManualEntryURL());
      break;
    case OptionsButtonId: {
      if (!_registration || !_registration->GetPrefNode()) break;
      const CDataObjectRegBase* nodeClass = _registration->GetPrefNode()();
      // Without a node class the preferences still open, just with a null node.
      CDataObject* node = nodeClass ? CPreferences::Get()->GetPrefNodeOfClass(nodeClass) : nullptr;
      if (auto open = DialogManagerHooks().openPreferences) open(GetParent(), node);
      break;
    }
    default:
      break;
  }
}
