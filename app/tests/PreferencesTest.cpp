/*
 * Checks how the preferences document is loaded, repaired, changed and saved. A typical test
 * prepares preferences.pom or leaves it out, lets the first access through CPreferences::Get()
 * load it, changes members, saves, and then looks at the result through a second load or
 * InspectFile. Preferences, log and hooks are shared by the whole process, so the fixture resets
 * them around each test, and node pointers must be fetched again after a release or restart. The
 * node classes registered at file scope take part in every fresh document, apart from the replaced
 * one, which is why the expected orders name them.
 */
#include "app/services/AppTools.h"

#include "app/actions/UserActionEditPropertyBase.h"
#include "app/actions/UserActionInfo.h"
#include "app/preferences/DialogPosition.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/PreferenceNode.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "menus/ShortCutPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/RegistryCensus.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/FileVersion.h"
#include "tests/support/LocalHttpServer.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

// Node classes registered by these tests around the general preferences (key 2): one before it, one
// after it, a stand-in of the shortcut preferences (kept in their own file) and two under one key,
// of which the later registration must win.
class CTestEarlyPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CTestEarlyPreferences)
 public:
  static CMemberStructAtom<int32_t> __Level;
  // The missing-nodes test looks for this 3 to prove that a node absent from the file was created
  // with its defaults.
  int32_t _level = 3;
};
class CTestLatePreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CTestLatePreferences)
 public:
  static CMemberStructAtom<QString> __Note;
  // Differs from the "kept" that the second-start test stores, so a lost value cannot pass for a
  // loaded one.
  QString _note = QStringLiteral("late");
};
// Must never turn up in a document: the class below takes over its key.
class CTestReplacedPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CTestReplacedPreferences)
};
class CTestReplacingPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CTestReplacingPreferences)
};

POM_DATA_OBJECT_CLASS(CTestEarlyPreferences, CPreferenceNode, "TestEarlyPreferences", 0, "");
POM_MEMBER(CTestEarlyPreferences, Level, _level, 0);
// 0.25 sorts before the general preferences at 2, so a fresh document holds this node ahead of
// them.
POM_PREFERENCE_NODE(CTestEarlyPreferences, 0.25f);
POM_DATA_OBJECT_CLASS(CTestLatePreferences, CPreferenceNode, "TestLatePreferences", 0, "");
POM_MEMBER(CTestLatePreferences, Note, _note, 0);
POM_PREFERENCE_NODE(CTestLatePreferences, 50.f);
POM_DATA_OBJECT_CLASS(CTestReplacedPreferences, CPreferenceNode, "TestReplacedPreferences", 0, "");
// Static objects of one source file are initialised from top to bottom. This registration has to
// stay above the replacing one, or the wrong class would win key 77.
POM_PREFERENCE_NODE(CTestReplacedPreferences, 77.f);
POM_DATA_OBJECT_CLASS(CTestReplacingPreferences, CPreferenceNode, "TestReplacingPreferences", 0, "");
POM_PREFERENCE_NODE(CTestReplacingPreferences, 77.f);

namespace {

using pomtest::EnvOverride;

// Type names carry the word "class", as in "class CMainPreferences", so the expected lists and the
// prefix test below spell it out.
QString TypeName(const CDataObject* object) {
  return object->DataObjectRegVirtual()->GetTypeAtom().GetName();
}

// Works with names instead of pointers, so that a live document can be compared with one loaded
// from a file.
std::vector<QString> ChildTypes(const CDataObject* parent) {
  std::vector<QString> types;
  for (const CDataObject* child : parent->GetChildren()) types.push_back(TypeName(child));
  return types;
}

// `types` without the nodes of other subsystems: the main and general nodes and the test nodes,
// whose order the tests spell out.
std::vector<QString> CoreAndTestTypes(const std::vector<QString>& types) {
  // The incoming order is kept, so the result still proves the order. Main, early, a foreign node
  // and general become main, early, general.
  std::vector<QString> kept;
  for (const QString& type : types)
    if (type == "class CMainPreferences" || type == "class CGeneralPreferences" ||
        type.startsWith("class CTest"))
      kept.push_back(type);
  return kept;
}

// The top-level classes of a fresh document: the main node, then every registered node class kept
// in the document, in key order.
std::vector<QString> ExpectedNewDocumentTypes() {
  // Built from the live registrations, so a node class added to the application needs no change
  // here. The main node is put in by hand because it is not taken from the registrations.
  std::vector<QString> types{QStringLiteral("class CMainPreferences")};
  // The container is ordered by its float key, so walking it yields the document order: 0.25, 2,
  // 50 and 77 for the classes named in this file, with other registered classes in between where
  // their keys fall.
  for (const auto& entry : CPreferences::GetRegistrations()) {
    CDataObjectRegBase* registration = entry.second->GetDataObjectReg();
    if (!CPreferences::IsKeptOutsideDocument(registration))
      types.push_back(registration->GetTypeAtom().GetName());
  }
  return types;
}

// Loads the container file at `path` into a document of its own, for inspection, and destroys it.
void InspectFile(const QString& path, const std::function<void(CFileObject*)>& inspect) {
  // The function returns void because gtest's ASSERT macros need that; checks on the content
  // therefore go into the callback.
  CFileObject* document = CFileObject::Create_();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  {
    // The braces end the stream before the document is told that loading is over.
    CFileStream stream(&file, false, false);
    document->Load(stream, nullptr);
  }
  document->NotifyFileLoaded();
  // The document is destroyed right after the callback, which must not keep pointers into it.
  inspect(document);
  document->Destroy();
}

// Writes a preferences file holding the top-level objects that `fill` puts below a new root.
void WriteFile(const QString& path, const std::function<void(CFileObject*)>& fill) {
  CFileObject* document = CFileObject::Create_();
  // Suspended before `fill` runs, so that the objects and values it adds already fall under it.
  document->SetUndoSuspended(true);
  fill(document);
  ASSERT_TRUE(document->Save(path, nullptr, false, false));
  document->Destroy();
}

// The QFile destructor closes the file, so the bytes can be read by the code under test as soon as
// this returns.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty file, so an empty result
// says nothing about whether the file exists.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order of calls is the order of the children in the parent. Tests use this to write files
// whose nodes stand in an unusual order. The object belongs to the parent's tree and callers do
// not destroy it.
template <class T>
T* MakeChild(CDataObject* parent) {
  T* object = T::Create_();
  object->SetParent(parent);
  return object;
}

// Every test starts without preferences instance, log or hooks, in an application data folder of
// its own; the update server that a change of "SkipUpdateWindow" asks is a local one.
class PreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    // Released before anything else, so that no document loaded from an earlier test's folder
    // survives into this one.
    CPreferences::Release();
    CLogProgressManager::Release();
    PreferencesHooks() = CPreferencesHooks();
    // Has to be in place before the folder is asked for, because the application data path is
    // derived from this variable.
    _data = std::make_unique<EnvOverride>("XDG_DATA_HOME", pomtest::MakeTempFolder("prefs"));
    apptools::GetAppDataDirectory(_folder);
    _path = _folder + QStringLiteral("preferences.pom");
    // With this default answer a test may change "SkipUpdateWindow" without a version number being
    // recorded behind its back.
    _versions.Answer(404, "");
    QSettings().setValue("Updates/VersionTextAddress", _versions.Url());
  }
  void TearDown() override {
    // The fixture's members are destroyed only after TearDown, so the override of the data folder
    // is still in force during the release.
    CPreferences::Release();
    CLogProgressManager::Release();
    PreferencesHooks() = CPreferencesHooks();
    // QSettings outlives the process, while the server ends with the fixture. The entry must not
    // stay behind and point to a closed port.
    QSettings().remove("Updates/VersionTextAddress");
  }

  // Fetched anew on each call instead of being kept, because Release and Restart end the instance.
  static CPreferences* Prefs() { return CPreferences::Get(); }
  static CGeneralPreferences* General() { return Prefs()->GetPrefNode<CGeneralPreferences>(); }
  // Application end and a new start.
  static void Restart() {
    // OnDestroy does the saving; Release alone would throw the changes away. After both, the next
    // Prefs() call makes a new instance that reads the file.
    Prefs()->OnDestroy();
    CPreferences::Release();
  }
  static std::vector<QString> LogLines() {
    CLogProgressManager::Get()->Flush();
    return CLogProgressManager::Get()->GetMessages();
  }

  std::unique_ptr<EnvOverride> _data;
  QString _folder;
  QString _path;
  // A new server for each test, so the request count starts at zero.
  pomtest::LocalHttpServer _versions;
};

