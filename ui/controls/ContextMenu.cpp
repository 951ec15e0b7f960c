/*
 * Builds and runs a pop-up menu from a zero-terminated list of entry words, or from a callback
 * that supplies rows by index. Init lays the rows out once and sizes the window; Paint and
 * PaintPick walk them again from the same starting height, so their row steps must agree with
 * Init. PaintPick gives row i the part i + 1, which the mouse handlers turn back into an index.
 * Hovering starts a timer that may open a submenu, and a release on a selectable row reports the
 * choice and closes the open menus.
 */
#include "ui/controls/ContextMenu.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int kTextFont = 3;
constexpr unsigned kBadgeName = 1508;
const RGBAi kGrey{100, 100, 100, 255};

int FontHeight() {
  return CHostServices::GetFontHeight(kTextFont);
}

// An image that draws nothing in the picking pass, so that it never hides the row under it.
class CRenderStaticImageNotPickable : public CRenderStaticImage {
 public:
  using CRenderStaticImage::CRenderStaticImage;
  void PaintPick(unsigned&) override {}
};

// The shadow goes first, one pixel right and down, so that the text covers it.
void PaintShadowed(CRenderingFont* font, const QString& text, int x, int y, const RGBAi& colour,
                   bool shadow) {
  if (shadow) font->PaintText(text, x + 1, y + 1, CInterfaceDrawEngine::colorBackTop, 1.f);
  font->PaintText(text, x, y, colour, 1.f);
}

}  // namespace

// `callback` must not be null: it is asked for the parent before anything else is set up. The menu
// owns it from here on and deletes it in the destructor.
CContextMenu::CContextMenu(CContextMenuCallbackBase* callback, const unsigned* entries, unsigned context,
                           unsigned leftMargin, unsigned topMargin, unsigned bottomMargin)
    : CRenderControl(callback->GetMenuParent(), NameText),
      _context(context),
      _callback(callback),
      _leftMargin(leftMargin),
      _topMargin(topMargin),
      _bottomMargin(bottomMargin) {
  ModifyStyle(StyleTextureCached, 0);
  // DynamicEntries is a marker compared by address and is not read as a list. Left-out words are
  // dropped here, so row indexes count only the entries that remain.
  if (entries != DynamicEntries() && entries) {
    for (const unsigned* word = entries; *word != 0; ++word) {
      if (*word != EntryLeftOut) _entries.push_back(*word);
    }
  }
  const int f = FontHeight();
  // A left margin of 0 means one font height. The line height is kept at 1 or more, whatever the
  // offset.
  if (_leftMargin == 0) _leftMargin = static_cast<unsigned>(f);
  _lineHeight = static_cast<unsigned>(std::max(f + CRenderEngine::ContextMenuLineHeightOffset, 1));
  if (CControlHost* host = GetHost()) host->AddPopup(CControlHost::PopupContextMenus, this);
}

CContextMenu::~CContextMenu() {
  delete _callback;
}

// Reports index and id 0xFFFFFFFF as the closing notice, then cuts the links to the parent menu
// and the submenu so that neither keeps a pointer to this menu. The callback is still needed here
// and is deleted only in the destructor.
void CContextMenu::OnDestroy() {
  // Told when the destruction is asked for, not when the host deletes the menu: the owner may be
  // deleted in between (it is still alive now: controls go in a later frame).
  _callback->OnContextMenuClicked(_context, 0xFFFFFFFFu, 0xFFFFFFFFu, _userData);
  DestroyHoverTimer();
  if (_parentMenu && _parentMenu->_openSubMenu == this) _parentMenu->_openSubMenu = nullptr;
  if (_openSubMenu) _openSubMenu->_parentMenu = nullptr;
  if (CControlHost* host = GetHost()) host->RemovePopup(CControlHost::PopupContextMenus, this);
}

unsigned CContextMenu::GetEntryCount() const {
  return IsDynamic() ? _callback->GetEntriesCount(_context) : static_cast<unsigned>(_entries.size());
}

// The id is the row index in a dynamic menu, otherwise the entry word without its flag bits.
// Out-of-range rows and callback-text rows give 0.
unsigned CContextMenu::GetEntryId(unsigned index) const {
  if (IsDynamic()) return index;
  if (index >= _entries.size()) return 0;
  const uint32_t word = _entries[index];
  if (word == EntryCallbackText) return 0;
  return word & IdMask;
}

