#include "app/preferences/RenderingPreferences.h"

#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CRenderingPreferences, CPreferenceNode, "RenderingPreferences", 0, "");
POM_MEMBER(CRenderingPreferences, PerformancesUserChoice, _performancesUserChoice, 0);
POM_PREFERENCE_NODE(CRenderingPreferences, 3.7f);

namespace {

// The GL host and the application's sample count read the choice through the shell's slot.
const bool s_installed = [] {
  AppShellHooks().performancesUserChoice = &CRenderingPreferences::ReadPerformancesUserChoice;
  return true;
}();

}  // namespace

CRenderingPreferences::CRenderingPreferences() : CPreferenceNode(CLocalString(424)) {}

CRenderingPreferences::~CRenderingPreferences() = default;

int CRenderingPreferences::ReadPerformancesUserChoice() {
  // Making a frame buffer never loads the preferences file: without a loaded document the default
  // choice holds.
  CPreferences* preferences = CPreferences::GetOrNot();
  auto* node =
      preferences && preferences->GetDocument() ? preferences->GetPrefNode<CRenderingPreferences>() : nullptr;
  if (!node) return 2;
  node->DoUpdateMemberValue(__PerformancesUserChoice);
  return node->GetPerformancesUserChoice();
}
