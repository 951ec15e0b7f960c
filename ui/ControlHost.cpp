/*
 * Keeps the state that controls share, such as focus, capture, modality, timers and cursor
 * requests, as plain pointers to them. The host itself deletes just the root and the controls
 * queued by AddPendingDestruction, which DestroyControls works through. HandleControlDestruction
 * has to run for each dying control, because a pointer left behind here would be handed out or
 * called later.
 */
#include "ui/ControlHost.h"

#include "ui/RenderControl.h"
#include "ui/RenderControlRoot.h"

#include <algorithm>

namespace {

// The kept elements stay in order, which the capture and modal stacks rely on; an absent value
// changes nothing.
template <class T>
void EraseAll(std::vector<T>& list, const T& value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

CControlHost::CControlHost() {
  _root = new CRenderControlRoot();
  _root->SetHost(this);
  _root->SetHideWhenHidingHUD(false, false);
}

CControlHost::~CControlHost() {
  // Every control goes through the pending set, children before parents, then the root.
  const std::vector<CRenderControl*> children = _root->GetChildren();
  // Walks a copy of the child list, so changes to the root's own list during DestroyWindow cannot
  // upset the loop.
  for (CRenderControl* child : children) child->DestroyWindow();
  DestroyControls();
  delete _root;
  _root = nullptr;
}

bool CControlHost::TakeInvalidate() {
  const bool invalid = _invalid;
  _invalid = false;
  return invalid;
}

// The new focus is stored before any handler runs, so OnLoseFocus already sees it through GetFocus
// and may call SetFocus itself. Focusing the current control again calls no handler and asks for
// no repaint.
void CControlHost::SetFocus(CRenderControl* control) {
  if (control && control->IsDisabled()) control = nullptr;
  if (control == _focus) return;
  CRenderControl* previous = _focus;
  _focus = control;
  if (previous) previous->OnLoseFocus();
  // The previous control's handler may have moved the focus again.
  if (_focus == control && control) control->OnGetFocus();
  Invalidate();
}

void CControlHost::SetCapture(CCaptureInterface* holder) {
  if (!holder) return;
  // Removing first keeps each holder in the stack once: with A, B from bottom to top, capturing A
  // again gives B, A.
  EraseAll(_capture, holder);
  _capture.push_back(holder);
}

void CControlHost::ReleaseCapture(CCaptureInterface* holder) {
  EraseAll(_capture, holder);
}

bool CControlHost::HasCapture(const CCaptureInterface* holder) const {
  return std::find(_capture.begin(), _capture.end(), holder) != _capture.end();
}

void CControlHost::AddPopup(int set, CRenderControl* popup) {
  if (set >= 0 && set < PopupSetCount && popup) _popups[set].insert(popup);
}

void CControlHost::RemovePopup(int set, CRenderControl* popup) {
  if (set >= 0 && set < PopupSetCount) _popups[set].erase(popup);
}

const std::set<CRenderControl*>& CControlHost::GetPopups(int set) const {
  // A static empty set gives a bad index something to refer to that outlives the call.
  static const std::set<CRenderControl*> kNone;
  return set >= 0 && set < PopupSetCount ? _popups[set] : kNone;
}

void CControlHost::PushModal(CRenderControl* control) {
  if (control) _modal.push_back(control);
}

void CControlHost::PopModal() {
  if (!_modal.empty()) _modal.pop_back();
}

bool CControlHost::IsPendingDestruction(const CRenderControl* control) const {
  return std::find(_pending.begin(), _pending.end(), control) != _pending.end();
}

void CControlHost::AddPendingDestruction(CRenderControl* control) {
  // The root is refused because the destructor deletes it, and a duplicate entry would lead to a
  // second delete.
  if (control && control != _root && !IsPendingDestruction(control)) _pending.push_back(control);
}

void CControlHost::DestroyControls() {
  bool deleted = true;
  while (deleted && !_pending.empty()) {
    deleted = false;
    // The scan restarts after each deletion, since a destructor may change the pending list and
    // may free a parent for deletion. With parent P queued before child C, P is skipped, C is
    // deleted, and the next scan can take P. A pass that deletes nothing ends the loop, so a
    // control that still has children stays queued.
    for (size_t i = 0; i < _pending.size(); ++i) {
      CRenderControl* control = _pending[i];
      if (!control->GetChildren().empty()) continue;
      _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(i));
      delete control;
      deleted = true;
      break;
    }
  }
}

unsigned CControlHost::CreateControlTimer(CRenderControl* control, unsigned milliseconds) {
  if (!control) return 0;
  unsigned id = _nextTimerId++;
  // Skips 0 when the counter wraps, because 0 stands for no timer.
  if (id == 0) id = _nextTimerId++;
  _timers[id] = Timer{control, milliseconds};
  return id;
}

void CControlHost::KillControlTimer(unsigned id) {
  _timers.erase(id);
}

bool CControlHost::FireControlTimer(unsigned id) {
  auto found = _timers.find(id);
  if (found == _timers.end()) return false;
  // The handler takes its identifier by reference, so it gets a copy. The iterator is not used
  // after the call, so OnTimer may kill its own timer.
  unsigned timerId = id;
  found->second.control->OnTimer(timerId);
  return true;
}

CRenderControl* CControlHost::GetTimerOwner(unsigned id) const {
  auto found = _timers.find(id);
  return found == _timers.end() ? nullptr : found->second.control;
}

void CControlHost::RefreshCursorOwner(int what, const CursorOwner& request) {
  if (what & 2) {
    // Owner and mode must both match, so one control can hold several requests under different
    // modes.
    _cursorOwners.erase(std::remove_if(_cursorOwners.begin(), _cursorOwners.end(),
                                       [&](const CursorOwner& o) {
                                         return o.owner == request.owner && o.mode == request.mode;
                                       }),
                        _cursorOwners.end());
    // A request of kind 0 (not hovered) withdraws the owner's request.
    if (request.kind != 0) _cursorOwners.push_back(request);
  }
}

const CControlHost::CursorOwner* CControlHost::GetCurrentCursorOwner() const {
  const CursorOwner* best = nullptr;
  for (const CursorOwner& o : _cursorOwners) {
    // The strict comparison lets the earlier request win a tie: of modes 5, 2, 2 the first 2 is
    // returned. The pointer refers into the list and holds only until the requests change.
    if (!best || o.mode < best->mode) best = &o;
  }
  return best;
}

CRenderControl* CControlHost::ControlFromPick(unsigned id, unsigned& part) const {
  part = 0;
  if (id == 0) return nullptr;
  // Each range starts where the previous one ended, so the ends must be appended in ascending
  // order. With ends 4 for A and 9 for B, identifier 6 passes A, sets first to 4 and yields B with
  // part 2.
  unsigned first = 1;
  for (const auto& entry : _pickTable) {
    if (id < entry.second) {
      part = id - first;
      return entry.first;
    }
    first = entry.second;
  }
  return nullptr;
}

void CControlHost::SetScrollBarSizes(int thickness, int minimumThumb) {
  _scrollBarThickness = thickness;
  _scrollBarMinimumThumb = minimumThumb;
}

void CControlHost::HandleControlDestruction(CRenderControl* control) {
  // The dying control is not sent OnLoseFocus.
  if (_focus == control) _focus = nullptr;
  _capture.erase(std::remove_if(_capture.begin(), _capture.end(),
                                [&](CCaptureInterface* holder) {
                                  // The direct comparison comes first, so GetCaptureControl is not
                                  // called on the control that is going away.
                                  return holder == control || holder->GetCaptureControl() == control;
                                }),
                 _capture.end());
  for (auto& set : _popups) set.erase(control);
  EraseAll(_modal, control);
  if (_hover == control) _hover = nullptr;
  if (_toolTip == control) _toolTip = nullptr;
  if (_activeDialog == control) _activeDialog = nullptr;
  for (auto it = _timers.begin(); it != _timers.end();) {
    it = it->second.control == control ? _timers.erase(it) : std::next(it);
  }
  _cursorOwners.erase(std::remove_if(_cursorOwners.begin(), _cursorOwners.end(),
                                     [&](const CursorOwner& o) { return o.owner == control; }),
                      _cursorOwners.end());
  // Its identifier range stays, so that the ranges of the others keep their meaning.
  for (auto& entry : _pickTable) {
    // A cleared entry still bounds its range: picks in it return null, while the next owner's
    // parts are still counted from the right start.
    if (entry.first == control) entry.first = nullptr;
  }
  EraseAll(_pending, control);
}
