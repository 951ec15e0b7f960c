#include "objectmodel/internal/MappedFile.h"

#include <atomic>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The guarded mappings: a slot is free while its start is 0. The handler only reads the slots, so
// a mapping is entered before its bytes are read and left before it is unmapped.
struct GuardedRange {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<volatile std::sig_atomic_t*> vanished{nullptr};
};
constexpr int kSlots = 32;
GuardedRange s_ranges[kSlots];
struct sigaction s_previous;
long s_pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardedRange& range : s_ranges) {
    const uintptr_t start = range.start.load(std::memory_order_acquire);
    if (start == 0 || address < start || address >= range.end.load(std::memory_order_acquire)) continue;
    const uintptr_t page = address & ~static_cast<uintptr_t>(s_pageSize - 1);
    void* zeros = mmap(reinterpret_cast<void*>(page), static_cast<size_t>(s_pageSize), PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    if (volatile std::sig_atomic_t* vanished = range.vanished.load(std::memory_order_acquire)) *vanished = 1;
    return;  // the faulting read runs again and finds zeros
  }
  // Not a guarded mapping: what was there before decides.
  if ((s_previous.sa_flags & SA_SIGINFO) && s_previous.sa_sigaction) {
    s_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (s_previous.sa_handler == SIG_IGN) return;
  if (s_previous.sa_handler != SIG_DFL && s_previous.sa_handler) {
    s_previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
  raise(SIGBUS);
}

bool InstallHandler() {
  static const bool installed = [] {
    s_pageSize = sysconf(_SC_PAGESIZE);
    if (s_pageSize <= 0) s_pageSize = 4096;
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &s_previous) == 0;
  }();
  return installed;
}

}  // namespace

CMappedFile::CMappedFile(int fd, size_t length, volatile std::sig_atomic_t* vanished) {
  if (fd < 0 || length == 0 || !InstallHandler()) return;
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i) {
    uintptr_t expected = 0;
    // A provisional start of 1 reserves the slot; no mapping lies at address 1.
    if (s_ranges[i].start.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) slot = i;
  }
  if (slot < 0) return;
  void* data = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) {
    s_ranges[slot].start.store(0, std::memory_order_release);
    return;
  }
  GuardedRange& range = s_ranges[slot];
  range.vanished.store(vanished, std::memory_order_release);
  range.end.store(reinterpret_cast<uintptr_t>(data) + length, std::memory_order_release);
  range.start.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
  _data = static_cast<const uint8_t*>(data);
  _length = length;
  _slot = slot;
}

CMappedFile::~CMappedFile() {
  if (!_data) return;
  GuardedRange& range = s_ranges[_slot];
  // Left before the unmapping, so that the handler never takes a reused address for this mapping.
  range.start.store(1, std::memory_order_release);
  range.end.store(0, std::memory_order_release);
  range.vanished.store(nullptr, std::memory_order_release);
  munmap(const_cast<uint8_t*>(_data), _length);
  range.start.store(0, std::memory_order_release);
}
