#pragma once

#include <cstdint>

// The frame range and the visible window of a time bar, as four frame numbers; NotSet marks a value
// not set. Stored as one block of four signed 32-bit values ("CTimeBarInfo").
struct CTimeBarInfo {
  static constexpr int32_t NotSet = 0x7FFFFFFF;

  int32_t start = NotSet;
  int32_t end = NotSet;
  int32_t visibleStart = NotSet;
  int32_t visibleEnd = NotSet;

  friend bool operator==(const CTimeBarInfo& a, const CTimeBarInfo& b) {
    return a.start == b.start && a.end == b.end && a.visibleStart == b.visibleStart &&
           a.visibleEnd == b.visibleEnd;
  }
  friend bool operator!=(const CTimeBarInfo& a, const CTimeBarInfo& b) { return !(a == b); }
};
