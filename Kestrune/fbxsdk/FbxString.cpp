/*
 * Implements the case conversions, which work on a copy and leave the string itself unchanged, and
 * the substring search.
 */
#include "Kestrune/fbxsdk/FbxString.h"

namespace fbxsdk {

FbxString FbxString::Lower() const {
  std::string s = mText;
  // Going byte by byte keeps UTF-8 intact: bytes of multi-byte characters are 0x80 or higher and
  // so never fall between 'A' and 'Z'.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return FbxString(std::move(s));
}

FbxString FbxString::Upper() const {
  std::string s = mText;
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return FbxString(std::move(s));
}

int FbxString::Find(const char* what, size_t start) const {
  // Null is searched as empty text, which is found at `start` itself unless `start` lies beyond
  // the end.
  const size_t at = mText.find(what ? what : "", start);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

}  // namespace fbxsdk
