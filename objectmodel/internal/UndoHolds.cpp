/*
 * Adds and gives back undo holds on reference targets; each hold added here needs one matching
 * release.
 */
#include "objectmodel/internal/UndoHolds.h"

#include "objectmodel/Chunk.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/RefTarget.h"

CRefTarget* HoldTargetOf(CDataObject* object) {
  if (!object) return nullptr;
  CRefTarget* target = object->GetOrBuildRefTarget();
  target->AddUndoHold();
  return target;
}

void HoldTarget(CRefTarget* target) {
  if (target) target->AddUndoHold();
}

void ReleaseTarget(CRefTarget* target) {
  CRefTarget::ReleaseUndoHold(target);
}

// Holds balance only if the chunk's written targets stay the same until ReleaseChunkTargets walks
// them again.
void HoldChunkTargets(const CChunk& chunk) {
  for (CRefTarget* target : chunk.GetWrittenTargets()) target->AddUndoHold();
}

void ReleaseChunkTargets(const CChunk& chunk) {
  for (CRefTarget* target : chunk.GetWrittenTargets()) CRefTarget::ReleaseUndoHold(target);
}

void FreeRecordChunk(CChunk* chunk) {
  if (!chunk) return;
  // Must come before Free, since the list of targets is read from the chunk.
  ReleaseChunkTargets(*chunk);
  CChunk::Free(chunk);
}
