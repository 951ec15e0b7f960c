/*
 * Lets the user choose a colour by dragging in a hue ring and a saturation and value triangle, or
 * by typing hexadecimal digits. The current colour is kept both as RGB and as hue, saturation and
 * value. Drags turn a cursor offset from the wheel's centre into the second form and derive the
 * RGB from it; typed, default and member colours go the other way and move the gizmos. Changes
 * made in the picker are written to the target. The part found by picking at the press selects
 * what a drag changes.
 */
#include "ui/controls/ColorPicker.h"

#include "render/ColoredPrimitive.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/controls/ColorBox.h"
#include "ui/controls/ColorPickerHexadecimal.h"
#include "ui/controls/ColorPickerMath.h"
#include "ui/controls/ColorPickerParts.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/controls/RenderText.h"

#include <QString>

#include <glm/vec3.hpp>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRingSegments = 60;

// Truncates: at a scale of 1.5, 5 units give 7 pixels.
int Scaled(float units) {
  return static_cast<int>(CRenderEngine::ResourcesScale * units);
}

}  // namespace

// The picker is a child of the box's root, not of the box, so it does not go with the box by
// parentage and the two must release each other. The object and member are not used at this level.
CRenderColorPicker::CRenderColorPicker(CRenderColorBox* box, const CLocalString& name, CDataObject*,
                                       const CMemberAtomBase&, RGBAi defaultColor, float width, float height)
    : CRenderButton(box ? box->GetRoot() : nullptr, name),
      _defaultColor(defaultColor),
      _width(width),
      _height(height),
      _box(box) {
  // Stays hidden until Show places and sizes it.
  ModifyStyle(0, StyleVisible);
  if (CControlHost* host = GetHost()) host->AddPopup(CControlHost::PopupCloseOnOutsideClick, this);
  _triangleGizmo = new CColorPickerGizmo(this, name);
  _ringGizmo = new CColorPickerGizmo(this, name);
  _defaultButton = new CColorPickerSetDefaultButton(this);
  _defaultButton->MoveWindow(Scaled(5), Scaled(6));
  _defaultButton->ModifyStyle(StyleNotClipped, 0);
  CRenderingFont* font = CHostServices::GetFont(3);
  const int fieldWidth = Scaled(50);
  _hexEdit = new CRenderHexadecimalColor(this, this, CLocalString(278), font, CRenderEdit::EditFramed);
  // Counts back from the right edge: at scale 1 and width 180 the field starts at 180 - 55 = 125,
  // and the "#" below at 111.
  _hexEdit->MoveWindow(static_cast<int>(width - static_cast<float>(Scaled(5) + fieldWidth)), Scaled(8));
  _hexEdit->ResizeWindow(fieldWidth, 15);
  _hexEdit->ModifyStyle(StyleNotClipped, 0);
  // The "#" before the field, in opaque black.
  auto* hash = new CRenderText(this, CLocalString(465), font, RGBAi{0, 0, 0, 255},
                               CInterfaceDrawEngine::colorHighlight, CRenderEngine::RenderTextOffset);
  hash->ModifyStyle(CRenderText::StyleTransparent | StyleNotClipped, 0);
  hash->MoveWindow(static_cast<int>(width - static_cast<float>(Scaled(5) + fieldWidth + 14)), Scaled(8));
  hash->ResizeWindow(15, 15);
}

CRenderColorPicker::~CRenderColorPicker() {
  if (_box) _box->ForgetPicker(this);
}

void CRenderColorPicker::Show() {
  if (_box) {
    const QRectangle boxRect = _box->GetWindowRect();
    // The rectangle's bottom is inclusive, so bottom + 1 is the first row under the box.
    MoveWindow(boxRect.left, boxRect.bottom + 1);
  }
  ResizeWindow(static_cast<int>(_width), static_cast<int>(_height));
  ModifyStyle(StyleVisible | StyleNotClipped, 0);
  SetFocus();
  BringToFront();
}

void CRenderColorPicker::RestoreDefault() {
  _color = _defaultColor;
  SetColorPickerToTarget();
  // Passing true keeps the colour just set as the source; false would read it from the target
  // again.
  SetPositionFromColor(true);
}

