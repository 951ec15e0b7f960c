#pragma once

#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/core/RenderControl.h"

#include <cstdint>

class CAnimStack;

// The Stacker window's buttons bound to the dialog manager's current layer (read at every call, so
// they follow the layer as soon as it changes). GUI thread only.

// Binds a button to bits of the current layer's "Flags" (the loop button, mask 1): enabled while the
// layer can loop, pushed while a bit of the mask is set; a release over the button runs
// "ToggleStackerFlag" with the mask, one undo step.
class CRenderFlagButtonBehavior : public CRenderButtonBehavior {
 public:
  CRenderFlagButtonBehavior(CRenderControl* button, uint32_t mask)
      : CRenderButtonBehavior(button), _mask(mask) {}
  bool ControlsEnabling() override { return true; }
  bool CanActivate() override;
  bool IsPushed() override;
  void OnDrop(bool over) override;
  uint32_t GetMask() const { return _mask; }

 private:
  uint32_t _mask;
};

// Binds a button to bits of the current layer's "FlagsNoModify" (the ghost buttons: mask 1 previous,
// 2 next): enabled while the layer can show ghosts; a release over the button writes the bits
// directly (all cleared when any is set, else all set) — a display switch, not a document change.
// The tooltip shows the shortcut of the matching ghost command.
class CRenderFlagNoModifyButtonBehavior : public CRenderButtonBehavior {
 public:
  CRenderFlagNoModifyButtonBehavior(CRenderControl* button, uint32_t mask)
      : CRenderButtonBehavior(button), _mask(mask) {}
  bool ControlsEnabling() override { return true; }
  bool CanActivate() override;
  bool IsPushed() override;
  void OnDrop(bool over) override;
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override;
  uint32_t GetMask() const { return _mask; }
  // The toggle itself, on any layer.
  static void Toggle(CAnimStack* stack, uint32_t mask);

 private:
  uint32_t _mask;
};

// The quick selection button: three zones, the left half (all keys), the upper right quarter (first
// half) and the lower right quarter (second half). A press on a zone and a release over the same
// zone runs "QuickSelectKeys" with the zone; a release elsewhere does nothing. Enabled while the
// current layer allows quick selection.
class CRenderStackSelButton : public CRenderControl {
 public:
  static constexpr int NoZone = -1;
  explicit CRenderStackSelButton(CRenderControl* parent);

  // The zone under `point` (control coordinates), or NoZone.
  int ZoneAt(QPoint point) const;
  const QRectangle& GetZoneRect(int zone) const { return _zones[zone]; }
  int GetHoveredZone() const { return _hovered; }
  int GetPressedZone() const { return _pressed; }

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseLeave(CRenderControl* newHover) override;
  void OnLoseCapture() override;
  void OnResize() override;
  void OnMove() override;
  void OnRefresh() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

 private:
  void ComputeZones();
  int ZoneOfScreenPoint(QPoint point) const;

  QRectangle _zones[3];
  int _hovered = NoZone;
  int _pressed = NoZone;
};