TEST_F(PreferencesTest, RegisteredClassesAreSoundDataObjectClasses) {
  // Compared with an empty list instead of asking empty(), so that a failure prints the problems
  // found.
  EXPECT_EQ(FindRegistryProblems(), std::vector<QString>());
  EXPECT_EQ(CPreferenceNode::ClassReg()->GetDisplayName(), "PreferenceNode");
  EXPECT_EQ(CGeneralPreferences::ClassReg()->GetParent(), CPreferenceNode::ClassReg());
  EXPECT_EQ(CMainPreferences::ClassReg()->GetParent(), CDataObject::ClassReg());
  EXPECT_EQ(CDialogPosition::ClassReg()->GetDisplayName(), "DialogPosition");
  // Later registrations under an equal key replace earlier ones.
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(77.f), 1u);
  // Both test classes were registered under 77; finding the second one here is what shows the
  // replacement. The lookup by float works because the key is the same literal as in the
  // registration.
  EXPECT_EQ(registrations.at(77.f)->GetDataObjectReg(), CTestReplacingPreferences::ClassReg());
  EXPECT_EQ(registrations.at(2.f)->GetDataObjectReg(), CGeneralPreferences::ClassReg());
}

TEST_F(PreferencesTest, FirstStartWritesMainNodeAndEveryRegisteredNodeInKeyOrder) {
  ASSERT_FALSE(QFile::exists(_path));
  // The first access loads the document. With no file present it is built from the defaults.
  CMainPreferences* main = Prefs()->GetPreferences();
  ASSERT_NE(main, nullptr);
  CFileObject* document = Prefs()->GetDocument();
  EXPECT_TRUE(document->IsUndoSuspended());
  EXPECT_EQ(document->GetFirstChild(), main);
  EXPECT_EQ(main->GetName(), CAtom("Preferences"));
  EXPECT_EQ(ChildTypes(document), ExpectedNewDocumentTypes());
  EXPECT_EQ(Prefs()->GetPrefNode<CGeneralPreferences>()->GetLabel(), CLocalString(417));
  // The shortcut node is kept outside this document, so it cannot be found here even though the
  // class exists.
  EXPECT_EQ(Prefs()->GetPrefNode<CShortCutPreferences>(), nullptr);
  EXPECT_EQ(Prefs()->GetPrefNode<CTestReplacedPreferences>(), nullptr);

  // Building the defaults writes nothing; the file appears only with the save inside Restart.
  Restart();
  ASSERT_TRUE(QFile::exists(_path));
  InspectFile(_path, [](CFileObject* stored) {
    const std::vector<QString> types = ChildTypes(stored);
    EXPECT_EQ(types, ExpectedNewDocumentTypes());
    // Spelled out by hand because ExpectedNewDocumentTypes reads the same registrations as the
    // code under test, so a wrong key order there would go unnoticed by the comparison above.
    const std::vector<QString> spotCheck{"class CMainPreferences", "class CTestEarlyPreferences",
                                         "class CGeneralPreferences", "class CTestLatePreferences",
                                         "class CTestReplacingPreferences"};
    EXPECT_EQ(CoreAndTestTypes(types), spotCheck);
  });
}

