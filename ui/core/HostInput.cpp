#include "ui/core/HostInput.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/MouseCycle.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/FrameDamage.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/ViewInputReceiver.h"

namespace {

constexpr int kKeyShift = 0x01000020;
constexpr int kKeyControl = 0x01000021;
constexpr int kKeyAlt = 0x01000023;
constexpr int kKeyTab = 0x01000001;
constexpr unsigned kNoPart = 0xFFFFFFFFu;
// Text of the shortcut appended to a tooltip.
constexpr uint32_t kPressShortcutText = 1459;

// A press or a release: the edge selects the handler of each receiver.
enum EEdge { Press = 0, Release = 1 };

// The handlers of every receiver by edge and button (CHostInput::EButton order: left, middle,
// right, the left-and-right chord). A null handler: that receiver has none for the chord.
using ActionHandler = bool (CInteractiveUserAction::*)(unsigned, QPoint);
using HolderHandler = void (CCaptureInterface::*)(unsigned, QPoint, unsigned);
using NonClientHandler = void (CRenderControl::*)(unsigned, QPoint, unsigned);
using ClientHandler = bool (CRenderControl::*)(unsigned, QPoint, unsigned);

const ActionHandler kActionHandlers[2][4] = {
    {&CInteractiveUserAction::OnLButtonDown, &CInteractiveUserAction::OnMButtonDown,
     &CInteractiveUserAction::OnRButtonDown, &CInteractiveUserAction::OnLAndRButtonDown},
    {&CInteractiveUserAction::OnLButtonUp, &CInteractiveUserAction::OnMButtonUp,
     &CInteractiveUserAction::OnRButtonUp, &CInteractiveUserAction::OnLAndRButtonUp}};
// The holder's handlers have no chord: a chord reaches a holder as nothing.
const HolderHandler kHolderHandlers[2][4] = {
    {&CCaptureInterface::OnLButtonDown, &CCaptureInterface::OnMButtonDown, &CCaptureInterface::OnRButtonDown,
     nullptr},
    {&CCaptureInterface::OnLButtonUp, &CCaptureInterface::OnMButtonUp, &CCaptureInterface::OnRButtonUp,
     nullptr}};
const NonClientHandler kNonClientHandlers[2][4] = {
    {&CRenderControl::OnNCLButtonDown, &CRenderControl::OnNCMButtonDown, &CRenderControl::OnNCRButtonDown,
     &CRenderControl::OnNCLAndRButtonDown},
    {&CRenderControl::OnNCLButtonUp, &CRenderControl::OnNCMButtonUp, &CRenderControl::OnNCRButtonUp,
     &CRenderControl::OnNCLAndRButtonUp}};
// The client area has no chord either.
const ClientHandler kClientHandlers[2][4] = {
    {&CRenderControl::LButtonDown, &CRenderControl::MButtonDown, &CRenderControl::RButtonDown, nullptr},
    {&CRenderControl::LButtonUp, &CRenderControl::MButtonUp, &CRenderControl::RButtonUp, nullptr}};

void ToAction(CInteractiveUserAction* action, EEdge edge, CHostInput::EButton button, unsigned flags,
              QPoint point) {
  const ActionHandler handler = kActionHandlers[edge][button];
  (action->*handler)(flags, point);
}

void ToHolder(CCaptureInterface* holder, EEdge edge, CHostInput::EButton button, unsigned flags, QPoint point,
              unsigned part) {
  if (HolderHandler handler = kHolderHandlers[edge][button]) (holder->*handler)(flags, point, part);
}

// A picked control hears the edge in its frame (parts 0 to 3) or in its client area (parts from 4,
// passed on less 4).
void ToControl(CRenderControl* c, EEdge edge, CHostInput::EButton button, unsigned flags, QPoint point,
               unsigned part) {
  if (part < 4) {
    const NonClientHandler handler = kNonClientHandlers[edge][button];
    (c->*handler)(flags, point, part);
    return;
  }
  if (ClientHandler handler = kClientHandlers[edge][button]) (c->*handler)(flags, point, part - 4);
}

CInteractiveUserAction* ActiveTool() {
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  return manager ? manager->GetActiveTool() : nullptr;
}

bool KeepsFocus(CRenderControl* c) {
  return c && (c->GetStyle() & CRenderControl::StyleKeepsFocusOnClick);
}

// A drag carries a payload: items that a control other than the source may take.
bool DragHasPayload() {
  CDragContentManager* drag = CDragContentManager::GetOrNot();
  return drag && !drag->payload.empty();
}

// The receiver of a move during a drag with a payload: the control under the pointer when it
// accepts drops, else the capture holder. It becomes the drop target; a previous target first
// hears that the dragged content left it.
CCaptureInterface* RouteDragMove(CCaptureInterface* holder, CRenderControl* under) {
  CCaptureInterface* receiver = holder;
  if (under && under->AcceptsDragAndDrop()) receiver = under;
  CDragContentManager* drag = CDragContentManager::Get();
  CRenderControl* target = dynamic_cast<CRenderControl*>(receiver);
  if (target != drag->dropTarget) {
    if (CRenderControl* left = drag->dropTarget) left->OnDragAndDropMouseExitControl();
    drag->dropTarget = target;
  }
  return receiver;
}

// Forgets the drop target of a drag that ended; with `tellLeft` the target first hears that the
// dragged content left it (a drag cancelled without a release over it).
void ForgetDropTarget(bool tellLeft) {
  CDragContentManager* drag = CDragContentManager::GetOrNot();
  if (!drag || !drag->dropTarget) return;
  CRenderControl* target = drag->dropTarget;
  drag->dropTarget = nullptr;
  if (tellLeft) target->OnDragAndDropMouseExitControl();
}

}  // namespace

