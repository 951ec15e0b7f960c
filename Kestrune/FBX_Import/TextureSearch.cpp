/*
 * Builds up to three possible paths for a texture and picks the first that holds a recognised
 * image, judged by content.
 */
#include "Kestrune/FBX_Import/TextureSearch.h"

#include <FreeImage.h>
#include <sys/stat.h>

#include <QtGlobal>

#include "Kestrune/fbxsdk/FbxPathUtils.h"

using namespace fbxsdk;

bool IsUsableImageFile(const std::string& path, bool& exists) {
  exists = false;
  if (path.empty()) return false;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  exists = true;
  // Only regular files are opened: a FIFO or a device would block or never end.
  if (!S_ISREG(info.st_mode)) return false;
  return FreeImage_GetFileType(path.c_str(), 0) != FIF_UNKNOWN;
}

// With folder "/a", stored name "/b/wood.png" and relative name "tex/wood.png", the candidates are
// "/b/wood.png", "/a/tex/wood.png" and "/a/wood.png". A missing name leaves its entry empty.
TextureCandidates TextureSearchPaths(const char* storedName, const char* relativeName,
                                     const char* fbxFolder) {
  const std::string stored = storedName ? storedName : "";
  const std::string relative = relativeName ? relativeName : "";
  std::string folder = fbxFolder && *fbxFolder ? fbxFolder : ".";
  folder += "/";
  TextureCandidates candidates;
  candidates.paths[0] = stored;
  if (!relative.empty())
    candidates.paths[1] = FbxPathUtils::Bind(folder.c_str(), relative.c_str(), true).Str();
  const FbxString last = FbxPathUtils::GetFileName(stored.c_str(), true);
  if (!last.IsEmpty()) candidates.paths[2] = FbxPathUtils::Bind(folder.c_str(), last.Buffer(), true).Str();
  return candidates;
}

int FindTextureFile(const TextureCandidates& candidates) {
  // Empty and absent paths are passed over silently, because `exists` stays false for them.
  for (int i = 0; i < 3; ++i) {
    bool exists = false;
    if (IsUsableImageFile(candidates.paths[i], exists)) return i;
    if (exists)
      qWarning("Kestrune: texture \"%s\" is not a readable image file; skipped", candidates.paths[i].c_str());
  }
  return -1;
}
