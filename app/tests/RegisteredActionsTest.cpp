/*
 * Compares the user actions registered in the running test program with a text file kept in the
 * source tree. One helper parses the file, the other walks the action manager's infos, and both
 * return a set of name and flags pairs, so the order of lines and of registrations plays no part.
 */
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <set>
#include <string>
#include <utility>

namespace {

using Entry = std::pair<std::string, unsigned>;

// The checked-in list: "<name> <flags in hex>" per line, "#" starts a comment line.
std::set<Entry> ListedActions() {
  std::set<Entry> listed;
  QFile file(QStringLiteral(POM_SOURCE_DIR "/app/tests/data/ActionNames.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream stream(&file);
  while (!stream.atEnd()) {
    const QString line = stream.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // Flags are read in base 16, so a line "Open 1a" gives the pair ("Open", 26). With more or
    // fewer than two fields ok stays false and the expectation below reports the line.
    const unsigned flags = fields.size() == 2 ? fields[1].toUInt(&ok, 16) : 0;
    EXPECT_TRUE(ok) << line.toStdString();
    listed.emplace(fields[0].toStdString(), flags);
  }
  return listed;
}

// The registrations of this program, leaving out those of the tests (named "Test...").
std::set<Entry> RegisteredActions() {
  std::set<Entry> registered;
  for (const CUserActionInfoBase* info : CUserActionManager::GetActionInfos()) {
    const QString name = info->GetAtom().GetName();
    if (name.startsWith(QStringLiteral("Test"))) continue;
    registered.emplace(name.toStdString(), info->GetFlags());
  }
  return registered;
}

TEST(RegisteredActions, RegistryMatchesTheCheckedInList) {
  const std::set<Entry> listed = ListedActions();
  const std::set<Entry> registered = RegisteredActions();
  // An action whose flags differ between the two sides fails in both loops, once with each value.
  for (const Entry& entry : listed)
    EXPECT_TRUE(registered.count(entry))
        << "listed but not registered: " << entry.first << " flags " << entry.second;
  for (const Entry& entry : registered)
    EXPECT_TRUE(listed.count(entry)) << "registered but not listed: " << entry.first << " flags "
                                     << entry.second;
}

}  // namespace
