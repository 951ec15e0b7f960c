#pragma once
// The Spinner window's controls. Every picture of the Spinner covers the whole pad, so each control
// lies at the window's origin with the size of its picture halved, and the transparent part of its
// picture is not part of it (it neither draws nor picks there). GUI thread only.

#include "transformui/SpinnerZone.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/RenderControl.h"

#include <QString>

struct InterfaceTexture;

namespace spinnerpaint {
// Draws `texture` over `rect` in its own colours; nothing for a null texture.
void DrawImage(const InterfaceTexture* texture, const QRectangle& rect);
// Picks through the opaque part of `texture` over `rect` and advances `pickId`.
void PickImage(const InterfaceTexture* texture, const QRectangle& rect, unsigned& pickId);
// The interface picture `name` at the resource scale, sized half (integer) in each direction.
InterfaceTexture* LoadPadImage(const QString& name);
// Places `control` at its parent's origin with `texture`'s size halved (a missing picture gives
// the placeholder size).
void PlaceOnPad(CRenderControl* control, const InterfaceTexture* texture);
}  // namespace spinnerpaint

// The Spinner's button: an icon box drawn from a pad picture, tinted by its state, which picks
// through the picture's shape.
class CRenderSpinnerButtonCorolla : public CRenderButtonStampBox {
 public:
  CRenderSpinnerButtonCorolla(CRenderControl* parent, const CLocalString& name, const QString& image);

  void OnResize() override;
  void PaintPick(unsigned& pickId) override;
  // Draws the icon over the whole control (the picture places the button on the pad).
  void Paint() override;

  const QString& GetImageName() const { return _image; }

 private:
  QString _image;
};

// A blendshape quadrant of the pad (1 to 4): its picture, pushed or not; a click pushes or releases
// it. Quadrant bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
class CRenderSpinnerBlendshapesQuadrant : public CRenderControl {
 public:
  enum : unsigned { QuadrantText = 651 };

  CRenderSpinnerBlendshapesQuadrant(CRenderControl* parent, int number, unsigned bit);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;

  unsigned GetBit() const { return _bit; }
  bool IsPushed() const { return _pushed; }
  void SetPushed(bool pushed);

 private:
  unsigned _bit;
  bool _pushed = false;
  InterfaceTexture* _main = nullptr;
  InterfaceTexture* _active = nullptr;
  InterfaceTexture* _focus = nullptr;
  InterfaceTexture* _detect = nullptr;
};

// A picture of the pad shown as it is (the tween slider's arc, the blendshape rails, the
// attenuation slider): no mouse handling of its own.
class CRenderSpinnerImage : public CRenderControl {
 public:
  // An empty picture name gives a control of the window's size that draws nothing.
  CRenderSpinnerImage(CRenderControl* parent, const CLocalString& name, const QString& image);

  void Paint() override;

 private:
  InterfaceTexture* _texture = nullptr;
};
