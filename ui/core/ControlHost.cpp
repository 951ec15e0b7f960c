/*
 * Keeps the interaction state that the control tree shares, and drops a control from it when that
 * control dies. Controls queued by AddPendingDestruction are deleted later by DestroyControls,
 * children first, while HandleControlDestruction clears the host's own pointers to a control being
 * deleted. A focus change passes through the Tab groups before it settles, so a group can redirect
 * it. Cursor requests collect in one list, from which SelectAndSetCursor applies a winner. Many
 * steps call into controls that may call back into the host, which is why state is often updated
 * or copied before such a call.
 */
#include "ui/core/ControlHost.h"

#include "render/DrawingContext.h"
#include "ui/core/ControlGroup.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/FrameDamage.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"

#include <QPixmap>

#include <algorithm>

namespace {

// Removes every copy of `value`, keeping the order of the rest. `value` must not refer to an
// element of `list`, because std::remove overwrites elements while it is still comparing with it.
template <class T>
void EraseAll(std::vector<T>& list, const T& value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

CControlHost::CControlHost() : _dragAutoScroll(new CDragAutoScroll) {
  _root = new CRenderControlRoot();
  _root->SetHost(this);
  _root->SetHideWhenHidingHUD(false, false);
}

// Virtual calls that reach the host from here run this class's versions, since a subclass part is
// already destroyed; StopTimer, for instance, is then the empty one below.
CControlHost::~CControlHost() {
  // Every control goes through the pending set, children before parents, then the root.
  const std::vector<CRenderControl*> children = _root->GetChildren();
  for (CRenderControl* child : children) child->DestroyWindow();
  DestroyControls();
  // The root is deleted by hand because AddPendingDestruction refuses to queue it.
  delete _root;
  _root = nullptr;
  delete _dragImage;
  // Comes last because HandleControlDestruction still reports tree changes of this host to
  // framedamage while controls are being deleted.
  framedamage::Forget(*this);
}

void CControlHost::SetDragImage(CTextureContext* image) {
  // Passing the current image again must not delete it, or _dragImage would be left pointing at
  // freed memory. Null deletes the old image and leaves none.
  if (image != _dragImage) delete _dragImage;
  _dragImage = image;
}

bool CControlHost::TakeInvalidate() {
  const bool invalid = _invalid;
  _invalid = false;
  return invalid;
}

void CControlHost::SetFocus(CRenderControl* control) {
  CRenderControl* target = control;
  if (target && (target->IsDisabled() || IsPendingDestruction(target))) target = nullptr;
  bool replaced = false;
  if (target) {
    OnSetFocus(target);
    if (CControlGroup* group = FindGroup(target)) {
      // True when the group has another member as current. Example: A has the focus and
      // SetFocus(B) leaves A current in the group; target becomes A, equal to _focus, yet the
      // early return is skipped and A hears OnLoseFocus and then OnGetFocus.
      replaced = group->GetCurrent() != target;
      target = group->GetCurrent();
    }
  }
  if (target == _focus && !replaced) return;
  CRenderControl* previous = _focus;
  // Stored before the handlers run, so that a handler calling GetFocus sees the new control and a
  // nested SetFocus starts from it.
  _focus = target;
  if (previous) {
    previous->Invalidate();
    previous->OnLoseFocus();
  }
  // The previous control's handler may have moved the focus again.
  if (target && _focus == target) {
    target->ActivateDialog();
    target->Invalidate();
    target->OnGetFocus();
  }
  // The controls that lost and took the focus asked for their windows to be redrawn.
  _invalid = true;
}

void CControlHost::SetCapture(CCaptureInterface* holder) {
  if (!holder) return;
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

// An unknown set number gives a shared empty set; it is static so that the returned reference
// stays valid.
const std::set<CRenderControl*>& CControlHost::GetPopups(int set) const {
  static const std::set<CRenderControl*> kNone;
  return set >= 0 && set < PopupSetCount ? _popups[set] : kNone;
}

// With nothing hovered no set is spared, except the context menus while a modal control is open.
// The test is for a whole set: hovering one member, or a direct child of one, keeps all the
// members of that set open.
void CControlHost::CloseNotHoveredPopups() {
  CRenderControl* parent = _hover ? _hover->GetParent() : nullptr;
  for (int set = 0; set < PopupSetCount; ++set) {
    if (set == PopupContextMenus && !_modal.empty()) continue;
    std::set<CRenderControl*>& members = _popups[set];
    if (members.empty() || (_hover && members.count(_hover)) || (parent && members.count(parent))) continue;
    // The set is copied and emptied first, so that a RemovePopup or AddPopup made during
    // DestroyWindow cannot invalidate the loop.
    const std::set<CRenderControl*> closing = members;
    members.clear();
    for (CRenderControl* popup : closing) popup->DestroyWindow();
  }
}

void CControlHost::CloseContextMenus() {
  const std::set<CRenderControl*> closing = _popups[PopupContextMenus];
  _popups[PopupContextMenus].clear();
  for (CRenderControl* menu : closing) menu->DestroyWindow();
}

void CControlHost::BringToFrontContextMenus() {
  for (CRenderControl* menu : _popups[PopupContextMenus]) menu->BringToFront();
}

void CControlHost::PushModal(CRenderControl* control) {
  if (control) _modal.push_back(control);
  ++_treeChanges;
}

void CControlHost::PopModal() {
  if (!_modal.empty()) _modal.pop_back();
  ++_treeChanges;
}

bool CControlHost::IsPendingDestruction(const CRenderControl* control) const {
  return std::find(_pending.begin(), _pending.end(), control) != _pending.end();
}

void CControlHost::AddPendingDestruction(CRenderControl* control) {
  // A control must be queued only once, since DestroyControls deletes each entry it takes out.
  if (control && control != _root && !IsPendingDestruction(control)) _pending.push_back(control);
  framedamage::NoteTreeChange(*this);
}

// Example: with parent P and child C queued as [P, C], the first pass skips P and deletes C; the
// next deletes P if C has left its child list. A parent whose children are not queued stays
// pending, and the loop ends after a pass that deletes nothing.
void CControlHost::DestroyControls() {
  bool deleted = true;
  while (deleted && !_pending.empty()) {
    deleted = false;
    for (size_t i = 0; i < _pending.size(); ++i) {
      CRenderControl* control = _pending[i];
      if (!control->GetChildren().empty()) continue;
      // Taken out before the delete, and the scan restarts afterwards, because a destructor may
      // change _pending through HandleControlDestruction and make the index stale.
      _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(i));
      delete control;
      deleted = true;
      break;
    }
  }
}

unsigned CControlHost::StartTimer(unsigned) {
  unsigned id = _nextTimerId++;
  // 0 means no timer, so it is skipped when the unsigned counter wraps round after its largest
  // value.
  if (id == 0) id = _nextTimerId++;
  return id;
}

void CControlHost::StopTimer(unsigned) {}

unsigned CControlHost::CreateTimer(CRenderControl* control, unsigned ms, bool notify) {
  const unsigned id = StartTimer(ms);
  if (id == 0) return 0;
  // Recorded before OnTimerCreated, so that the control can already look up or destroy the timer
  // in that call.
  _timers[id] = control;
  if (notify && control) control->OnTimerCreated(id);
  return id;
}

void CControlHost::DestroyTimer(CRenderControl*, unsigned id) {
  if (id == 0) return;
  StopTimer(id);
  _timers.erase(id);
}

bool CControlHost::FireControlTimer(unsigned id) {
  auto found = _timers.find(id);
  if (found == _timers.end() || !found->second) return false;
  unsigned timerId = id;
  // `found` is not used after this call, because the control may destroy its own timer in OnTimer
  // and so invalidate the iterator.
  found->second->OnTimer(timerId);
  if (_dragAutoScroll) _dragAutoScroll->OnTimer(timerId);
  return true;
}

CRenderControl* CControlHost::GetTimerOwner(unsigned id) const {
  auto found = _timers.find(id);
  return found == _timers.end() ? nullptr : found->second;
}

size_t CControlHost::TimerCount() const {
  return static_cast<size_t>(std::count_if(_timers.begin(), _timers.end(),
                                           [](const auto& entry) { return entry.second != nullptr; }));
}

void CControlHost::SetDragAutoScroll(std::unique_ptr<CDragAutoScroll> autoScroll) {
  _dragAutoScroll = std::move(autoScroll);
}

// Example: while a tool holds the mouse, kind 5 (20) beats kind 3 (30); without one it drops to 65
// and loses to kind 4 (60), but still beats kind 6 (70).
int CControlHost::CursorOwnerPriority(int kind) const {
  switch (kind) {
    case 2:
      return 10;
    case 5:
      return _captureAction ? 20 : 65;
    case 3:
      return 30;
    case 1:
      return 50;
    case 4:
      return 60;
    case 6:
      return 70;
    default:
      return 100;
  }
}

void CControlHost::RefreshOnlyThisCursorOwner(const CursorOwner& request) {
  _cursorOwners.erase(std::remove_if(_cursorOwners.begin(), _cursorOwners.end(),
                                     [&](const CursorOwner& o) {
                                       return o.mode == request.mode &&
                                              (request.mode != 5 || o.owner == request.owner);
                                     }),
                      _cursorOwners.end());
  // A kind-0 request thus mostly clears its slot. Example: if the list holds only a mode-4
  // request, a mode-4 request of kind 0 replaces it; if a mode-5 request is also there, the mode-4
  // one just disappears.
  if (request.kind != 0 || _cursorOwners.empty()) _cursorOwners.push_back(request);
}

void CControlHost::FlushRefreshableCursorOwners() {
  _cursorOwners.erase(std::remove_if(_cursorOwners.begin(), _cursorOwners.end(),
                                     [](const CursorOwner& o) { return o.mode >= 0 && o.mode <= 3; }),
                      _cursorOwners.end());
}

void CControlHost::EraseControlFromCursorList(CRenderControl* control) {
  _cursorOwners.erase(std::remove_if(_cursorOwners.begin(), _cursorOwners.end(),
                                     [&](const CursorOwner& o) { return o.owner == control; }),
                      _cursorOwners.end());
}

void CControlHost::RefreshRefreshableCursorOwners() {
  CursorOwner request;
  request.mode = 0;
  request.kind = 0;
  request.cursor = QCursor(Qt::ArrowCursor);
  // Returns before the flush, so that the views' earlier requests survive when there is no new one
  // to replace them.
  if (!ViewCursorRequest(request)) return;
  FlushRefreshableCursorOwners();
  RefreshOnlyThisCursorOwner(request);
}

void CControlHost::RefreshCursorOwner(int what, const CursorOwner& request) {
  if (what & 1) RefreshRefreshableCursorOwners();
  if (what & 2) RefreshOnlyThisCursorOwner(request);
  if (what & 4) SelectAndSetCursor();
}

CControlHost::CursorOwner CControlHost::GetWinningCursorOwner() const {
  CursorOwner winner;
  winner.mode = 0;
  // Starting at 100 with a strict comparison means that kinds of precedence 100 never win and that
  // the earlier of two equal requests is kept.
  int best = 100;
  for (const CursorOwner& o : _cursorOwners) {
    const int priority = CursorOwnerPriority(o.kind);
    if (priority < best) {
      best = priority;
      winner = o;
    }
  }
  return winner;
}

QCursor CControlHost::HostCursor(const CursorOwner&) const {
  return QCursor(Qt::ArrowCursor);
}

void CControlHost::SelectAndSetCursor() {
  CursorOwner winner = GetWinningCursorOwner();
  // Sends kind 5 to the default branch below, where HostCursor works out the cursor whatever mode
  // was requested.
  if (winner.kind == 5) winner.mode = 3;
  QCursor chosen;
  switch (winner.mode) {
    case 4:
      chosen = _overInterface ? HostCursor(CursorOwner()) : winner.cursor;
      break;
    case 5:
      chosen = winner.kind == 2 || winner.kind == 3 ? winner.cursor : HostCursor(CursorOwner());
      break;
    default:
      chosen = HostCursor(winner);
      break;
  }
  if (CRenderControl* modal = GetModalTop()) chosen = modal->GetControlCursor();
  // All bitmap cursors have the same shape value, so their pixmaps are told apart by cache key;
  // otherwise a change from one bitmap to another would go unnoticed.
  const bool same =
      chosen.shape() == _cursor.shape() &&
      (chosen.shape() != Qt::BitmapCursor || chosen.pixmap().cacheKey() == _cursor.pixmap().cacheKey());
  if (same) return;
  _cursor = chosen;
  OnCursorChanged();
}

CControlGroup* CControlHost::MakeGroup(std::vector<CRenderControl*>* members) {
  _groups.push_back(std::make_unique<CControlGroup>(this, members));
  return _groups.back().get();
}

// Groups are compared by their members vector, so `group` is dereferenced and must still be alive
// here.
void CControlHost::DeleteGroup(CControlGroup* group) {
  if (!group) return;
  for (auto it = _groups.begin(); it != _groups.end(); ++it) {
    if (**it == *group) {
      _groups.erase(it);
      return;
    }
  }
}

CControlGroup* CControlHost::FindGroup(CRenderControl* control) const {
  for (const auto& group : _groups) {
    if (group->IsMember(control)) return group.get();
  }
  return nullptr;
}

CRenderControl* CControlHost::Intercept(CRenderControl* control) const {
  CControlGroup* group = FindGroup(control);
  return group ? group->GetCurrent() : control;
}

void CControlHost::OnSetFocus(CRenderControl* control) {
  // By index: a group's focus change may reach back into the host.
  for (size_t i = 0; i < _groups.size(); ++i) _groups[i]->OnSetFocus(control);
}

void CControlHost::Tab() {
  for (size_t i = 0; i < _groups.size(); ++i) _groups[i]->Tab();
}

// Each entry covers the identifiers from the previous entry's end up to just before its own.
// Example: with (A, 4) and (B, 6), A has 1 to 3 and B has 4 and 5; identifier 5 gives B with part
// 1, and 6 gives null. The range of a destroyed control gives null with a part that may be
// non-zero.
CRenderControl* CControlHost::ControlFromPick(unsigned id, unsigned& part) const {
  part = 0;
  if (id == 0) return nullptr;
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

CRenderControl* CControlHost::InterfacePick(QPoint const&, unsigned& part) {
  part = 0;
  return nullptr;
}

void CControlHost::SetScrollBarSizes(int thickness, int minimumThumb) {
  _scrollBarThickness = thickness;
  _scrollBarMinimumThumb = minimumThumb;
}

void CControlHost::HandleControlDestruction(CRenderControl* control) {
  framedamage::NoteTreeChange(*this);
  if (_focus == control) _focus = nullptr;
  _capture.erase(std::remove_if(_capture.begin(), _capture.end(),
                                [&](CCaptureInterface* holder) {
                                  // The second test catches holders that capture on behalf of the
                                  // control, such as its scroll bars.
                                  return holder == control || holder->GetCaptureControl() == control;
                                }),
                 _capture.end());
  for (auto& set : _popups) set.erase(control);
  EraseAll(_modal, control);
  if (_hover == control) _hover = nullptr;
  if (_toolTip == control) _toolTip = nullptr;
  if (_activeDialog == control) _activeDialog = nullptr;
  if (CDragContentManager* drag = CDragContentManager::GetOrNot()) {
    if (drag->dropTarget == control) drag->dropTarget = nullptr;
  }
  for (auto it = _timers.begin(); it != _timers.end();) {
    if (it->second == control) {
      StopTimer(it->first);
      it = _timers.erase(it);
    } else {
      ++it;
    }
  }
  EraseControlFromCursorList(control);
  // Its identifier range stays, so that the ranges of the others keep their meaning.
  for (auto& entry : _pickTable) {
    if (entry.first == control) entry.first = nullptr;
  }
  // Keeps DestroyControls from deleting again a control that was deleted directly while it was
  // queued.
  EraseAll(_pending, control);
}