QPoint CRenderColorPicker::WheelCentre() const {
  return QPoint((_wheelArea.left + _wheelArea.right) / 2, (_wheelArea.top + _wheelArea.bottom) / 2);
}

// Takes the wanted centre and works out the top-left corner: a gizmo 11 wide centred on x = 50 has
// a half width of 5 and covers 45..55.
void CRenderColorPicker::PlaceGizmoCentre(CColorPickerGizmo* gizmo, float x, float y) {
  const QRectangle& r = gizmo->GetLocalRect();
  const int halfW = (r.right - r.left + 1) / 2;
  const int halfH = (r.bottom - r.top + 1) / 2;
  gizmo->MoveWindow(static_cast<int>(x - static_cast<float>(halfW)),
                    static_cast<int>(y - static_cast<float>(halfH)));
}

// Brings the wheel area, the hex field and both gizmos into line with the colour. With
// `fromPicker` false the colour is first read from the target and not written back; with true the
// current colour is used and then written to the target.
void CRenderColorPicker::SetPositionFromColor(bool fromPicker) {
  const QRectangle draw = GetDrawRect();
  const int fontHeight = CHostServices::GetFontHeight(3);
  // The area is 1.4 font heights taller than the picker, which moves the wheel's centre down and
  // leaves room for the row of controls at the top. A height of 200 and a font height of 12 give a
  // bottom of 216 - 1 = 215 and a centre at y = 107.
  _wheelArea =
      QRectangle(0, 0, draw.right - draw.left,
                 static_cast<int>(static_cast<float>(draw.bottom - draw.top + 1) + 1.4f * fontHeight) - 1);
  // The wheel area is set before this return, but the gizmos and the hex field must exist for the
  // rest.
  if (!_triangleGizmo || !_ringGizmo || !_hexEdit) return;
  if (!fromPicker) SetColorTargetToPicker();
  colorpicker::RGBtoHSV(_color.r, _color.g, _color.b, _hue, _saturation, _value);
  _hexEdit->SetTextColor();
  const colorpicker::WheelGeometry g = colorpicker::GeometryFor(_wheelArea.Width(), _wheelArea.Height());
  float x = 0.f, y = 0.f;
  colorpicker::TrianglePosition(_saturation, _value, x, y);
  // The position is relative to the wheel's centre for a triangle of size 1, so it is scaled by
  // the real size.
  PlaceGizmoCentre(_triangleGizmo, g.cx + x * g.triangle, g.cy + y * g.triangle);
  // Hue 0 lies to the right, and y grows downwards, so hue 90 is straight below the centre.
  const float angle = _hue * kPi / 180.f;
  PlaceGizmoCentre(_ringGizmo, g.cx + g.RingGizmoRadius() * std::cos(angle),
                   g.cy + g.RingGizmoRadius() * std::sin(angle));
  if (fromPicker) SetColorPickerToTarget();
  Invalidate();
}

// Turns an offset from the wheel's centre into a colour. A ring drag changes only the hue and a
// triangle drag only saturation and value, so the other gizmo can stay where it is.
void CRenderColorPicker::SetColorFromGizmoPosition(float dx, float dy) {
  const colorpicker::WheelGeometry g = colorpicker::GeometryFor(_wheelArea.Width(), _wheelArea.Height());
  float r = 0.f, gr = 0.f, b = 0.f;
  if (_dragMode == DragRing) {
    // A drag exactly at the centre has no direction: the hue stays.
    if (dx != 0.f || dy != 0.f) {
      _hue = std::atan2(dy, dx) * 180.f / kPi;
      // atan2 gives -180 to 180 degrees: an offset straight up gives -90, which becomes 270.
      if (_hue < 0.f) _hue += 360.f;
    }
  } else if (_dragMode == DragTriangle && g.triangle > 0.f) {
    colorpicker::SaturationValueAt(g.triangle, dx, dy, _saturation, _value);
  }
  if (_dragMode != DragNone) {
    colorpicker::HSVtoRGB(_hue, _saturation, _value, r, gr, b);
    // The channels are already on the 0 to 255 scale; the casts drop their fractions, and the
    // result is always opaque.
    _color = RGBAi{static_cast<uint8_t>(r), static_cast<uint8_t>(gr), static_cast<uint8_t>(b), 255};
    _hexEdit->SetTextColor();
  }
  SetColorPickerToTarget();
  Invalidate();
}

