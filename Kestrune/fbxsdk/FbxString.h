/*
 * Wraps a std::string so that it converts to and from C strings implicitly, with null pointers
 * accepted as empty text where a terminated string is expected.
 */
#pragma once

#include <string>
#include <string_view>

namespace fbxsdk {

// UTF-8 text of names, paths and string properties.
class FbxString {
 public:
  FbxString() = default;
  FbxString(const char* s) : mText(s ? s : "") {}    // NOLINT(google-explicit-constructor)
  FbxString(std::string s) : mText(std::move(s)) {}  // NOLINT(google-explicit-constructor)
  FbxString(std::string_view s) : mText(s) {}        // NOLINT(google-explicit-constructor)
  // Takes exactly `length` bytes, zero bytes included, and unlike the constructor above does not
  // replace a null pointer.
  FbxString(const char* s, size_t length) : mText(s, length) {}

  const char* Buffer() const { return mText.c_str(); }
  // The pointer belongs to this object and holds only until the text changes or the object ends;
  // do not keep one taken from a temporary.
  operator const char*() const { return mText.c_str(); }  // NOLINT(google-explicit-constructor)
  size_t Size() const { return mText.size(); }
  bool IsEmpty() const { return mText.empty(); }
  const std::string& Str() const { return mText; }
  std::string_view View() const { return mText; }

  // ASCII letters changed; other bytes kept.
  FbxString Lower() const;
  FbxString Upper() const;
  // Byte offset of `what` at or after `start`, or -1.
  int Find(const char* what, size_t start = 0) const;
  // A count past the end is cut short: Mid(1, 10) of "abc" gives "bc". A start beyond the size
  // makes substr throw std::out_of_range.
  FbxString Mid(size_t start, size_t count) const { return FbxString(mText.substr(start, count)); }

  FbxString& operator+=(const FbxString& o) {
    mText += o.mText;
    return *this;
  }
  FbxString operator+(const FbxString& o) const { return FbxString(mText + o.mText); }
  bool operator==(const FbxString& o) const { return mText == o.mText; }
  bool operator!=(const FbxString& o) const { return mText != o.mText; }
  // Null compares equal to an empty string, matching the constructor.
  bool operator==(const char* o) const { return mText == (o ? o : ""); }
  bool operator!=(const char* o) const { return !(*this == o); }
  // Compares byte values, so the order is case-sensitive: "Z" sorts before "a".
  bool operator<(const FbxString& o) const { return mText < o.mText; }

 private:
  std::string mText;
};

}  // namespace fbxsdk
