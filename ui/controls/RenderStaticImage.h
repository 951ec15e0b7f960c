#pragma once
// An interface image at its natural size; with style 0x20 a link that tells its parent at the
// press. A missing image shows a sized placeholder picture instead.

#include "ui/core/RenderControl.h"

struct InterfaceTexture;

class CRenderStaticImage : public CRenderControl {
 public:
  enum : unsigned long { StyleLink = 0x20ul };

  CRenderStaticImage(CRenderControl* parent, const CLocalString& name, const QString& image);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  QCursor GetControlCursor() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMouseLeave(CRenderControl* next) override;

  bool HasImage() const { return _texture != nullptr; }

 private:
  InterfaceTexture* _texture = nullptr;
};
