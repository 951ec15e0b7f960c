#pragma once

#include "Kestrune/fbxsdk/FbxString.h"

namespace fbxsdk {

// Path texts with "/" or "\" separators (files from Windows keep backslashes).
class FbxPathUtils {
 public:
  // `root` joined with `path` ("/" between them unless one is there); an absolute `path` is
  // returned alone. With `clean`, "." and ".." parts are resolved and separators unified to "/".
  static FbxString Bind(const char* root, const char* path, bool clean = true);
  // The last part of the path, with or without its extension.
  static FbxString GetFileName(const char* path, bool withExtension = true);
  // Everything before the last separator ("" when there is none).
  static FbxString GetFolderName(const char* path);
  // The extension without its dot ("" when there is none).
  static FbxString GetExtensionName(const char* path);
  // The path with "." and ".." parts resolved and "/" separators; ".." above the root is kept.
  static FbxString Clean(const char* path);
  // True for paths that do not start at a root ("/", "\", "C:").
  static bool IsRelative(const char* path);
};

}  // namespace fbxsdk
