/*
 * Turns mouse events into clicks and passes them to a behaviour, a registered action and the
 * parent. A press sets a bit in the press mask and takes the capture; the release clears both and
 * then goes through OnDrop, which runs the work. The mask and the hover flag drive the cursor
 * request and the repaints. OnRefresh separately decides whether the button is enabled.
 */
#include "ui/buttons/RenderButton.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/core/UiHooks.h"

namespace {

constexpr unsigned kOverPart = 0;

bool IsTool(const CUserActionInfoBase& registration) {
  return (registration.GetFlags() & CUserActionInfoBase::FlagInteractive) != 0;
}

}  // namespace

CRenderButton::CRenderButton(CRenderControl* parent, const CLocalString& name)
    : CRenderControl(parent, name) {}

CRenderButton::~CRenderButton() {
  delete _behavior;
}

// The old behaviour is deleted here, so pointers from GetBehavior must not be kept across this
// call; passing the current one again must return early, or it would be stored after deletion.
void CRenderButton::SetBehavior(CRenderButtonBehavior* behavior) {
  if (behavior == _behavior) return;
  delete _behavior;
  _behavior = behavior;
}

void CRenderButton::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  OnSpecifiedButtonDown(flags, point, part, ClickLeft);
}

void CRenderButton::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  OnSpecifiedButtonUp(flags, point, part, ClickLeft);
}

void CRenderButton::OnSpecifiedButtonDown(unsigned, QPoint point, unsigned, EClick click) {
  if (IsDisabled()) return;
  if (GetStyle() & StyleReportAtPress) {
    if (GetParent()) GetParent()->OnMenuButtonClicked(GetName().GetId());
    return;
  }
  // Each click kind has its own bit: ClickLeft (0) gives 1, ClickMiddle (1) gives 2 and ClickRight
  // (2) gives 4, so buttons held together are tracked separately.
  const unsigned bit = 1u << click;
  _pressMask |= bit;
  if (GetParent()) GetParent()->Invalidate();
  SetCapture();
  // The bit is set before this call because OnClicked refreshes the cursor from the mask; a
  // refusal undoes both the bit and the capture.
  if (!OnClicked(point)) {
    ReleaseCapture();
    _pressMask &= ~bit;
  }
}

void CRenderButton::OnSpecifiedButtonUp(unsigned, QPoint, unsigned part, EClick click) {
  const unsigned bit = 1u << click;
  // A release counts only if its press was accepted here, which drops releases after a disabled,
  // refused or report-at-press press, or after the capture was lost.
  if (!(_pressMask & bit)) return;
  // Cleared before OnDrop, so the cursor refresh and whatever the action runs already see the
  // button as released.
  _pressMask &= ~bit;
  if (GetParent()) GetParent()->Invalidate();
  ReleaseCapture();
  const bool over = part == kOverPart;
  OnDrop(over);
  if (!over) return;
  // OnDrop may have run an action that destroyed the parent's dialog; the parent is still alive
  // until the next frame deletes pending controls.
  if (!(GetStyle() & StyleReportAtPress) && GetParent()) GetParent()->OnMenuButtonClicked(GetName().GetId());
  SetCursorMode();
}

void CRenderButton::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  const bool wasHover = _hoverButton;
  _hoverButton = true;
  // While a press is held the capture also delivers moves from outside the button, so hover has to
  // come from the part; without a press, a move reaching the button means hover.
  if (_pressMask != 0) {
    _hoverButton = part == kOverPart;
    OnDrag(point, _hoverButton);
  }
  if (wasHover != _hoverButton && GetParent()) GetParent()->Invalidate();
  CRenderControl::OnMouseMove(flags, point, part);
  SetCursorMode();
}

// Ends the press as if it were released outside: the behaviour hears OnDrop(false), and neither
// the action nor the parent is triggered.
void CRenderButton::OnLoseCapture() {
  _pressMask = 0;
  if (GetParent()) GetParent()->Invalidate();
  ReleaseCapture();
  OnDrop(false);
}

