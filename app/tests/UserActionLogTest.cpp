/*
 * Tests the text form of the command log: writing a command as a line, holding lines in
 * CUserActionManager, appending them to Log.log and playing a file back. The test commands do no
 * real work; they push what they were given into file-level vectors, which the tests compare with
 * the lines they fed in. Replay runs through the same manager that logs, so replayed commands are
 * logged again. Vectors and log file outlive a single test, so SetUp clears both.
 */
#include "app/actions/FileWritingActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListString.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

#include <vector>

// GoogleTest finds this through argument-dependent lookup, which needs it in the namespace of
// QString, the global one, so it stands outside the unnamed namespace below. With it a failed
// comparison shows readable text.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// The token lists each replayed command received, and its first parameter read as a text.
std::vector<std::vector<QString>> gTokens;
std::vector<QString> gFirstTexts;

// Records what it is given; kept in the log although it changes nothing (flags 0x04).
class CActionTestRecord : public CUserAction {
  POM_USER_ACTION(CActionTestRecord)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    // Tokens can be shown only for a CParamListString. For another kind of list the cast gives
    // null and an empty entry is stored, so a run of this command still adds one entry to each
    // vector.
    const auto* text = dynamic_cast<const CParamListString*>(&params);
    gTokens.push_back(text ? text->GetTokens() : std::vector<QString>());
    QString first;
    params.ReadParams(1, new CReadParameterDirect<QString>(&first));
    gFirstTexts.push_back(first);
  }
};
CUserActionInfo<CActionTestRecord> CActionTestRecord::ActionInfo("CActionTestRecord", 0x04);

// Stands for a command that writes the file its parameter names.
class CActionTestWriteFile : public CUserAction {
  POM_USER_ACTION(CActionTestWriteFile)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    QString path;
    params.ReadParams(1, new CReadParameterDirect<QString>(&path));
    // The path is noted and nothing is written to disk, so the confirmed case can name a profile
    // file without touching one.
    gFirstTexts.push_back(path);
  }
};
CUserActionInfo<CActionTestWriteFile> CActionTestWriteFile::ActionInfo("CActionTestWriteFile", 0x04);
// The constant exists to make the call run during static initialization, ahead of the tests. It
// must stay below the ActionInfo it passes, since objects of one source file are initialized in
// the order they are defined.
const bool s_testWritesFiles = RegisterFileWritingAction(CActionTestWriteFile::ActionInfo);

// The lines the replay asked about, and the answer it gets.
std::vector<QString> gAsked;
bool gConfirm = false;
bool Confirm(const QString& line) {
  gAsked.push_back(line);
  return gConfirm;
}

class UserActionLogTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    gTokens.clear();
    gFirstTexts.clear();
    QString folder;
    apptools::GetAppDataCrashDirectory(folder);
    _logPath = folder + QStringLiteral("Log.log");
    // QFile::remove does not take away a folder, and one test puts a folder at this path, so both
    // forms are cleared. A leftover log would be appended to and spoil the byte comparison.
    QFile::remove(_logPath);
    QDir(_logPath).removeRecursively();
  }
  void TearDown() override {
    QFile::remove(_logPath);
    QDir(_logPath).removeRecursively();
    ActionTest::TearDown();
  }

  static CUserActionManager* Manager() { return CUserActionManager::Get(); }

  // Returns the path of a file with exactly these bytes. The QFile is closed by its destructor on
  // return, so the content is on disk before PlayLog opens it.
  QString WriteFile(const QByteArray& content) {
    const QString path = pomtest::MakeTempFolder(QStringLiteral("replay")) + QStringLiteral("replay.log");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  QByteArray LogFileBytes() const {
    QFile file(_logPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString _logPath;
};

TEST_F(UserActionLogTest, LinesAreTheNameAndEachParameterAfterOneBlank) {
  CActionTestNode* node = MakeNode(QStringLiteral("Hips"));
  const CAtom name("SomeCommand");
  EXPECT_EQ(CUserActionManager::WriteAction(name, CParamList()), QStringLiteral("SomeCommand\n"));
  CParamList params(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<int>(3));
  EXPECT_EQ(CUserActionManager::WriteAction(name, params), QStringLiteral("SomeCommand \"Hips\" 3\n"));
}

TEST_F(UserActionLogTest, WritingAppendsTheHeldLinesToTheFile) {
  Manager()->StoreAction(QStringLiteral("First 1\n"));
  Manager()->StoreAction(QString::fromUtf8("Second \"Ève\"\n"));
  // The first line has 8 units with its line break and the second 13; È counts once here although
  // it takes two bytes in the file.
  EXPECT_EQ(Manager()->GetLogSize(), 21u);  // UTF-16 units
  Manager()->CheckSizeWriteActionLog();     // far below the limit: nothing written
  EXPECT_FALSE(QFile::exists(_logPath));

  Manager()->WriteActionLog();
  EXPECT_TRUE(Manager()->GetLogLines().empty());
  EXPECT_EQ(Manager()->GetLogSize(), 0u);
  Manager()->StoreAction(QStringLiteral("Third\n"));
  Manager()->WriteActionLog();
  EXPECT_EQ(LogFileBytes(), QByteArray("First 1\nSecond \"\xC3\x88ve\"\nThird\n"));

  Manager()->RemoveAction();  // nothing held: nothing happens
  EXPECT_EQ(Manager()->GetLogSize(), 0u);
}

TEST_F(UserActionLogTest, ALogThatCannotBeOpenedKeepsItsLines) {
  ASSERT_TRUE(QDir().mkpath(_logPath));  // a folder where the file should be
  Manager()->StoreAction(QStringLiteral("Kept\n"));
  Manager()->WriteActionLog();
  // A failed open must not drop the lines, or these commands would be lost from the log; they stay
  // held for a later write.
  EXPECT_EQ(Manager()->GetLogLines(), std::vector<QString>{QStringLiteral("Kept\n")});
  EXPECT_EQ(Manager()->GetLogSize(), 5u);
}

TEST_F(UserActionLogTest, ReplaySplitsLinesIntoTokens) {
  // A token keeps its quotes and backslashes as they stand in the line; reading it as a QString
  // strips the quotes and resolves the escapes. Two blanks in a row give an empty token between
  // them, a blank at the end gives none, and a quote that is never closed is an ordinary
  // character, so that line is split at its blanks.
  struct Case {
    const char* line;
    std::vector<QString> tokens;
    QString firstText;
  } cases[] = {
      {"TestRecord \"/my files/a b.pom\"",
       {QStringLiteral("\"/my files/a b.pom\"")},
       QStringLiteral("/my files/a b.pom")},
      {"TestRecord a  b", {QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("a")},
      {"TestRecord \"open x", {QStringLiteral("\"open"), QStringLiteral("x")}, QStringLiteral("\"open")},
      {"TestRecord a ", {QStringLiteral("a")}, QStringLiteral("a")},
      {"TestRecord", {}, QString()},
      {"TestRecord \"q\\\"uote\\\\ \\n\" 3",
       {QStringLiteral("\"q\\\"uote\\\\ \\n\""), QStringLiteral("3")},
       QStringLiteral("q\"uote\\ \n")},
      {"TestRecord \"\xC3\xA9t\xC3\xA9 \xF0\x9F\xA6\xB4\"",
       {QString::fromUtf8("\"\xC3\xA9t\xC3\xA9 \xF0\x9F\xA6\xB4\"")},
       QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xF0\x9F\xA6\xB4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    gTokens.clear();
    gFirstTexts.clear();
    Manager()->PlayLog(WriteFile(QByteArray(c.line) + "\n"));
    ASSERT_EQ(gTokens.size(), 1u);
    EXPECT_EQ(gTokens[0], c.tokens);
    EXPECT_EQ(gFirstTexts[0], c.firstText);
  }
}

TEST_F(UserActionLogTest, ReplayRunsEachLineAsAMessageOfItsOwnAndLogsItAgain) {
  CNotificationCounter afterCommand(CUserActionManager::AfterCommandEvent);
  const QByteArray file =
      "TestRecord \"one\" 1\n"
      "\n"
      "NotACommand \"x\"\n"
      "TestRecord \"tw o\"\n";
  Manager()->PlayLog(WriteFile(file));
  EXPECT_EQ(gFirstTexts, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("tw o")}));
  // The empty line is skipped without closing anything; the unknown line is still closed.
  EXPECT_EQ(afterCommand.count, 3);
  EXPECT_EQ(Manager()->GetLogLines(), (std::vector<QString>{QStringLiteral("TestRecord \"one\" 1\n"),
                                                            QStringLiteral("TestRecord \"tw o\"\n")}));

  // The written log replays to the same lines.
  Manager()->WriteActionLog();
  gFirstTexts.clear();
  Manager()->PlayLog(_logPath);
  EXPECT_EQ(gFirstTexts, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("tw o")}));

  Manager()->PlayLog(_logPath + QStringLiteral(".missing"));  // unreadable: nothing happens
  EXPECT_EQ(gFirstTexts.size(), 2u);
}

// A replayed line of a command that writes files runs only on the user's yes; the others run as
// they are.
TEST_F(UserActionLogTest, ReplayedFileWritingLinesRunOnlyWhenConfirmed) {
  const QByteArray file =
      "TestRecord \"before\"\n"
      "TestWriteFile \"/home/someone/.profile\"\n"
      "TestRecord \"after\"\n";
  const QString path = WriteFile(file);
  const struct {
    const char* what;
    bool hook;
    bool answer;
    std::vector<QString> ran;
  } cases[] = {
      {"no one to ask", false, false, {"before", "after"}},
      {"the user says no", true, false, {"before", "after"}},
      {"the user says yes", true, true, {"before", "/home/someone/.profile", "after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gFirstTexts.clear();
    gAsked.clear();
    gConfirm = c.answer;
    // A null hook must count as a refusal: a command that writes files may not run just because
    // nobody can be asked.
    UserActionHooks().confirmFileWritingReplay = c.hook ? &Confirm : nullptr;
    CLogProgressManager* log = CLogProgressManager::Get();
    // Messages of earlier cases are still in the list, so those from this index on belong to the
    // replay. Flush comes before they are read, so that posted messages have arrived.
    const size_t before = log->GetMessages().size();
    Manager()->PlayLog(path);
    log->Flush();
    EXPECT_EQ(gFirstTexts, c.ran);
    // The hook receives the line without its line break, and is not asked about the TestRecord
    // lines around it.
    EXPECT_EQ(gAsked, c.hook ? std::vector<QString>{"TestWriteFile \"/home/someone/.profile\""}
                             : std::vector<QString>{});
    const std::vector<QString> shown(log->GetMessages().begin() + static_cast<long>(before),
                                     log->GetMessages().end());
    if (c.answer) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_TRUE(shown[0].contains("Not confirmed")) << shown[0].toStdString();
      EXPECT_TRUE(shown[0].contains(".profile")) << shown[0].toStdString();
    }
  }
}

}  // namespace