void CRenderColorPicker::SetGizmoPositionFromCursor(QPoint point) {
  ScreenToControl(point);
  const QPoint centre = WheelCentre();
  float dx = static_cast<float>(point.x() - centre.x());
  float dy = static_cast<float>(point.y() - centre.y());
  const colorpicker::WheelGeometry g = colorpicker::GeometryFor(_wheelArea.Width(), _wheelArea.Height());
  if (_dragMode == DragTriangle) {
    // The offset itself is clamped, so both the gizmo and the colour computed from it below stay
    // within the triangle when the cursor leaves it.
    colorpicker::ClampToTriangle(g.triangle, dx, dy);
    PlaceGizmoCentre(_triangleGizmo, static_cast<float>(centre.x() + static_cast<int>(dx)),
                     static_cast<float>(centre.y() + static_cast<int>(dy)));
  } else if (_dragMode == DragRing) {
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.f) {
      // Keeps the direction and replaces the distance: an offset of (30, 40) has length 50, and
      // for a ring radius of 100 it becomes (60, 80). At length 0 the division is skipped and the
      // gizmo stays.
      dx = dx / length * g.RingGizmoRadius();
      dy = dy / length * g.RingGizmoRadius();
      PlaceGizmoCentre(_ringGizmo, static_cast<float>(centre.x()) + dx, static_cast<float>(centre.y()) + dy);
    }
  }
  SetColorFromGizmoPosition(dx, dy);
}

// The text holds hexadecimal colour digits; hue, saturation and value are derived from them in
// SetPositionFromColor, which also writes the colour to the target.
void CRenderColorPicker::SetHSVColor(const QString& text) {
  _color = colorpicker::ColorFromHexadecimal(text);
  SetPositionFromColor(true);
}

// The digits of the colour itself rather than of its HSV form: HSV to RGB truncates, so the text
// of a colour read from the member could otherwise be one level off (7, 199, 107 would read
// 06C76A), and validating the unchanged field would change the colour.
QString CRenderColorPicker::GetHexadecimalColor() const {
  return colorpicker::HexadecimalFromColor(_color);
}

QString CRenderColorPicker::DecimalToHexadecimal(int n) {
  return colorpicker::DecimalToHexadecimal(n);
}

int CRenderColorPicker::HexadecimalToDecimal(const QString& text) {
  return colorpicker::HexadecimalToDecimal(text);
}

void CRenderColorPicker::RGBtoHSV(float r, float g, float b, glm::vec3& hsv) {
  colorpicker::RGBtoHSV(r, g, b, hsv.x, hsv.y, hsv.z);
}

void CRenderColorPicker::HSVtoRGB(float h, float s, float v, glm::vec3& rgb) {
  colorpicker::HSVtoRGB(h, s, v, rgb.x, rgb.y, rgb.z);
}

void CRenderColorPicker::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  // PaintPick numbers the triangle and the ring as parts 1 and 2, and the part is stored directly
  // as the drag mode, so the two orders must match. The mode has to be set before the gizmo is
  // placed, because it decides which one moves.
  if (part <= static_cast<unsigned>(DragRing)) _dragMode = static_cast<int>(part);
  SetGizmoPositionFromCursor(point);
  CRenderButton::OnLButtonDown(flags, point, part);
}

void CRenderColorPicker::OnDrag(QPoint point, bool over) {
  // `over` does not matter here: the mode from the press still holds when the cursor leaves the
  // wheel.
  SetGizmoPositionFromCursor(point);
  CRenderButton::OnDrag(point, over);
}

void CRenderColorPicker::OnResize() {
  CRenderButton::OnResize();
  // The wheel's geometry depends on the control's size, so everything is placed again, with the
  // colour read from the target.
  SetPositionFromColor(false);
}

