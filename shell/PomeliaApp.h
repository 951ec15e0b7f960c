#pragma once

#include "shell/SingleApplication.h"

#include <QElapsedTimer>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <memory>

class CWindowDestroyWatch;
class PomeliaWindow;
class SplashScreenDialog;

// The one Qt application object of the program. It drives start-up in three stages: construction
// (shows the splash screen), Init when the splash animation ends (main window and OpenGL host,
// shown maximised), PostInit when the host has its OpenGL context (services, a new document, the
// files named on the command line, welcome and update messages, idle processing on). It runs the
// idle loop, closes the previous command before every event (the event filter), opens files handed
// over by desktop events and by later starts of the program, and shuts everything down in order
// when the event loop ends.
//
// GUI thread only.
class PomeliaApp : public CSingleApplication {
  Q_OBJECT

 public:
  // Milliseconds between the last mouse move or key press and the idle tick, and between ticks.
  static constexpr int IdleInterval = 800;
  // Garbage collection runs at most once per this many milliseconds of idle ticks.
  static constexpr int GarbageCollectionInterval = 10000;
  // A later start of the program hands its file over within this many milliseconds.
  static constexpr int HandOverTimeout = 5000;

  // A process that only hands a file to a running instance (see IsHandOverProcess) neither clears
  // the temporary folder nor shows the splash screen. A second full instance does not clear the
  // temporary folder either: the running instance may be using it.
  PomeliaApp(int& argc, char** argv);
  ~PomeliaApp() override;

  // The application object, or null when the process runs another kind of Qt application (tests).
  static PomeliaApp* Get();

  // True when an instance already runs and a file argument follows the program name: this start
  // only hands the file over.
  bool IsHandOverProcess() const;
  // Sends the first argument, made absolute, to the running instance. On failure this process
  // becomes a full instance of its own (splash screen, then the normal start-up, which opens the
  // file here) and false is returned.
  bool HandOver();

  bool notify(QObject* receiver, QEvent* event) override;

  // Opens the first command-line file with a model suffix; shows "Please open one file at once."
  // when arguments are given but none has one.
  void HandleExeArgs();
  // Pauses or resumes idle processing (the action manager pauses it around a command running on a
  // worker). Resuming starts the idle timer and restarts the garbage-collection clock.
  void setIdlePaused(bool paused);
  bool IsIdlePaused() const { return _idlePaused; }
  bool IsInitialized() const { return _initialized; }

  // Fatal stop: a modal warning box (over the main window when there is one) with `message` as
  // title and text, then the application quits through the event loop and the normal shutdown.
  void Kill(const QString& message);
  // The same stop without the box.
  void MustQuit();

  // The main window; null before Init and after shutdown.
  PomeliaWindow* GetMainWindow() const { return _mainWindow; }
  // Multisample count for the OpenGL host's framebuffers from the rendering preference (1, 4 or 8),
  // capped by the OpenGL limit. Needs the host's context current. Other preference values leave
  // `samples` as the caller set it (before the cap).
  void GetDataFromPerformancesUserChoice(int& samples);
  // Writes the shader compilation errors, if any, and prints the queued log lines.
  void LogShaderErrors();

  // Whether `suffix` names a file that the command line and desktop open events open ("pom" or
  // "fbx", in any case).
  static bool IsCommandLineSuffix(const QString& suffix);
  // Index of the first entry of `arguments` (program path first, not examined) whose suffix is a
  // command-line suffix, or -1.
  static int FindCommandLineFile(const QStringList& arguments);
  // Whether a handed-over `path` may be opened: an existing file (not a folder) with a model suffix.
  static bool IsOpenableHandOver(const QString& path);
  // The splash picture pair for a resource scale level (0, 1, 2); empty names for other levels.
  static void SplashPictures(int scaleLevel, QString& base, QString& lighted);
  // Installs the shell's service that a lower layer reaches through a hook (the idle pause for the
  // action manager). The constructor calls it.
  static void InstallShellServices();
  // Destroys every singleton at exit, in an explicit order: the workspace with its open documents
  // first, then the application's singletons (the preferences save before they go), then the rest,
  // the object model's registries among them, through SingletonDestructionManager::DestroyAll.
  // Called once; nothing may use a singleton afterwards.
  static void DestroySingletons();

 public slots:
  // Second start-up stage, when the splash animation has ended.
  void Init();
  // Third start-up stage, when the OpenGL host reports its context ready. Runs once; nothing once
  // the application is quitting.
  void PostInit();
  // The idle tick.
  void OnIdle();

 signals:
  // Connected (queued) to quit(): the event loop ends once control returns to it.
  void mustQuit();

 protected:
  // Desktop file-open events: opened when initialised and no command runs (see
  // OpenFileWhenNoCommandRuns), otherwise kept, in order, until the end of post-initialisation.
  bool event(QEvent* event) override;

 private:
  void ClearTempFolder();
  void CreateSplashScreen();
  void ExitInstance();
  // The main window's X window was destroyed by another program: quits as at a normal exit.
  void OnMainWindowDestroyed();
  // A file handed over by a later start of the program.
  void OnHandOverMessage(const QString& message);
  // Opens `path` when initialised (after the running command and the files that came before it),
  // else keeps it for the end of post-initialisation.
  void OpenWhenReady(const QString& path, bool handedOver);

  PomeliaWindow* _mainWindow = nullptr;
  // Installed while the main window exists.
  std::unique_ptr<CWindowDestroyWatch> _destroyWatch;
  bool _quitting = false;
  bool _initialized = false;
  bool _postInitStarted = false;
  QTimer _idleTimer;
  bool _idlePaused = true;
  QElapsedTimer _gcClock;
  // The splash screen while it is shown; kept after askClose so that a shutdown during its fade-out
  // still deletes it.
  QPointer<SplashScreenDialog> _splashScreen;
  // When the splash screen was shown, in milliseconds of the start-up clock; -1 before.
  qint64 _splashShownAt = -1;
  // Files that came before the end of post-initialisation, each with whether it was handed over.
  QVector<QPair<QString, bool>> _pendingOpens;
};

// -1 (bit 15 set) when every modifier of `mask` (Qt::ShiftModifier, Qt::ControlModifier,
// Qt::AltModifier) is held, other modifiers allowed; for the empty mask, when no modifier at all is
// held. Otherwise 1.
int16_t GetQKeyState(int mask);
// The same decision for the given held modifiers.
int16_t KeyStateFor(int mask, int heldModifiers);
