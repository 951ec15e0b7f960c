#pragma once

#include <QString>

namespace Breakpad {

class CrashHandlerPrivate;

// The crash handler: when the user consents to crash reports the start-up installs it on the crash
// folder. A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes "<id>.dmp" with the signal, the
// faulting address and the stack, then the handler's own thread runs DumpCallback: the action log,
// the preferences and a capture of the main window go into the crash folder, the folder is packed
// into "crash.zip", every open document gets a crash copy, and the crash marker makes the next
// start send one crash report. Nothing is sent at crash time.
class CrashHandler {
 public:
  // Every step of the crash callback that has not ended by then ends the process (s): a lock held
  // by the crashed thread must not hang it for good.
  static constexpr unsigned StepTimeout = 20;

  static CrashHandler* instance();

  // Installs the handler on `reportPath` once; later calls do nothing.
  void Init(const QString& reportPath);
  bool IsInstalled() const;
  void setPomeliaWindowId(unsigned long long windowId) { _windowId = windowId; }
  unsigned long long getPomeliaWindowId() const { return _windowId; }

  // The action log, the preferences and the window capture into `dumpPath`, then the archive.
  // True when every file was archived.
  bool CreateAndZipFiles(const QString& dumpPath);
  // A crash copy of every open document (see CrashCopyPath); `path` is not used.
  void SaveUserFiles(const QString& path);

  // Packs every file under `folder` (subfolders too) but the archive itself into `zipPath`:
  // deflate at the default level, names relative to the folder, the archive comment "Sign+".
  // True when every file was archived.
  static bool ZipFolder(const QString& folder, const QString& zipPath);
  // The copy of a document saved at `documentPath`: "_crash" before its ".pom" suffix (in any
  // case), else "_crash.pom" appended.
  static QString CrashCopyPath(const QString& documentPath);
  // The copy of a never-saved document named `name` in `documentsFolder` (ending with a
  // separator): "Autosave/<name>_crash.pom".
  static QString NeverSavedCopyPath(const QString& documentsFolder, const QString& name);
  // `path` when no file is there, else the first of "<stem>_2<suffix>", "<stem>_3<suffix>"...
  // that is free: a crash copy never replaces a file.
  static QString FreePath(const QString& path);

 private:
  CrashHandler();
  ~CrashHandler();
  CrashHandler(const CrashHandler&) = delete;
  CrashHandler& operator=(const CrashHandler&) = delete;

  CrashHandlerPrivate* _d;
  unsigned long long _windowId = 0;
};

// Runs on the crash thread after the dump was written; only `dumpPath` is used. True: the crash
// was handled, the process ends.
bool DumpCallback(const char* dumpPath, const char* minidumpId, void* context, bool succeeded);

}  // namespace Breakpad
