/*
 * Registers a preference node with four saved values and, once a file has loaded, copies its joint
 * limit into the CSkinWorkshopPreferences child of the same document if the file's version calls
 * for it.
 */
#include "skinning/SkinningPreferences.h"

#include "app/preferences/SkinWorkshopPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"

POM_DATA_OBJECT_CLASS(CSkinningPreferences, CPreferenceNode, "SkinningPreferences", 0, "");
POM_MEMBER(CSkinningPreferences, NbMaxJoints, _nbMaxJoints, 0);
POM_MEMBER(CSkinningPreferences, FallOff, _fallOff, 0);
POM_MEMBER(CSkinningPreferences, IgnoreLeaves, _ignoreLeaves, 0);
POM_MEMBER(CSkinningPreferences, UseHierarchy, _useHierarchy, 0);
POM_PREFERENCE_NODE(CSkinningPreferences, 6.0f);

namespace {

constexpr int kSkinningPreferencesText = 428;  // "Skinning preferences"

}  // namespace

CSkinningPreferences::CSkinningPreferences() : CPreferenceNode(CLocalString(kSkinningPreferencesText)) {}

CSkinningPreferences::~CSkinningPreferences() = default;

void CSkinningPreferences::OnFileLoaded() {
  CPreferenceNode::OnFileLoaded();
  const CFileObject* document = GetFileRoot();
  if (!document || !document->VersionNumberIsStrictlyPreviousTo(-1, 3, 9, 9)) return;
  auto* workshop =
      static_cast<CSkinWorkshopPreferences*>(document->GetChild(CSkinWorkshopPreferences::ClassReg()));
  if (workshop) SetMemberValue(workshop, CSkinWorkshopPreferences::__NbMaxJoints, _nbMaxJoints);
}