bool CContextMenu::HasFlag(unsigned index, uint32_t flag) const {
  if (IsDynamic() || index >= _entries.size()) return false;
  const uint32_t word = _entries[index];
  // Words from EntrySpace upwards are markers, not ids with flags, so their bits must not be read
  // as flags.
  if (word >= EntrySpace && word != EntryLeftOut) return false;
  return (word & flag) != 0;
}

bool CContextMenu::IsSeparator(unsigned index) const {
  return !IsDynamic() && index < _entries.size() && _entries[index] == EntrySeparator;
}

bool CContextMenu::IsSpace(unsigned index) const {
  return !IsDynamic() && index < _entries.size() && _entries[index] == EntrySpace;
}

// In a static menu the entry's id is also the number of its local string. The callback supplies
// the text for dynamic menus, callback-text entries and rows it claims through
// HasDynamicEntryText.
void CContextMenu::GetEntryText(unsigned index, QString& text) const {
  if (!IsDynamic() && index < _entries.size() && _entries[index] != EntryCallbackText &&
      !_callback->HasDynamicEntryText(index)) {
    text = QString(CLocalString(GetEntryId(index)));
    return;
  }
  _callback->GetEntry(_context, index, text);
}

// An override returns the control whose height the row takes, and fills in the content width, the
// controls to be centred and their spacing. With nullptr, Init gives the row one line height.
CRenderControl* CContextMenu::CreateEntryControls(unsigned, int, int&, std::vector<CRenderControl*>&, int&) {
  return nullptr;
}

void CContextMenu::WireEntryButton(unsigned, CRenderButtonTextInContextMenu*) {}

unsigned CContextMenu::GetSettingsButtonName(unsigned) {
  return 0;
}

QString CContextMenu::IconImageFor(unsigned id) {
  switch (id) {
    case 852:
    case 853:
    case 854:
      return QStringLiteral("Aux_Common_Apply.png");
    case 865:
      return QStringLiteral("Win_Sketchfab.png");
    case 1463:
    case 1464:
    case 1465:
      return QStringLiteral("Aux_Common_Not_Apply.png");
    default:
      return QString();
  }
}

// Looks a control row up among the children by its entry id. The control returned by
// CreateEntryControls must therefore carry that id as its name, or painting and picking would step
// by one line height where Init used the control's height.
int CContextMenu::RowAdvance(unsigned index) const {
  if (IsControl(index)) {
    if (CRenderControl* row = GetChild(GetEntryId(index))) return row->GetLocalRect().Height();
  }
  return static_cast<int>(_lineHeight);
}

// Runs once; later calls return at once. Rows are placed from top to bottom while the widest
// content is measured; centring, button widths and the window size wait until that width is known.
// With line height 20, no top or bottom margin and three text rows, y starts at 10, reaches 70 and
// ends at 80.
void CContextMenu::Init() {
  if (_initialised) return;
  _initialised = true;
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  const int f = FontHeight();
  const int lineHeight = static_cast<int>(_lineHeight);
  const int left = static_cast<int>(_leftMargin);
  int y = static_cast<int>(_topMargin) + lineHeight / 2;
  int contentWidth = 0;
  struct Group {
    std::vector<CRenderControl*> controls;
    int spacing;
  };
  std::vector<Group> groups;
  std::vector<CRenderButtonTextInContextMenu*> buttons;
  const unsigned count = GetEntryCount();
  for (unsigned i = 0; i < count; ++i) {
    if (IsSeparator(i) || IsSpace(i)) {
      y += lineHeight;
      continue;
    }
    const unsigned id = GetEntryId(i);
    if (IsControl(i)) {
      int width = 0, spacing = 0;
      std::vector<CRenderControl*> controls;
      CRenderControl* row = CreateEntryControls(id, y, width, controls, spacing);
      y += row ? row->GetLocalRect().Height() : lineHeight;
      contentWidth = std::max(contentWidth, width);
      groups.push_back({controls, spacing});
      continue;
    }
    if (HasSettings(i)) {
      auto* gear = new CRenderButtonStamp(this, GetSettingsButtonName(id),
                                          QStringLiteral("Win_Full_Wheel.png"), QString());
      gear->MoveWindow(f / 2, y);
      gear->ResizeWindow(f, f);
    }
    if (HasBetaFlag(i)) {
      auto* badge = new CRenderStaticImageNotPickable(this, kBadgeName, QStringLiteral("Beta_Cam_Flag.png"));
      badge->MoveWindow(CRenderEngine::BetaFlagButtonLeftOffsetRect,
                        y + CRenderEngine::BetaFlagButtonTopOffsetRect);
      // The badge is shown at half the size it has after construction, but at least one pixel each
      // way.
      const QRectangle size = badge->GetLocalRect();
      badge->ResizeWindow(std::max(size.Width() / 2, 1), std::max(size.Height() / 2, 1));
    }
    if (HasIcon(i)) {
      auto* icon = new CRenderStaticImageNotPickable(this, kBadgeName, IconImageFor(id));
      icon->MoveWindow(f / 2, y);
      icon->ResizeWindow(f, f);
    }
    QString text;
    GetEntryText(i, text);
    if (IsControlTextWiredWithAction(i)) {
      // The last argument, index + 1, follows the same numbering as the parts the mouse handlers
      // receive.
      auto* button = new CRenderButtonTextInContextMenu(this, id, text, this, static_cast<int>(i) + 1);
      WireEntryButton(id, button);
      button->MoveWindow(left, y);
      buttons.push_back(button);
    }
    // The text is measured for wired rows too, since their buttons later take the common content
    // width.
    if (font) {
      QRectangle box;
      font->ComputeTextBox(text, box);
      contentWidth = std::max(contentWidth, box.Width());
    }
    y += lineHeight;
  }
  for (Group& group : groups) CenterControls(group.controls, contentWidth, group.spacing);
  for (CRenderButtonTextInContextMenu* button : buttons) button->ResizeWindow(contentWidth, f);
  // Without a bottom margin, half a line is added to match the half line above the first row.
  if (_bottomMargin == 0) y += lineHeight / 2;
  ResizeWindow(contentWidth + 2 * left, y + static_cast<int>(_bottomMargin));
}

