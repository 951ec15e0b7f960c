#pragma once

class QString;
struct pcre2_real_code_32;

// A regular expression compiled once, matched over 32-bit code units, so that a character outside
// the Basic Multilingual Plane counts as one character. Default options: case-sensitive, "$" also
// matches before a final line feed.
class CRegex {
 public:
  // Compiles the pattern (up to its first NUL character). A pattern that does not compile is not
  // reported: such an expression never matches.
  explicit CRegex(const QString& pattern);
  virtual ~CRegex();
  CRegex(const CRegex&) = delete;
  CRegex& operator=(const CRegex&) = delete;

  // Matches the text (up to its first NUL character) from its start. On a match, offsets (may be
  // null) receive up to count / 3 pairs of start and end positions in characters: the whole match,
  // then each capture group; groups that took no part, and pairs past the last one set, are -1.
  // Count is meant to be a multiple of 3, as the last third is left as scratch space.
  bool Match(const QString& text, int* offsets, int count) const;

 private:
  pcre2_real_code_32* _code = nullptr;
};
