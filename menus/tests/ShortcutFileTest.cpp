#include "menus/ShortCutManager.h"

#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "menus/ShortCutPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using KeyMap = CShortCutPreferences::KeyMap;

class ShortcutFileTest : public testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }
  static void Forget() {
    CShortCutManager::Release();
    const QString path = Path();
    QFileInfo info(path);
    if (info.isDir())
      QDir(path).removeRecursively();
    else
      QFile::remove(path);
    QDir folder = info.dir();
    for (const QString& name : folder.entryList({QStringLiteral("pomeliaShortcuts_RENAMED_*")}, QDir::Files))
      folder.remove(name);
  }
  // The file's path, found without starting the manager (which would read the file).
  static QString Path() {
    QString folder;
    apptools::GetDocumentsDirectory(folder);
    return folder + CShortCutManager::ShortcutFileName;
  }
  // A name as the file's name table stores it: UTF-16, little-endian, ended by a 0 unit.
  static QByteArray StoredName(const QString& name) {
    QByteArray bytes(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    return bytes + QByteArray(2, '\0');
  }
  static CShortCutPreferences* Prefs() { return CShortCutManager::Get()->GetPreferences(); }
  // Writes a file whose map holds exactly `pairs` (the rows are brought in line at the next start).
  static void WriteFile(const KeyMap& pairs) {
    SetMemberValue(Prefs(), CShortCutPreferences::__ShortCutMap, pairs);
    ASSERT_TRUE(CShortCutManager::Get()->SaveToFile());
    CShortCutManager::Release();
  }
  static const CShortcutInfo* RowOf(const char* action) {
    for (const CShortcutInfo* row : Prefs()->GetShortcutsInfo())
      if (row->Action == CAtom(action)) return row;
    return nullptr;
  }
  static QString LastMessage() {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    return log->GetMessages().empty() ? QString() : log->GetMessages().back();
  }
};

TEST_F(ShortcutFileTest, WithoutAFileTheDefaultsServeAndNothingIsWritten) {
  const QString path = Path();
  CShortCutManager::Release();
  EXPECT_EQ(Prefs()->GetShortCutMap().size(), 77u);  // 75 defaults, "+" and "-"
  EXPECT_EQ(Prefs()->GetShortcutsInfo().size(), 155u);
  EXPECT_EQ(CShortCutManager::Get()->GetLastKeyCode(), 0u);
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ShortcutFileTest, BindingsSurviveARestartAndTheMapIsStoredInAscendingPairs) {
  KeyMap pairs = {{0x1580u, CAtom(CShortCutPreferences::PlusAction)},
                  {0x2a83u, CAtom("Undo")},
                  {0x80000200u, CAtom("Play")}};
  WriteFile(pairs);
  // The stored block: a little-endian count, then each code (ascending) and its atom's index.
  QFile file(Path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains(StoredName(QStringLiteral("map<uint,CAtom>"))));
  const QByteArray head = QByteArray::fromHex(
      "03000000"
      "80150000");
  const int at = bytes.indexOf(head);
  ASSERT_GE(at, 0) << bytes.toHex().toStdString();
  EXPECT_EQ(bytes.mid(at + 12, 4), QByteArray::fromHex("832a0000"));
  EXPECT_EQ(bytes.mid(at + 20, 4), QByteArray::fromHex("00020080"));
  // After the restart the stored pairs hold, the rows follow them, and the defaults the file does
  // not mention come back where their key is free.
  const KeyMap& map = Prefs()->GetShortCutMap();
  EXPECT_EQ(map.at(0x2a83u), CAtom("Undo"));
  EXPECT_EQ(RowOf("Undo")->KeyDescription, QStringLiteral("CMD + SHIFT + U"));
  EXPECT_EQ(map.at(0x2380u), CAtom("ToggleGrid"));
  EXPECT_EQ(RowOf("ToggleGrid")->KeyDescription, QStringLiteral("G"));
  EXPECT_EQ(map.at(0x1680u), CAtom(CShortCutPreferences::MinusAction));
}

