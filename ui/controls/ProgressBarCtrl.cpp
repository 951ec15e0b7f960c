/*
 * Draws the progress of the running operation as a framed fill with its percentage to the right.
 * The control observes the log manager from construction to destruction, but a notice only
 * invalidates it: the progress is read afresh in each paint. Painting also records the fillable
 * width that GetProgressFilledWidth returns, so this stays 0 until a paint has found a non-empty
 * frame.
 */
#include "ui/controls/ProgressBarCtrl.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"

#include <algorithm>
#include <cmath>

namespace {

// The fill and the percentage in red (244, 67, 54), the tip of the fill light (224, 224, 224).
const RGBAi& kFillColor = CInterfaceDrawEngine::colorChannelX;
const RGBAi& kTipColor = CInterfaceDrawEngine::colorHighlight;

}  // namespace

CProgressBarCtrl::CProgressBarCtrl(CRenderControl* parent)
    : CLogProgressBaseCtrl(parent, CLocalString(NameId)) {
  CLogProgressManager::Get()->SetProgressObserver(this);
}

CProgressBarCtrl::~CProgressBarCtrl() {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot()) log->SetProgressObserver(nullptr);
}

QString CProgressBarCtrl::ProgressText(float percent) {
  return QStringLiteral("%1 %").arg(static_cast<int>(percent + 0.5f));
}

void CProgressBarCtrl::OnMainWindowResize(QRectangle const& client) {
  const int width = BarWidth(client.Width());
  const int left = client.Width() / 2 + CRenderEngine::LogBarCenterGap / 2;
  const int top = BarTop(client.Height());
  // Rectangle edges are inclusive, hence the -1: a width of 300 from left 500 ends at 799.
  SetLocalRect(QRectangle(left, top, left + width - 1, top + CRenderEngine::LogBarHeight - 1));
  OnResize();
  Invalidate();
}

void CProgressBarCtrl::SubRenderContents() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  const int inset = TextInset();
  QRectangle full;
  // The full label reserves the text space, so the frame keeps its width while the percentage
  // gains digits.
  if (_font) _font->ComputeTextBox(QStringLiteral("100 %"), full);
  const int textWidth = _font ? full.Width() : 0;
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::GetOrNot();
  const int cornerHeight =
      look && look->stampProgressBarCorner.height > 0 ? look->stampProgressBarCorner.height : 0;
  const int vInset = static_cast<int>(std::lround(cornerHeight * CRenderEngine::ResourcesScale)) / 6;
  const QRectangle frame(
      inset, rect.top + vInset,
      rect.right - CRenderEngine::ProgressBarProgressRectEmptyRightOffset - textWidth - 2 * inset,
      rect.bottom - vInset);
  if (frame.IsEmpty()) return;
  engine->DrawRect(frame, CInterfaceDrawEngine::colorBlack);
  _filledWidth = frame.right - frame.left - 1;
  CLogProgressManager* log = CLogProgressManager::GetOrNot();
  const float progress = log ? log->GetProgress() : 0.f;
  // At zero progress the empty frame stays, without fill, tip or percentage.
  if (progress <= 1e-5f) return;
  const int innerLeft = frame.left + 1;
  // With a fillable width of 200, a progress of 25 puts the edge 50 pixels right of innerLeft.
  const int filledRight = innerLeft + static_cast<int>(_filledWidth * progress * 0.01f);
  engine->DrawRect(QRectangle(innerLeft, frame.top + 1, filledRight, frame.bottom - 1), kFillColor);
  // The maximum keeps the tip inside the frame while the fill is still shorter than the tip.
  const int tipLeft =
      std::max(innerLeft, filledRight - CRenderEngine::ProgressBarProgressRectFullRightOffset + 1);
  engine->DrawRect(QRectangle(tipLeft, frame.top + 1, filledRight, frame.bottom - 1), kTipColor);
  if (!_font) return;
  const QString text = ProgressText(progress);
  QRectangle box;
  _font->ComputeTextBox(text, box);
  _font->PaintText(text, rect.right - inset - box.Width() + 1,
                   rect.top + (rect.Height() - _font->GetLineHeight()) / 2, kFillColor);
}
