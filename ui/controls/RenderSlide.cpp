/*
 * Paints a horizontal slider and turns a drag of its thumb into new values. A press stores the
 * pointer's x and the current value, each move computes the value afresh from those two through
 * DragValue, and a release, a lost capture or the control's destruction all finish in EndDrag.
 * GetThumbRect goes the other way, from value to pixels, and serves both painting and picking, so
 * the thumb can be grabbed exactly where it is seen.
 */
#include "ui/controls/RenderSlide.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <algorithm>
#include <cmath>

namespace {

// The interface text font.
constexpr int kTextFontSlot = 3;

// Whether the value (HSV) of `colour` is below a quarter: light text reads on it.
bool IsDark(const RGBAi& colour) {
  // The limit is 63.75, so a largest channel of 63 counts as dark and 64 does not.
  return std::max({colour.r, colour.g, colour.b}) < 0.25f * 255.f;
}

// Draws `texture` over `rect` tinted `colour`, u running from `uLeft` to `uRight` (1 to 0 mirrors
// the image).
void DrawTinted(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& colour, float uLeft,
                float uRight) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) return;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
  if (program) program->Activate();
  engine->SetTexture(0, texture->textureId);
  engine->SetColor(colour);
  engine->DrawRectUV(rect, uLeft, uRight, 0.f, 1.f);
  if (program) program->Deactivate();
  // Texture and colour are engine state that outlives this call, so both are put back or the next
  // draw would inherit the tint.
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

}  // namespace

template <class T>
CRenderSlide<T>::CRenderSlide(CRenderControl* parent, const CLocalString& name)
    : CRenderControl(parent, name) {
  _color = CInterfaceDrawEngine::colorLight;
  _rail = controlpaint::LoadImage(QStringLiteral("Layer_Rail.png"), CRenderEngine::ResourcesScale * 0.5f);
  int textWidth = 0;
  int textHeight = 0;
  if (CRenderingFont* font = CHostServices::GetFont(kTextFontSlot)) {
    QRectangle box;
    font->ComputeTextBox(QStringLiteral("0.00"), box);
    textWidth = box.Width();
    textHeight = box.Height();
  }
  // The thumb is measured once, from "0.00", and keeps this width whatever the value, so the free
  // width does not shift during a drag. Without a font only the fixed offsets count.
  _thumbWidth = textWidth + CRenderEngine::SliderThumbWidthOffset;
  ResizeWindow(_thumbWidth + CRenderEngine::SlideWidth, textHeight + CRenderEngine::SlideHeight);
}

template <class T>
T CRenderSlide<T>::DragValue(T start, int dx, int freeWidth, T minimum, T maximum) {
  // Pixels are scaled by the maximum alone because GetThumbRect places the thumb by value /
  // maximum; the two formulas must stay inverse. From 0.2, 30 pixels over a free width of 200 with
  // a maximum of 1 add 0.15 and give 0.35.
  T value = start + static_cast<T>(dx) * maximum / static_cast<T>(std::max(freeWidth, 1));
  value = std::clamp(value, minimum, maximum);
  // Truncation can land one hundredth low when 0.35 is held as slightly less and becomes 34. The
  // remainder is then almost 0.01, above the half step, so the next line lifts the result back to
  // 0.35.
  const T hundredths = std::trunc(value * T(100)) / T(100);
  return value - hundredths > T(0.005) ? hundredths + T(0.01) : hundredths;
}

template <class T>
QString CRenderSlide<T>::FormatFloatText(T value) const {
  return QString::number(static_cast<double>(value), 'f', 2);
}

template <class T>
void CRenderSlide<T>::SetValue(T value) {
  _value = value;
  Invalidate();
}

template <class T>
int CRenderSlide<T>::GetFreeWidth() const {
  return std::max(GetDrawRect().Width() - _thumbWidth, 1);
}

template <class T>
QRectangle CRenderSlide<T>::GetThumbRect() const {
  const QRectangle rail = GetDrawRect();
  // SetValue stores whatever it is given, so the clamp belongs here: an out-of-range value parks
  // the thumb at an end while its text still shows the real value.
  const T value = std::clamp(GetValue(), _minimum, _maximum);
  // Adding 0.5 before the cast rounds to the nearest pixel: 0.333 of 200 free pixels is 66.6,
  // which gives an offset of 67.
  const int offset = static_cast<int>(
      static_cast<float>(value) * static_cast<float>(GetFreeWidth()) / static_cast<float>(_maximum) + 0.5f);
  const int left = rail.left + offset;
  return QRectangle(left, rail.top + 1, left + _thumbWidth - 1, rail.bottom - 1);
}