CDataObject* CHostInput::_sCaptureObject = nullptr;

CHostInput::CHostInput(CControlHost& host, CMouseCycle* mouseCycle) : _host(host), _mouseCycle(mouseCycle) {}

CHostInput::~CHostInput() = default;

unsigned CHostInput::CapturePart(CRenderControl* picked, unsigned part) const {
  CCaptureInterface* top = _host.GetCapture();
  if (picked && top == static_cast<CCaptureInterface*>(picked) && part >= 4) return part - 4;
  return kNoPart;
}

void CHostInput::ViewDown(EButton button, unsigned flags, QPoint point) {
  if (_viewReceiver) _viewReceiver->OnViewButtonDown(button, flags, point);
}

void CHostInput::ViewUp(EButton button, unsigned flags, QPoint point) {
  if (_viewReceiver) _viewReceiver->OnViewButtonUp(button, flags, point);
}

void CHostInput::ViewMove(unsigned flags, QPoint point) {
  if (_viewReceiver) _viewReceiver->OnViewMouseMove(flags, point);
}

void CHostInput::ButtonDown(EButton button, unsigned flags, QPoint point) {
  if (CInteractiveUserAction* action = _host.GetCaptureAction()) {
    ToAction(action, Press, button, flags, point);
    return;
  }
  unsigned part = 0;
  CRenderControl* picked = _host.InterfacePick(point, part);
  if (CCaptureInterface* holder = _host.GetCapture()) {
    ToHolder(holder, Press, button, flags, point, CapturePart(picked, part));
    return;
  }
  _host.CloseNotHoveredPopups();
  // The pop-ups just closed may have taken the picked control with them.
  if (picked && _host.IsPendingDestruction(picked)) picked = nullptr;
  const int acceptance = picked ? picked->CanPick(flags) : 0;
  const bool keeps = KeepsFocus(picked);
  CRenderControl* focus = _host.GetFocus();
  if (picked != focus || (button == Left && _host._controlDown)) {
    if ((acceptance != 0 && !keeps) || (focus && focus->LosesFocusOnAnyClick() == 1)) _host.SetFocus(nullptr);
  }
  if (acceptance == 0) {
    if (_host.GetModalStack().empty()) ViewDown(button, flags, point);
    return;
  }
  CRenderControl* target = button == Left ? _host.Intercept(picked) : picked;
  if (target) ToControl(target, Press, button, flags, point, part);
  if (acceptance == 1 && !keeps && !_host.GetFocus() && !_host.IsPendingDestruction(picked))
    _host.SetFocus(picked);
}