TEST_F(PreferencesTest, NewDocumentHoldsTheDefaults) {
  const CMainPreferences* main = Prefs()->GetPreferences();
  EXPECT_TRUE(main->GetRecentFiles().empty());
  EXPECT_EQ(main->GetDefaultFramerate(), 60);
  const CGeneralPreferences* general = General();
  EXPECT_TRUE(general->GetRotateAroundSelection());
  EXPECT_EQ(general->GetPlayAnimMode(), 0);
  EXPECT_FALSE(general->GetSkipWelcomeWindow());
  EXPECT_FALSE(general->GetSkipUpdateWindow());
  // Zero stands for no server version recorded yet; it changes once the update server has answered
  // with a valid number.
  EXPECT_EQ(general->GetServerYearVersion(), 0);
  EXPECT_TRUE(general->GetAutoCheckUpdates());
  EXPECT_EQ(general->GetAutoSaveTime(), 10u);
  EXPECT_EQ(general->GetPomeliaUsageWitness(), 0);
  EXPECT_EQ(general->GetUndoStackMaxSize(), 100u);
  EXPECT_FALSE(general->GetSkipUserDataConsentMsgBox());
  EXPECT_FALSE(general->GetReverseRMBZoomView());
  EXPECT_TRUE(general->GetSupprButtonDeletekeyInAnimMode());
  EXPECT_TRUE(general->GetDeselectByClickingEmptySpace());
  QString documents;
  // The expected folder depends on the machine, so it is asked for at run time and compared with
  // all six paths.
  apptools::GetPublicDocumentsDirectory(documents);
  const CPreferredPaths& paths = general->GetPreferredPaths();
  for (const QString* folder : {&paths.loadPath, &paths.savePath, &paths.importFBXPath, &paths.exportFBXPath,
                                &paths.importPOANPath, &paths.exportPOANPath})
    EXPECT_EQ(*folder, documents);
}

TEST_F(PreferencesTest, SecondStartReadsEveryValueBack) {
  CGeneralPreferences* general = General();
  // The values are chosen to differ from the defaults, for instance 250 undo steps against 100 and
  // a false where the default is true. A value that was not stored would come back as its default
  // and fail.
  SetMemberValue(general, CGeneralPreferences::__RotateAroundSelection, false);
  SetMemberValue(general, CGeneralPreferences::__PlayAnimMode, uint8_t(1));
  SetMemberValue(general, CGeneralPreferences::__SkipWelcomeWindow, true);
  // This change asks the update server, which answers 404 and so records nothing. The three
  // version numbers are set by hand after it.
  SetMemberValue(general, CGeneralPreferences::__SkipUpdateWindow, true);
  SetMemberValue(general, CGeneralPreferences::__ServerYearVersionNumberWhenUserCheckedSkipUpdateWindow, 21);
  SetMemberValue(general, CGeneralPreferences::__ServerPackageVersionNumberWhenUserCheckedSkipUpdateWindow,
                 4);
  SetMemberValue(general, CGeneralPreferences::__ServerMinorVersionNumberWhenUserCheckedSkipUpdateWindow, 7);
  SetMemberValue(general, CGeneralPreferences::__AutoCheckUpdates, false);
  // Zero has to survive as a stored value and not be taken for a missing one, which would bring
  // back the default of 10.
  SetMemberValue(general, CGeneralPreferences::__AutoSaveTime, 0u);
  {
    // The six paths form a single member, so they are edited through one accessor, whose life ends
    // with the braces.
    CAccessor<CMemberStructAtom<CPreferredPaths>> paths(general, CGeneralPreferences::__PreferredPaths);
    paths.Value().loadPath = QStringLiteral("/load/ä");
    paths.Value().savePath = QStringLiteral("/save");
    paths.Value().importFBXPath = QStringLiteral("/import");
    paths.Value().exportFBXPath = QStringLiteral("/export");
    paths.Value().importPOANPath = QStringLiteral("/import poan");
    paths.Value().exportPOANPath = QStringLiteral("/export poan");
  }
  SetMemberValue(general, CGeneralPreferences::__PomeliaUsageWitness, 1);
  SetMemberValue(general, CGeneralPreferences::__UndoStackMaxSize, 250u);
  SetMemberValue(general, CGeneralPreferences::__SkipUserDataConsentMsgBox, true);
  SetMemberValue(general, CGeneralPreferences::__ReverseRMBZoomView, true);
  SetMemberValue(general, CGeneralPreferences::__SupprButtonDeletekeyInAnimMode, false);
  SetMemberValue(general, CGeneralPreferences::__DeselectByClickingEmptySpace, false);
  CMainPreferences* main = Prefs()->GetPreferences();
  Prefs()->AddRecentFile(QStringLiteral("/scenes/a.pom"));
  // The umlauts and the bone sign test the text encoding; the latter lies outside the basic plane
  // and takes two UTF-16 units in a QString.
  Prefs()->AddRecentFile(QStringLiteral("/scenes/Ünïcode 🦴.pom"));
  SetMemberValue(main, CMainPreferences::__DefaultFramerate, 24);
  SetMemberValue(main, CMainPreferences::__DummyString, std::wstring(L"dummy"));
  SetMemberValue(Prefs()->GetPrefNode<CTestLatePreferences>(), CTestLatePreferences::__Note,
                 QStringLiteral("kept"));
  const std::vector<QString> orderBefore = ChildTypes(Prefs()->GetDocument());

  Restart();
  ASSERT_NE(Prefs()->GetPreferences(), nullptr);
  EXPECT_EQ(ChildTypes(Prefs()->GetDocument()), orderBefore);
  EXPECT_TRUE(Prefs()->GetDocument()->IsUndoSuspended());
  // The nodes from before the restart are gone, so both pointers are fetched again before they are
  // used.
  general = General();
  EXPECT_FALSE(general->GetRotateAroundSelection());
  EXPECT_EQ(general->GetPlayAnimMode(), 1);
  EXPECT_TRUE(general->GetSkipWelcomeWindow());
  EXPECT_TRUE(general->GetSkipUpdateWindow());
  EXPECT_EQ(general->GetServerYearVersion(), 21);
  EXPECT_EQ(general->GetServerPackageVersion(), 4);
  EXPECT_EQ(general->GetServerMinorVersion(), 7);
  EXPECT_FALSE(general->GetAutoCheckUpdates());
  EXPECT_EQ(general->GetAutoSaveTime(), 0u);
  const CPreferredPaths& paths = general->GetPreferredPaths();
  EXPECT_EQ(paths.loadPath, QStringLiteral("/load/ä"));
  EXPECT_EQ(paths.savePath, QStringLiteral("/save"));
  EXPECT_EQ(paths.importFBXPath, QStringLiteral("/import"));
  EXPECT_EQ(paths.exportFBXPath, QStringLiteral("/export"));
  EXPECT_EQ(paths.importPOANPath, QStringLiteral("/import poan"));
  EXPECT_EQ(paths.exportPOANPath, QStringLiteral("/export poan"));
  EXPECT_EQ(general->GetPomeliaUsageWitness(), 1);
  EXPECT_EQ(general->GetUndoStackMaxSize(), 250u);
  EXPECT_TRUE(general->GetSkipUserDataConsentMsgBox());
  EXPECT_TRUE(general->GetReverseRMBZoomView());
  EXPECT_FALSE(general->GetSupprButtonDeletekeyInAnimMode());
  EXPECT_FALSE(general->GetDeselectByClickingEmptySpace());
  main = Prefs()->GetPreferences();
  // Newest first: the path added second leads the list.
  EXPECT_EQ(main->GetRecentFiles(), (std::vector<QString>{QStringLiteral("/scenes/Ünïcode 🦴.pom"),
                                                          QStringLiteral("/scenes/a.pom")}));
  EXPECT_EQ(main->GetDefaultFramerate(), 24);
  EXPECT_EQ(CMainPreferences::__DummyString.Value(static_cast<const CDataObjectBase*>(main)), L"dummy");
  EXPECT_EQ(Prefs()->GetPrefNode<CTestLatePreferences>()->_note, QStringLiteral("kept"));
  // Reading a sound file must not leave a line in the log.
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PreferencesTest, MissingNodesAreCreatedWithDefaultsAfterTheStoredOnes) {
  // A file written before the early and late node classes existed, with the general node first.
  WriteFile(_path, [](CFileObject* document) {
    // Putting the general node first shows that the main node is found by its class and not by its
    // position.
    auto* general = MakeChild<CGeneralPreferences>(document);
    SetMemberValue(general, CGeneralPreferences::__UndoStackMaxSize, 500u);
    auto* main = MakeChild<CMainPreferences>(document);
    SetMemberValue(main, CMainPreferences::__DefaultFramerate, 30);
  });
  EXPECT_EQ(Prefs()->GetPreferences()->GetDefaultFramerate(), 30);
  EXPECT_EQ(General()->GetUndoStackMaxSize(), 500u);
  EXPECT_EQ(Prefs()->GetPrefNode<CTestEarlyPreferences>()->_level, 3);
  // The stored nodes keep their order in the file and the missing ones follow in key order. The
  // early node therefore comes third, although its key 0.25 is below the general node's 2.
  EXPECT_EQ(CoreAndTestTypes(ChildTypes(Prefs()->GetDocument())),
            (std::vector<QString>{"class CGeneralPreferences", "class CMainPreferences",
                                  "class CTestEarlyPreferences", "class CTestLatePreferences",
                                  "class CTestReplacingPreferences"}));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PreferencesTest, FileWithoutMainNodeGetsOne) {
  WriteFile(_path, [](CFileObject* document) {
    // The stored 42 must survive: a missing main node is filled in and is no reason to discard the
    // file as damaged.
    SetMemberValue(MakeChild<CGeneralPreferences>(document), CGeneralPreferences::__AutoSaveTime, 42u);
  });
  CMainPreferences* main = Prefs()->GetPreferences();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetDefaultFramerate(), 60);
  EXPECT_EQ(General()->GetAutoSaveTime(), 42u);
}

