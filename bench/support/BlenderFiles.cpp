#include "bench/support/BlenderFiles.h"

#include <cstdlib>
#include <filesystem>

namespace benchsupport {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

std::string BlenderMadeFile(const char* script, const char* name) {
  const std::string out = TempPath(name);
  if (std::filesystem::exists(out)) return out;
  // Blender writes beside the final name first, so that an interrupted run leaves no half file.
  const std::string partial = out + ".part.fbx";
  // The scripts share tests/support/blender_scene.py, which the expression puts on the module path.
  const std::string command = std::string("/usr/bin/blender -b --factory-startup --python-expr ") +
                              "'import sys; sys.path.insert(0, \"" POM_SOURCE_DIR
                              "/tests/support\")' --python '" +
                              POM_SOURCE_DIR + "/" + script + "' -- '" + partial + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(partial)) return std::string();
  std::filesystem::rename(partial, out);
  return out;
}

std::string AnimatedCharacter() {
  static const std::string path =
      BlenderMadeFile("bench/make_animated_character.py", "pomelia_bench_fbximport_animated.fbx");
  return path;
}

}  // namespace benchsupport
