/*
 * Maintains a multiple selection over a list of controls, with one current member that stands for
 * the group. OnSetFocus changes both according to the host's Shift and Ctrl state, Tab moves on
 * from the current member, and Functor reaches the other selected ones. The member list is used
 * through a pointer, so it must outlive the group.
 */
#include "ui/core/ControlGroup.h"

#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"

#include <algorithm>

CControlGroup::CControlGroup(CControlHost* host, std::vector<CRenderControl*>* members)
    : _host(host), _members(members) {}

bool CControlGroup::IsMember(CRenderControl* control) const {
  return _members && std::find(_members->begin(), _members->end(), control) != _members->end();
}

CRenderControl* CControlGroup::Intercept(CRenderControl* control) const {
  return IsMember(control) ? _current : nullptr;
}

void CControlGroup::OnSetFocus(CRenderControl* control) {
  if (!IsMember(control)) {
    _selection.clear();
    _current = nullptr;
    return;
  }
  const bool shift = _host && _host->_shiftDown;
  const bool ctrl = _host && _host->_controlDown;
  // Shift wins over Ctrl and adds to the selection without clearing it: with members A B C D and B
  // current, a focus on D adds B, C and D and makes D current.
  if (shift && _current) {
    // The range runs from the first of (control, current) met in Tab order to the second; when
    // both are the same member it runs to the last member.
    bool open = false;
    for (CRenderControl* member : *_members) {
      const bool end = member == control || member == _current;
      if (!open && end) {
        open = true;
        _selection.insert(member);
        continue;
      }
      if (open) {
        _selection.insert(member);
        if (end) break;
      }
    }
    _current = control;
    return;
  }
  if (!ctrl) {
    _selection = {control};
    _current = control;
    return;
  }
  if (!IsSelected(control)) {
    _selection.insert(control);
    _current = control;
    return;
  }
  _selection.erase(control);
  if (_selection.empty()) {
    _current = nullptr;
    if (_host) {
      _host->SetFocus(nullptr);
      _host->Invalidate();
    }
    return;
  }
  if (_current != control) return;
  // The nearest selected member before the one toggled off, wrapping to the last.
  const auto& m = *_members;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(m.size());
  const std::ptrdiff_t at = std::find(m.begin(), m.end(), control) - m.begin();
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    // Adding count before the second remainder keeps the index from going negative: with 4
    // members, at = 1 and step = 2 give -1, then 3.
    CRenderControl* candidate = m[static_cast<size_t>(((at - step) % count + count) % count)];
    if (IsSelected(candidate)) {
      _current = candidate;
      return;
    }
  }
}

void CControlGroup::Tab() {
  CRenderControl* from = _current;
  _selection.clear();
  // With no current member, a Shift held for moving backwards cannot start a range in OnSetFocus
  // when the next member gets the focus.
  _current = nullptr;
  if (!from || !IsMember(from)) return;
  const auto& m = *_members;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(m.size());
  const std::ptrdiff_t at = std::find(m.begin(), m.end(), from) - m.begin();
  const std::ptrdiff_t direction = _host && _host->_shiftDown ? -1 : 1;
  // The last step comes back to the starting member, so the search ends even when every member is
  // disabled.
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    CRenderControl* next = m[static_cast<size_t>(((at + direction * step) % count + count) % count)];
    if (next->IsDisabled()) continue;
    if (_host) _host->SetFocus(next);
    return;
  }
}

void CControlGroup::Functor(std::function<void(CRenderControl*)>& f) {
  // A copy: `f` may change the focus and with it the selection.
  const std::set<CRenderControl*> selection = _selection;
  for (CRenderControl* member : selection) {
    // _current is read afresh for each member, so the one skipped follows any change `f` makes.
    if (member != _current) f(member);
  }
}
