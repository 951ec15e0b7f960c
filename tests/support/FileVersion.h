#pragma once

class QString;

namespace pomtest {

// Rewrites the version header of the container file at `path` (year, package, minor, wip; each a
// 16-bit little-endian number at the start of the file), as a file written by another version of
// the program would carry it. Fails the running test when the file cannot be rewritten.
void SetFileVersion(const QString& path, short year, short package, short minor, short wip);

}  // namespace pomtest
