#pragma once
// The keyboard bindings of the application: a stored table from key combination codes to command
// names ("ShortCutMap"), the built-in default bindings, the catalogue of bindable commands (their
// category, description and the interface contexts in which their key works), the names of the
// keys and the text of a combination, and the shortcut rows that the shortcut editor lists and
// that buttons read for their tooltips. The node is not kept in the preferences document: it is
// the only child of the shortcut file's root, owned by CShortCutManager. GUI thread only.
//
// Key combination code: key x 128 (Qt's key value), + 1 Shift, + 2 Control (shown "CMD"), + 4 Alt;
// 0 means no key. Command mode: 0 rigging context only, 1 animation context only, 2 both.

#include "app/preferences/PreferenceNode.h"
#include "menus/ShortcutInfo.h"
#include "objectmodel/MemberAtom.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class CShortCutPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CShortCutPreferences)

 public:
  using KeyMap = std::map<uint32_t, CAtom>;
  static CMemberStructAtom<KeyMap> __ShortCutMap;

  static constexpr unsigned PageText = 426;  // "Shortcut Manager"
  static constexpr unsigned NoKeyText = 1450;
  // The fixed keys "+" and "-" (keypad and main keyboard alike) and the commands they run.
  static constexpr uint32_t PlusCode = 0x2Bu * 128u;
  static constexpr uint32_t MinusCode = 0x2Du * 128u;
  static const char* const PlusAction;
  static const char* const MinusAction;

  // One default binding and one catalogue row.
  struct DefaultBinding {
    uint32_t code;
    const char* action;
  };
  struct CatalogueRow {
    const char* action;
    int32_t category;
    uint32_t description;
    int32_t mode;
  };
  // The 75 default bindings in table order, and the 145 catalogued commands.
  static const std::vector<DefaultBinding>& DefaultBindings();
  static const std::vector<CatalogueRow>& Catalogue();

  // Fills the key names and the catalogue, binds the defaults and builds one row per catalogued
  // command.
  CShortCutPreferences();
  ~CShortCutPreferences() override;
  CShortCutPreferences(const CShortCutPreferences&) = delete;
  CShortCutPreferences& operator=(const CShortCutPreferences&) = delete;

  const KeyMap& GetShortCutMap() const { return _shortCutMap; }
  // The rows in display order (owned by this node).
  std::vector<CShortcutInfo*>& GetShortcutsInfo() { return _shortcutsInfo; }

  // map[code] = action through a member accessor; other codes of the action stay.
  void SetShortcut(uint32_t code, const CAtom& action);
  // Empties the map and binds the 75 defaults.
  void SetDefaultShortcuts();
  // Binds "+" and "-" to their commands (mode 2), leaving the other codes as they are.
  void BindFixedKeys();
  // Fills `info` with the default binding of `action`, leaving the map as it was; without a default
  // only info.Hardcoded is set to true.
  void GetDefaultShortcut(CAtom action, CShortcutInfo& info);
  // Writes the rows back into the map: each row that is not hard-coded moves its command from the
  // code it showed (the command's lowest code) to the row's code; other codes of the command, the
  // codes of commands without a row ("+", "-", uncatalogued commands) stay, and code 0 is never
  // bound.
  void SetShortcutsFromInfo();
  // Whether `action` may run from its key in interface context `context` (0 rigging, 1 animation);
  // an uncatalogued command counts as mode 0. The one-argument form asks the dialog manager for the
  // current context (0 without one).
  bool IsInTheRightMode(const CAtom& action, int context);
  bool IsInTheRightMode(const CAtom& action);
  // The mode of `action`, 0 when it is not catalogued.
  int ModeOf(const CAtom& action) const;
  // Converts the codes of a file written before 19.2.1.0 (key x 65536 + modifiers) to the current
  // layout; of two old codes that give one new code the higher keeps it.
  void TranslateShortcutMap16To7BitsOffset_AC_To_V2000();
  static uint32_t TranslateOldCode(uint32_t oldCode);

  static void LoadKeysNames();
  void PopulateDescriptions();
  // The text of a key combination ("CMD + SHIFT + Z", "NUMPAD9", "No key"), also stored in
  // KeyCombinationsDescriptions.
  static QString DescribeKey(uint32_t code);
  // The cached text of `code`, described first when there is none.
  static QString KeyText(uint32_t code);
  void CreateShortcutInfo();
  // Appends the ten informational rows, binds "+" and "-" and sorts the rows by category text, then
  // description text.
  void AddHardcodedShortcutInfo();
  // Aligns the rows with a map read from the shortcut file: each assignable row takes its command's
  // lowest code, else its default code when that code is free (the binding is added), else no key.
  void RecomputeShortcutInfo();

  static std::map<int, QString> VkKeysNames;
  static std::map<uint32_t, QString> KeyCombinationsDescriptions;

 private:
  void ClearRows();
  CShortcutInfo* NewRow(uint32_t code, const CAtom& action);

  std::vector<CShortcutInfo*> _shortcutsInfo;
  std::map<CAtom, uint32_t> _actionsDescriptions;
  std::map<int32_t, uint32_t> _categoriesDescriptions;
  std::map<CAtom, int32_t> _actionsCategories;
  std::map<CAtom, int32_t> _actionsModes;
  KeyMap _shortCutMap;
};
