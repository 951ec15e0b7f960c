#pragma once

#include <cstdint>

// A count of the changes made to objects: member writes, objects added, moved, reordered or
// deleted, and notices posted to the notification bus. Code that keeps a picture drawn from the
// objects compares two readings to know whether anything it may show changed between them (the
// GL host redraws the 3D views when it did). The count only grows; GUI thread only.
uint64_t ModelChangeCount();
void NoteModelChange();

// While one lives, changes are not counted: for work that only brings objects up to date with what
// was counted already (a frame's own preparation writing the document's frame and the drawing
// transforms). Nests.
class CUncountedModelChanges {
 public:
  CUncountedModelChanges();
  ~CUncountedModelChanges();
  CUncountedModelChanges(const CUncountedModelChanges&) = delete;
  CUncountedModelChanges& operator=(const CUncountedModelChanges&) = delete;
};