template <class T>
void CRenderSlide<T>::OnLButtonDown(unsigned, QPoint point, unsigned part) {
  // A second press during a drag is ignored, so the starting point stays fixed. The drag state is
  // complete before OnStartDrag runs, and the hook can already read it.
  if (part != ThumbPart || _dragging || IsDisabled()) return;
  _dragging = true;
  _startX = point.x();
  _startValue = GetValue();
  SetCapture();
  OnStartDrag();
}

template <class T>
void CRenderSlide<T>::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  if (!_dragging) return;
  // Measuring from the press rather than from the last move keeps snapping losses from adding up.
  // With 400 free pixels and a maximum of 1, one pixel is 0.0025 and snaps to nothing, yet three
  // pixels from the start reach 0.01.
  SetValue(DragValue(_startValue, point.x() - _startX, GetFreeWidth(), _minimum, _maximum));
  Invalidate();
}

template <class T>
void CRenderSlide<T>::OnLButtonUp(unsigned, QPoint, unsigned) {
  EndDrag();
}

template <class T>
void CRenderSlide<T>::OnLoseCapture() {
  EndDrag();
}

template <class T>
void CRenderSlide<T>::OnDestroy() {
  // Ended before the base class tears the control down, so the capture is released and OnEndDrag
  // is still heard.
  EndDrag();
  CRenderControl::OnDestroy();
}

template <class T>
void CRenderSlide<T>::EndDrag() {
  // Several events can report the end of the same drag; this test lets OnEndDrag run once for
  // each.
  if (!_dragging) return;
  // Cleared first: releasing the capture reports a lost capture back here.
  _dragging = false;
  ReleaseCapture();
  OnEndDrag();
  Invalidate();
}

template <class T>
void CRenderSlide<T>::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  using E = CInterfaceDrawEngine;
  const QRectangle rail = GetDrawRect();
  if (rail.IsEmpty()) return;
  // An image that was not there at construction is asked for again at each paint.
  if (!_rail)
    _rail = controlpaint::LoadImage(QStringLiteral("Layer_Rail.png"), CRenderEngine::ResourcesScale * 0.5f);
  // The rail in two mirrored halves, its bottom the line offset above the control's bottom.
  if (_rail && _rail->height > 0) {
    const int bottom = rail.bottom - CRenderEngine::SliderLineThicknessAndBottomOffset;
    // Rectangle edges are inclusive, hence the + 1 here and the - 1 where the left half stops
    // short of the middle: no column is drawn twice.
    const int top = bottom - _rail->height + 1;
    const int middle = rail.left + rail.Width() / 2;
    // The right half reads the image from right to left.
    DrawTinted(_rail, QRectangle(rail.left, top, middle - 1, bottom), _color, 0.f, 1.f);
    DrawTinted(_rail, QRectangle(middle, top, rail.right, bottom), _color, 1.f, 0.f);
  }
  const QRectangle thumb = GetThumbRect();
  if (thumb.IsEmpty()) return;
  const RGBAi fill = GetColor();
  engine->DrawRect(thumb, fill);
  // A one-pixel border around the thumb.
  engine->DrawRect(QRectangle(thumb.left, thumb.top, thumb.right, thumb.top), E::colorBlack);
  engine->DrawRect(QRectangle(thumb.left, thumb.bottom, thumb.right, thumb.bottom), E::colorBlack);
  engine->DrawRect(QRectangle(thumb.left, thumb.top, thumb.left, thumb.bottom), E::colorBlack);
  engine->DrawRect(QRectangle(thumb.right, thumb.top, thumb.right, thumb.bottom), E::colorBlack);
  CRenderingFont* font = CHostServices::GetFont(kTextFontSlot);
  if (!font) return;
  const QString text = FormatFloatText(GetValue());
  QRectangle box;
  font->ComputeTextBox(text, box);
  const int x = thumb.left + (thumb.Width() - box.Width()) / 2;
  const int y = thumb.top + (thumb.Height() - font->GetLineHeight()) / 2;
  font->PaintText(text, x, y, IsDark(fill) ? E::colorText : E::colorBlack);
}

template <class T>
void CRenderSlide<T>::PaintPick(unsigned& pickId) {
  // The order matters twice: the rail takes the first identifier and the thumb the second,
  // matching the part numbers, and the thumb, drawn later, covers the rail beneath it.
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
  controlpaint::PaintPickRect(GetThumbRect(), pickId);
}

// The member definitions are visible only here, so a slider of another type needs its own
// instantiation beside this one.
template class CRenderSlide<float>;
