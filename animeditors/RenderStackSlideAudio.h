#pragma once

#include "animeditors/RenderStackSlide.h"

// The Mixer's volume slider of an audio layer: the layer's "Opacity", at which a visible audio layer
// plays. It shows the volume picture, faint across the whole slider and opaque up to the value, and
// the whole control is its handle.
class CRenderStackSlideAudio : public CRenderStackSlide {
 public:
  // "Audio Layer Volume"
  static constexpr unsigned ToolTipText = 360;

  CRenderStackSlideAudio(CRenderControl* parent, CAnimStack* stack);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  QString GetToolTipText(unsigned) override;

  // The picture's area inside the control's drawing rectangle `rect` for a thumb `thumbWidth` wide.
  static QRectangle ImageArea(const QRectangle& rect, int thumbWidth);

 private:
  InterfaceTexture* _volumeImage = nullptr;
};
