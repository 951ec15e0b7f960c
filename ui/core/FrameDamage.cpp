/*
 * Keeps one record per host, filled by the Note functions and emptied by Take. Each record pairs
 * the noted windows with the tree change count it last saw; when the host's count differs,
 * something changed elsewhere and the next frame is drawn whole. Forget must run before a host's
 * address can be reused, or the new host would inherit the old record.
 */
#include "ui/core/FrameDamage.h"

#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"

#include <algorithm>
#include <unordered_map>

namespace framedamage {

namespace {

struct Record {
  bool whole = true;
  // The host's tree change count as this record last saw it: a count that moved without passing
  // through here is a change the record cannot place.
  unsigned seenChanges = 0;
  // Only compared by address here, since a noted control may be destroyed before Take.
  std::vector<const CRenderControl*> windows;
};

std::unordered_map<const CControlHost*, Record>& Records() {
  static std::unordered_map<const CControlHost*, Record> records;
  return records;
}

Record& RecordOf(const CControlHost& host) {
  auto [it, added] = Records().try_emplace(&host);
  if (added) it->second.seenChanges = host.GetTreeChangeCount();
  return it->second;
}

// Runs a change that moves the host's tree change count and brings the record up to date with it.
template <class Change>
Record& Counted(CControlHost& host, Change change) {
  Record& record = RecordOf(host);
  // Checked before the change, which would otherwise hide an earlier foreign one: seen 7, found 8
  // marks the frame whole, then the change's own step to 9 is accepted.
  if (host.GetTreeChangeCount() != record.seenChanges) record.whole = true;
  change();
  record.seenChanges = host.GetTreeChangeCount();
  return record;
}

void AddWindow(Record& record, const CRenderControl& control) {
  const CRenderControl* window = WindowOf(control);
  if (!window) {
    record.whole = true;
    return;
  }
  if (std::find(record.windows.begin(), record.windows.end(), window) == record.windows.end())
    record.windows.push_back(window);
}

}  // namespace

const CRenderControl* WindowOf(const CRenderControl& control) {
  const CControlHost* host = control.GetHost();
  const CRenderControl* root = host ? host->GetRoot() : nullptr;
  const CRenderControl* window = &control;
  while (window->GetParent() && window->GetParent() != root) window = window->GetParent();
  // The walk also stops at a parentless control, so the parent is checked again to reject detached
  // chains.
  return root && window != root && window->GetParent() == root ? window : nullptr;
}

void NoteRepaint(const CRenderControl& control) {
  CControlHost* host = control.GetHost();
  if (!host) return;
  AddWindow(Counted(*host, [host] { host->Invalidate(); }), control);
}

void NoteLayout(const CRenderControl& control) {
  CControlHost* host = control.GetHost();
  if (!host) return;
  AddWindow(Counted(*host, [host] { host->NoteTreeChange(); }), control);
}

void NoteWindow(const CRenderControl& control) {
  // The seen count stays as it was, so a foreign change is still caught later.
  if (const CControlHost* host = control.GetHost()) AddWindow(RecordOf(*host), control);
}

void NoteTreeChange(CControlHost& host) {
  Counted(host, [&host] { host.NoteTreeChange(); });
}

Damage Take(CControlHost& host) {
  Record& record = RecordOf(host);
  Damage damage;
  // The comparison catches count changes made after the last note.
  damage.whole = record.whole || host.GetTreeChangeCount() != record.seenChanges;
  damage.windows.swap(record.windows);
  record.whole = false;
  record.seenChanges = host.GetTreeChangeCount();
  return damage;
}

void Forget(const CControlHost& host) {
  Records().erase(&host);
}

}  // namespace framedamage
