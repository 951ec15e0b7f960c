#pragma once
// The toolkit's horizontal value slider: a rail (the image "Layer_Rail.png", tinted) and a thumb
// showing the value as text. Only the thumb can be dragged: the value follows the pointer's
// horizontal distance from the press over the rail's free width (the rail less the thumb), clamped
// to [minimum, maximum] and snapped to hundredths. Subclasses hold the value (GetValue, SetValue)
// and hear the start and end of each drag. Picking zones: RailPart, then ThumbPart. GUI thread
// only.

#include "ui/core/RenderControl.h"

struct InterfaceTexture;

template <class T>
class CRenderSlide : public CRenderControl {
 public:
  enum : unsigned { RailPart = 0, ThumbPart = 1 };

  // Sized to its thumb (the text "0.00" plus the thumb margins) plus the rail margins.
  CRenderSlide(CRenderControl* parent, const CLocalString& name);

  // The value `dx` pixels from a drag's start at `start` over `freeWidth` pixels of free rail (at
  // least 1 is used): clamped to [minimum, maximum], then snapped to hundredths (0.3349 gives
  // 0.33, 0.3351 gives 0.34).
  static T DragValue(T start, int dx, int freeWidth, T minimum, T maximum);

  // The value as the thumb shows it: two decimals.
  virtual QString FormatFloatText(T value) const;
  virtual T GetValue() const { return _value; }
  virtual void SetValue(T value);
  virtual void OnStartDrag() {}
  virtual void OnEndDrag() {}
  // The thumb in control coordinates: its left edge at the value's place along the free rail, the
  // rail's height less one pixel at top and bottom.
  virtual QRectangle GetThumbRect() const;
  // The thumb's fill.
  virtual RGBAi GetColor() const { return _color; }

  T GetMinimum() const { return _minimum; }
  T GetMaximum() const { return _maximum; }
  int GetThumbWidth() const { return _thumbWidth; }
  // The rail's width less the thumb's: the distance the thumb travels from minimum to maximum.
  int GetFreeWidth() const;
  bool IsDragging() const { return _dragging; }
  // The range the thumb travels over (minimum below maximum, maximum above 0) and the colour of
  // the rail and the thumb.
  void SetRange(T minimum, T maximum) {
    _minimum = minimum;
    _maximum = maximum;
  }
  void SetColor(const RGBAi& colour) { _color = colour; }
  // The pointer's x and the value when the running drag began.
  int GetDragStartX() const { return _startX; }
  T GetDragStartValue() const { return _startValue; }

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  void OnDestroy() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

 private:
  void EndDrag();

  bool _dragging = false;
  int _startX = 0;
  T _startValue{};
  T _minimum{0};
  T _maximum{1};
  T _value{};
  int _thumbWidth = 0;
  InterfaceTexture* _rail = nullptr;
  RGBAi _color{0, 0, 0, 255};
};

extern template class CRenderSlide<float>;
