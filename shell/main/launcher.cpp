// The pomelia command: starts the program, pomelia-program beside it, with the allocator settings
// the program runs with (see AllocatorSettings.h). glibc reads them only when a process starts;
// this launcher, linked to the C library alone, sets them before the program's libraries are
// loaded, so that they are loaded once. Same process, same arguments.
#include "shell/AllocatorSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int, char** argv) {
  static constexpr char kProgram[] = "pomelia-program";
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) {
    std::perror("pomelia: cannot find its own folder");
    return 127;
  }
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash || size_t(slash + 1 - path) + sizeof(kProgram) > sizeof(path)) {
    std::fprintf(stderr, "pomelia: cannot find its own folder\n");
    return 127;
  }
  std::memcpy(slash + 1, kProgram, sizeof(kProgram));
  pomshell::PrepareProgramAllocatorSettings();
  execv(path, argv);
  std::fprintf(stderr, "pomelia: cannot start %s: %s\n", path, std::strerror(errno));
  return 127;
}
