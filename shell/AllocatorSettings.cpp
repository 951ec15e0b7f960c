#include "shell/AllocatorSettings.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace pomshell {

namespace {

constexpr char kName[] = "GLIBC_TUNABLES";

// Valgrind preloads its own allocator and would run a restarted image without its tool.
bool AllocatorReplaced() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "vgpreload") != nullptr;
}

}  // namespace

const char* ProgramAllocatorTunables() {
  return "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432";
}

AllocatorStart AllocatorStartFor(const char* tunables, bool allocatorReplaced) {
  if (allocatorReplaced) return AllocatorStart::Keep;
  if (!tunables) return AllocatorStart::Restart;
  if (std::strcmp(tunables, ProgramAllocatorTunables()) == 0) return AllocatorStart::ClearForChildren;
  return AllocatorStart::Keep;
}

AllocatorStart PrepareProgramAllocatorSettings() {
  const AllocatorStart start = AllocatorStartFor(std::getenv(kName), AllocatorReplaced());
  if (start == AllocatorStart::Restart && setenv(kName, ProgramAllocatorTunables(), 1) != 0)
    return AllocatorStart::Keep;
  return start;
}

bool TakeProgramAllocatorSettings() {
  if (AllocatorStartFor(std::getenv(kName), AllocatorReplaced()) != AllocatorStart::ClearForChildren)
    return false;
  unsetenv(kName);
  return true;
}

AllocatorStart ApplyProgramAllocatorSettings(char** argv) {
  if (TakeProgramAllocatorSettings()) return AllocatorStart::ClearForChildren;
  if (!argv || !argv[0]) return AllocatorStart::Keep;
  // The image's own path, not /proc/self/exe, so that the process keeps its name.
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return AllocatorStart::Keep;
  path[length] = '\0';
  const AllocatorStart start = PrepareProgramAllocatorSettings();
  if (start != AllocatorStart::Restart) return start;
  execv(path, argv);
  unsetenv(kName);  // not restarted: run on with the defaults
  return AllocatorStart::Restart;
}

}  // namespace pomshell
