#include "app/actions/FileWritingActions.h"

#include <set>

namespace {

// Filled during static initialisation, read on the GUI thread afterwards.
std::set<const CUserActionInfoBase*>& Registrations() {
  static std::set<const CUserActionInfoBase*> registrations;
  return registrations;
}

}  // namespace

bool RegisterFileWritingAction(const CUserActionInfoBase& info) {
  Registrations().insert(&info);
  return true;
}

bool IsFileWritingAction(const CUserActionInfoBase& info) {
  return Registrations().count(&info) != 0;
}
