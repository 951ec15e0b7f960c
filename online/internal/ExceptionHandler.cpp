/*
 * Catches fatal signals, writes a text dump and lets a separate thread run the callback and end
 * the process. The constructor fills the static buffers, starts the crash thread and only then
 * installs the handlers. On a crash OnCrashSignal writes the dump on the crashed thread and sends
 * 'c' through the pipe; CrashThread reads it, calls the callback and exits. The destructor sends
 * 'q' through the same pipe to stop that thread. The state is static because a signal handler gets
 * no object pointer, so two instances would overwrite each other's.
 */
#include "online/internal/ExceptionHandler.h"

#include <QUuid>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace Breakpad {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kAltStackSize = 256 * 1024;
// Seconds the crashed thread gives the crash thread before the alarm ends the process.
constexpr unsigned kWakeTimeout = 20;

// Everything the signal handler reads is prepared at installation, in static storage.
char g_dumpFolder[4096];
// The extra 128 bytes hold what follows the folder: a 36-character identifier, ".dmp" and the
// terminating zero.
char g_dumpFile[4096 + 128];
char g_dumpId[64];
MinidumpCallback g_callback = nullptr;
void* g_context = nullptr;
int g_pipe[2] = {-1, -1};
pthread_t g_crashThread;
std::atomic<int> g_crashing{0};
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_dumpWritten = 0;
// Parallel to kSignals: entry i is the action that was in force for kSignals[i] before
// installation.
struct sigaction g_previous[kSignalCount];

// Repeats after a partial write or an interruption and gives up silently on any other error, since
// a handler has nobody to report to.
void WriteText(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t n = write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= size_t(n);
  }
}

// Unsigned `value` in `base` (10 or 16) into `out` (at least 24 bytes), without allocation.
void FormatNumber(unsigned long long value, unsigned base, char* out) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are reversed below: 139 in base 10 gives '9', '3', '1', then
  // "139". The loop runs at least once, so zero gives "0".
  do {
    const unsigned d = unsigned(value % base);
    digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
    value /= base;
  } while (value > 0 && n < 23);
  int i = 0;
  while (n > 0) out[i++] = digits[--n];
  out[i] = '\0';
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void WriteDump(int sig, const siginfo_t* info) {
  const int fd = open(g_dumpFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // g_dumpWritten stays 0 here, so the callback is told that there is no dump.
  if (fd < 0) return;
  char number[24];
  WriteText(fd, "Signal: ");
  FormatNumber(unsigned(sig), 10, number);
  WriteText(fd, number);
  WriteText(fd, " (");
  WriteText(fd, SignalName(sig));
  WriteText(fd, ")\nAddress: 0x");
  FormatNumber(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16, number);
  WriteText(fd, number);
  WriteText(fd, "\nThread: ");
  FormatNumber(static_cast<unsigned long long>(syscall(SYS_gettid)), 10, number);
  WriteText(fd, number);
  WriteText(fd, "\nStack:\n");
  void* frames[128];
  // At most 128 frames, innermost first; deeper callers are cut off. The matching
  // backtrace_symbols_fd writes straight to the descriptor, whereas backtrace_symbols would
  // allocate memory.
  const int count = backtrace(frames, 128);
  backtrace_symbols_fd(frames, count, fd);
  close(fd);
  g_dumpWritten = 1;
}

void OnCrashSignal(int sig, siginfo_t* info, void*) {
  // A crash of the crash thread itself (in the callback) ends the process at once.
  if (pthread_equal(pthread_self(), g_crashThread)) _exit(128 + sig);
  // A second thread crashing meanwhile waits: the first crash is being handled.
  if (g_crashing.exchange(1) != 0) {
    // A different fatal signal raised by the dump code on the crashed thread ends up here too; the
    // alarm then ends the process.
    for (;;) pause();
  }
  g_signal = sig;
  // Armed before the dump, so that a hang while writing it is covered as well. It is not cancelled
  // later: dump and callback together have 20 seconds.
  alarm(kWakeTimeout);
  WriteDump(sig, info);
  const char wake = 'c';
  while (write(g_pipe[1], &wake, 1) < 0 && errno == EINTR) {
  }
  // Must not return: the faulting instruction would run again. The crash thread's _exit ends this
  // wait.
  for (;;) pause();
}

// A stack overflow leaves no room for a handler on the normal stack. Alternate stacks are set per
// thread, so this serves the thread that constructs the handler; one already there and large
// enough is kept.
void EnsureAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
      current.ss_size >= kAltStackSize)
    return;
  // Mapped and never freed: the stack must outlive every handler of this thread.
  void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackSize;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

}  // namespace

std::string ExceptionHandler::DumpFilePath() {
  return g_dumpFile;
}

// An early return leaves _installed false and no thread running, which the destructor allows for.
ExceptionHandler::ExceptionHandler(const std::string& dumpPath, MinidumpCallback callback, void* context) {
  if (dumpPath.size() + 1 > sizeof g_dumpFolder) return;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  std::string folder = dumpPath;
  // "/tmp/d" becomes "/tmp/d/", and the dump "/tmp/d/<id>.dmp". An empty path stays empty, which
  // puts the dump in the current folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  snprintf(g_dumpFolder, sizeof g_dumpFolder, "%s", folder.c_str());
  snprintf(g_dumpId, sizeof g_dumpId, "%s", id.c_str());
  snprintf(g_dumpFile, sizeof g_dumpFile, "%s%s.dmp", g_dumpFolder, g_dumpId);
  g_callback = callback;
  g_context = context;
  g_crashing = 0;
  // The first backtrace loads the unwinder; never inside the signal handler.
  void* frames[4];
  backtrace(frames, 4);

  // Started before the handlers are installed, because OnCrashSignal compares with g_crashThread
  // and relies on a reader at the pipe.
  _thread = std::thread([this] { CrashThread(); });
  g_crashThread = _thread.native_handle();

  EnsureAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  _installed = true;
}

// The order matters: the old actions come back first, then the thread is stopped, and the pipe is
// closed last, when neither side uses it any more.
ExceptionHandler::~ExceptionHandler() {
  if (_installed)
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  if (_thread.joinable()) {
    const char quit = 'q';
    while (write(g_pipe[1], &quit, 1) < 0 && errno == EINTR) {
    }
    _thread.join();
  }
  if (g_pipe[0] >= 0) close(g_pipe[0]);
  if (g_pipe[1] >= 0) close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void ExceptionHandler::CrashThread() {
  for (;;) {
    char what = 0;
    const ssize_t n = read(g_pipe[0], &what, 1);
    if (n < 0 && errno == EINTR) continue;
    // 'q', a closed pipe or a read error ends the thread without touching the process.
    if (n <= 0 || what != 'c') return;
    if (g_callback) g_callback(g_dumpFolder, g_dumpId, g_context, g_dumpWritten != 0);
    // Skips exit handlers and static destructors, which could hang or fail in a crashed process.
    // SIGSEGV, number 11, gives status 139.
    _exit(128 + g_signal);
  }
}

}  // namespace Breakpad
