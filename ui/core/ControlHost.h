#pragma once
// The state of the GL host that the control tree reads and changes: keyboard focus, the mouse
// capture stack, the pop-up sets, the modal stack, hover, the active dialog, controls pending
// destruction, control timers, cursor requests, Tab groups, the modifier keys and the interface
// pick table. The GL host owns one (a subclass that gives it real timers, picking and the cursor);
// tests use one without a widget. GUI thread only.

#include <QCursor>
#include <QPoint>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class CCaptureInterface;
class CControlGroup;
class CDragAutoScroll;
class CInteractiveUserAction;
class CRenderControl;
class CRenderControlRoot;
class CTextureContext;

class CControlHost {
 public:
  // One request for the mouse cursor. `mode` says how the cursor is worked out and which slot the
  // request replaces; `kind` gives its precedence (CursorOwnerPriority, smallest wins).
  struct CursorOwner {
    int mode = 5;
    CRenderControl* owner = nullptr;
    int kind = 0;
    QCursor cursor;
  };
  static constexpr int PopupSetCount = 3;
  // The pop-up sets: context menus, drop lists, other pop-ups closed by a press elsewhere.
  enum { PopupContextMenus = 0, PopupDropLists = 1, PopupCloseOnOutsideClick = 2 };

  CControlHost();
  virtual ~CControlHost();
  CControlHost(const CControlHost&) = delete;
  CControlHost& operator=(const CControlHost&) = delete;

  // The root control, made by the host and deleted with it (after every pending control).
  CRenderControlRoot* GetRoot() const { return _root; }

  // Repaint request, consumed by the next frame.
  void Invalidate() {
    _invalid = true;
    ++_treeChanges;
  }
  bool TakeInvalidate();
  bool IsInvalid() const { return _invalid; }
  bool GetShowHUD() const { return _showHUD; }
  void SetShowHUD(bool show) {
    _showHUD = show;
    ++_treeChanges;
  }
  // Counts the changes that can alter what an interface pick finds: repaint requests, layout
  // changes, the modal stack, the heads-up display, destruction. While it stays the same, a pick
  // at the same point finds the same control and part.
  unsigned GetTreeChangeCount() const { return _treeChanges; }
  void NoteTreeChange() { ++_treeChanges; }

  // Keyboard focus. Null, a control queued for destruction or a disabled control clear it. A
  // non-null control first updates every Tab group; the focus then goes to the current member of
  // the first group containing it. The previous focus is invalidated and hears OnLoseFocus, the
  // new one is activated, invalidated and hears OnGetFocus.
  void SetFocus(CRenderControl* control);
  CRenderControl* GetFocus() const { return _focus; }

  // Capture stack: the top holder receives the mouse. SetCapture pushes `holder` (moving it to
  // the top when it holds the capture already); ReleaseCapture removes that holder wherever it is.
  void SetCapture(CCaptureInterface* holder);
  void ReleaseCapture(CCaptureInterface* holder);
  bool HasCapture(const CCaptureInterface* holder) const;
  CCaptureInterface* GetCapture() const { return _capture.empty() ? nullptr : _capture.back(); }
  const std::vector<CCaptureInterface*>& GetCaptureStack() const { return _capture; }
  // The interactive tool that holds the mouse (not owned), or null.
  void SetCaptureAction(CInteractiveUserAction* action) { _captureAction = action; }
  CInteractiveUserAction* GetCaptureAction() const { return _captureAction; }

  // Pop-ups that close on a press elsewhere, in sets 0 to PopupSetCount - 1.
  void AddPopup(int set, CRenderControl* popup);
  void RemovePopup(int set, CRenderControl* popup);
  const std::set<CRenderControl*>& GetPopups(int set) const;
  // Destroys the members of each set when neither the hovered control nor its parent is one of
  // them; context menus only while no modal control is open.
  void CloseNotHoveredPopups();
  void CloseContextMenus();
  void BringToFrontContextMenus();

  void PushModal(CRenderControl* control);
  void PopModal();
  CRenderControl* GetModalTop() const { return _modal.empty() ? nullptr : _modal.back(); }
  const std::vector<CRenderControl*>& GetModalStack() const { return _modal; }

