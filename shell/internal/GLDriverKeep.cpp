#include "shell/internal/GLDriverKeep.h"

#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

bool IsGLDriverLibrary(const char* path) {
  if (!path) return false;
  const std::string_view name(path);
  if (name.find("/dri/") != std::string_view::npos) return true;
  const size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  for (std::string_view prefix : {"libGL", "libEGL", "libgbm", "libglapi", "libgallium", "libLLVM", "libdrm",
                                  "swrast_dri", "libvulkan_"})
    if (file.substr(0, prefix.size()) == prefix) return true;
  return file.find("mesa") != std::string_view::npos;
}

namespace {

struct Scan {
  unsigned long long adds = 0;
  std::vector<std::string> drivers;
};

int CollectDrivers(dl_phdr_info* info, size_t, void* data) {
  auto* scan = static_cast<Scan*>(data);
  scan->adds = info->dlpi_adds;
  if (info->dlpi_name && *info->dlpi_name && IsGLDriverLibrary(info->dlpi_name))
    scan->drivers.emplace_back(info->dlpi_name);
  return 0;
}

}  // namespace

int KeepGLDriversLoaded() {
  static unsigned long long seenAdds = 0;
  static std::set<std::string> kept;

  Scan scan;
  dl_iterate_phdr(CollectDrivers, &scan);
  // dlpi_adds counts every load of the process so far: nothing new was loaded since the last call.
  if (scan.adds == seenAdds) return 0;
  seenAdds = scan.adds;

  int newlyKept = 0;
  for (const std::string& path : scan.drivers) {
    if (kept.count(path)) continue;
    // RTLD_NOLOAD only finds the library already loaded; RTLD_NODELETE then keeps it loaded through
    // every later dlclose. The handle is deliberately never closed.
    if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) {
      kept.insert(path);
      ++newlyKept;
    }
  }
  return newlyKept;
}
