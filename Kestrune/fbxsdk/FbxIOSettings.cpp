/*
 * Keeps import and export options as integers in one map keyed by name, and holds the tables that
 * number the file formats. The boolean and integer accessors share that map, and the constructor
 * fills in the defaults. The registry methods answer from two constant tables in which a format's
 * position is its number. Detection looks at a file's first bytes before it falls back to the
 * extension.
 */
#include "Kestrune/fbxsdk/FbxIOSettings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxIOSettings, FbxObject)

FbxIOSettings::FbxIOSettings(FbxManager* manager, const char* name) : FbxObject(manager, name) {
  // These entries exist from the start, so the default a caller passes to GetBoolProp is not used
  // for them: a lookup with false still gives true until the option is switched off.
  for (const char* key : {EXP_FBX_MATERIAL, EXP_FBX_TEXTURE, EXP_FBX_SHAPE, EXP_FBX_GOBO, EXP_FBX_ANIMATION,
                          EXP_FBX_GLOBAL_SETTINGS})
    mValues[key] = 1;
  mValues[EXP_FBX_EMBEDDED] = 0;
}

void FbxIOSettings::SetBoolProp(const char* name, bool value) {
  // Stored as 1 or 0 in the map that SetIntProp also writes, so the last call for a name wins
  // whichever setter made it.
  if (name) mValues[name] = value ? 1 : 0;
}

bool FbxIOSettings::GetBoolProp(const char* name, bool defaultValue) const {
  // A null name is treated like an unknown one and gives the caller's default; it must not reach
  // find, which would build a std::string from it.
  auto it = name ? mValues.find(name) : mValues.end();
  return it == mValues.end() ? defaultValue : it->second != 0;
}

void FbxIOSettings::SetIntProp(const char* name, int value) {
  if (name) mValues[name] = value;
}

int FbxIOSettings::GetIntProp(const char* name, int defaultValue) const {
  auto it = name ? mValues.find(name) : mValues.end();
  return it == mValues.end() ? defaultValue : it->second;
}

namespace {

struct Format {
  const char* description;
  const char* extension;
};
// Array position is the reader number: the importer treats 0 as FBX, and the literal 4 in the
// methods below must match the number of rows.
constexpr Format kReaders[] = {{"FBX (*.fbx)", "fbx"},
                               {"Alias OBJ (*.obj)", "obj"},
                               {"Collada DAE (*.dae)", "dae"},
                               {"Biovision BVH (*.bvh)", "bvh"}};
constexpr Format kWriters[] = {{"FBX binary (*.fbx)", "fbx"}, {"FBX ascii (*.fbx)", "fbx"}};

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  // The loop stops at the first terminator, so this is true only when both strings ended together:
  // "ob" against "obj" compares the terminator with 'j' and fails.
  return *a == *b;
}

}  // namespace

int FbxIOPluginRegistry::GetReaderFormatCount() const {
  return 4;
}

const char* FbxIOPluginRegistry::GetReaderFormatDescription(int format) const {
  return format >= 0 && format < 4 ? kReaders[format].description : "";
}

const char* FbxIOPluginRegistry::GetReaderFormatExtension(int format) const {
  return format >= 0 && format < 4 ? kReaders[format].extension : "";
}

int FbxIOPluginRegistry::FindReaderIDByExtension(const char* extension) const {
  if (!extension) return -1;
  // Skips one leading dot, so ".obj" and "obj" both find reader 1.
  if (*extension == '.') ++extension;
  for (int i = 0; i < 4; ++i)
    if (SameNoCase(extension, kReaders[i].extension)) return i;
  return -1;
}

int FbxIOPluginRegistry::DetectReaderFileFormat(const char* path) const {
  if (!path) return -1;
  FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  char head[2048];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The buffer has no terminator, so the view carries the length actually read; a short or empty
  // file simply fails the content checks.
  const std::string_view text(head, n);
  if (text.substr(0, 18) == "Kaydara FBX Binary") return 0;
  // The header name may stand anywhere in the bytes read, but the comment mark counts only at the
  // very start.
  if (text.find("FBXHeaderExtension") != std::string_view::npos || text.find("; FBX ") == 0) return 0;
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  // A dot before the last slash belongs to a directory: "a.b/file" has no extension and gives -1.
  if (!dot || (slash && dot < slash)) return -1;
  return FindReaderIDByExtension(dot + 1);
}

int FbxIOPluginRegistry::GetWriterFormatCount() const {
  return 2;
}

const char* FbxIOPluginRegistry::GetWriterFormatDescription(int format) const {
  return format >= 0 && format < 2 ? kWriters[format].description : "";
}

const char* FbxIOPluginRegistry::GetWriterFormatExtension(int format) const {
  return format >= 0 && format < 2 ? kWriters[format].extension : "";
}

int FbxIOPluginRegistry::FindWriterIDByDescription(const char* description) const {
  for (int i = 0; i < 2; ++i)
    if (description && std::strcmp(description, kWriters[i].description) == 0) return i;
  return -1;
}

}  // namespace fbxsdk
