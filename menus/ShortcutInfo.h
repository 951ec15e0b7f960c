#pragma once
// One row of the shortcut list: a bindable command, its key combination and the texts the shortcut
// editor and the buttons' tooltips show.

#include "objectmodel/Atom.h"

#include <QString>

#include <cstdint>

struct CShortcutInfo {
  // Key combination code: key x 128, + 4 Alt, + 2 Control, + 1 Shift; 0 for no key.
  uint32_t KeyCode = 0;
  // The registered name of the command; null on the informational rows.
  CAtom Action;
  // Category code (0 to 20).
  int32_t Category = 0;
  // The key combination as text ("No key" when the code is 0).
  QString KeyDescription;
  // Text identifiers of what the command does and of its category's name.
  uint32_t Description = 0;
  uint32_t CategoryDescription = 0;
  // False on a row whose key the user may neither change nor give to another command.
  bool Assignable = true;
  // True on a row that is never written back to the key map; GetDefaultShortcut also sets it to
  // report that a command has no default key.
  bool Hardcoded = false;
};
