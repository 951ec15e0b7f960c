#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pomtest {

void SetFileVersion(const QString& path, short year, short package, short minor, short wip) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 8) << path.toStdString();
  const short fields[] = {year, package, minor, wip};
  for (int i = 0; i < 4; ++i) {
    bytes[2 * i] = static_cast<char>(fields[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>((fields[i] >> 8) & 0xFF);
  }
  ASSERT_TRUE(file.seek(0));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace pomtest
