#pragma once

#include "ui/lists/RenderListCtrl.h"

class CAnimation;
class CAnimStack;

// The Mixer's list of layers: one row per entry of the dialog manager's current animation's
// "StackList", top layer first. For now it answers the questions the layers' Mixer rows and menus
// ask; without a current animation it has no rows. GUI thread only.
class CStackerListCtrl : public CRenderListCtrl {
 public:
  explicit CStackerListCtrl(CRenderControl* parent);

  // The animation whose layers the list shows, or null.
  CAnimation* GetAnimation() const;
  // The layer of `row`, or null for a row past the end or an empty slot.
  CAnimStack* GetStack(unsigned row) const;

  unsigned GetCount() const override;
  void GetString(unsigned row, QString& text) const override;
  // The row's layer is in the animation's "SelectedStackList".
  bool IsSelected(unsigned row) override;
  // The row's layer is an additive layer ("Flags" bit 3).
  bool IsAdditive(unsigned row) const;
  // Room for the row's show and edit-lock switches before the name: two rows' height, drawn by
  // the switches themselves.
  bool DrawIcon(unsigned row, int& x, int top, RGBAi const& colour) override;
  QRectangle GetIconRect() override;
};
