#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The FBX export options, one bit mask ("ExportFlags"). The export settings dialog and the
// preferences page show one check box per bit.
class CExportPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CExportPreferences)

 public:
  // "ExportFlags" bits.
  enum : uint32_t {
    BakeAnimations = 0x1,
    AsciiFormat = 0x2,
    EmbedMedia = 0x4,
    NoAnimations = 0x8,
    CharacterNodeAsDummy = 0x10,
    OneFilePerAnimation = 0x20,
    NoCameraTargets = 0x40,  // shown inverted: "Export camera targets"
    OneFilePerCharacter = 0x80,
    UnitScale = 0x100,  // no check box: every exported scale is 1
  };
  static constexpr uint32_t DefaultFlags = 0x55;

  static CMemberStructAtom<uint32_t> __ExportFlags;

  CExportPreferences();
  ~CExportPreferences() override;

  uint32_t GetExportFlags() const { return _exportFlags; }

  // The first export node of the preferences document (loaded on first use), or null.
  static CExportPreferences* Find();
  // "ExportFlags" of that node; the defaults without one. While a CFlagsOverride lives, its bits
  // are added and removed.
  static uint32_t Flags();

  // Makes Flags() add `set` and remove `cleared` for the override's life, without touching the
  // stored preferences: an export that needs one fixed file form (the model upload writes one
  // binary file with its media embedded) whatever the user chose. Overrides do not nest.
  class CFlagsOverride {
   public:
    CFlagsOverride(uint32_t set, uint32_t cleared);
    ~CFlagsOverride();
    CFlagsOverride(const CFlagsOverride&) = delete;
    CFlagsOverride& operator=(const CFlagsOverride&) = delete;
  };

 private:
  uint32_t _exportFlags = 0;
};