void CRenderButton::OnMouseLeave(CRenderControl* next) {
  if (_hoverButton && GetParent()) GetParent()->Invalidate();
  _hoverButton = false;
  CRenderControl::OnMouseLeave(next);
  SetCursorMode();
}

void CRenderButton::OnDestroy() {
  // Both states are reset first so that the cursor request made next no longer reports a hover or
  // a press.
  _hoverButton = false;
  _pressMask = 0;
  SetCursorMode();
}

void CRenderButton::SetCursorMode() {
  CControlHost* host = GetHost();
  if (!host) return;
  // A press outranks hover, so a button dragged off while held still asks for CursorPressed; the
  // forbidden test below overrides either.
  int kind = _pressMask != 0 ? CursorPressed : _hoverButton ? CursorHover : CursorNone;
  if ((GetStyle() & (StyleDisabled | StyleForbiddenCursor)) &&
      (_hoverButton || _pressMask != 0 || IsCursorHover()))
    kind = CursorForbidden;
  CControlHost::CursorOwner request;
  request.mode = 5;
  request.owner = this;
  request.kind = kind;
  request.cursor = GetControlCursor();
  host->RefreshCursorOwner(7, request);
}

const CUserActionInfoBase* CRenderButton::GetRelatedShortcuttableAction() {
  if (_registration) return _registration;
  if (_behavior) return _behavior->GetRelatedShortcuttableAction();
  return nullptr;
}

bool CRenderButton::OnClicked(QPoint point) {
  SetCursorMode();
  // Without a behaviour nothing can refuse, so the press is accepted.
  return _behavior ? _behavior->OnClicked(point) : true;
}

void CRenderButton::OnDrag(QPoint point, bool over) {
  if (_behavior) _behavior->OnDrag(point, over);
}

void CRenderButton::OnDrop(bool over) {
  SetCursorMode();
  if (_behavior) _behavior->OnDrop(over);
  // A tool registration is skipped because it is started and ended through the action manager, not
  // by self-execution.
  if (over && _registration && !IsTool(*_registration)) _registration->SelfExec();
}

bool CRenderButton::GetDrawColor(RGBAi& colour) {
  if (_behavior) return _behavior->GetDrawColor(colour);
  if (_drawColor.a == 0) return false;
  colour = _drawColor;
  return true;
}

bool CRenderButton::IsPushed() {
  return _behavior && _behavior->IsPushed();
}

void CRenderButton::OnRefresh() {
  // The sources of the enabled state are tried in order: a tool registration, a plain action, then
  // the behaviour. The first two return early, so a behaviour's CanActivate is not asked when a
  // registration is set.
  if (_registration && IsTool(*_registration)) {
    const bool enabled = _registration->CanActivate();
    EnableWindow(enabled);
    CUserActionManager* manager = CUserActionManager::GetOrNot();
    CInteractiveUserAction* tool = manager ? manager->GetActiveTool() : nullptr;
    // Only this button's own tool is ended when it becomes unavailable; a tool from another
    // registration keeps running.
    if (!enabled && tool && &tool->GetActionInfo() == _registration) manager->EndInteractiveAction();
    return;
  }
  if (_registration) {
    EnableWindow(_registration->CanSelfExec());
    return;
  }
  if (_behavior && _behavior->ControlsEnabling()) {
    const bool enabled = _behavior->CanActivate();
    EnableWindow(enabled);
    if (!enabled) _behavior->OnDisable();
  }
}

bool CRenderButton::HasToolTipTextShortcut() {
  const CUserActionInfoBase* registration = GetRelatedShortcuttableAction();
  if (!registration) return false;
  // The hook may be unset, in which case there is no shortcut text to offer.
  const CUiHooks& hooks = UiHooks();
  return hooks.shortcutKeyText && hooks.shortcutKeyText(registration->GetAtom(), _shortcutText);
}
