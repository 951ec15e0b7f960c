#pragma once

class CChunk;
class CDataObject;
class CRefTarget;

// Holds that undo records put on the reference targets they name. A record, or a value kept in a
// record, may name a target whose object is destroyed (erased, or removed by an undo) and whose last
// reference goes away: the hold keeps such a target alive for as long as the record needs it, so
// that undo and redo bind re-created objects and restored references to it.

// The target of `object` (built when it has none) with one hold more; null for a null object.
CRefTarget* HoldTargetOf(CDataObject* object);
// One hold more on `target`, which may be null.
void HoldTarget(CRefTarget* target);
// One hold less on `target` (null allowed); the target is freed when nothing uses it any more.
void ReleaseTarget(CRefTarget* target);
// One hold more, or less, on every target written into `chunk`.
void HoldChunkTargets(const CChunk& chunk);
void ReleaseChunkTargets(const CChunk& chunk);
// Releases the targets of a chunk kept by a record, then returns the chunk to its pool. Null is
// ignored.
void FreeRecordChunk(CChunk* chunk);
