/*
 * Replaces the first eight bytes of a file with four 16-bit numbers and leaves the rest and the
 * length as they were.
 */
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace pomtest {

QByteArray WithFileVersion(QByteArray bytes, short year, short package, short minor, short wip) {
  if (bytes.size() < 8) {
    ADD_FAILURE() << "no version header in " << bytes.size() << " bytes";
    return bytes;
  }
  const short fields[] = {year, package, minor, wip};
  for (int i = 0; i < 4; ++i) {
    // Low byte first: 2024 is 0x07E8, so it is stored as E8 07.
    bytes[2 * i] = static_cast<char>(fields[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>((fields[i] >> 8) & 0xFF);
  }
  return bytes;
}

void SetFileVersion(const QString& path, short year, short package, short minor, short wip) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 8) << path.toStdString();
  const QByteArray rewritten = WithFileVersion(bytes, year, package, minor, wip);
  // Reading moved the position to the end; without the seek the bytes would be appended.
  ASSERT_TRUE(file.seek(0));
  ASSERT_EQ(file.write(rewritten), rewritten.size());
}

}  // namespace pomtest
