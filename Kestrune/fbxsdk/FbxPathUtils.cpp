/*
 * Splits, joins and normalises path texts, working on the characters alone without consulting the
 * file system. A null path is treated as an empty one. Bind uses IsRelative to choose between
 * joining and returning the path alone, then hands the result to Clean if asked; GetExtensionName
 * works on what GetFileName returns.
 */
#include "Kestrune/fbxsdk/FbxPathUtils.h"

#include <string>
#include <vector>

namespace fbxsdk {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

size_t LastSeparator(const std::string& p) {
  const size_t slash = p.find_last_of("/\\");
  return slash;
}

}  // namespace

bool FbxPathUtils::IsRelative(const char* path) {
  if (!path || !*path) return true;
  if (IsSeparator(path[0])) return false;
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  // A drive letter and colon are enough, so "C:a" counts as absolute.
  return !(letter && path[1] == ':');
}

FbxString FbxPathUtils::Clean(const char* path) {
  const std::string p = path ? path : "";
  if (p.empty()) return FbxString();
  std::string prefix;
  size_t at = 0;
  if (p.size() >= 2 && p[1] == ':' && !IsRelative(p.c_str())) {
    prefix = p.substr(0, 2);
    at = 2;
  }
  const bool rooted = at < p.size() && IsSeparator(p[at]);
  std::vector<std::string> parts;
  std::string part;
  // Ends one part. A ".." removes the named part before it, is dropped at a root and is kept at
  // the start of a relative path: "a/../../b" becomes "../b", and "/../b" becomes "/b".
  auto flush = [&]() {
    if (part.empty() || part == ".") {
    } else if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part == ".." && rooted) {
      // Nothing above the root.
    } else {
      parts.push_back(part);
    }
    part.clear();
  };
  for (; at < p.size(); ++at) {
    if (IsSeparator(p[at]))
      flush();
    else
      part += p[at];
  }
  flush();
  std::string out = prefix + (rooted ? "/" : "");
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  // "a/.." leaves no parts and becomes ".".
  if (out.empty()) out = ".";
  return FbxString(out);
}

FbxString FbxPathUtils::Bind(const char* root, const char* path, bool clean) {
  const std::string r = root ? root : "";
  const std::string p = path ? path : "";
  std::string joined;
  // The empty root is handled here because r.back() below needs at least one character.
  if (!IsRelative(p.c_str()) || r.empty())
    joined = p;
  else if (p.empty())
    joined = r;
  else
    joined = r + (IsSeparator(r.back()) ? "" : "/") + p;
  return clean ? Clean(joined.c_str()) : FbxString(joined);
}

FbxString FbxPathUtils::GetFileName(const char* path, bool withExtension) {
  const std::string p = path ? path : "";
  const size_t slash = LastSeparator(p);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (!withExtension) {
    const size_t dot = name.find_last_of('.');
    // A leading dot belongs to the name: ".rc" stays whole, while "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
  }
  return FbxString(name);
}

FbxString FbxPathUtils::GetFolderName(const char* path) {
  const std::string p = path ? path : "";
  const size_t slash = LastSeparator(p);
  if (slash == std::string::npos) return FbxString();
  if (slash == 0) return FbxString("/");
  return FbxString(p.substr(0, slash));
}

FbxString FbxPathUtils::GetExtensionName(const char* path) {
  // Dots in folder names must not count, so "a.b/c" has no extension.
  const std::string name = GetFileName(path).Str();
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? FbxString() : FbxString(name.substr(dot + 1));
}

}  // namespace fbxsdk