TEST_F(PreferencesTest, DamagedFileIsMovedAsideAndDefaultsAreUsed) {
  // A valid file with stored values, cut short, and plain garbage.
  WriteFile(_path, [](CFileObject* document) {
    MakeChild<CMainPreferences>(document);
    SetMemberValue(MakeChild<CGeneralPreferences>(document), CGeneralPreferences::__UndoStackMaxSize, 500u);
  });
  const QByteArray valid = ReadBytes(_path);
  // An empty array here would turn the cut-short cases into copies of the empty one.
  ASSERT_FALSE(valid.isEmpty());
  struct Case {
    const char* what;
    QByteArray bytes;
    std::function<void(const QString& folder)> prepare;  // entries already standing in the folder
    // The number expected in the name of the moved file: the first one whose name is not taken in
    // the folder.
    int expectedNumber;
  };
  const auto nothing = [](const QString&) {};
  const Case cases[] = {
      {"garbage", QByteArray("not a preferences file at all"), nothing, 1},
      {"cut short", valid.left(valid.size() - 7), nothing, 1},
      {"empty", QByteArray(), nothing, 1},
      {"first name taken", valid.left(40),
       [](const QString& folder) { WriteBytes(folder + "preferences_RENAMED_1.pom", "older"); }, 2},
      {"dangling link and folder taken", QByteArray("x"),
       [](const QString& folder) {
         // QFile::exists follows links and reports false for a dangling one, so a check relying on
         // it alone would consider number 1 free. The link takes 1 and the folder 2, which leaves
         // 3.
         ASSERT_TRUE(QFile::link(folder + "nowhere", folder + "preferences_RENAMED_1.pom"));
         ASSERT_TRUE(QDir().mkpath(folder + "preferences_RENAMED_2.pom"));
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, because a file moved aside by the case before would already
    // occupy a number.
    EnvOverride data("XDG_DATA_HOME", pomtest::MakeTempFolder("damaged"));
    // Without these two releases the document and the log lines of the previous case would still
    // be there, and nothing would be read from the new folder.
    CPreferences::Release();
    CLogProgressManager::Release();
    QString folder;
    apptools::GetAppDataDirectory(folder);
    const QString path = folder + "preferences.pom";
    c.prepare(folder);
    WriteBytes(path, c.bytes);
    // Calls back into the preferences while they are still loading. The document must be reachable
    // by then, and the call must not start a second load.
    PreferencesHooks().initDialogPositions = [] {
      CPreferences::Get()->GetDialogPosition(CPreferences::InterfaceContexts[0], CAtom("class CTreeDialog"),
                                             false);
    };

    CMainPreferences* main = Prefs()->GetPreferences();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Prefs()->GetDocument()->IsUndoSuspended());
    EXPECT_EQ(General()->GetUndoStackMaxSize(), 100u);
    EXPECT_EQ(ChildTypes(Prefs()->GetDocument()), ExpectedNewDocumentTypes());
    // The dialog manager's step saw the fresh document and created its placements anew.
    EXPECT_NE(Prefs()->GetDialogPositionOrNot(CPreferences::InterfaceContexts[0], CAtom("class CTreeDialog"),
                                              false),
              nullptr);

    const QString moved = folder + QStringLiteral("preferences_RENAMED_%1.pom").arg(c.expectedNumber);
    // The damaged file is gone and the defaults are not written yet; that happens at the restart
    // below.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ReadBytes(moved), c.bytes);
    // Only in this case does a plain file hold the first name, and it must not be overwritten.
    if (c.expectedNumber == 2) {
      EXPECT_EQ(ReadBytes(folder + "preferences_RENAMED_1.pom"), QByteArray("older"));
    }
    const QString warning = QString(CLocalString(933)).arg(moved);
    // QString::arg leaves a text without a placeholder unchanged. This guards against a string 933
    // that would not tell the user where the file went.
    EXPECT_TRUE(warning.contains(moved));
    // Comparing the whole list shows that there is exactly one line, logged as a warning.
    EXPECT_EQ(LogLines(), std::vector<QString>{
                              CLogProgressManager::FormatLine(warning, CLogProgressManager::LogWarning)});

    // The defaults replace the damaged file at the end.
    Restart();
    InspectFile(path, [](CFileObject* stored) { EXPECT_EQ(ChildTypes(stored), ExpectedNewDocumentTypes()); });
    // Released while the override of this round still holds, so that the instance does not outlive
    // its folder.
    CPreferences::Release();
  }
}

TEST_F(PreferencesTest, FolderAtThePreferencesPathIsMovedAsideLikeADamagedFile) {
  // A folder can be neither read nor replaced: left in place, no preference would ever be saved.
  ASSERT_TRUE(QDir().mkpath(_path));
  WriteBytes(_path + "/inside", "kept");

  ASSERT_NE(Prefs()->GetPreferences(), nullptr);
  // The default of 100 shows that loading went on after the move.
  EXPECT_EQ(General()->GetUndoStackMaxSize(), 100u);
  const QString moved = _folder + "preferences_RENAMED_1.pom";
  EXPECT_FALSE(QFileInfo::exists(_path));
  EXPECT_EQ(ReadBytes(moved + "/inside"), QByteArray("kept")) << "the folder is moved whole";
  EXPECT_EQ(LogLines(), std::vector<QString>{CLogProgressManager::FormatLine(
                            QString(CLocalString(933)).arg(moved), CLogProgressManager::LogWarning)});

  // The preferences are saved again.
  EXPECT_TRUE(Prefs()->SavePreferences(nullptr));
  // Asks for a file and not for mere existence, since a folder at this path would exist too.
  EXPECT_TRUE(QFileInfo(_path).isFile());
}

TEST_F(PreferencesTest, FailedMoveOfDamagedFileStillStartsWithDefaults) {
  // An application data folder whose path leaves room for "preferences.pom" but not for the longer
  // name of the moved file: the move fails with a name too long for the system.
  constexpr int PathMax = 4096;
  // The limit counts the terminating null, so 4095 characters can be used. The folder takes 4076;
  // with the 15 characters of "preferences.pom" the path has 4091 and fits, with the 25 of
  // "preferences_RENAMED_1.pom" it has 4101 and does not.
  constexpr int FolderLength = PathMax - 20;  // + "preferences.pom" fits, + "preferences_RENAMED_1.pom" not
  const QString base = pomtest::MakeTempFolder("long");
  QString tail;
  {
    // The probe only finds out how much is added below XDG_DATA_HOME, so that the padding can make
    // up the exact difference. It ends with the braces, before the real override is set.
    EnvOverride probe("XDG_DATA_HOME", base);
    apptools::GetAppDataDirectory(tail);
  }
  tail = tail.mid(base.size());  // the folders Qt and the application add below XDG_DATA_HOME
  int padding = FolderLength - base.size() - tail.size();
  // Stops early if the temporary folder is already so long that no padding fits.
  ASSERT_GT(padding, 10);
  QString xdg = base;
  while (padding > 0) {
    // One folder name may have at most 255 bytes on common file systems, so the padding is spread
    // over several. Each part counts its slash: 450 becomes two names of 199 letters and one of
    // 49, together with three slashes exactly 450.
    const int part = std::min(padding, 200);
    xdg += QString(part - 1, QLatin1Char('d')) + QLatin1Char('/');
    padding -= part;
  }
  EnvOverride data("XDG_DATA_HOME", xdg);
  QString folder;
  // QFile creates no folders, so the write below relies on this call having created the long path.
  apptools::GetAppDataDirectory(folder);
  // Confirms the arithmetic. With a shorter folder the move would succeed and the test would check
  // nothing.
  ASSERT_EQ(folder.size(), FolderLength) << folder.toStdString();
  const QString path = folder + "preferences.pom";
  WriteBytes(path, "damaged");

  ASSERT_NE(Prefs()->GetPreferences(), nullptr);
  EXPECT_EQ(General()->GetUndoStackMaxSize(), 100u);
  EXPECT_EQ(ChildTypes(Prefs()->GetDocument()), ExpectedNewDocumentTypes());
  // When the move fails, the damaged file stays as it was; starting with defaults must not
  // overwrite it.
  EXPECT_EQ(ReadBytes(path), QByteArray("damaged"));
  const std::vector<QString> lines = LogLines();
  // Asserted before lines[0] is read, and also shows that the failed move is reported once and not
  // along with the usual warning.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(CLogProgressManager::Get()->GetModes(), std::vector<int>{CLogProgressManager::LogWarning});
  EXPECT_TRUE(lines[0].contains("couldn't rename it")) << lines[0].toStdString();
  // The two checks do not clash: "couldn't rename it" does not contain "renamed it".
  EXPECT_FALSE(lines[0].contains("renamed it")) << "no claim that the file was moved";
}

TEST_F(PreferencesTest, OldDefaultFramerateIsConvertedFromItsIndex) {
  struct Case {
    // The version the file claims to be written by. Up to 19.4.5 the stored number is an index
    // into the old list of rates, from 19.4.6 on it is the rate.
    short year, package, minor;
    int32_t stored;
    int32_t expected;
  };
  // A stored 2 means 30 in a file of 19.4.5 and stays 2 in one of 19.4.6. The year counts before
  // the other parts: 18.9.9 is old despite its larger numbers, and 20.3.13 is new although its 3
  // is below 4.
  const Case cases[] = {
      {19, 4, 5, 2, 30}, {19, 4, 5, 0, 24},  {19, 4, 5, 5, 100}, {18, 9, 9, 1, 25},
      {19, 4, 5, 6, 60}, {19, 4, 5, -1, 60},  // no entry in the old table: the default rate
      {19, 4, 6, 2, 2},  {20, 3, 13, 2, 2},   // written since: the rate itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.year << "." << c.package << "." << c.minor << " stored " << c.stored);
    // Every case writes to the same path, so the previous document has to go or the new file would
    // not be read.
    CPreferences::Release();
    WriteFile(_path, [&](CFileObject* document) {
      SetMemberValue(MakeChild<CMainPreferences>(document), CMainPreferences::__DefaultFramerate, c.stored);
    });
    // Set in the finished file after saving, and before the first access on the next line, which
    // loads it.
    pomtest::SetFileVersion(_path, c.year, c.package, c.minor, 0);
    EXPECT_EQ(Prefs()->GetPreferences()->GetDefaultFramerate(), c.expected);
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PreferencesTest, RecentFiles) {
  // Gives consecutive paths with both ends included: numbered(1, 3) is /p1.pom, /p2.pom, /p3.pom.
  const auto numbered = [](int first, int last) {
    std::vector<QString> list;
    for (int i = first; i <= last; ++i) list.push_back(QStringLiteral("/p%1.pom").arg(i));
    return list;
  };
  struct Case {
    const char* what;
    std::vector<QString> before;
    QString added;
    std::vector<QString> after;
  };
  const Case cases[] = {
      {"into an empty list", {}, "/a.pom", {"/a.pom"}},
      {"the entry at position 5 of a full list moves to the front",
       numbered(1, 10),
       "/p5.pom",
       {"/p5.pom", "/p1.pom", "/p2.pom", "/p3.pom", "/p4.pom", "/p6.pom", "/p7.pom", "/p8.pom", "/p9.pom",
        "/p10.pom"}},
      {"an eleventh path drops the oldest", numbered(1, 10), "/new.pom",
       [&] {
         // The new path and nine old ones make ten, so /p10.pom, the last and oldest, is the one
         // that drops out.
         std::vector<QString> list = numbered(1, 9);
         list.insert(list.begin(), "/new.pom");
         return list;
       }()},
      {"letter case makes another path", {"/A.pom"}, "/a.pom", {"/a.pom", "/A.pom"}},
      {"every copy of the path goes", {"/a.pom", "/b.pom", "/a.pom"}, "/a.pom", {"/a.pom", "/b.pom"}},
      {"an overlong stored list is cut to ten", numbered(1, 12), "/p12.pom",
       [&] {
         // The list has twelve entries. Removing /p12.pom leaves eleven, putting it in front makes
         // twelve again, and the cut to ten takes off /p10.pom and /p11.pom.
         std::vector<QString> list = numbered(1, 9);
         list.insert(list.begin(), "/p12.pom");
         return list;
       }()},
  };
  CMainPreferences* main = Prefs()->GetPreferences();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the member directly, past AddRecentFile, which allows starting lists with duplicates or
    // more than ten entries.
    SetMemberValue(main, CMainPreferences::__RecentFiles, c.before);
    Prefs()->AddRecentFile(c.added);
    EXPECT_EQ(main->GetRecentFiles(), c.after);
  }
}

TEST_F(PreferencesTest, DialogPositionsPerInterfaceContext) {
  const CAtom& rigging = CPreferences::InterfaceContexts[0];
  const CAtom& animation = CPreferences::InterfaceContexts[1];
  EXPECT_EQ(rigging, CAtom("Rigging"));
  EXPECT_EQ(animation, CAtom("Animation"));
  const CAtom tree("class CTreeDialog");
  const CAtom picker("class CPickerDialog");
  const CAtom spinner("class CSpinnerDialog");
  CMainPreferences* main = Prefs()->GetPreferences();
  // Taken before the first question, so that a context folder created by merely asking would show
  // up in the count.
  const uint32_t childrenBefore = main->GetChildCount();

  // Asking creates nothing; getting creates the folder and the placement, once.
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(animation, tree, false), nullptr);
  EXPECT_EQ(main->GetChildCount(), childrenBefore);
  CDialogPosition* treeAnimation = Prefs()->GetDialogPosition(animation, tree, false);
  ASSERT_NE(treeAnimation, nullptr);
  // The same pointer shows that a second request finds the placement; equal values alone would not
  // rule out a duplicate.
  EXPECT_EQ(Prefs()->GetDialogPosition(animation, tree, false), treeAnimation);
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(animation, tree, false), treeAnimation);
  CDataObject* animationFolder = treeAnimation->GetParent();
  // Placements are grouped in a plain object below the main node that bears the name of its
  // context, so the path to this one is main, "Animation", "class CTreeDialog".
  EXPECT_TRUE(animationFolder->IsKindOf(CDummy::ClassReg()));
  EXPECT_EQ(animationFolder->GetName(), animation);
  EXPECT_EQ(animationFolder->GetParent(), main);
  EXPECT_EQ(treeAnimation->GetName(), tree);
  // A new placement's defaults.
  EXPECT_EQ(treeAnimation->GetFlags(), 0u);
  EXPECT_TRUE(treeAnimation->GetDownDockIsByLeft());
  EXPECT_TRUE(treeAnimation->GetDockDown().IsNull());
  EXPECT_TRUE(treeAnimation->GetDockLeft().IsNull());
  EXPECT_TRUE(treeAnimation->GetDockRight().IsNull());
  EXPECT_TRUE(treeAnimation->GetSizeBarPositions().empty());

  // The other context has its own placement; two dialogs share their context's folder.
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(rigging, tree, false), nullptr);
  // Created under the same dialog name as before; only the folder tells the two placements apart.
  CDialogPosition* treeRigging = Prefs()->GetDialogPosition(rigging, tree, false);
  EXPECT_NE(treeRigging, treeAnimation);
  EXPECT_EQ(treeRigging->GetParent()->GetName(), rigging);
  CDialogPosition* pickerAnimation = Prefs()->GetDialogPosition(animation, picker, false);
  EXPECT_EQ(pickerAnimation->GetParent(), animationFolder);
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(animation, picker, false), pickerAnimation);
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(animation, tree, false), treeAnimation);
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(rigging, picker, false), nullptr);

  // The Spinner keeps one placement for both contexts, directly below the main node.
  CDialogPosition* spinnerPosition = Prefs()->GetDialogPosition(rigging, spinner, true);
  // With true as the last argument the context plays no part in the search, so asking for either
  // one leads to this object.
  EXPECT_EQ(spinnerPosition->GetParent(), main);
  EXPECT_EQ(Prefs()->GetDialogPosition(animation, spinner, true), spinnerPosition);
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(animation, spinner, true), spinnerPosition);

  // Placements are saved with the preferences.
  SetMemberValue(treeAnimation, CDialogPosition::__PosX, -1.5f);
  SetMemberValue(treeAnimation, CDialogPosition::__PosY, 0.25f);
  SetMemberValue(treeAnimation, CDialogPosition::__Flags, CDialogPosition::FlagFolded);
  SetMemberValue(treeAnimation, CDialogPosition::__DockDown, picker);
  SetMemberValue(treeAnimation, CDialogPosition::__SizeBarPositions, std::vector<uint16_t>{120, 300});
  SetMemberValue(treeAnimation, CDialogPosition::__DownDockIsByLeft, false);
  SetMemberValue(spinnerPosition, CDialogPosition::__PosY, 0.75f);
  Restart();
  // Asks without creating. GetDialogPosition would make a new placement in place of a lost one and
  // hide the loss.
  const CDialogPosition* loaded = Prefs()->GetDialogPositionOrNot(animation, tree, false);
  ASSERT_NE(loaded, nullptr);
  // -1.5, 0.25 and 0.75 are exact in binary floating point, so plain equality is the right
  // comparison.
  EXPECT_EQ(loaded->GetPosX(), -1.5f);
  EXPECT_EQ(loaded->GetPosY(), 0.25f);
  EXPECT_EQ(loaded->GetFlags(), CDialogPosition::FlagFolded);
  EXPECT_EQ(loaded->GetDockDown(), picker);
  EXPECT_EQ(loaded->GetSizeBarPositions(), (std::vector<uint16_t>{120, 300}));
  EXPECT_FALSE(loaded->GetDownDockIsByLeft());
  ASSERT_NE(Prefs()->GetDialogPositionOrNot(rigging, spinner, true), nullptr);
  EXPECT_EQ(Prefs()->GetDialogPositionOrNot(animation, spinner, true)->GetPosY(), 0.75f);
  // Nothing was ever set on this placement, yet it has to be saved as well.
  EXPECT_NE(Prefs()->GetDialogPositionOrNot(rigging, tree, false), nullptr);
}

