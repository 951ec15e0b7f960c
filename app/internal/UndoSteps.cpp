#include "app/internal/UndoSteps.h"

#include "objectmodel/UndoRedoManager.h"

namespace undosteps {

// The history of steps is not there yet: nothing is ever recorded as a step.
bool FinalizeAction(const CAtom&, unsigned) {
  return false;
}

void UndoCurrent(CFileObject*) {}

void NotifyMemberChanges(CFileObject*) {}

}  // namespace undosteps
