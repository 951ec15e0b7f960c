/*
 * Keeps the home path in one function-local static, which must be set before MakeTempFolder builds
 * on it; a random suffix keeps folders of one stem apart.
 */
#include "tests/support/TestHome.h"

#include <QDir>
#include <QUuid>

namespace pomtest {

namespace {
QString& HomeStorage() {
  static QString home;
  return home;
}
}  // namespace

void SetTestHome(const QString& home) { HomeStorage() = home; }

QString TestHome() { return HomeStorage(); }

QString MakeTempFolder(const QString& stem) {
  const QString path = TestHome() + "/" + stem + "_" + QUuid::createUuid().toString(QUuid::Id128);
  QDir().mkpath(path);
  return path + "/";
}

}  // namespace pomtest
