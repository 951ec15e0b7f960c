/*
 * Registers the FBX export bit mask and works out the flags in force. Flags combines the stored
 * mask with two process-wide override masks, which a CFlagsOverride sets when built and zeroes
 * when destroyed.
 */
#include "app/preferences/ExportPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

#include <atomic>

POM_DATA_OBJECT_CLASS(CExportPreferences, CPreferenceNode, "ExportPreferences", 0, "");
POM_MEMBER(CExportPreferences, ExportFlags, _exportFlags, 0);
POM_PREFERENCE_NODE(CExportPreferences, 1.1f);

namespace {
constexpr int kExportPreferencesText = 415;  // "FBX Export preferences"
// The bits of the living override; the export reads them on the command worker while the thread
// that set them waits.
std::atomic<uint32_t> s_overrideSet{0};
std::atomic<uint32_t> s_overrideCleared{0};
}  // namespace

// DefaultFlags replaces the header's 0: 0x55 is BakeAnimations, EmbedMedia, CharacterNodeAsDummy
// and NoCameraTargets.
CExportPreferences::CExportPreferences()
    : CPreferenceNode(CLocalString(kExportPreferencesText)), _exportFlags(DefaultFlags) {}

CExportPreferences::~CExportPreferences() = default;

CExportPreferences* CExportPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CExportPreferences>();
}

uint32_t CExportPreferences::Flags() {
  const CExportPreferences* node = Find();
  const uint32_t stored = node ? node->GetExportFlags() : DefaultFlags;
  // Clearing comes last, so a bit in both masks ends up off. Stored 0x3 with set 0x4 and cleared
  // 0x2 gives 0x7, then 0x5.
  return (stored | s_overrideSet.load()) & ~s_overrideCleared.load();
}

CExportPreferences::CFlagsOverride::CFlagsOverride(uint32_t set, uint32_t cleared) {
  s_overrideSet = set;
  s_overrideCleared = cleared;
}

CExportPreferences::CFlagsOverride::~CFlagsOverride() {
  // Zeroes the masks instead of restoring earlier ones, so an inner override would end an outer
  // one too.
  s_overrideSet = 0;
  s_overrideCleared = 0;
}
