#pragma once
// Services of higher subsystems that the control tree calls: the keyboard shortcut table, the
// curve-board toggle, and (for tests and hosts without the action manager) running commands.
// Every hook may be left null; the documented fallback then applies.

#include "objectmodel/Atom.h"

#include <map>

struct CUiHooks {
  // The command bound to `key` with the modifiers held now, or the null atom when nothing is bound
  // or the command does not apply in the current mode. Unset: the in-memory key map below.
  CAtom (*shortcutAction)(int key, bool autoRepeat) = nullptr;
  // Whether the command is registered, and its registration flags. Unset: the action manager's
  // registry.
  bool (*actionFlags)(const CAtom& name, unsigned& flags) = nullptr;
  // Closes the previous command and runs `name` by itself. Unset: the action manager's
  // AfterMessage and ExecuteActionSelf.
  void (*runCommand)(const CAtom& name) = nullptr;
  // Toggles the curve board of the current scene when the animation context allows it. Unset:
  // nothing.
  void (*toggleCurveboard)() = nullptr;
  // Acts on the main window: 319 close, 320 toggle full screen, 321 minimise. Unset: the
  // application's main window when the application object is the program's own.
  void (*mainWindowCommand)(unsigned id) = nullptr;
};

CUiHooks& UiHooks();

// Key code to command name, the shortcut table used until the shortcut subsystem installs its own.
std::map<int, CAtom>& UiKeyMap();