void CHostInput::ButtonUp(EButton button, unsigned flags, QPoint point) {
  _pickDataValid = false;
  if (auto end = GLHostHooks().endBlendshapeAxisDrag) {
    if (end(flags, point, button == LeftAndRight ? Right : button)) return;
  }
  if (CInteractiveUserAction* action = _host.GetCaptureAction()) {
    ToAction(action, Release, button, flags, point);
    return;
  }
  const bool gesture = _viewManipMode != 0 || ((button == Left || button == Middle) && _selectionDrag) ||
                       _sCaptureObject != nullptr;
  if (_host.GetModalStack().empty() && gesture) {
    ViewUp(button, flags, point);
    return;
  }
  unsigned part = 0;
  CRenderControl* picked = _host.InterfacePick(point, part);
  if (CCaptureInterface* holder = _host.GetCapture()) {
    // The left release of a drag with a payload: the control under the pointer takes the drop
    // first, then the holder ends its drag. Only a control that accepts drops hears that release:
    // to any other control (a menu entry, a link, a dialog's fold box) it would be a click that
    // never began there.
    const bool dragEnds = button == Left && DragHasPayload();
    if (dragEnds && picked && static_cast<CCaptureInterface*>(picked) != holder &&
        picked->AcceptsDragAndDrop())
      picked->OnLButtonUp(flags, point, part >= 4 ? part - 4 : kNoPart);
    ToHolder(holder, Release, button, flags, point, CapturePart(picked, part));
    if (dragEnds) ForgetDropTarget(false);
    return;
  }
  if (picked && picked->CanPick(flags) != 0) {
    ToControl(picked, Release, button, flags, point, part);
    return;
  }
  if (_host.GetModalStack().empty()) ViewUp(button, flags, point);
}

void CHostInput::OnLButtonDblClk(unsigned flags, QPoint point) {
  unsigned part = 0;
  CRenderControl* picked = _host.InterfacePick(point, part);
  if (CCaptureInterface* holder = _host.GetCapture()) {
    holder->OnLButtonDblClk(flags, point, CapturePart(picked, part));
    return;
  }
  _host.CloseNotHoveredPopups();
  if (picked && _host.IsPendingDestruction(picked)) picked = nullptr;
  const int acceptance = picked ? picked->CanPick(0) : 0;
  const bool keeps = KeepsFocus(picked);
  CRenderControl* focus = _host.GetFocus();
  if (picked != focus && ((acceptance != 0 && !keeps) || (focus && focus->LosesFocusOnAnyClick() == 1)))
    _host.SetFocus(nullptr);
  if (acceptance != 0) {
    if (part < 4)
      picked->OnNCLButtonDblClk(flags, point, part);
    else
      picked->LButtonDblClk(flags, point, part - 4);
    if (acceptance == 1 && !keeps && !_host.GetFocus() && !_host.IsPendingDestruction(picked))
      _host.SetFocus(picked);
    return;
  }
  // A double click on the views acts as a second press there.
  if (_host.GetModalStack().empty()) ViewDown(Left, 0, point);
}

