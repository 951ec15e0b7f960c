#pragma once

#include <string>
#include <thread>

namespace Breakpad {

// Called on the crash thread once the dump file is written: the dump folder, the dump's identifier,
// the context given at installation, whether the dump was written. Its result is not used: the
// process ends right after it.
using MinidumpCallback = bool (*)(const char* dumpPath, const char* minidumpId, void* context,
                                  bool succeeded);

// The signal side of the crash handler. Installation sets handlers for SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGABRT that run on an alternate stack, and starts a crash thread that waits on a
// pipe. On a crash the handler does only async-signal-safe work: it writes "<id>.dmp" into the
// dump folder (signal, faulting address, thread, the stack through backtrace_symbols_fd), arms an
// alarm that ends the process should nothing else, wakes the crash thread and waits. The crash
// thread, on a healthy stack of its own, runs the callback and ends the process with status
// 128 + the signal number. One instance at a time.
class ExceptionHandler {
 public:
  ExceptionHandler(const std::string& dumpPath, MinidumpCallback callback, void* context);
  // Restores the previous signal actions and stops the crash thread.
  ~ExceptionHandler();
  ExceptionHandler(const ExceptionHandler&) = delete;
  ExceptionHandler& operator=(const ExceptionHandler&) = delete;

  bool IsInstalled() const { return _installed; }
  // The dump file a crash writes.
  static std::string DumpFilePath();

 private:
  void CrashThread();

  bool _installed = false;
  std::thread _thread;
};

}  // namespace Breakpad
