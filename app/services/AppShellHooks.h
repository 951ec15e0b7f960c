#pragma once

#include <cstdint>

class CAudioEntry;
class CCustomControlGL;
class CRenderControl;
class QString;
class QWidget;

// Services that the application object and the main window reach through a slot rather than a
// direct call: those of subsystems built above the shell (audio, the online services, the
// welcome and update dialogs, the render engine's preferences) and those that the
// GL host or the dialog manager call from below the shell. The OpenGL host, the interface's
// message boxes and the dialog manager are called directly. Each service is a function pointer that the
// owning subsystem installs during static initialisation or at start-up, before the application object is
// built. Every hook may be left null; the application then does what a program without that subsystem needs
// (documented per hook).
//
// `host` is always the main window's OpenGL host.
struct CAppShellHooks {
  // Render engine.

  // The render engine's interface resource scale level: 0 normal, 1 one and a half, 2 double.
  // Unset: 0.
  int (*resourceScaleLevel)() = nullptr;
  // The rendering preference "PerformancesUserChoice" (0, 1 or 2: 1, 4 or 8 samples). Unset: -1,
  // which leaves the caller's sample count.
  int (*performancesUserChoice)() = nullptr;

  // Interface toolkit and dialogs.

  // The update message on the interface's root control (Download and Cancel, the check box bound
  // to "SkipUpdateWindow"); not modal. Unset: a Qt message box with the same choices.
  void (*showUpdateMessage)() = nullptr;
  // Binds the property-page descriptions to their classes. Unset: nothing.
  void (*initInterfaceInformation)() = nullptr;
  // Opens the welcome dialog on the interface's root control, centred on the main window in both
  // interface contexts, and gives it the keyboard focus. Unset: nothing.
  void (*openWelcomeDialog)(CCustomControlGL* host) = nullptr;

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