void CHostInput::OnMouseMove(unsigned flags, QPoint point) {
  const bool buttonHeld = (flags & (FlagLeft | FlagRight | FlagMiddle)) != 0;
  if (!buttonHeld && _sCaptureObject) {
    // The button was released outside the widget during a drag of a 3D object.
    CDataObject* holder = _sCaptureObject;
    _sCaptureObject = nullptr;
    if (_viewReceiver) _viewReceiver->OnViewCaptureLost(holder);
  }
  if (!buttonHeld && !_host.GetCaptureStack().empty()) {
    // The button was released outside the widget. Each holder leaves the stack before it hears of
    // the loss, so a holder that does not release its capture cannot keep this loop going.
    if (_mouseCycle) _mouseCycle->CaptureLost();
    if (CInteractiveUserAction* action = _host.GetCaptureAction()) action->OnLoseCapture();
    while (CCaptureInterface* holder = _host.GetCapture()) {
      _host.ReleaseCapture(holder);
      holder->OnLoseCapture();
    }
    // A drag released outside the widget is cancelled: its target must not outlive it.
    ForgetDropTarget(true);
    if (_viewManipMode != 0) {
      _viewManipMode = 0;
      _curveboardDrag = false;
      _cameraManipulating = false;
    }
    return;
  }
  int x = point.x(), y = point.y();
  if (_mouseCycle && !_mouseCycle->CycleMouseMove(x, y)) return;
  const bool wasOverInterface = _host._overInterface;
  TreatMouseMove(flags, QPoint(x, y));
  if (!wasOverInterface && _host._overInterface) _host.Invalidate();
  _host.RefreshCursorOwner(1 | 4, CControlHost::CursorOwner());
}

void CHostInput::TreatMouseMove(unsigned flags, QPoint point) {
  _host._overInterface = false;
  if (CInteractiveUserAction* action = _host.GetCaptureAction()) {
    action->OnMouseMove(flags, point);
    return;
  }
  if (_host.GetModalStack().empty() && (_viewManipMode != 0 || _selectionDrag || _sCaptureObject)) {
    ViewMove(flags, point);
    return;
  }
  CRenderControl* target = nullptr;
  unsigned part = 0;
  CCaptureInterface* holder = _host.GetCapture();
  CRenderControl* holderControl = dynamic_cast<CRenderControl*>(holder);
  if (holderControl && (holderControl->GetStyle() & CRenderControl::StyleAllMovesWhileCaptured)) {
    target = holderControl;
    part = 4;
  } else {
    CInteractiveUserAction* tool = ActiveTool();
    if (!tool || !tool->CaptureInterfaceHovering()) {
      target = _host.InterfacePick(point, part);
      if (target && target->IsInterfaceArea()) _host._overInterface = true;
    }
  }
  if (holder) {
    _host._overInterface = true;
    // A foreign drop target gets no client part: CapturePart gives parts to the holder only.
    CCaptureInterface* receiver = DragHasPayload() ? RouteDragMove(holder, target) : holder;
    receiver->OnMouseMove(flags, point, CapturePart(target, part));
    if (CDragAutoScroll* autoScroll = _host.GetDragAutoScroll()) autoScroll->OnMouseMove(point);
    return;
  }
  if (target && target->CanPick(flags) != 0) {
    if (part < 4) {
      target->OnNCMouseMove(flags, point, part);
      _hoveredPart = 0;
    } else {
      target->MouseMove(flags, point, part - 4);
      _hoveredPart = part - 4;
    }
  } else {
    if (_host.GetModalStack().empty()) ViewMove(flags, point);
    _hoveredPart = part >= 4 ? part - 4 : 0;
  }
  CRenderControl* hovered = _host.GetHover();
  if (target != hovered) {
    // Either may be drawn lit while hovered.
    if (hovered) framedamage::NoteWindow(*hovered);
    if (target) framedamage::NoteWindow(*target);
    if (hovered) hovered->OnMouseLeave(target);
    _host.SetHover(target);
  }
  QString text;
  if (target) {
    text = target->GetToolTipText(_hoveredPart);
    if (target->HasToolTipTextShortcut())
      text += QString(CLocalString(kPressShortcutText)).arg(target->GetToolTipTextShortcut());
  }
  SetTooltip(text);
}

void CHostInput::SetTooltip(const QString& text) {
  _tooltipText = text;
  if (onTooltipChanged) onTooltipChanged(tooltipContext, text);
}

