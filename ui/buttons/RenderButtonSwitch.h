#pragma once
// A switch: an image tinted by its state (on, off, partial, selected, last selected), lighter or
// darker while hovered. Subclasses of other subsystems answer the state queries and may supply the
// image.

#include "ui/buttons/RenderButton.h"

struct InterfaceTexture;

class CRenderButtonSwitch : public CRenderButton {
 public:
  // `image` may be empty: GetTexture then supplies the picture.
  CRenderButtonSwitch(CRenderControl* parent, const CLocalString& name, const QString& image);

  // Leaves the colour alone (subclasses colour the switch).
  bool GetDrawColor(RGBAi&) override { return false; }
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  virtual bool IsPartial() { return false; }
  virtual bool IsSelected() { return false; }
  virtual bool IsLastSelected() { return false; }
  virtual InterfaceTexture* GetTexture() { return nullptr; }

  // The colour of a state before GetDrawColor and before a partial switch is halved.
  static RGBAi StateColor(bool on, bool selected, bool last, bool hovered);
  // Moves each of red, green and blue away from `reference`: a channel above the reference's
  // becomes +45 when below 210, else -50; one at or below it +45 when below 50, else -50.
  static RGBAi HoverColor(const RGBAi& colour, const RGBAi& reference);
  // The colour the current state draws.
  RGBAi ComputeColor();

 private:
  InterfaceTexture* _texture = nullptr;
  bool _imageMissing = false;
};
