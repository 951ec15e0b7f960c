#pragma once
// A Tab group: a row of fields of one dialog between which Tab (Shift+Tab backwards) moves the
// keyboard focus, skipping disabled fields and wrapping at the ends, and of which several can be
// selected at once (Shift-click a range, Control-click toggles) so that one typed value reaches
// them all. Made and deleted through CControlHost::MakeGroup and DeleteGroup. GUI thread only.

#include <functional>
#include <set>
#include <vector>

class CControlHost;
class CRenderControl;

class CControlGroup {
 public:
  // `members` (in Tab order) belongs to the creator and must outlive the group; it is the group's
  // identity. `host` gives the modifier keys and takes the focus changes.
  CControlGroup(CControlHost* host, std::vector<CRenderControl*>* members);

  bool operator==(const CControlGroup& other) const { return _members == other._members; }

  // Moves the focus to the next enabled member (the previous one with Shift), wrapping; nothing
  // without a current member or when every member is disabled. The selection is emptied first.
  void Tab();
  // The current member when `control` is a member, else null.
  CRenderControl* Intercept(CRenderControl* control) const;
  bool IsMember(CRenderControl* control) const;
  bool IsSelected(CRenderControl* control) const { return _selection.count(control) != 0; }
  void UnselectAll() { _selection.clear(); }
  // Updates the selection for a focus change to `control`, with the host's Shift and Control.
  void OnSetFocus(CRenderControl* control);
  // Calls `f` once for every selected member other than the current one.
  void Functor(std::function<void(CRenderControl*)>& f);

  CRenderControl* GetCurrent() const { return _current; }
  const std::set<CRenderControl*>& GetSelection() const { return _selection; }
  std::vector<CRenderControl*>* GetMembers() const { return _members; }

 private:
  CControlHost* _host;
  std::vector<CRenderControl*>* _members;
  std::set<CRenderControl*> _selection;
  CRenderControl* _current = nullptr;
};
