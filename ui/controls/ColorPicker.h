#pragma once
// The colour picker: a pop-up under a colour box with a hue ring around a saturation-and-value
// triangle, a hexadecimal entry field and a button that restores the default colour. Gizmo drags,
// hexadecimal entries and the reset change `color`; SetColorPickerToTarget (a no-op here, the
// member-bound subclass writes the member) publishes it. The pop-up sits under the host's root
// control and closes when the user presses outside it. GUI thread only.

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"
#include "ui/buttons/RenderButton.h"

#include <glm/fwd.hpp>

class CColorPickerGizmo;
class CColorPickerSetDefaultButton;
class CDataObject;
class CMemberAtomBase;
class CRenderColorBox;
class CRenderHexadecimalColor;
class QString;

class CRenderColorPicker : public CRenderButton {
 public:
  // Drag modes: the press's client part.
  enum : int { DragNone = 0, DragTriangle = 1, DragRing = 2 };

  // Made under the root control of `box`'s tree (or without a parent when `box` is null), hidden
  // until Show. `object` and `member` are ignored here (the bound subclass uses them). `box` is not
  // owned; the box clears it with ForgetBox before it goes.
  CRenderColorPicker(CRenderColorBox* box, const CLocalString& name, CDataObject* object,
                     const CMemberAtomBase& member, RGBAi defaultColor, float width, float height);
  ~CRenderColorPicker() override;

  // Places the pop-up under its box (one pixel below it, left edges aligned), sizes it, shows it in
  // front with the keyboard focus.
  void Show();
  virtual void RestoreDefault();
  // The member to the picker (no-op here).
  virtual void SetColorTargetToPicker() {}
  // The picker to the member (no-op here).
  virtual void SetColorPickerToTarget() {}

  // Recomputes the wheel area, refreshes HSV, the field and both gizmos from `color`. With
  // `fromPicker` false the member is read first; with true the colour is published at the end.
  void SetPositionFromColor(bool fromPicker);
  // Updates the colour from a gizmo offset from the wheel's centre, by the drag mode, and publishes
  // it (also in mode 0, where the colour stays).
  void SetColorFromGizmoPosition(float dx, float dy);
  // Moves the dragged gizmo to the host point `point` (kept inside the triangle, or put on the
  // ring) and updates the colour.
  void SetGizmoPositionFromCursor(QPoint point);
  // Sets the colour from a hexadecimal text (missing pairs give 0, alpha 255) and publishes it.
  void SetHSVColor(const QString& text);
  QString GetHexadecimalColor() const;

  static QString DecimalToHexadecimal(int n);
  static int HexadecimalToDecimal(const QString& text);
  // RGB on the 0-255 scale to hue (degrees), saturation and value in hsv.
  static void RGBtoHSV(float r, float g, float b, glm::vec3& hsv);
  // HSV to RGB on the 0-255 scale, truncated.
  static void HSVtoRGB(float h, float s, float v, glm::vec3& rgb);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  // While pressed: the dragged gizmo follows the pointer, then the button's drag handling.
  void OnDrag(QPoint point, bool over) override;
  void OnResize() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  // The box that opened the picker is going: the picker no longer refers to it.
  void ForgetBox() { _box = nullptr; }
  CRenderColorBox* GetBox() const { return _box; }

  const RGBAi& GetColor() const { return _color; }
  void SetColor(const RGBAi& color) { _color = color; }
  const RGBAi& GetDefaultColor() const { return _defaultColor; }
  float GetHue() const { return _hue; }
  float GetSaturation() const { return _saturation; }
  float GetValue() const { return _value; }
  int GetDragMode() const { return _dragMode; }
  const QRectangle& GetWheelArea() const { return _wheelArea; }
  CColorPickerGizmo* GetTriangleGizmo() const { return _triangleGizmo; }
  CColorPickerGizmo* GetRingGizmo() const { return _ringGizmo; }
  CRenderHexadecimalColor* GetHexEdit() const { return _hexEdit; }
  CColorPickerSetDefaultButton* GetDefaultButton() const { return _defaultButton; }

 private:
  // Centre of a gizmo at (x, y) in picker coordinates.
  void PlaceGizmoCentre(CColorPickerGizmo* gizmo, float x, float y);
  // The wheel area's integer centre in picker coordinates.
  QPoint WheelCentre() const;

  RGBAi _defaultColor;
  RGBAi _color{0, 0, 0, 255};
  float _hue = 0.f;
  float _saturation = 0.f;
  float _value = 0.f;
  CColorPickerGizmo* _triangleGizmo = nullptr;
  CColorPickerGizmo* _ringGizmo = nullptr;
  CColorPickerSetDefaultButton* _defaultButton = nullptr;
  CRenderHexadecimalColor* _hexEdit = nullptr;
  QRectangle _wheelArea{0, 0, -1, -1};
  int _dragMode = DragNone;
  float _width;
  float _height;
  CRenderColorBox* _box;
};
