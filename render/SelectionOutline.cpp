/*
 * Works out the shapes of a selection drag first and draws them second, so the geometry can be
 * checked without a graphics context. The plan doesn't carry the closing distance: pass the same
 * value to both functions, or the drawn circle won't match the closing test.
 */
#include "render/SelectionOutline.h"

#include "render/DrawingContext.h"
#include "render/RenderEngine.h"

#include <algorithm>
#include <memory>

namespace {

// Compares squared lengths in 64 bits, and strictly: an offset of (3, 4) with distance 5 gives 25
// < 25, so it isn't closer.
bool Closer(QPoint a, QPoint b, int distance) {
  const long long dx = a.x() - b.x(), dy = a.y() - b.y();
  return dx * dx + dy * dy < static_cast<long long>(distance) * distance;
}

}  // namespace

CSelectionOutlinePlan SelectionOutlinePlan(QPoint start, QPoint current, const std::vector<QPoint>& lasso,
                                           int distance) {
  CSelectionOutlinePlan plan;
  if (lasso.empty()) {
    const QPoint end = current - QPoint(1, 1);
    plan.rect = QRectangle(std::min(start.x(), end.x()), std::min(start.y(), end.y()),
                           std::max(start.x(), end.x()), std::max(start.y(), end.y()));
    return plan;
  }
  plan.isRectangle = false;
  plan.centre = start;
  plan.closing = lasso.size() >= 2 && Closer(current, start, distance);
  plan.lines.reserve(lasso.size());
  // This segment comes first; the loop adds the other size - 1, which fills the reserved count
  // exactly.
  plan.lines.emplace_back(lasso.back(), plan.closing ? start : current);
  for (size_t i = 1; i < lasso.size(); ++i) plan.lines.emplace_back(lasso[i - 1], lasso[i]);
  return plan;
}

void DrawSelectionOutline(CRenderEngine& engine, const CSelectionOutlinePlan& plan, const RGBAi& colour,
                          int distance) {
  std::unique_ptr<CLineDrawer> lines(engine.GetLineDrawer());
  if (!lines) return;
  lines->SetWidth(1.f);
  if (plan.isRectangle) {
    lines->DrawLineRect(plan.rect, colour);
    return;
  }
  engine.DrawDiskOrCircle(plan.closing, static_cast<float>(distance), 20, plan.centre, colour);
  for (const auto& line : plan.lines)
    lines->DrawLine(line.first.x(), line.first.y(), line.second.x(), line.second.y(), colour);
}