TEST_F(PreferencesTest, LoadingRunsTheShortcutThenDialogSteps) {
  // Static because the lambdas capture nothing, and cleared so that a repeated run starts without
  // old entries.
  static std::vector<QString> calls;
  calls.clear();
  PreferencesHooks().loadShortcuts = [] { calls.push_back("shortcuts"); };
  PreferencesHooks().initDialogPositions = [] {
    // The document is in place and complete when the dialog manager sets up its placements.
    const bool complete = CPreferences::Get()->GetPrefNode<CTestLatePreferences>() != nullptr;
    // The late node serves as the sign of completeness, since its key 50 puts it behind the
    // general node when missing nodes are created.
    calls.push_back(complete ? "dialogs" : "dialogs too early");
  };
  // Two accesses in a row, but each step may appear once in the list: only the first access loads.
  Prefs()->GetPrefNode<CGeneralPreferences>();
  Prefs()->GetPreferences();
  EXPECT_EQ(calls, (std::vector<QString>{"shortcuts", "dialogs"}));
}

TEST_F(PreferencesTest, SavingBeforeAnyReadLoadsFirst) {
  WriteFile(_path, [](CFileObject* document) {
    MakeChild<CMainPreferences>(document);
    SetMemberValue(MakeChild<CGeneralPreferences>(document), CGeneralPreferences::__AutoSaveTime, 33u);
  });
  // Nothing has been read at this point. Saving without loading first would replace the stored 33
  // with defaults.
  EXPECT_TRUE(Prefs()->SavePreferences());
  InspectFile(_path, [](CFileObject* stored) {
    const auto* general =
        static_cast<CGeneralPreferences*>(stored->GetChild(CGeneralPreferences::ClassReg()));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->GetAutoSaveTime(), 33u);
    // The nodes the file lacked follow the stored ones.
    EXPECT_EQ(CoreAndTestTypes(ChildTypes(stored)),
              (std::vector<QString>{"class CMainPreferences", "class CGeneralPreferences",
                                    "class CTestEarlyPreferences", "class CTestLatePreferences",
                                    "class CTestReplacingPreferences"}));
  });
  // To another path; a path that cannot be written answers false and throws nothing.
  const QString copy = _folder + "copy.pom";
  EXPECT_TRUE(Prefs()->SavePreferences(&copy));
  // Equal bytes also show that saving the same document twice gives the same file.
  EXPECT_EQ(ReadBytes(copy), ReadBytes(_path));
  // The folder in this path is never created, which makes the save fail.
  const QString unwritable = _folder + "no such folder/preferences.pom";
  EXPECT_FALSE(Prefs()->SavePreferences(&unwritable));
}

