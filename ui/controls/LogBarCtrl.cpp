/*
 * Shows the newest log message in a bar and opens a log window on a click. The bar is the log's
 * observer from construction to destruction, and an update repaints it and is passed on to the
 * open window's list. Bar and window know each other, so whichever goes first must tell the other
 * through the Forget calls.
 */
#include "ui/controls/LogBarCtrl.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/LogDialog.h"
#include "ui/controls/MultiLineEditLog.h"

CLogBarCtrl::CLogBarCtrl(CRenderControl* parent) : CLogProgressBaseCtrl(parent, CLocalString(NameId)) {
  CLogProgressManager::Get()->SetLogObserver(this);
}

CLogBarCtrl::~CLogBarCtrl() {
  if (_logDialog) _logDialog->ForgetBar();
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot()) log->SetLogObserver(nullptr);
}

RGBAi CLogBarCtrl::ModeColor(int mode) {
  if (mode == CLogProgressManager::LogWarning) return RGBAi{255, 228, 0, 255};
  if (mode == CLogProgressManager::LogError) return CInterfaceDrawEngine::colorChannelX;
  return CInterfaceDrawEngine::colorText;
}

void CLogBarCtrl::OnUpdateLog() {
  if (_logDialog) _logDialog->GetList()->OnUpdate();
  Invalidate();
}

void CLogBarCtrl::OnLButtonDown(unsigned, QPoint, unsigned) {
  if (_logDialog || !GetRoot()) return;
  const QRectangle bar = GetLocalRect();
  const int quarter = CHostServices::GetClientRect().Height() / 4;
  _logDialog = new CLogDialog(GetRoot(), this);
  // At a client height of 800 and a bar top of 760, the quarter is 200 and the window spans rows
  // 551 to 760.
  _logDialog->SetLocalRect(
      QRectangle(bar.left, bar.top - quarter - 9, bar.right, bar.top - quarter - 9 + quarter + 10 - 1));
  _logDialog->OnResize();
}

void CLogBarCtrl::ForgetLogDialog(CLogDialog* dialog) {
  // Comparing first keeps the current window when another one reports; once cleared, the next
  // click can open a new window.
  if (_logDialog == dialog) _logDialog = nullptr;
}

void CLogBarCtrl::OnMainWindowResize(QRectangle const& client) {
  const int width = BarWidth(client.Width());
  const int left = CRenderEngine::LogBarSideMargin;
  const int top = BarTop(client.Height());
  SetLocalRect(QRectangle(left, top, left + width - 1, top + CRenderEngine::LogBarHeight - 1));
  OnResize();
  Invalidate();
}

void CLogBarCtrl::SubRenderContents() {
  if (!_font) return;
  const QRectangle rect = GetDrawRect();
  const int inset = TextInset();
  const int lineHeight = _font->GetLineHeight();
  const int y = rect.top + (rect.Height() - lineHeight) / 2;
  _font->PaintText(QString(QChar(0x25B8)), inset, y, CInterfaceDrawEngine::colorText);
  CLogProgressManager* log = CLogProgressManager::GetOrNot();
  if (!log || log->GetMessages().empty()) return;
  // The last mode must belong to the last message, so both lists have to grow together.
  _font->PaintText(log->GetMessages().back(), inset + lineHeight, y, ModeColor(log->GetModes().back()));
}