  void SetHover(CRenderControl* control) { _hover = control; }
  CRenderControl* GetHover() const { return _hover; }
  void SetToolTipControl(CRenderControl* control) { _toolTip = control; }
  CRenderControl* GetToolTipControl() const { return _toolTip; }
  CRenderControl* GetActiveDialog() const { return _activeDialog; }
  void SetActiveDialog(CRenderControl* control) { _activeDialog = control; }

  // The modifier keys as last pressed or released.
  bool _shiftDown = false;
  bool _controlDown = false;
  bool _altDown = false;

  // Pending destruction.
  bool IsPendingDestruction(const CRenderControl* control) const;
  void AddPendingDestruction(CRenderControl* control);
  // Deletes every pending control that has no children left, repeatedly, so that children go
  // before their parents.
  void DestroyControls();
  size_t PendingCount() const { return _pending.size(); }

  // Timers. CreateTimer starts a repeating timer of `ms` milliseconds and returns its identifier
  // (never 0); `control` is null for the host's own timers. With `notify` the control hears
  // OnTimerCreated with the identifier. DestroyTimer stops it (an unknown identifier is still
  // stopped and leaves the records alone).
  unsigned CreateTimer(CRenderControl* control, unsigned ms, bool notify);
  void DestroyTimer(CRenderControl* control, unsigned id);
  unsigned CreateControlTimer(CRenderControl* control, unsigned ms) {
    return CreateTimer(control, ms, false);
  }
  void KillControlTimer(unsigned id) { DestroyTimer(nullptr, id); }
  // A tick of a control timer: the control's OnTimer, then the drag auto-scroll's. False when the
  // identifier is not a control timer (the host's own timers are the host's business).
  bool FireControlTimer(unsigned id);
  bool IsTimerRecorded(unsigned id) const { return _timers.count(id) != 0; }
  CRenderControl* GetTimerOwner(unsigned id) const;
  // Running timers of controls, and of the host itself.
  size_t TimerCount() const;
  size_t HostTimerCount() const { return _timers.size() - TimerCount(); }
  // The drag auto-scroll object; every control-timer tick reaches it after its control.
  CDragAutoScroll* GetDragAutoScroll() const { return _dragAutoScroll.get(); }
  void SetDragAutoScroll(std::unique_ptr<CDragAutoScroll> autoScroll);
  // The picture of the dragged rows, drawn at the pointer at the end of every frame (owned; null
  // when no drag shows one). SetDragImage deletes an older picture; the host deletes the last.
  CTextureContext* GetDragImage() const { return _dragImage; }
  void SetDragImage(CTextureContext* image);

  // Cursor requests. `what` bit 1 refreshes the views' request (RefreshRefreshableCursorOwners),
  // bit 2 stores `request`, bit 4 chooses and applies the winning cursor, in that order.
  void RefreshCursorOwner(int what, const CursorOwner& request);
  // Replaces the requests of the same mode (for mode 5, of the same owner) by `request`; a kind-0
  // request is kept only when the list is empty.
  void RefreshOnlyThisCursorOwner(const CursorOwner& request);
  void FlushRefreshableCursorOwners();
  // Replaces the views' requests (modes 0 to 3) by the request of the view under the pointer
  // (ViewCursorRequest); nothing changes without a current document.
  void RefreshRefreshableCursorOwners();
  void EraseControlFromCursorList(CRenderControl* control);
  // Precedence of a request kind: 2 -> 10, 5 -> 20 while an interactive tool holds the mouse
  // (else 65), 3 -> 30, 1 -> 50, 4 -> 60, 6 -> 70, others 100.
  int CursorOwnerPriority(int kind) const;
  // The winning request: the first of the smallest precedence, {mode 0, kind 0} without one.
  CursorOwner GetWinningCursorOwner() const;
  const std::vector<CursorOwner>& GetCursorOwners() const { return _cursorOwners; }
  // Chooses the cursor of the winning request (an open modal control's cursor overrides it) and,
  // when it differs from the current one, stores it and calls OnCursorChanged.
  void SelectAndSetCursor();
  const QCursor& GetCursor() const { return _cursor; }
  // Whether the last mouse move was over an interface control or a captured drag.
  bool _overInterface = false;

