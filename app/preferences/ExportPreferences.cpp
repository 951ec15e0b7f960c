#include "app/preferences/ExportPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CExportPreferences, CPreferenceNode, "ExportPreferences", 0, "");
POM_MEMBER(CExportPreferences, ExportFlags, _exportFlags, 0);
POM_PREFERENCE_NODE(CExportPreferences, 1.1f);

namespace {
constexpr int kExportPreferencesText = 415;  // "FBX Export preferences"
}  // namespace

CExportPreferences::CExportPreferences()
    : CPreferenceNode(CLocalString(kExportPreferencesText)), _exportFlags(DefaultFlags) {}

CExportPreferences::~CExportPreferences() = default;

CExportPreferences* CExportPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CExportPreferences>();
}

uint32_t CExportPreferences::Flags() {
  const CExportPreferences* node = Find();
  return node ? node->GetExportFlags() : DefaultFlags;
}
