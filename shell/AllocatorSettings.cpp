#include "shell/AllocatorSettings.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace pomshell {

const char* ProgramAllocatorTunables() {
  return "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432";
}

AllocatorStart AllocatorStartFor(const char* tunables, bool allocatorReplaced) {
  if (allocatorReplaced) return AllocatorStart::Keep;
  if (!tunables) return AllocatorStart::Restart;
  if (std::strcmp(tunables, ProgramAllocatorTunables()) == 0) return AllocatorStart::ClearForChildren;
  return AllocatorStart::Keep;
}

AllocatorStart ApplyProgramAllocatorSettings(char** argv) {
#ifdef __GLIBC__
  static constexpr char kName[] = "GLIBC_TUNABLES";
  // Valgrind preloads its own allocator and would run a restarted image without its tool.
  const char* preload = std::getenv("LD_PRELOAD");
  const bool replaced = preload && std::strstr(preload, "vgpreload") != nullptr;
  const AllocatorStart start = AllocatorStartFor(std::getenv(kName), replaced);
  if (start == AllocatorStart::Restart && argv && argv[0] &&
      setenv(kName, ProgramAllocatorTunables(), 1) == 0) {
    execv("/proc/self/exe", argv);
    unsetenv(kName);  // not restarted: run on with the defaults
  }
  if (start == AllocatorStart::ClearForChildren) unsetenv(kName);
  return start;
#else
  (void)argv;
  return AllocatorStart::Keep;
#endif
}

}  // namespace pomshell
