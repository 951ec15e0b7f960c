/*
 * Keeps one shortcut list, built on first use, and searches a given list front to back, passing
 * over keyless entries.
 */
#include "ui/lists/ShortcutList.h"

std::vector<CShortcutInfo>& UiShortcutList() {
  static std::vector<CShortcutInfo> list;
  return list;
}

bool FindShortcutText(const std::vector<CShortcutInfo>& list, const CAtom& action, QString& text) {
  for (const CShortcutInfo& entry : list) {
    if (entry.keyCode != 0 && entry.action == action) {
      text = entry.keyText;
      return true;
    }
  }
  return false;
}
