#pragma once

#include <cstdint>

class CAudioEntry;
class CCustomControlGL;
class CRenderControl;
class QString;

// Services of higher subsystems that the application object and the main window call: the OpenGL
// host and render engine, the interface toolkit's message boxes and dialogs, audio and the online
// services. Each service is a function pointer that the owning subsystem installs during static
// initialisation or at start-up, before the application object is built. Every hook may be left
// null; the application then does what a program without that subsystem needs (documented per
// hook), which is also what the tests of the application core rely on.
//
// `host` is always the OpenGL host widget that createGLHost returned.
struct CAppShellHooks {
  // OpenGL host and render engine.

  // Creates the OpenGL host widget without a parent; the main window takes
  // ownership. The widget has a signal loaded(), emitted once its OpenGL context is initialised.
  // Unset: the window has no host, and start-up never reaches its post-initialisation by itself.
  CCustomControlGL* (*createGLHost)() = nullptr;
  // The host's own set-up, once the main window exists and before it is shown. Unset: nothing.
  void (*initGLHost)(CCustomControlGL* host) = nullptr;
  // Tears the interface down before the host is deleted (at exit). Unset: nothing.
  void (*deInitGLHost)(CCustomControlGL* host) = nullptr;
  // Tells the host whether the main window is maximised. Unset: nothing.
  void (*mainWindowMaximized)(CCustomControlGL* host, bool maximized) = nullptr;
  // The host's idle step; true when it still has work (then the idle tick does nothing more).
  // Unset: false.
  bool (*onIdle)(CCustomControlGL* host) = nullptr;
  // The host's playback mode, 0 when no animation plays. Unset: 0.
  int (*playMode)(CCustomControlGL* host) = nullptr;
  // A synthetic mouse move at the current cursor position. Unset: nothing.
  void (*sendFakeMouseEvent)(CCustomControlGL* host) = nullptr;
  // Sets the widget cursor to the host's current cursor. Unset: nothing.
  void (*refreshCursor)(CCustomControlGL* host) = nullptr;
  // Creates a timer of `interval` ms for the interface control `control` and tells the control at
  // once. Unset: nothing.
  void (*createControlTimer)(CCustomControlGL* host, CRenderControl* control, unsigned interval) = nullptr;
  // Makes the host's OpenGL context current (true) or releases it (false). Unset: nothing.
  void (*makeCurrent)(CCustomControlGL* host, bool current) = nullptr;
  // The render engine's interface resource scale level: 0 normal, 1 one and a half, 2 double.
  // Unset: 0.
  int (*resourceScaleLevel)() = nullptr;
  // The description of the graphics renderer. Unset: empty.
  QString (*hardwareInfo)() = nullptr;
  // The rendering preference "PerformancesUserChoice" (0, 1 or 2: 1, 4 or 8 samples). Unset: -1,
  // which leaves the caller's sample count.
  int (*performancesUserChoice)() = nullptr;

  // Interface toolkit and dialogs.

  // A message box on the interface's root control: `text`, `flags` (1: no Cancel button), the
  // OK-button caption text identifier (0: the default caption) and whether it is modal. It is
  // shown and returns at once. Unset: a Qt message box over the main window.
  void (*showMessageBox)(const QString& text, unsigned flags, uint32_t okCaption, bool modal) = nullptr;
  // The update message on the interface's root control (Download and Cancel, the check box bound
  // to "SkipUpdateWindow"); not modal. Unset: a Qt message box with the same choices.
  void (*showUpdateMessage)() = nullptr;
  // Binds the property-page descriptions to their classes. Unset: nothing.
  void (*initInterfaceInformation)() = nullptr;
  // Re-applies the saved dialog positions when the main window was resized. Unset: nothing.
  void (*updateDialogPositions)() = nullptr;
  // Opens the welcome dialog on the interface's root control, centred on the main window in both
  // interface contexts, and gives it the keyboard focus. Unset: nothing.
  void (*openWelcomeDialog)(CCustomControlGL* host) = nullptr;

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
  // The data-consent message box on the interface's root control. Unset: nothing.
  void (*showDataConsentMessage)() = nullptr;
};

// The installed hooks (a plain global, no lock: installed before the application object is built,
// read on the GUI thread).
CAppShellHooks& AppShellHooks();
