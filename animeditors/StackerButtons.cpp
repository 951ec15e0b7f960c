/*
 * Drives the Stacker's loop, ghost and quick-selection buttons, looking up the current layer anew
 * whenever they are queried or used. The loop flag and quick selection go through the action
 * manager, while ghost flags are written directly to the layer. The quick-selection control splits
 * its area into three zones; a press captures the mouse, and a release over the same zone runs the
 * action with that zone's number. Painting, picking and hit testing share these zones, so they
 * must be recomputed when the control moves or resizes.
 */
#include "animeditors/StackerButtons.h"

#include "animation/AnimStack.h"
#include "animeditors/ActionToggleStackerFlag.h"
#include "animeditors/StackerSelectionActions.h"
#include "animeditors/StackerTimingActions.h"
#include "animeditors/internal/StackerCommandSupport.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/AccessorBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

namespace {

constexpr unsigned kQuickSelectText = 696;  // "Quick Key Selection: ..."

}  // namespace

// ---- Loop ----

bool CRenderFlagButtonBehavior::CanActivate() {
  const CAnimStack* stack = stackercommands::CurrentStack();
  return stack && stack->CanLoop();
}

bool CRenderFlagButtonBehavior::IsPushed() {
  const CAnimStack* stack = stackercommands::CurrentStack();
  // Any one bit of the mask is enough to show the button pushed.
  return stack && (stack->GetFlags() & _mask) != 0;
}

void CRenderFlagButtonBehavior::OnDrop(bool over) {
  CAnimStack* stack = stackercommands::CurrentStack();
  // A release away from the button cancels the click.
  if (!over || !stack) return;
  CUserActionManager::Get()->ExecuteAction(
      CActionToggleStackerFlag::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned int>(_mask)),
      nullptr);
}

// ---- Ghosts ----

bool CRenderFlagNoModifyButtonBehavior::CanActivate() {
  const CAnimStack* stack = stackercommands::CurrentStack();
  return stack && stack->CanShowGhosts();
}

bool CRenderFlagNoModifyButtonBehavior::IsPushed() {
  const CAnimStack* stack = stackercommands::CurrentStack();
  return stack && (stack->GetFlagsNoModify() & _mask) != 0;
}

void CRenderFlagNoModifyButtonBehavior::Toggle(CAnimStack* stack, uint32_t mask) {
  if (!stack) return;
  const uint32_t flags = stack->GetFlagsNoModify();
  // A mask of several bits switches as a group: with mask 3, flags 1 become 0, and the next toggle
  // gives 3.
  SetMemberValue(stack, CAnimStack::__FlagsNoModify, (flags & mask) != 0 ? flags & ~mask : flags | mask);
}

void CRenderFlagNoModifyButtonBehavior::OnDrop(bool over) {
  if (over) Toggle(stackercommands::CurrentStack(), _mask);
}

const CUserActionInfoBase* CRenderFlagNoModifyButtonBehavior::GetRelatedShortcuttableAction() {
  if (_mask == 2) return &CActionStackerToggleNextGhosts::ActionInfo;
  if (_mask == 1) return &CActionStackerTogglePreviousGhosts::ActionInfo;
  return nullptr;
}

// ---- Quick selection ----

CRenderStackSelButton::CRenderStackSelButton(CRenderControl* parent)
    : CRenderControl(parent, CLocalString(kQuickSelectText)) {
  ComputeZones();
}

// Zone 0 is the left half, 1 the upper right and 2 the lower right; these numbers are passed to
// the action, so their order matters. For a rectangle of 0..99 by 0..19 the centre is 49, 9: zone
// 0 spans x 0..47 and the others 50..99, with y 0..7 and 10..19. The two-pixel gaps belong to no
// zone.
void CRenderStackSelButton::ComputeZones() {
  const QRectangle r = GetDrawRect();
  const int centreX = (r.left + r.right) / 2;
  const int centreY = (r.top + r.bottom) / 2;
  _zones[0] = QRectangle(r.left, r.top, centreX - 2, r.bottom);
  _zones[1] = QRectangle(centreX + 1, r.top, r.right, centreY - 2);
  _zones[2] = QRectangle(centreX + 1, centreY + 1, r.right, r.bottom);
}

