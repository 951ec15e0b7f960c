#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QString>

#include <cstdint>
#include <vector>

class CAnimStack;

// The Stacker's key creation: parameters the layer (`CAnimStack*`) and the layer kind's creation
// data (`QString`, empty for keyed layers). On a key (the current time on an entry) the key is
// duplicated right after itself, one gap later (10 frames after the first key), the later entries
// following; between keys a key is inserted at the current time with the values the layer shows
// there. The new key is the only selected one. Run without parameters (button, key K) it acts on
// the current layer in the animation context, after the layer kind agreed (an audio layer may ask
// for its clip).
class CActionStackerCreateKey : public CUserAction {
  POM_USER_ACTION(CActionStackerCreateKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  static bool CanSelfExec();
  static void SelfExec();

  // The command: the key, then the parent spaces of a key inserted between keys.
  static void PublicExecute(CAnimStack* stack, const QString& data);
  // The key alone, and the layer kind's post-processing.
  static void CreateKeyFromAStack(CAnimStack* stack, const QString& data);
};

// The Stacker's key deletion: parameter the layer (`CAnimStack*`). Its selected keys go (never the
// closing entry) and the holes close: a keyed layer's later keys move earlier by the gap each
// deleted key had before it, an audio layer's by the deleted clips' lengths. A layer always keeps
// a key; an audio layer whose clips all go is erased. A layer without key selection is unchanged.
class CActionStackerDeleteKey : public CUserAction {
  POM_USER_ACTION(CActionStackerDeleteKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  static bool CanSelfExec();
  static void SelfExec();

  static void PublicExecute(CAnimStack* stack);
};

namespace stackerkeys {

// The times of the entries left by a deletion. `times` are the n entry times (ascending, the last
// closing the layer), `deleted` one byte per entry (the last byte is ignored: the closing entry
// stays). `closeByLength`: a deleted key's own length (to the next entry) is taken out of the later
// entries; otherwise each remaining entry keeps the gap it had before it, the first one the old
// first time (the closing entry alone: its gap counted from 0). `currentIndex` receives the index,
// among the remaining entries, that the current time follows (-1 when no entry lay at `current`).
// False, nothing written, unless `deleted` has one byte per entry.
bool PlanKeyDeletion(const std::vector<int32_t>& times, const std::vector<uint8_t>& deleted, int32_t current,
                     bool closeByLength, std::vector<int32_t>& remaining, int& currentIndex);

}  // namespace stackerkeys
