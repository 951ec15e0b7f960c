#pragma once
// Services of higher subsystems that the control tree calls: the keyboard shortcuts and the
// curve-board toggle. Every hook may be left null; the documented fallback then applies.

#include "objectmodel/Atom.h"

#include <QString>

struct CUiHooks {
  // The command bound to `key` (Qt's key value) held with `modifiers` (1 Shift, 2 Control, 4 Alt),
  // or the null atom when nothing is bound or the command does not apply in the current interface
  // context. A fresh press (not `autoRepeat`) also ends the held-key commands. Unset: no key runs a
  // command.
  CAtom (*shortcutAction)(int key, bool autoRepeat, unsigned modifiers) = nullptr;
  // The key text of the first shortcut row that runs `action` with a key; false (and `text`
  // untouched) when there is none. Unset: false (tooltips show no key).
  bool (*shortcutKeyText)(const CAtom& action, QString& text) = nullptr;
  // Toggles the curve board of the current scene when the animation context allows it. Unset:
  // nothing.
  void (*toggleCurveboard)() = nullptr;
};

CUiHooks& UiHooks();