void CHostInput::OnMouseWheel(unsigned flags, short delta, QPoint point, bool shift) {
  _pickDataValid = false;
  if (auto update = GLHostHooks().updateFocusedViewStatus) {
    if (update(flags, point)) _host.Invalidate();
  }
  unsigned part = 0;
  CRenderControl* picked = _host.InterfacePick(point, part);
  if (CCaptureInterface* holder = _host.GetCapture()) {
    holder->OnMouseWheel(flags, delta, point);
    return;
  }
  if (picked) {
    if (picked != _host.GetFocus() && !KeepsFocus(picked) && _host.GetFocus()) _host.SetFocus(nullptr);
    CRenderControl* taker = picked;
    for (CRenderControl* c = picked; c; c = c->GetParent()) {
      if (c->MouseWheel(flags, delta, point)) {
        taker = c;
        break;
      }
    }
    if (!_host.GetFocus() && !KeepsFocus(taker) && !_host.IsPendingDestruction(taker)) _host.SetFocus(taker);
    return;
  }
  if (!_host.GetModalStack().empty()) return;
  auto curveboard = GLHostHooks().curveboardWheel;
  if (!(shift && curveboard && curveboard(flags, delta, point))) {
    if (auto zoom = GLHostHooks().cameraZoom) zoom(delta > 0 ? -20 : 20);
  }
  _host.Invalidate();
}

bool CHostInput::UpdateKeysStatus(bool pressed, int key, unsigned code) {
  bool changed = false;
  if (code != 0 && code == _navShortcutCode && _navShortcutActive != pressed) {
    _navShortcutActive = pressed;
    changed = true;
  }
  if (code != 0 && code == _brushResizeShortcutCode && _brushResizeShortcutActive != pressed) {
    _brushResizeShortcutActive = pressed;
    changed = true;
  }
  bool* modifier = key == kKeyShift     ? &_host._shiftDown
                   : key == kKeyControl ? &_host._controlDown
                   : key == kKeyAlt     ? &_host._altDown
                                        : nullptr;
  if (modifier && *modifier != pressed) {
    *modifier = pressed;
    changed = true;
  }
  if (changed) _host.Invalidate();
  return changed;
}

void CHostInput::OnKeyDown(int key, int count, unsigned flags, unsigned code) {
  _pickDataValid = false;
  UpdateKeysStatus(true, key, code);
  if (CInteractiveUserAction* action = _host.GetCaptureAction()) {
    if (action->OnKeyDown(key, count, flags)) return;
  }
  if (CCaptureInterface* holder = _host.GetCapture()) {
    holder->OnKeyDown(key, count, flags);
    return;
  }
  // During a camera drag keys go nowhere.
  if (_viewManipMode != 0) return;
  bool taken = false;
  if (CInteractiveUserAction* tool = ActiveTool()) taken = tool->OnKeyDown(key, count, flags);
  if (!taken) {
    if (CRenderControl* focus = _host.GetFocus()) taken = focus->OnKeyDown(key, count, flags);
  }
  if (!taken) _host.GetRoot()->OnKeyDown(key, count, flags);
  // Tab moves the groups even when the focused edit took it.
  if (key == kKeyTab) _host.Tab();
}

void CHostInput::OnKeyUp(int key, int count, unsigned flags, unsigned code) {
  UpdateKeysStatus(false, key, code);
  if (CCaptureInterface* holder = _host.GetCapture()) {
    holder->OnKeyUp(key, count, flags);
    return;
  }
  if (_viewManipMode != 0) return;
  CRenderControl* focus = _host.GetFocus();
  if (!focus || !focus->OnKeyUp(key, count, flags)) _host.GetRoot()->OnKeyUp(key, count, flags);
}

void CHostInput::OnChar(int character, int count, unsigned flags) {
  if (CRenderControl* focus = _host.GetFocus()) focus->OnChar(character, count, flags);
}

void CHostInput::OnMouseLeave() {
  if (CRenderControl* hovered = _host.GetHover()) hovered->OnMouseLeave(nullptr);
  _host.SetHover(nullptr);
  SetTooltip(QString());
}

void CHostInput::ShortcuttedTranslateZoomRotateWhilePaint(unsigned code) {
  _navShortcutCode = code;
  _navShortcutActive = code != 0;
}

void CHostInput::ShortcuttedResizeBrushWhilePaint(unsigned code) {
  _brushResizeShortcutCode = code;
  _brushResizeShortcutActive = code != 0;
}