// Returns left edges whose controls have evenly spaced centres, so unequal widths give unequal
// gaps. A single control is centred in the width.
std::vector<int> CContextMenu::CenteredControlXs(const std::vector<int>& widths, int width, int left,
                                                 int spacing) {
  std::vector<int> xs;
  if (widths.empty()) return xs;
  if (widths.size() == 1) {
    xs.push_back(width / 2 + left - widths[0] / 2);
    return xs;
  }
  int total = widths[0];
  for (size_t i = 1; i < widths.size(); ++i) total += spacing + widths[i];
  const int first = widths.front(), last = widths.back();
  int c0, cn;
  // Too wide for the content: the row keeps `spacing` on average and overhangs both sides equally.
  // Three controls of 20 with spacing 5 need 70; in width 50 with left 10 they land at 0, 25 and
  // 50.
  if (total > width) {
    c0 = left + width / 2 - total / 2 + first / 2;
    cn = left + width / 2 + total / 2 - last / 2;
  } else {
    // It fits: the outer controls touch the content's edges and `spacing` no longer matters. The
    // same three controls in width 100 land at 10, 50 and 90.
    c0 = left + first / 2;
    cn = left + width - last / 2;
  }
  const double step = static_cast<double>(cn - c0) / static_cast<double>(widths.size() - 1);
  for (size_t i = 0; i < widths.size(); ++i)
    xs.push_back(c0 + static_cast<int>(std::trunc(static_cast<double>(i) * step)) - widths[i] / 2);
  return xs;
}

void CContextMenu::CenterControls(std::vector<CRenderControl*>& controls, int width, int spacing) {
  if (controls.empty()) return;
  std::vector<int> widths;
  for (CRenderControl* control : controls) widths.push_back(control->GetLocalRect().Width());
  const std::vector<int> xs = CenteredControlXs(widths, width, static_cast<int>(_leftMargin), spacing);
  // The whole group takes the top of its first control, so differing tops set earlier are lost.
  const int y = controls.front()->GetLocalRect().top;
  for (size_t i = 0; i < controls.size(); ++i) controls[i]->MoveWindow(xs[i], y);
}

// Init comes first because the clamping needs the final size: a menu 200 wide opened at x = 700 in
// a client area 800 wide moves to 600. `userData` is handed back with the choice and with the
// closing notice.
void CContextMenu::Open(const QPoint& point, void* userData) {
  Init();
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle rect = GetLocalRect();
  MoveWindow(std::min(point.x(), client.Width() - rect.Width()),
             std::min(point.y(), client.Height() - rect.Height()));
  _userData = userData;
  Invalidate();
}

void CContextMenu::Close() {
  if (CControlHost* host = GetHost()) host->CloseContextMenus();
}

// The hovered row wins. With no row hovered, the row whose submenu is open stays lit, for example
// while the pointer is inside the submenu; the match relies on the submenu's context being the
// entry's id.
bool CContextMenu::IsRowLit(unsigned index) const {
  if (_hovered >= 0) return static_cast<unsigned>(_hovered) == index;
  return _openSubMenu && _openSubMenu->GetContext() == GetEntryId(index) && !IsSeparator(index) &&
         !IsSpace(index);
}

