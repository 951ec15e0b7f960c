// The key selections a selection manager keeps: the one of the current animation stack and those
// of its tracks.

#include "app/selection/SelectionManager.h"

#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackSelection.h"

void CSelectionManager::RegisterStackSelection(CAnimStackSelection* stackSelection) {
  _stackSelection.Assign(stackSelection);
}

CAnimStackSelection* CSelectionManager::GetStackSelection() const {
  return _stackSelection.Get();
}

void CSelectionManager::RegisterTrackSelection(CAnimTrackSelection* trackSelection) {
  if (_trackSelections.IndexOf(trackSelection) < 0)
    _trackSelections.Insert(_trackSelections.GetCount(), trackSelection);
}