// The older stored type name of the map reads as the current one.
TEST_F(ShortcutFileTest, AnOlderMapTypeNameReads) {
  WriteFile({{0x2a83u, CAtom("Undo")}});
  QFile file(Path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  const QByteArray current = StoredName(QStringLiteral("map<uint,CAtom>"));
  const int at = bytes.indexOf(current);
  ASSERT_GE(at, 0);
  bytes.replace(at, current.size(), StoredName(QStringLiteral("map<ulong,CAtom>")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();
  EXPECT_EQ(Prefs()->GetShortCutMap().at(0x2a83u), CAtom("Undo"));
}

TEST_F(ShortcutFileTest, FilesBefore19210HaveTheirCodesConverted) {
  WriteFile({{0x410002u, CAtom("SelectAllControllers")}, {0x2082u, CAtom("Earlier")}});
  pomtest::SetFileVersion(Path(), 19, 2, 0, 0);
  EXPECT_EQ(Prefs()->GetShortCutMap().at(0x2082u), CAtom("SelectAllControllers"));
  EXPECT_EQ(RowOf("SelectAllControllers")->KeyDescription, QStringLiteral("CMD + A"));
  // The same codes in a file of 19.2.1.0 are taken as they are.
  Forget();
  WriteFile({{0x410002u, CAtom("SelectAllControllers")}});
  pomtest::SetFileVersion(Path(), 19, 2, 1, 0);
  EXPECT_EQ(Prefs()->GetShortCutMap().at(0x410002u), CAtom("SelectAllControllers"));
}

TEST_F(ShortcutFileTest, RowsFollowTheFile) {
  WriteFile({{0x2d02u, CAtom("Redo")},
             {0x4000u, CAtom("Play")},
             {0x80000200u, CAtom("Play")},
             {0x80000380u, CAtom("ToggleGrid")},
             {0x1580u, CAtom("ParentJoints")}});
  const KeyMap& map = Prefs()->GetShortCutMap();
  // Redo holds CMD + Z, so Undo, whose default that is, has no key.
  EXPECT_EQ(RowOf("Redo")->KeyDescription, QStringLiteral("CMD + Z"));
  EXPECT_EQ(RowOf("Undo")->KeyCode, 0u);
  EXPECT_EQ(RowOf("Undo")->KeyDescription, QStringLiteral("No key"));
  // Two codes of Play: the row shows the lower, both stay bound.
  EXPECT_EQ(RowOf("Play")->KeyCode, 0x4000u);
  EXPECT_EQ(map.at(0x80000200u), CAtom("Play"));
  // Delete stays with DeleteObject; "+" is fixed.
  EXPECT_EQ(RowOf("DeleteObject")->KeyDescription, QStringLiteral("DELETE"));
  EXPECT_EQ(map.at(0x80000380u), CAtom("DeleteObject"));
  EXPECT_EQ(RowOf("ToggleGrid")->KeyDescription, QStringLiteral("G"));
  EXPECT_EQ(map.at(0x1580u), CAtom(CShortCutPreferences::PlusAction));
}

TEST_F(ShortcutFileTest, KeyPressesAnswerTheBoundCommandWithItsModifiers) {
  CShortCutManager* manager = CShortCutManager::Get();
  const struct {
    unsigned key;
    unsigned modifiers;
    const char* command;
  } cases[] = {
      {0x01000004, 0, "Play"},
      {0x01000004, 2, "PlayRange"},
      {0x01000004, 1, ""},
      {'Z', 3, "Redo"},
      {'C', 4, "CopyWeights"},
      {'+', 0, CShortCutPreferences::PlusAction},
      {'A', 2, "SelectAllControllers"},
      {'X', 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(manager->GetShortCutAction(c.key, false, c.modifiers),
              c.command[0] ? CAtom(c.command) : CAtom());
    EXPECT_EQ(manager->GetLastKeyCode(), c.key * 128u + c.modifiers);
  }
}

TEST_F(ShortcutFileTest, ADamagedFileIsMovedAsideWithAWarningAndTheDefaultsServe) {
  const QString path = Path();
  CShortCutManager::Release();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a shortcut file at all");
  file.close();
  EXPECT_EQ(Prefs()->GetShortCutMap().size(), 77u);
  EXPECT_EQ(LastMessage(), CLogProgressManager::FormatLine(CShortCutManager::ReadFailedText.arg(path),
                                                           CLogProgressManager::LogWarning));
  EXPECT_FALSE(QFile::exists(path));
  const QString moved = QFileInfo(path).dir().filePath(QStringLiteral("pomeliaShortcuts_RENAMED_1.pom"));
  ASSERT_TRUE(QFile::exists(moved));
  // The next start reads no file and says nothing.
  const size_t messages = CLogProgressManager::Get()->GetMessages().size();
  CShortCutManager::Release();
  EXPECT_EQ(Prefs()->GetShortcutsInfo().size(), 155u);
  CLogProgressManager::Get()->Flush();
  EXPECT_EQ(CLogProgressManager::Get()->GetMessages().size(), messages);
}

TEST_F(ShortcutFileTest, AFailedWriteIsReported) {
  const QString path = Path();
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
  CShortCutManager::Release();
  EXPECT_FALSE(CShortCutManager::Get()->SaveToFile());
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("Unable to write shortcuts file.")));
}

}  // namespace