// Rows refused here draw no pick rectangle of their own. Control rows and wired text rows are left
// to their child controls, and a submenu row counts only while the callback has entries for it.
bool CContextMenu::IsRowPickable(unsigned index) const {
  if (IsDynamic()) return true;
  if (IsSeparator(index) || IsSpace(index) || IsControl(index) || IsControlTextWiredWithAction(index) ||
      IsDisabled(index) || IsTitle(index))
    return false;
  if (IsSubMenu(index) && !_callback->SubMenuHasEntries(_context, GetEntryId(index))) return false;
  return true;
}

void CContextMenu::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::Get();
  const QRectangle draw = GetDrawRect();
  engine->EnableBlend(true);
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  look->DrawBackGradient(draw, false, CInterfaceDrawEngine::colorBackTop,
                         CInterfaceDrawEngine::colorBackBottom);
  look->DrawBorders(draw, look->stampCornerFill, look->stampCorner, CInterfaceDrawEngine::colorBlack);
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  const int f = FontHeight();
  const int lineHeight = static_cast<int>(_lineHeight);
  int y = static_cast<int>(_topMargin) + lineHeight / 2;
  const unsigned count = GetEntryCount();
  for (unsigned i = 0; i < count; ++i) {
    // Fetched before the row is drawn and added for separators, spaces and control rows too, which
    // keeps later rows in step with Init.
    const int advance = RowAdvance(i);
    if (IsSeparator(i)) {
      look->DrawSeparator((draw.left + draw.right) / 2 - CRenderEngine::ContextMenuSeparatorHalfWidth,
                          y + lineHeight / 2, 2 * CRenderEngine::ContextMenuSeparatorHalfWidth);
    } else if (!IsSpace(i) && !IsControl(i) && font) {
      RGBAi colour = IsRowLit(i) ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorText;
      bool shadow = false;
      bool arrowShadow = false;
      if (IsDisabled(i)) {
        colour = kGrey;
        shadow = true;
        arrowShadow = true;
      } else if (IsSubMenu(i) && !_callback->SubMenuHasEntries(_context, GetEntryId(i))) {
        colour = kGrey;
        shadow = true;
        arrowShadow = true;
      }
      // The arrow is drawn even for wired rows, while their text is left to the button, as
      // painting it here would draw it twice.
      if (IsSubMenu(i)) PaintShadowed(font, QString(QChar(0x25B6)), draw.Width() - f, y, colour, arrowShadow);
      if (!IsControlTextWiredWithAction(i)) {
        QString text;
        GetEntryText(i, text);
        PaintShadowed(font, text, static_cast<int>(_leftMargin), y, colour, shadow);
      }
    }
    y += advance;
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

// Draws the background, then one rectangle per pickable row in that row's pick colour. If pickId
// is 51 after the background, `first` is 50, rows 0 to 2 own 51 to 53, and pickId leaves as 54.
void CContextMenu::PaintPick(unsigned& pickId) {
  RenderTextureContextAsPick(pickId);
  const unsigned first = pickId - 1;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const QRectangle draw = GetDrawRect();
  const int lineHeight = static_cast<int>(_lineHeight);
  int y = static_cast<int>(_topMargin) + lineHeight / 2;
  const unsigned count = GetEntryCount();
  for (unsigned i = 0; i < count; ++i) {
    const int advance = RowAdvance(i);
    if (engine && IsRowPickable(i))
      engine->DrawRect(QRectangle(draw.left, y, draw.right, y + lineHeight - 1),
                       GetPickColor_(first + 1 + i));
    y += advance;
  }
  // Ids are reserved for unpickable rows as well, and even without an engine, so that part - 1 is
  // the row index.
  pickId = first + 1 + count;
}

// A timer id of 0 means that no timer runs, so repeated calls do nothing.
void CContextMenu::DestroyHoverTimer() {
  if (_hoverTimer == 0) return;
  if (CControlHost* host = GetHost()) host->DestroyTimer(this, _hoverTimer);
  _hoverTimer = 0;
}

void CContextMenu::OnMouseMove(unsigned, QPoint, unsigned part) {
  const int hovered = static_cast<int>(part) - 1;
  // Moves within one row must not restart the delay, or the submenu would open only once the
  // pointer rested. Part 3 is row 2; part 0, the background, gives -1 and starts no timer.
  if (hovered == _hovered) return;
  _hovered = hovered;
  DestroyHoverTimer();
  Invalidate();
  if (_hovered != -1) {
    if (CControlHost* host = GetHost()) _hoverTimer = host->CreateTimer(this, HoverDelayMs, false);
  }
}

void CContextMenu::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  OnMouseMove(flags, point, part);
}

