#pragma once
// The ordered list of keyboard shortcuts as the shortcut subsystem keeps it: one entry per
// binding, with the key combination code (key x 128, + 4 Alt, + 2 Control, + 1 Shift; 0 for a
// command without a key), the name of the command it runs and the key's display text. Buttons read
// it for their tooltips. Empty until the shortcut subsystem fills it. GUI thread only.

#include "objectmodel/Atom.h"

#include <QString>

#include <vector>

struct CShortcutInfo {
  unsigned keyCode = 0;
  CAtom action;
  QString keyText;
};

std::vector<CShortcutInfo>& UiShortcutList();

// The display text of the first entry of `list`, in list order, that runs `action` and has a key
// code other than 0; false (and `text` untouched) when there is none.
bool FindShortcutText(const std::vector<CShortcutInfo>& list, const CAtom& action, QString& text);