  // Tab groups. MakeGroup returns a handle that stays valid until DeleteGroup of that group, whatever
  // other groups are made or deleted; `members` belongs to the caller and must outlive the group.
  CControlGroup* MakeGroup(std::vector<CRenderControl*>* members);
  // Removes the first group with the same members vector; nothing when there is none.
  void DeleteGroup(CControlGroup* group);
  CControlGroup* FindGroup(CRenderControl* control) const;
  // The current member of the first group containing `control` (maybe null), else `control`.
  CRenderControl* Intercept(CRenderControl* control) const;
  void OnSetFocus(CRenderControl* control);
  void Tab();
  size_t GroupCount() const { return _groups.size(); }

  // Interface pick table: (owner, identifier past its last one), appended while picking.
  void ClearPickTable() { _pickTable.clear(); }
  void AppendPick(CRenderControl* control, unsigned end) { _pickTable.emplace_back(control, end); }
  const std::vector<std::pair<CRenderControl*, unsigned>>& GetPickTable() const { return _pickTable; }
  // The control and part of a read-back identifier; null for 0 or past the table.
  CRenderControl* ControlFromPick(unsigned id, unsigned& part) const;

  // Scroll-bar sizes from the host's fonts: half the title font's and the text font's line height.
  void SetScrollBarSizes(int thickness, int minimumThumb);
  int GetScrollBarThickness() const { return _scrollBarThickness; }
  int GetScrollBarMinimumThumb() const { return _scrollBarMinimumThumb; }

  // Forgets a control that is being deleted: focus, capture (its own and its scroll bars'),
  // pop-up sets, modal stack, hover, tooltip, active dialog, drop target, timers, cursor requests,
  // pick table.
  void HandleControlDestruction(CRenderControl* control);

  // What a real host supplies. Without a widget: counted timer identifiers that never tick, no
  // picking, no cursor.

  // The control under `point` (host coordinates) and its part, or null and 0.
  virtual CRenderControl* InterfacePick(QPoint const& point, unsigned& part);
  // Whether a view lies under the pointer (mode-3 cursors); false without views.
  virtual bool IsViewUnderCursor() const { return false; }
  // Restarts the long-click delay of a view press (nothing without a widget).
  virtual void RegenerateLongClickTimer() {}

 protected:
  virtual unsigned StartTimer(unsigned ms);
  virtual void StopTimer(unsigned id);
  // The chosen cursor changed (GetCursor); the widget applies it later.
  virtual void OnCursorChanged() {}
  // The cursor of a winning request of mode 0 to 3 (the host's own kinds): standard by default.
  virtual QCursor HostCursor(const CursorOwner& winner) const;
  // Fills `request` (given as no request: mode 0, kind 0) with the 3D views' request for the
  // pointer; false when there is no current document. The base host has neither: false.
  virtual bool ViewCursorRequest(CursorOwner&) const { return false; }
  // Removes every record of a control timer, also the host's own (null control).
  void ForgetTimer(unsigned id) { _timers.erase(id); }

 private:
  CRenderControlRoot* _root = nullptr;
  bool _invalid = false;
  unsigned _treeChanges = 0;
  bool _showHUD = true;
  CRenderControl* _focus = nullptr;
  std::vector<CCaptureInterface*> _capture;
  CInteractiveUserAction* _captureAction = nullptr;
  std::set<CRenderControl*> _popups[PopupSetCount];
  std::vector<CRenderControl*> _modal;
  CRenderControl* _hover = nullptr;
  CRenderControl* _toolTip = nullptr;
  CRenderControl* _activeDialog = nullptr;
  std::vector<CRenderControl*> _pending;
  std::map<unsigned, CRenderControl*> _timers;
  unsigned _nextTimerId = 1;
  std::unique_ptr<CDragAutoScroll> _dragAutoScroll;
  CTextureContext* _dragImage = nullptr;
  std::vector<CursorOwner> _cursorOwners;
  QCursor _cursor;
  // Owned one by one so that handles stay put when the vector grows or shrinks.
  std::vector<std::unique_ptr<CControlGroup>> _groups;
  std::vector<std::pair<CRenderControl*, unsigned>> _pickTable;
  int _scrollBarThickness = 8;
  int _scrollBarMinimumThumb = 8;
};
