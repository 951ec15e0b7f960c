#pragma once

#include <cstdint>

class CAudioEntry;
class CCustomControlGL;
class CRenderControl;
class QString;
class QWidget;

// Services that the application object and the main window reach through a slot rather than a
// direct call: those of subsystems not built yet (audio, the online services), and those of the
// application object and the main window that the render engine, the interface toolkit and its GL
// host call from below the program. Each service is a function pointer that the owning subsystem
// installs during static initialisation or at start-up, before the application object is built.
// Every hook may be left null; the application then does what a program without that subsystem
// needs (documented per hook).
struct CAppShellHooks {
  // Audio: computes the waveform texture of `entry` on the GUI thread and wakes the thread that
  // waits for it. Unset: nothing.
  void (*computeAudioTexture)(CAudioEntry* entry) = nullptr;

  // The application object and the main window, for the render engine, the interface toolkit and
  // its GL host below the program. The program installs these at static initialisation.

  // True while the application object exists. Unset: false.
  bool (*applicationExists)() = nullptr;
  // Shows `message` over the main window and makes the program quit. Unset or without an
  // application object: nothing.
  void (*killApplication)(const QString& message) = nullptr;
  // The main window, null without an application object or before it is made. Unset: null.
  QWidget* (*mainWindow)() = nullptr;
  // The main window's OpenGL host, null without a main window. Unset: null.
  CCustomControlGL* (*mainGLHost)() = nullptr;
  // Switches the main window between full screen and its normal size. Unset or without a main
  // window: nothing.
  void (*toggleFullScreen)() = nullptr;
  // Requests of any thread that the main window carries to the GUI thread: a control timer of `ms`
  // milliseconds, a cursor refresh and a synthetic mouse move. Each returns false, having done
  // nothing, without a main window. Unset: false.
  bool (*setTimerFromThread)(CRenderControl* control, unsigned ms) = nullptr;
  bool (*refreshCursorFromThread)() = nullptr;
  bool (*sendFakeMouseMoveFromThread)() = nullptr;
  // Sets `samples` to the multisample count of "PerformancesUserChoice" (within the OpenGL limit);
  // leaves it without an application object. Unset: leaves it.
  void (*performanceSamples)(int& samples) = nullptr;

  // The update check asked for by the user (the help menu's "Check for updates"): tells of a newer
  // version, an up-to-date program or a failure. Unset: nothing.
  void (*checkForUpdates)() = nullptr;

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

// Fatal message and quit through the application object (killApplication). Without the application
// object (tool programs, tests) the message only goes to the Qt warning stream.
void KillApp(const QString& message);
