#pragma once
// Services of higher subsystems that the control tree calls: the keyboard shortcut table and the
// curve-board toggle. Every hook may be left null; the documented fallback then applies.

#include "objectmodel/Atom.h"

#include <map>

struct CUiHooks {
  // The command bound to `key` with the modifiers held now, or the null atom when nothing is bound
  // or the command does not apply in the current mode. Unset: the in-memory key map below.
  CAtom (*shortcutAction)(int key, bool autoRepeat) = nullptr;
  // Toggles the curve board of the current scene when the animation context allows it. Unset:
  // nothing.
  void (*toggleCurveboard)() = nullptr;
};

CUiHooks& UiHooks();

// Key code to command name, the shortcut table used until the shortcut subsystem installs its own.
// A key held with Control or Shift is entered combined with Qt's modifier bits
// (Qt::Key_Left | Qt::ControlModifier); a combination without an entry runs the key's own command.
std::map<int, CAtom>& UiKeyMap();
