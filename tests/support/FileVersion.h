#pragma once

#include <QByteArray>

class QString;

namespace pomtest {

// The container file in `bytes` with its version header (year, package, minor, wip; each a 16-bit
// little-endian number at the start of the file) rewritten, as a file written by another version
// of the program would carry it. Fails the running test and returns `bytes` unchanged when they are
// too short to hold the header.
QByteArray WithFileVersion(QByteArray bytes, short year, short package, short minor, short wip);

// The same rewrite of the file at `path`. Fails the running test when the file cannot be rewritten.
void SetFileVersion(const QString& path, short year, short package, short minor, short wip);

}  // namespace pomtest
