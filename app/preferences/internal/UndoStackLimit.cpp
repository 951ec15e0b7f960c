// The undo histories keep at most the general preference "UndoStackMaxSize" steps per document.
// The object model reads the limit through the source installed here, each time it trims a history.
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/UndoRedoManager.h"

namespace {

uint32_t UndoStackMaxSizeFromPreferences() {
  // The application loads its preferences at start-up; before that (and in programs without them)
  // the default applies.
  CPreferences* preferences = CPreferences::GetOrNot();
  CGeneralPreferences* general = preferences ? preferences->GetPrefNode<CGeneralPreferences>() : nullptr;
  if (!general) return CUndoRedoManager::DefaultUndoStackMaxSize;
  general->DoUpdateMemberValue(CGeneralPreferences::__UndoStackMaxSize);
  return general->GetUndoStackMaxSize();
}

// Records a function pointer only: safe in any order of static initialisation.
const bool s_undoStackLimitInstalled = [] {
  CUndoRedoManager::SetUndoStackMaxSizeSource(&UndoStackMaxSizeFromPreferences);
  return true;
}();

}  // namespace
