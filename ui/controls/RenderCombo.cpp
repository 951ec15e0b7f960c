/*
 * Runs the closed box of a combo and the lifetime of its drop list. A press creates the list if
 * there is none and shows it; a closing list reports through DropListClosed, while a combo that
 * goes first uses CloseDropList, so each side clears the link to the other. Refresh requests are
 * collected in flags and spent on one RefreshValue call in the next paint. Reading, writing and
 * drawing items is left to subclasses.
 */
#include "ui/controls/RenderCombo.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"
#include "ui/controls/RenderDropList.h"

#include <QCoreApplication>
#include <QThread>

using E = CInterfaceDrawEngine;

CRenderCombo::CRenderCombo(CRenderControl* parent, const CLocalString& name) : CRenderControl(parent, name) {}

CRenderCombo::~CRenderCombo() {
  // OnDestroy may have closed the list already; this call then finds a null pointer and returns.
  CloseDropList();
}

void CRenderCombo::OnDestroy() {
  CloseDropList();
  CRenderControl::OnDestroy();
}

void CRenderCombo::CloseDropList() {
  // The members are cleared before the list is touched, so a DropListClosed call arriving during
  // its destruction no longer matches and returns at once.
  CRenderDropList* list = _dropList;
  _dropList = nullptr;
  _open = false;
  if (!list) return;
  list->DetachCombo();
  if (CControlHost* host = list->GetHost()) {
    // A list whose destruction is already scheduled must not be destroyed a second time.
    if (!host->IsPendingDestruction(list)) list->DestroyWindow();
  } else {
    delete list;
  }
}

void CRenderCombo::DropListClosed(CRenderDropList* list) {
  if (list != _dropList) return;
  _dropList = nullptr;
  _open = false;
  Invalidate();
}

void CRenderCombo::SetSel(int index) {
  if (index != _selection) {
    // Stored before the write because WriteValue takes no argument and implementations read the
    // choice through GetSel.
    _selection = index;
    WriteValue();
  }
  Invalidate();
}

void CRenderCombo::SetRefresh() {
  _refreshPending = true;
  Invalidate();
}

void CRenderCombo::OnRefresh() {
  // The exchange tests and clears the flag in one step, so a request arriving just afterwards is
  // kept for the next round.
  if (_refreshRequested.exchange(false)) SetRefresh();
}

void CRenderCombo::RequestRefreshFromAnyThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    SetRefresh();
    return;
  }
  // The flag is set before the host is invalidated, so the repaint this causes finds the request.
  _refreshRequested = true;
  if (CControlHost* host = GetHost()) host->Invalidate();
}

RGBAi CRenderCombo::ItemColor() const {
  return (GetStyle() & StyleLight) ? E::colorBlack : E::colorText;
}

QRectangle CRenderCombo::ItemRect() const {
  QRectangle rect = GetDrawRect();
  // The drop button takes a square at the right: for a box of 0 to 99 by 0 to 19 the item ends at
  // 80 and the button drawn by Paint starts at 81.
  if (!const_cast<CRenderCombo*>(this)->UsesImageItems()) rect.right = rect.right - (rect.bottom - rect.top);
  return rect;
}

void CRenderCombo::OnResize() {
  CRenderControl::OnResize();
  if (!UsesImageItems()) {
    const QRectangle draw = GetDrawRect();
    if (CInterfaceDrawEngine* draws = CInterfaceDrawEngine::GetOrNot())
      _arrowTexture = draws->GetInterfaceTextureResizeX(
          QStringLiteral("Bank_Char_Menu.png"),
          draw.bottom - draw.top + 1 - CRenderEngine::RenderComboDropButtonHeightOffset);
  }
  RefreshValue();
}

void CRenderCombo::Paint() {
  // Taken here as well as in OnRefresh, so a request from another thread is served whichever runs
  // first.
  if (_refreshRequested.exchange(false)) _refreshPending = true;
  if (_refreshPending) {
    _refreshPending = false;
    RefreshValue();
  }
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const QRectangle draw = GetDrawRect();
  if (UsesImageItems()) {
    if (_open && engine) engine->DrawRect(draw, E::colorHighlight);
  } else if (engine) {
    engine->DrawRect(draw, (GetStyle() & StyleLight) ? E::colorText : E::colorBlack);
    const QRectangle button(draw.right - (draw.bottom - draw.top) + 1, draw.top + 1, draw.right - 1,
                            draw.bottom - 1);
    if (CInterfaceDrawEngine* draws = CInterfaceDrawEngine::GetOrNot())
      draws->DrawBackGradient(button, _open, E::colorBackTop, E::colorBackBottom);
    if (_arrowTexture) {
      const int x = (button.left + button.right) / 2 - (_arrowTexture->width - 1) / 2;
      const int y = (button.top + button.bottom) / 2 - (_arrowTexture->height - 1) / 2;
      controlpaint::DrawTextureTinted(
          _arrowTexture, QRectangle(x, y, x + _arrowTexture->width - 1, y + _arrowTexture->height - 1),
          _open ? E::colorBlack : E::colorText);
    }
  }
  if (_selection >= 0) PaintItem(ItemRect(), GetLocalRect(), _selection, ItemColor());
  if (engine) engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderCombo::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

void CRenderCombo::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  const bool hovered = !IsComboDisabled();
  if (hovered != _hovered) {
    _hovered = hovered;
    Invalidate();
  }
  CRenderControl::OnMouseMove(flags, point, part);
}

void CRenderCombo::OnMouseLeave(CRenderControl* newHover) {
  if (_hovered) Invalidate();
  _hovered = false;
  CRenderControl::OnMouseLeave(newHover);
}

void CRenderCombo::OnLButtonDown(unsigned, QPoint, unsigned) {
  // A combo outside a host's tree has nowhere to open its list.
  if (IsComboDisabled() || !GetRoot()) return;
  if (!_dropList) _dropList = new CRenderDropList(this, UsesImageItems());
  _open = true;
  _hovered = false;
  _dropList->Show();
  Invalidate();
}

QString CRenderCombo::GetToolTipText(unsigned part) {
  QString text;
  // An item without a tooltip text, or no valid selection, falls back to the control's own
  // tooltip.
  if (_selection >= 0 && _selection < GetCount()) GetDropListToolTipText(unsigned(_selection), text);
  return text.isEmpty() ? CRenderControl::GetToolTipText(part) : text;
}