// Stops a pending hover but leaves an open submenu alone, so the pointer can travel into it.
void CContextMenu::OnMouseLeave(CRenderControl* next) {
  CRenderControl::OnMouseLeave(next);
  _hovered = -1;
  DestroyHoverTimer();
  Invalidate();
}

void CContextMenu::CloseSubMenu() {
  if (!_openSubMenu) return;
  CContextMenu* sub = _openSubMenu;
  // Both links are cut before DestroyWindow, so the submenu's OnDestroy finds no parent to update.
  _openSubMenu = nullptr;
  sub->_parentMenu = nullptr;
  if (CControlHost* host = GetHost()) host->RemovePopup(CControlHost::PopupContextMenus, sub);
  sub->DestroyWindow();
}

// Ends its own timer, then closes the previous submenu even if the row now hovered has none. A new
// submenu opens only when that row is a submenu entry with contents.
void CContextMenu::OnTimer(unsigned& id) {
  if (id != _hoverTimer || _hoverTimer == 0) return;
  DestroyHoverTimer();
  CloseSubMenu();
  if (_hovered < 0) return;
  const unsigned index = static_cast<unsigned>(_hovered);
  if (!IsSubMenu(index) || !_callback->SubMenuHasEntries(_context, GetEntryId(index))) return;
  OpenSubMenuAt(GetEntryId(index), _hovered);
}

// Opens the submenu one pixel right of this menu, level with `row`, and returns nullptr if the
// callback builds none. Init must precede the size query. With this menu's right edge at 300, a
// submenu 150 wide in a client area 400 wide goes to 250 instead of 301.
CContextMenu* CContextMenu::OpenSubMenuAt(unsigned id, int row) {
  CContextMenu* sub = _callback->BuildSubMenu(_context, id);
  if (!sub) return nullptr;
  _openSubMenu = sub;
  sub->_parentMenu = this;
  sub->Init();
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle mine = GetWindowRect();
  const QRectangle size = sub->GetLocalRect();
  int x = mine.right + 1;
  int y = mine.top + static_cast<int>(_topMargin) + FontHeight() / 2 + row * static_cast<int>(_lineHeight);
  x = std::min(x, client.Width() - size.Width());
  y = std::min(y, client.Height() - size.Height());
  sub->MoveWindow(x, y);
  sub->_userData = nullptr;
  Invalidate();
  return sub;
}

// Opens a submenu by id without the hover delay, replacing the one that is open. The first entry
// with that id sets the height; if none matches, row 0 is used.
CContextMenu* CContextMenu::PopSubMenu(unsigned id) {
  DestroyHoverTimer();
  CloseSubMenu();
  if (!_callback->SubMenuHasEntries(_context, id)) return nullptr;
  int row = 0;
  for (unsigned i = 0; i < GetEntryCount(); ++i) {
    if (!IsSeparator(i) && !IsSpace(i) && GetEntryId(i) == id) {
      row = static_cast<int>(i);
      break;
    }
  }
  return OpenSubMenuAt(id, row);
}

// Updates the hover, then acts on the row. Separators, disabled rows and submenu rows return
// early, so a click on them reports nothing and leaves the menu open.
void CContextMenu::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  OnMouseMove(flags, point, part);
  if (part == 0 || part == 0xFFFFFFFFu) return;
  const unsigned index = part - 1;
  if (index >= GetEntryCount()) return;
  if (!IsDynamic() && (IsSeparator(index) || IsSubMenu(index) || IsDisabled(index))) return;
  const unsigned id = GetEntryId(index);
  CControlHost* host = GetHost();
  // The choice is reported first, then every menu open at the choice goes (a menu the choice opens
  // stays); the destruction notices follow the choice.
  std::set<CRenderControl*> open;
  // A copy is taken because the loop below removes menus from the host's own set. Adding this menu
  // covers the case without a host.
  if (host) open = host->GetPopups(CControlHost::PopupContextMenus);
  open.insert(this);
  // `_userData` goes out here with the chosen index and id; the closing notice from OnDestroy
  // repeats it with 0xFFFFFFFF for both, so a callback must tell the two apart.
  _callback->OnContextMenuClicked(_context, index, id, _userData);
  for (CRenderControl* menu : open) {
    if (host) host->RemovePopup(CControlHost::PopupContextMenus, menu);
    menu->DestroyWindow();
  }
}