TEST_F(PreferencesTest, ChangeThroughThePreferencesWindowIsSavedAtOnce) {
  CGeneralPreferences* general = General();
  // Loading has written no file, so the one inspected below can only come from
  // OnPreferenceChanged.
  ASSERT_FALSE(QFile::exists(_path));
  SetMemberValue(general, CGeneralPreferences::__UndoStackMaxSize, 640u);
  EXPECT_TRUE(Prefs()->OnPreferenceChanged(general));
  InspectFile(_path, [](CFileObject* stored) {
    const auto* node = static_cast<CGeneralPreferences*>(stored->GetChild(CGeneralPreferences::ClassReg()));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetUndoStackMaxSize(), 640u);
  });
  // A nested object (a dialog placement) counts too.
  CDialogPosition* position =
      Prefs()->GetDialogPosition(CPreferences::InterfaceContexts[1], CAtom("class X"), false);
  SetMemberValue(position, CDialogPosition::__PosY, 0.5f);
  EXPECT_TRUE(Prefs()->OnPreferenceChanged(position));

  // Objects of other documents, and none, leave the file alone.
  const QByteArray saved = ReadBytes(_path);
  CFileObject* scene = CFileObject::Create_();
  // Same class as a real preference node but in another document: what counts is where an object
  // belongs, not its type.
  auto* foreign = MakeChild<CGeneralPreferences>(scene);
  SetMemberValue(foreign, CGeneralPreferences::__UndoStackMaxSize, 11u);
  EXPECT_FALSE(Prefs()->OnPreferenceChanged(foreign));
  EXPECT_FALSE(Prefs()->OnPreferenceChanged(scene));
  EXPECT_FALSE(Prefs()->OnPreferenceChanged(nullptr));
  // A save that should not have happened would show here, because the document could have changed
  // the file's bytes or the file itself could be gone.
  EXPECT_EQ(ReadBytes(_path), saved);
  scene->Destroy();

  // Before any load there is nothing to save, and nothing is loaded for it.
  CPreferences::Release();
  // Get() makes a new instance without loading, and the call must leave it in that state.
  EXPECT_FALSE(CPreferences::Get()->OnPreferenceChanged(nullptr));
  EXPECT_EQ(CPreferences::Get()->GetDocument(), nullptr);
}

