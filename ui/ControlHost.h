#pragma once
// The state of the GL host that the control tree reads and changes: keyboard focus, the mouse
// capture stack, the pop-up sets, the modal stack, hover, the active dialog, controls pending
// destruction, control timers, cursor requests and the interface pick table. The GL host owns one;
// tests use one without a widget. GUI thread only.

#include <QCursor>

#include <map>
#include <set>
#include <utility>
#include <vector>

class CCaptureInterface;
class CRenderControl;
class CRenderControlRoot;

class CControlHost {
 public:
  // One request for the mouse cursor; the smallest precedence number (mode) wins.
  struct CursorOwner {
    int mode = 5;
    CRenderControl* owner = nullptr;
    QCursor cursor;
    int kind = 0;
  };
  static constexpr int PopupSetCount = 3;

  CControlHost();
  ~CControlHost();
  CControlHost(const CControlHost&) = delete;
  CControlHost& operator=(const CControlHost&) = delete;

  // The root control, made by the host and deleted with it (after every pending control).
  CRenderControlRoot* GetRoot() const { return _root; }

  // Repaint request, consumed by the next frame.
  void Invalidate() { _invalid = true; }
  bool TakeInvalidate();
  bool IsInvalid() const { return _invalid; }
  bool GetShowHUD() const { return _showHUD; }
  void SetShowHUD(bool show) { _showHUD = show; }

  // Keyboard focus: the previous focus hears OnLoseFocus, the new one OnGetFocus. A disabled
  // control cannot take it (the focus is then cleared).
  void SetFocus(CRenderControl* control);
  CRenderControl* GetFocus() const { return _focus; }

  // Capture stack: the top holder receives the mouse. SetCapture pushes `holder` (moving it to
  // the top when it holds the capture already); ReleaseCapture removes that holder wherever it is.
  void SetCapture(CCaptureInterface* holder);
  void ReleaseCapture(CCaptureInterface* holder);
  bool HasCapture(const CCaptureInterface* holder) const;
  CCaptureInterface* GetCapture() const { return _capture.empty() ? nullptr : _capture.back(); }
  const std::vector<CCaptureInterface*>& GetCaptureStack() const { return _capture; }

  // Pop-ups that close on a press elsewhere, in sets 0 to PopupSetCount - 1.
  void AddPopup(int set, CRenderControl* popup);
  void RemovePopup(int set, CRenderControl* popup);
  const std::set<CRenderControl*>& GetPopups(int set) const;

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

  // Pending destruction.
  bool IsPendingDestruction(const CRenderControl* control) const;
  void AddPendingDestruction(CRenderControl* control);
  // Deletes every pending control that has no children left, repeatedly, so that children go
  // before their parents.
  void DestroyControls();
  size_t PendingCount() const { return _pending.size(); }

  // Control timers keyed by identifier; returns the new identifier (never 0).
  unsigned CreateControlTimer(CRenderControl* control, unsigned milliseconds);
  void KillControlTimer(unsigned id);
  // Delivers a due timer to its control (OnTimer); false when the timer does not exist.
  bool FireControlTimer(unsigned id);
  CRenderControl* GetTimerOwner(unsigned id) const;
  size_t TimerCount() const { return _timers.size(); }

  // Cursor requests: `what` bit 1 refreshes all requests, 2 stores `request` (replacing the
  // owner's earlier one), 4 chooses the winning cursor.
  void RefreshCursorOwner(int what, const CursorOwner& request);
  const std::vector<CursorOwner>& GetCursorOwners() const { return _cursorOwners; }
  const CursorOwner* GetCurrentCursorOwner() const;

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
  // pop-up sets, modal stack, hover, tooltip, active dialog, timers, cursor requests, pick table.
  void HandleControlDestruction(CRenderControl* control);

 private:
  CRenderControlRoot* _root = nullptr;
  bool _invalid = false;
  bool _showHUD = true;
  CRenderControl* _focus = nullptr;
  std::vector<CCaptureInterface*> _capture;
  std::set<CRenderControl*> _popups[PopupSetCount];
  std::vector<CRenderControl*> _modal;
  CRenderControl* _hover = nullptr;
  CRenderControl* _toolTip = nullptr;
  CRenderControl* _activeDialog = nullptr;
  std::vector<CRenderControl*> _pending;
  struct Timer {
    CRenderControl* control;
    unsigned milliseconds;
  };
  std::map<unsigned, Timer> _timers;
  unsigned _nextTimerId = 1;
  std::vector<CursorOwner> _cursorOwners;
  std::vector<std::pair<CRenderControl*, unsigned>> _pickTable;
  int _scrollBarThickness = 8;
  int _scrollBarMinimumThumb = 8;
};
