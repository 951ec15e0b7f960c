#pragma once

// C strings handed to the FBX library during an export: each text is copied in UTF-8 and stays
// valid until the pool is released.

#include <vector>

class QString;

class StringPool {
 public:
  // The pool, made on first use.
  static StringPool* Get();
  // The pool, or null when none was made.
  static StringPool* GetOrNot() { return _Instance; }
  // Destroys the pool and every string it gave out.
  static void Release();

  // A UTF-8 copy of `text`, valid until Release.
  const char* GetString(const QString& text);

  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

 private:
  StringPool() = default;
  ~StringPool();

  std::vector<char*> _strings;
  static StringPool* _Instance;
};
