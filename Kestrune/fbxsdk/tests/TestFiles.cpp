/*
 * Finds model files for tests to run on, turns their paths into test names and makes scratch
 * folders, and also hands the leak checker its suppression file.
 */
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/TestHome.h"

namespace fbxtest {

std::vector<std::string> AssimpTestModels(const std::string& folder,
                                          std::initializer_list<const char*> extensions) {
  std::vector<std::string> files;
  const std::filesystem::path root = std::filesystem::path("/usr/share/assimp/models") / folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // The unsigned char parameter matters because tolower is undefined for negative values. Only
    // the file's extension is lowered, so wanted ones must be given as ".fbx", not ".FBX".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* wanted : extensions)
      if (ext == wanted) files.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order; sorting keeps the list stable between runs.
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestName(const std::string& path) {
  const std::string root = "/usr/share/assimp/models/";
  // Below the models folder only the relative part counts: "FBX/box.fbx" becomes "FBX_box_fbx".
  std::string name = path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string ScratchFolder(const std::string& stem) {
  return pomtest::MakeTempFolder(QString::fromStdString(stem)).toStdString();
}

}  // namespace fbxtest

// Leaks of the peer library that the tests load (see lsan.supp); the test main already names the
// ones of Qt and the system.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" FBXSDK_LSAN_SUPPRESSIONS;
}
