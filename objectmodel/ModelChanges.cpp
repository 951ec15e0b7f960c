/*
 * Counts model changes so that two readings can be compared, skipping those noted while a
 * CUncountedModelChanges lives.
 */
#include "objectmodel/ModelChanges.h"

namespace {

uint64_t s_changes = 0;
int s_uncounted = 0;

}  // namespace

uint64_t ModelChangeCount() {
  return s_changes;
}

void NoteModelChange() {
  if (s_uncounted == 0) ++s_changes;
}

CUncountedModelChanges::CUncountedModelChanges() {
  ++s_uncounted;
}

CUncountedModelChanges::~CUncountedModelChanges() {
  --s_uncounted;
}
