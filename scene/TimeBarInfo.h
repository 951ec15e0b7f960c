#pragma once

#include <cstdint>

// The frame range of a time bar (start and end, the whole range its mini-bar shows) and its visible
// window (start and length in frames); NotSet marks a value not set. Stored as one block of four
// signed 32-bit values ("CTimeBarInfo").
struct CTimeBarInfo {
  static constexpr int32_t NotSet = 0x7FFFFFFF;

  int32_t start = NotSet;
  int32_t end = NotSet;
  int32_t visibleStart = NotSet;
  int32_t visibleLength = NotSet;

  friend bool operator==(const CTimeBarInfo& a, const CTimeBarInfo& b) {
    return a.start == b.start && a.end == b.end && a.visibleStart == b.visibleStart &&
           a.visibleLength == b.visibleLength;
  }
  friend bool operator!=(const CTimeBarInfo& a, const CTimeBarInfo& b) { return !(a == b); }
};