// A property edit of unsigned members with a fixed value, as the preferences window's edits run.
class CPreferencesTestEdit : public CUserActionEditPropertyBaseT<unsigned> {
 public:
  explicit CPreferencesTestEdit(unsigned value) : _value(value) {}
  // Empty because the test hands the edit to ApplyEditOnMember directly and does not run it as a
  // command.
  void Execute(const CParamListBase&, CParamList**) override {}
  CUserActionInfoBase& GetActionInfo() const override { return CActionTestEdit<unsigned>::ActionInfo; }
  // The target arrives untyped. The cast is valid only while the member, the template argument and
  // the type atom given to ApplyEditOnMember are all unsigned.
  void ReadValue(void* value) override { *static_cast<unsigned*>(value) = _value; }

 private:
  unsigned _value;
};

TEST_F(PreferencesTest, AnEditCommandSavesThePreferencesAtOnce) {
  CGeneralPreferences* general = General();
  ASSERT_FALSE(QFile::exists(_path));
  CPreferencesTestEdit edit(321u);
  // The test never calls OnPreferenceChanged or a save itself; the edit has to bring the file into
  // being. Setting a member with SetMemberValue does not do that.
  ASSERT_TRUE(ApplyEditOnMember(edit, general, CGeneralPreferences::__UndoStackMaxSize,
                                CTypeAtom<unsigned>::GetAtom()));
  InspectFile(_path, [](CFileObject* stored) {
    const auto* node = static_cast<CGeneralPreferences*>(stored->GetChild(CGeneralPreferences::ClassReg()));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetUndoStackMaxSize(), 321u);
  });
}

