#pragma once
// Which windows of a host's control tree changed since its last frame, so that the GL host redraws
// only their area over the picture the previous frame left. A window is a child of the tree's
// root. Repaint requests made through CControlHost::Invalidate() itself name no window; the record
// then says the whole frame is to be drawn, as it does for every other change of the host's tree
// change count that did not come through here (the heads-up display shown or hidden, a modal pushed
// or popped). GUI thread only.

#include <vector>

class CControlHost;
class CRenderControl;

namespace framedamage {

// A control asks for a repaint: the host is invalidated and the window that holds the control is
// noted (the root, or a control outside the host's tree, names no window: the whole frame).
void NoteRepaint(const CRenderControl& control);
// A control was placed or sized: counts as a tree change and notes its window, without asking for
// a repaint.
void NoteLayout(const CRenderControl& control);
// A control's look changed without a repaint request (it was re-rendered into its texture, the
// pointer came onto it or left it): notes its window for the next frame, whenever that comes.
void NoteWindow(const CRenderControl& control);
// A change of the host's tree that the frame finds by comparing its windows with the previous
// frame's (a control created, queued for destruction or destroyed): counts as a tree change and
// keeps the next frame partial.
void NoteTreeChange(CControlHost& host);

struct Damage {
  // Something changed that names no window: the whole frame is drawn.
  bool whole = true;
  // The windows noted, each once, in the order first noted; may name controls destroyed since.
  std::vector<const CRenderControl*> windows;
};
// The record since the previous Take (the first Take of a host says whole), and starts a new one.
Damage Take(CControlHost& host);
// Drops the host's record (the host is going).
void Forget(const CControlHost& host);

// The window holding `control`: its ancestor (or itself) whose parent is the root; null for the
// root and for a control whose chain of parents does not end at its host's root.
const CRenderControl* WindowOf(const CRenderControl& control);

}  // namespace framedamage