namespace {

using coloredprimitive::Vertex;

// The triangle's three corners (white, the hue's pure colour, black), or all in `pick` when given.
std::vector<Vertex> TriangleVertices(const colorpicker::WheelGeometry& g, float ox, float oy, float hue,
                                     const RGBAi* pick) {
  // The corners lie 120 degrees apart at distance r, and 0.8660254 is the cosine of 30 degrees: r
  // = 100 gives offsets (0, -100), (86.6, 50) and (-86.6, 50).
  const float r = g.triangle;
  return {
      {{ox + g.cx, oy + g.cy - r, 0.f}, pick ? *pick : RGBAi{255, 255, 255, 255}},
      {{ox + g.cx + r * 0.8660254f, oy + g.cy + r / 2.f, 0.f}, pick ? *pick : colorpicker::PureHueColor(hue)},
      {{ox + g.cx - r * 0.8660254f, oy + g.cy + r / 2.f, 0.f}, pick ? *pick : RGBAi{0, 0, 0, 255}},
  };
}

// The ring as a strip of inner and outer vertices, coloured by hue clockwise from the right, or all
// in `pick` when given.
std::vector<Vertex> RingVertices(const colorpicker::WheelGeometry& g, float ox, float oy, const RGBAi* pick) {
  std::vector<Vertex> ring;
  ring.reserve(2 * (kRingSegments + 1));
  // The last step repeats the angle of the first to close the strip, hence 61 pairs for 60
  // segments of 6 degrees.
  for (int i = 0; i <= kRingSegments; ++i) {
    const float a = static_cast<float>(i) * 2.f * kPi / kRingSegments;
    const RGBAi colour =
        pick ? *pick : colorpicker::PureHueColor(static_cast<float>(i) * 360.f / kRingSegments);
    const float c = std::cos(a), s = std::sin(a);
    ring.push_back({{ox + g.cx + g.inner * c, oy + g.cy + g.inner * s, 0.f}, colour});
    ring.push_back({{ox + g.cx + g.outer * c, oy + g.cy + g.outer * s, 0.f}, colour});
  }
  return ring;
}

}  // namespace

void CRenderColorPicker::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  engine->DrawRect(draw, RGBAi{73, 73, 73, 255});
  engine->EnableBlend(true);
  // With the depth test off, the shapes appear in drawing order over the background, and with
  // culling off their winding does not matter.
  engine->EnableDepthTest(false);
  engine->EnableCull(false);
  engine->EnableDepthWrite(false);
  const colorpicker::WheelGeometry g = colorpicker::GeometryFor(_wheelArea.Width(), _wheelArea.Height());
  const float ox = static_cast<float>(draw.left), oy = static_cast<float>(draw.top);
  coloredprimitive::Draw(coloredprimitive::Triangles, TriangleVertices(g, ox, oy, _hue, nullptr));
  coloredprimitive::Draw(coloredprimitive::TriangleStrip, RingVertices(g, ox, oy, nullptr));
}

void CRenderColorPicker::PaintPick(unsigned& pickId) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    const QRectangle draw = GetDrawRect();
    engine->DrawRect(draw, GetPickColor_(pickId));
    const colorpicker::WheelGeometry g = colorpicker::GeometryFor(_wheelArea.Width(), _wheelArea.Height());
    const float ox = static_cast<float>(draw.left), oy = static_cast<float>(draw.top);
    const RGBAi trianglePick = GetPickColor_(pickId + 1);
    coloredprimitive::Draw(coloredprimitive::Triangles, TriangleVertices(g, ox, oy, _hue, &trianglePick));
    // The gizmo's rectangle carries the triangle's id, so it can be grabbed where it sticks out
    // past a corner. The ring is drawn later and wins where they overlap.
    engine->DrawRect(controlpaint::Moved(_triangleGizmo->GetLocalRect(), draw.left, draw.top), trianglePick);
    const RGBAi ringPick = GetPickColor_(pickId + 2);
    coloredprimitive::Draw(coloredprimitive::TriangleStrip, RingVertices(g, ox, oy, &ringPick));
  }
  // Background, triangle and ring take one id each, and all three are used up even without an
  // engine.
  pickId += 3;
}