TEST_F(PreferencesTest, GeneralNodeReactsToItsChanges) {
  static std::vector<unsigned> autosave;
  autosave.clear();
  PreferencesHooks().setAutosaveTime = [](unsigned minutes) { autosave.push_back(minutes); };
  // Loads after the hook is installed. The default of 10 must not be reported, as the list
  // expected below begins with the 0 set by hand.
  CGeneralPreferences* general = General();

  SetMemberValue(general, CGeneralPreferences::__AutoSaveTime, 0u);
  SetMemberValue(general, CGeneralPreferences::__AutoSaveTime, 15u);
  SetMemberValue(general, CGeneralPreferences::__AutoSaveTime, 15u);  // unchanged: no report
  EXPECT_EQ(autosave, (std::vector<unsigned>{0, 15}));

  // The skip box asks the update server each time; a failed request records nothing.
  _versions.Answer(404, "21.2.9");
  // The body holds a valid version, so it is the 404 status that must keep it from being recorded.
  // The count is checked at once, without running events, so the request has to be finished when
  // the setter returns.
  SetMemberValue(general, CGeneralPreferences::__SkipUpdateWindow, true);
  EXPECT_EQ(_versions.Requests(), 1);
  EXPECT_EQ(general->GetServerYearVersion(), 0);
  _versions.Answer(200, "21.2.9");
  // Clearing the box asks the server as well. The value has to change each time, as setting an
  // equal one triggers no reaction.
  SetMemberValue(general, CGeneralPreferences::__SkipUpdateWindow, false);
  EXPECT_EQ(_versions.Requests(), 2);
  // "21.2.9" is split at the dots into year 21, package 2 and minor 9.
  EXPECT_EQ(general->GetServerYearVersion(), 21);
  EXPECT_EQ(general->GetServerPackageVersion(), 2);
  EXPECT_EQ(general->GetServerMinorVersion(), 9);
  _versions.Answer(200, "not a version");
  SetMemberValue(general, CGeneralPreferences::__SkipUpdateWindow, true);
  EXPECT_EQ(_versions.Requests(), 3);
  // An answer that cannot be parsed leaves the last good version in place.
  EXPECT_EQ(general->GetServerYearVersion(), 21);

  SetMemberValue(general, CGeneralPreferences::__ReverseRMBZoomView, true);
  // An unrelated member must cause neither a request nor a report of the autosave interval.
  EXPECT_EQ(_versions.Requests(), 3);
  EXPECT_EQ(autosave.size(), 2u);

  // Without the GL host's hook the interval is stored and nothing else happens.
  PreferencesHooks() = CPreferencesHooks();
  SetMemberValue(general, CGeneralPreferences::__AutoSaveTime, 5u);
  EXPECT_EQ(general->GetAutoSaveTime(), 5u);
}

TEST_F(PreferencesTest, ReleaseDropsTheDocumentWithoutSaving) {
  SetMemberValue(General(), CGeneralPreferences::__AutoSaveTime, 77u);
  CPreferences::Release();
  // Asks with GetOrNot, since Get would create the instance whose absence is being checked.
  EXPECT_EQ(CPreferences::GetOrNot(), nullptr);
  EXPECT_FALSE(QFile::exists(_path));
  // This access starts a new instance. The default of 10 in place of 77 proves that the change
  // never reached the disk.
  EXPECT_EQ(General()->GetAutoSaveTime(), 10u);
  // OnDestroy saves and closes; a second one does nothing.
  Prefs()->OnDestroy();
  EXPECT_EQ(Prefs()->GetDocument(), nullptr);
  EXPECT_TRUE(QFile::exists(_path));
  // The document is already closed here, so the call finds nothing to save and only has to return
  // normally.
  Prefs()->OnDestroyMessage();
}

}  // namespace
