#pragma once

#include <cstdint>

class CAudioEntry;
class QString;

// Services of subsystems that the application object and the main window reach through a slot
// rather than a direct call: audio and the online services. Each
// service is a function pointer that the owning subsystem installs during static initialisation or at
// start-up, before the application object is built. Every hook may be left null; the application then
// does what a program without that subsystem needs (documented per hook).
struct CAppShellHooks {
  // Audio: computes the waveform texture of `entry` on the GUI thread and wakes the thread that
  // waits for it. Unset: nothing.
  void (*computeAudioTexture)(CAudioEntry* entry) = nullptr;

  // Online services.

  // Installs the crash handler writing into `crashFolder` when the user consented to crash reports,
  // and gives it the main window's native id. Unset: nothing.
  void (*initCrashHandler)(const QString& crashFolder, uint64_t windowId) = nullptr;
  // The analytics client's start: configuration file at `configPath`, user identifier read or
  // created, machine description sent. Unset: nothing.
  void (*startAnalytics)(const QString& configPath) = nullptr;
  // Sends the report of a crash of the previous run; true when it was sent (the crash marker is
  // then removed). Unset: the marker stays.
  bool (*sendCrashReport)() = nullptr;
};

// The installed hooks (a plain global, no lock: installed before the application object is built,
// read on the GUI thread).
CAppShellHooks& AppShellHooks();
