#pragma once

class CStream;

// The version header of container files: five signed 16-bit fields, in this order. Files are
// written with the running program's version; a file read keeps the version it was written with,
// and every upgrade of old data after loading is gated by comparing it.
struct VersionNumber {
  short year = 20;
  short package = 3;
  short minor = 13;
  short wip = 0;
  short platform = 0;

  // The running program's version: 20.3.13.0, platform 0.
  static VersionNumber Current() { return VersionNumber(); }
  // The version given to files from before headers existed: -1.3.2.0, platform 0.
  static VersionNumber Headerless() { return VersionNumber{-1, 3, 2, 0, 0}; }

  // Writes the current version's five fields (writing mode only).
  static void SaveVersionNumber(CStream& stream);
  // Reads five fields; fields the data cannot supply keep their values.
  static void LoadVersionNumber(CStream& stream, short& year, short& package, short& minor, short& wip,
                                short& platform);

  // A header is valid when -1 <= year <= 30 and package, minor and wip lie in 0..30; the platform
  // is not checked. Ten bytes that fail are the start of a file from before headers.
  bool IsValidHeader() const;
  // Year, then package, then minor, then wip compared; the platform is ignored.
  bool IsStrictlyPreviousTo(short year, short package, short minor, short wip) const;
  bool IsSameVersionAs(const VersionNumber& other) const;
};
