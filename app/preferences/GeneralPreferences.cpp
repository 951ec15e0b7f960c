/*
 * Registers the general preferences and reacts when two of them change. A change of the
 * skip-update flag records the server's current version next to it, and a change of the autosave
 * interval is passed on through a hook. Other members are only stored.
 */
#include "app/preferences/GeneralPreferences.h"

#include "app/preferences/PreferencesHooks.h"
#include "app/services/HttpRequesterPomelia.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CGeneralPreferences, CPreferenceNode, "GeneralPreferences", 0, "");
POM_MEMBER(CGeneralPreferences, RotateAroundSelection, _rotateAroundSelection, 0);
POM_MEMBER(CGeneralPreferences, PlayAnimMode, _playAnimMode, 0);
POM_MEMBER(CGeneralPreferences, SkipWelcomeWindow, _skipWelcomeWindow, 0);
POM_MEMBER(CGeneralPreferences, SkipUpdateWindow, _skipUpdateWindow, 0);
POM_MEMBER(CGeneralPreferences, ServerYearVersionNumberWhenUserCheckedSkipUpdateWindow, _serverYear, 0);
POM_MEMBER(CGeneralPreferences, ServerPackageVersionNumberWhenUserCheckedSkipUpdateWindow, _serverPackage, 0);
POM_MEMBER(CGeneralPreferences, ServerMinorVersionNumberWhenUserCheckedSkipUpdateWindow, _serverMinor, 0);
POM_MEMBER(CGeneralPreferences, AutoCheckUpdates, _autoCheckUpdates, 0);
POM_MEMBER(CGeneralPreferences, AutoSaveTime, _autoSaveTime, 0);
POM_MEMBER(CGeneralPreferences, PreferredPaths, _preferredPaths, 0);
POM_MEMBER(CGeneralPreferences, PomeliaUsageWitness, _pomeliaUsageWitness, 0);
POM_MEMBER(CGeneralPreferences, UndoStackMaxSize, _undoStackMaxSize, 0);
POM_MEMBER(CGeneralPreferences, SkipUserDataConsentMsgBox, _skipUserDataConsentMsgBox, 0);
POM_MEMBER(CGeneralPreferences, ReverseRMBZoomView, _reverseRMBZoomView, 0);
POM_MEMBER(CGeneralPreferences, SupprButtonDeletekeyInAnimMode, _supprButtonDeletekeyInAnimMode, 0);
POM_MEMBER(CGeneralPreferences, DeselectByClickingEmptySpace, _deselectByClickingEmptySpace, 0);
POM_PREFERENCE_NODE(CGeneralPreferences, 2.f);

CGeneralPreferences::CGeneralPreferences() : CPreferenceNode(CLocalString(417)) {}

CGeneralPreferences::~CGeneralPreferences() = default;

void CGeneralPreferences::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CPreferenceNode::OnMemberChanged(name, oldValue);
  // Runs on a change in either direction, so clearing the flag also contacts the server and
  // records its version.
  if (name == __SkipUpdateWindow) {
    int year = 0;
    int package = 0;
    int minor = 0;
    CHttpRequesterPomelia requester;
    // The numbers are used as soon as this returns. On failure the early return keeps the three
    // recorded values together as they were, instead of overwriting them with zeros.
    if (!requester.RetrieveServerVersionNumber(year, package, minor)) return;
    // These writes go through the member atoms, not the fields. Should they lead back into this
    // method, their names match neither branch, so no second request starts.
    SetMemberValue(this, __ServerYearVersionNumberWhenUserCheckedSkipUpdateWindow, year);
    SetMemberValue(this, __ServerPackageVersionNumberWhenUserCheckedSkipUpdateWindow, package);
    SetMemberValue(this, __ServerMinorVersionNumberWhenUserCheckedSkipUpdateWindow, minor);
  } else if (name == __AutoSaveTime) {
    // Must come before the hook call, which reads the _autoSaveTime field directly.
    DoUpdateMemberValue(__AutoSaveTime);
    // The hook may be unset; the interval is then stored without being handed on.
    if (auto set = PreferencesHooks().setAutosaveTime) set(_autoSaveTime);
  }
}
