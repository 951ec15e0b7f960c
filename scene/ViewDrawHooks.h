#pragma once

class CCameraBase;
class CObject3D;

// What a 3D view's drawing asks of the folders above the scene: slots the views folder installs at
// static initialisation.
struct CViewDrawHooks {
  // Draws the ghosts of `object`, just drawn in the view whose camera is `camera`, at the frames the
  // ghost settings ask. Unset: no ghosts.
  void (*renderObjectGhosts)(CObject3D* object, CCameraBase* camera) = nullptr;
};

// The installed slots (a plain global, no lock: installed during static initialisation, read on the
// GUI thread that draws).
CViewDrawHooks& ViewDrawHooks();