void CRenderStackSelButton::OnResize() {
  CRenderControl::OnResize();
  ComputeZones();
}

void CRenderStackSelButton::OnMove() {
  ComputeZones();
}

int CRenderStackSelButton::ZoneAt(QPoint point) const {
  for (int zone = 0; zone < 3; ++zone) {
    const QRectangle& z = _zones[zone];
    if (point.x() >= z.left && point.x() <= z.right && point.y() >= z.top && point.y() <= z.bottom)
      return zone;
  }
  return NoZone;
}

int CRenderStackSelButton::ZoneOfScreenPoint(QPoint point) const {
  // `point` is a copy, so converting it in place does not disturb the caller's coordinates.
  ScreenToControl(point);
  return ZoneAt(point);
}

void CRenderStackSelButton::OnRefresh() {
  const CAnimStack* stack = stackercommands::CurrentStack();
  const bool enabled = stack && stack->CanQuickSelectKeys();
  // Equality here means the window's state is the opposite of what is wanted, so EnableWindow is
  // called just when something changes.
  if (enabled == IsDisabled()) EnableWindow(enabled);
}

void CRenderStackSelButton::OnLButtonDown(unsigned, QPoint point, unsigned) {
  if (IsDisabled()) return;
  const int zone = ZoneOfScreenPoint(point);
  if (zone == NoZone) return;
  _pressed = zone;
  _hovered = zone;
  // Capture lets the release reach this control even when the mouse has left it, so the press can
  // end properly.
  SetCapture();
  Invalidate();
}

void CRenderStackSelButton::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  const int under = ZoneOfScreenPoint(point);
  // During a press the other zones do not light up: with zone 0 pressed and the mouse over zone 1,
  // nothing is hovered until it returns to 0.
  const int hovered = (_pressed == NoZone || under == _pressed) ? under : NoZone;
  if (hovered != _hovered) {
    _hovered = hovered;
    Invalidate();
  }
}

void CRenderStackSelButton::OnLButtonUp(unsigned, QPoint point, unsigned) {
  if (_pressed == NoZone) return;
  // The zone is saved before capture is released, because OnLoseCapture clears `_pressed`.
  const int pressed = _pressed;
  ReleaseCapture();
  _pressed = NoZone;
  Invalidate();
  CAnimStack* stack = stackercommands::CurrentStack();
  // The layer is looked up at release, as it may have changed or gone since the press.
  if (!stack || ZoneOfScreenPoint(point) != pressed) return;
  CUserActionManager::Get()->ExecuteAction(
      CActionQuickSelectKeys::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<int>(pressed)), nullptr);
}

void CRenderStackSelButton::OnMouseLeave(CRenderControl* newHover) {
  CRenderControl::OnMouseLeave(newHover);
  if (_hovered != NoZone) {
    _hovered = NoZone;
    Invalidate();
  }
}

void CRenderStackSelButton::OnLoseCapture() {
  // Losing capture drops the press without running the action; a later button release then finds
  // NoZone and returns.
  _pressed = NoZone;
  Invalidate();
}

void CRenderStackSelButton::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  for (int zone = 0; zone < 3; ++zone) {
    RGBAi colour = CInterfaceDrawEngine::colorMid;
    // A pressed zone is highlighted while the mouse is over it and falls back to the middle colour
    // when it slides off. The disabled colour below overrides both.
    if (zone == _hovered && zone == _pressed)
      colour = CInterfaceDrawEngine::colorHighlight;
    else if (zone == _hovered)
      colour = CInterfaceDrawEngine::colorShade;
    if (IsDisabled()) colour = CInterfaceDrawEngine::colorDark;
    engine->DrawRect(_zones[zone], colour);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderStackSelButton::PaintPick(unsigned& pickId) {
  // The zones are painted in index order with one running id passed by reference, so the order of
  // `_zones` also fixes the pick order.
  for (const QRectangle& zone : _zones) controlpaint::PaintPickRect(zone, pickId);
}
