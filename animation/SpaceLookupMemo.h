#pragma once

// While one lives on a thread, the space CObject3D::GetSpaceFromFrame finds for a node at a frame of
// an animation (no layer left out) is looked up once and then read back: a chain controller's update
// asks it for the same few objects at each key many times over (every transform chained through
// spaces, and the walk up the spaces that finds changed keys), each time walking the animation's
// layers. Keys' values may change while one lives; nothing may change what a space depends on: the
// keys' spaces, the layers' list, visibility or times, or the objects' parents and tracks.
class CSpaceLookupMemo {
 public:
  CSpaceLookupMemo();
  ~CSpaceLookupMemo();
  CSpaceLookupMemo(const CSpaceLookupMemo&) = delete;
  CSpaceLookupMemo& operator=(const CSpaceLookupMemo&) = delete;
};
