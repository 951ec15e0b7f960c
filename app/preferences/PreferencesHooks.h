#pragma once

// Services of higher subsystems that the preferences call. Each service is a function pointer that the owning
// subsystem installs at start-up, before the preferences are first read. Every hook may be left null; the
// preferences then do what a program without that subsystem needs (documented per hook).
struct CPreferencesHooks {
  // Run once at the end of loading the preferences document: the shortcut manager loads the
  // shortcut file, which holds the shortcut preferences. Unset: nothing.
  void (*loadShortcuts)() = nullptr;
  // Run once after loadShortcuts: the dialog manager creates the missing dialog positions of its
  // default layouts (and erases those of files too old to keep them). Unset: nothing.
  void (*initDialogPositions)() = nullptr;
  // The autosave interval changed to `minutes` (0: no autosave timer). Unset: nothing.
  void (*setAutosaveTime)(unsigned minutes) = nullptr;
  // The transform mode (GetCurrentTransformMode(false), 1 to 6) of the current character of the
  // dialogs; 0 without one. Unset: 0 (the Spinner's pivot switch then reads off).
  int (*currentCharacterTransformMode)() = nullptr;
};

// The installed hooks (a plain global; no lock: installed once at start-up on the GUI thread).
CPreferencesHooks& PreferencesHooks();
