#include "animeditors/RenderStackSlide.h"

#include "animeditors/ActionSetStackOpacity.h"
#include "animeditors/StackDrawing.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kNameText = 359;  // "Layer Weight"
constexpr int kTextFontSlot = 3;

}  // namespace

CRenderStackSlide::CRenderStackSlide(CRenderControl* parent, CAnimStack* stack)
    : CRenderControl(parent, CLocalString(kNameText)) {
  _stack = stack;
  // As wide as the value text plus the slider's margins, as high as the text plus its own.
  int textWidth = 0;
  int textHeight = 0;
  if (CRenderingFont* font = CHostServices::GetFont(kTextFontSlot)) {
    QRectangle box;
    font->ComputeTextBox(QStringLiteral("0.00"), box);
    textWidth = box.Width();
    textHeight = font->GetLineHeight();
  }
  ResizeWindow(textWidth + CRenderEngine::SliderThumbWidthOffset + CRenderEngine::SlideWidth,
               textHeight + CRenderEngine::SlideHeight);
}

CRenderStackSlide::~CRenderStackSlide() {
  if (_dragging) {
    if (CUserActionManager* manager = CUserActionManager::GetOrNot()) manager->EndMouseAction();
  }
}

float CRenderStackSlide::DragValue(float startValue, int dx, int innerWidth) {
  const float value = std::clamp(
      startValue + static_cast<float>(dx) * (Maximum - Minimum) / static_cast<float>(std::max(innerWidth, 1)),
      Minimum, Maximum);
  const float hundredths = std::trunc(value * 100.f) / 100.f;
  return value - hundredths > 0.005f ? hundredths + 0.01f : hundredths;
}

QString CRenderStackSlide::FormatFloatText(float value) {
  return QString::number(static_cast<double>(value), 'f', 2);
}

int CRenderStackSlide::FillWidth(float value, int innerWidth) {
  const float clamped = std::clamp(value, Minimum, Maximum);
  return std::clamp(static_cast<int>(clamped * static_cast<float>(innerWidth) / Maximum + 0.5f), 0,
                    innerWidth);
}

float CRenderStackSlide::GetValue() const {
  const CAnimStack* stack = _stack.Get();
  return stack ? stack->GetOpacity() : 0.f;
}

int CRenderStackSlide::GetInnerWidth() const {
  return std::max(GetDrawRect().Width() - 2, 1);
}

void CRenderStackSlide::OnLButtonDown(unsigned, QPoint point, unsigned) {
  if (_dragging || !_stack.Get() || IsDisabled()) return;
  _dragging = true;
  _startX = point.x();
  _startValue = GetValue();
  SetCapture();
  CUserActionManager::Get()->BeginMouseAction(CActionSetStackOpacity::ActionInfo);
}

void CRenderStackSlide::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  CAnimStack* stack = _stack.Get();
  if (!_dragging || !stack) return;
  const float value = DragValue(_startValue, point.x() - _startX, GetInnerWidth());
  CUserActionManager::Get()->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<float>(value)), nullptr);
  Invalidate();
}

void CRenderStackSlide::OnLButtonUp(unsigned, QPoint, unsigned) {
  EndDrag();
}

void CRenderStackSlide::OnLoseCapture() {
  EndDrag();
}

void CRenderStackSlide::EndDrag() {
  if (!_dragging) return;
  _dragging = false;
  ReleaseCapture();
  CUserActionManager::Get()->EndMouseAction();
  Invalidate();
}

void CRenderStackSlide::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  using E = CInterfaceDrawEngine;
  const QRectangle rect = GetDrawRect();
  // Border, empty rail, then the fill in the layer's colour.
  engine->DrawRect(rect, E::colorBlack);
  const QRectangle inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
  if (inner.IsEmpty()) return;
  engine->DrawRect(inner, E::colorDark);
  const CAnimStack* stack = _stack.Get();
  if (!stack) return;
  const float value = stack->GetOpacity();
  const int fill = FillWidth(value, inner.Width());
  if (fill > 0)
    engine->DrawRect(QRectangle(inner.left, inner.top, inner.left + fill - 1, inner.bottom),
                     stack->GetColor());
  CRenderingFont* font = CHostServices::GetFont(kTextFontSlot);
  if (!font) return;
  const QString text = FormatFloatText(value);
  QRectangle box;
  font->ComputeTextBox(text, box);
  const int x = inner.left + (inner.Width() - box.Width()) / 2;
  const int y = inner.top + (inner.Height() - font->GetLineHeight()) / 2;
  // The text takes the contrast of what lies under each part of it: the fill, then the empty rail.
  const QRectangle filled(inner.left, inner.top, inner.left + fill - 1, inner.bottom);
  const QRectangle empty(inner.left + fill, inner.top, inner.right, inner.bottom);
  if (!filled.IsEmpty()) {
    engine->PushInterfaceScissorRect(filled, false);
    font->PaintText(text, x, y, StackDrawing::ChooseKeyColors(stack->GetColor(), false).text);
    engine->PopInterfaceScissorRect();
  }
  if (!empty.IsEmpty()) {
    engine->PushInterfaceScissorRect(empty, false);
    font->PaintText(text, x, y, E::colorText);
    engine->PopInterfaceScissorRect();
  }
}

void CRenderStackSlide::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

void CRenderStackSlide::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  if (reference == &_stack) _stack = nullptr;
  Invalidate();
}

void CRenderStackSlide::OnRefValueChanged(const CDataObject*, const CAtom&) {
  Invalidate();
}
