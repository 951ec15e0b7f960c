#pragma once
// The Spinner window's controls. Every picture of the Spinner covers the whole pad, so each control
// lies at the window's origin with the size of its picture halved, and the transparent part of its
// picture is not part of it (it neither draws nor picks there). GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "transformui/SpinnerZone.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/RenderControl.h"

#include <QString>

#include <vector>

class CSpinnerPreferences;

struct InterfaceTexture;

namespace spinnerpaint {
// Draws `texture` over `rect` in its own colours; nothing for a null texture.
void DrawImage(const InterfaceTexture* texture, const QRectangle& rect);
// Picks through the opaque part of `texture` over `rect` and advances `pickId`.
void PickImage(const InterfaceTexture* texture, const QRectangle& rect, unsigned& pickId);
// The interface picture `name` at the resource scale, sized half (integer) in each direction.
InterfaceTexture* LoadPadImage(const QString& name);
// Invalidates `control` on the GUI thread; from another thread (a command's) only marks it dirty,
// and the repaint that follows every command draws it again.
void InvalidateFromAnyThread(CRenderControl* control);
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

// A blendshape quadrant of the pad (numbers 1 to 4): it shows whether its bit is set in the Spinner
// preferences' "BlendShapesQuadrantSelection" (bits: 1 upper left, 2 upper right, 4 lower left,
// 8 lower right). A left press selects its quadrant alone (added to the others with Control), a
// left drag paints the quadrants it crosses into the selection, a right press selects all four.
// After a left release and at a right press the face controllers matching the quadrants are
// selected (command SelectAssociatedBlendshapeController).
class CRenderSpinnerBlendshapesQuadrant : public CRenderButton, public CRefOwner {
 public:
  enum : unsigned { QuadrantText = 651 };

  CRenderSpinnerBlendshapesQuadrant(CRenderControl* parent, int number, unsigned bit);

  // The four quadrants of the window, this one among them.
  void SetGroup(const std::vector<CRenderSpinnerBlendshapesQuadrant*>& group) { _group = group; }

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  // Nothing when disabled; else its pushed, hovered or normal picture.
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // The press: clears the selection unless Control is held, then sets this bit (all four bits
  // with the right button).
  bool OnClicked(QPoint point) override;
  // The release ends the quadrant drag.
  void OnDrop(bool over) override;
  bool IsPushed() override { return _selected; }
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  unsigned GetBit() const { return _bit; }
  bool IsPushed() const { return _selected; }

  // The bit the running quadrant drag last added; 0 when no drag runs.
  static unsigned _lastMouseOver;

 private:
  void Select(uint32_t selection);
  void RunSelectAssociated();

  unsigned _bit;
  bool _selected = false;
  bool _controlHeld = false;
  CReference<CSpinnerPreferences> _preferences{this};
  std::vector<CRenderSpinnerBlendshapesQuadrant*> _group;
  InterfaceTexture* _main = nullptr;
  InterfaceTexture* _active = nullptr;
  InterfaceTexture* _focus = nullptr;
  InterfaceTexture* _detect = nullptr;
};
