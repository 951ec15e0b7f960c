#pragma once
// The stamp in the bottom-left corner that brings the hidden heads-up interface back: shown and
// picked only while the HUD is hidden; a click runs the HUD toggle command.

#include "ui/buttons/RenderButtonStamp.h"

class CRenderButtonToggleHUDBack : public CRenderButtonStamp {
 public:
  // Placed at the bottom-left corner of the host's client rectangle; drawn above everything
  // (StyleNotClipped) and kept while the HUD is hidden.
  CRenderButtonToggleHUDBack(CRenderControl* parent, const CLocalString& name, const QString& image);

  // colorHighlight when hovered, else colorBlack.
  bool GetDrawColor(RGBAi& colour) override;
  void OnMainWindowResize(QRectangle const& client) override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // Over the button and without the toggle command registered, shows the HUD itself, so the
  // interface can never stay hidden.
  void OnDrop(bool over) override;

  // The name of the command that toggles the HUD.
  static const char* const ToggleCommand;

 private:
  bool HUDShown() const;
};
