// The workspace with real scene documents: the file dialogs are answered as a user would, the
// message boxes and confirmations by the tests through the workspace hooks.

#include "app/actions/ParamList.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/ActionImportPOM.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/TestHome.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Renames an object of the current document: the one modifying command of these tests.
class CActionTestRename : public CUserAction {
  POM_USER_ACTION(CActionTestRename)

 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    CDataObject* object = nullptr;
    QString name;
    params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                      new CReadParameterDirect<QString>(&name));
    if (object) object->SetName(CAtom(name));
  }
};
CUserActionInfo<CActionTestRename> CActionTestRename::ActionInfo("CActionTestRename", 0);

// What a blocked command and the GUI thread share.
struct BlockShared {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  bool writtenDuringCommand = false;
};
BlockShared* s_block = nullptr;

// Waits on the worker until the GUI thread sets s_block->release.
class CActionTestBlock : public CUserAction {
  POM_USER_ACTION(CActionTestBlock)

 public:
  void Execute(const CParamListBase&, CParamList**) override {
    std::unique_lock<std::mutex> lock(s_block->mutex);
    s_block->released.wait(lock, [] { return s_block->release; });
  }
};
CUserActionInfo<CActionTestBlock> CActionTestBlock::ActionInfo("CActionTestBlock", 0);

// What the interface was asked, and the answers it gives.
struct Answers {
  QStringList messages;
  std::vector<unsigned> closeDialogs;
  int exitDialogs = 0;
  QStringList reloadDialogs;
  std::vector<bool> autosave;
};

Answers& Asked() {
  static Answers answers;
  return answers;
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WorkspaceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    Asked() = Answers();
    CWorkspaceHooks& hooks = WorkspaceHooks();
    hooks.showMessage = [](const QString& text) { Asked().messages << text; };
    hooks.openCloseFileDialog = [](unsigned index) { Asked().closeDialogs.push_back(index); };
    hooks.openExitDialog = []() { ++Asked().exitDialogs; };
    hooks.openReloadDialog = [](const QString& path) { Asked().reloadDialogs << path; };
    hooks.enableAutosave = [](bool enable) { Asked().autosave.push_back(enable); };
    _folder = pomtest::MakeTempFolder("workspace");
    Workspace()->NewFile();
  }

  void TearDown() override {
    pomtest::ReleaseWorkspace();
    CWorkspaceHooks& hooks = WorkspaceHooks();
    hooks.showMessage = nullptr;
    hooks.openCloseFileDialog = nullptr;
    hooks.openExitDialog = nullptr;
    hooks.openReloadDialog = nullptr;
    hooks.enableAutosave = nullptr;
  }

  // The workspace's file dialogs, answered as a user would.
  pomtest::FileDialogAnswers fileDialogs;

  static CWorkspaceManager* Workspace() { return CWorkspaceManager::Get(); }
  static CScene* Scene() { return Workspace()->GetCurrentScene<CScene>(); }
  static CFileObject* Current() { return Workspace()->GetCurrentDocument(); }
  static QString NameOf(unsigned index) { return Workspace()->GetDocument(index)->GetName().GetName(); }
  static QStringList Names() {
    QStringList names;
    for (size_t i = 0; i < Workspace()->GetDocumentCount(); ++i) names << NameOf(unsigned(i));
    return names;
  }
  static QStringList Log() {
    QStringList lines;
    for (const QString& line : CLogProgressManager::Get()->GetMessages()) lines << line;
    return lines;
  }
  // The log line of information text `id` with %1 = `arg`.
  static QString Line(unsigned id, const QString& arg) {
    return CLogProgressManager::FormatLine(QString(CLocalString(id)).arg(arg),
                                           CLogProgressManager::LogInformation);
  }

  // Renames `object` through a command, as a user edit: its document becomes modified.
  static void Rename(CDataObject* object, const QString& name) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->ExecuteAction(
        CActionTestRename::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(object), new CParameterDirect<QString>(name)),
        nullptr);
    CloseCommand();
  }

  // Ends the command of the current GUI message, its undo step closed.
  static void CloseCommand() {
    CUserActionManager* manager = CUserActionManager::Get();
    const CAtom name = manager->GetPendingActionName();
    manager->AfterMessage();
    // Closes the step when the action manager left it open.
    CUndoRedoManager::Get()->FinalizeAction(name, 0);
  }

  // A scene document written at `path` outside the workspace: a character `character` (current),
  // and under "__Materials" the folders named in `materials`.
  static void WriteSceneFile(const QString& path, const QString& character,
                             const QStringList& materials = {}) {
    CFileObject* file = CFileObject::Create_();
    file->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(file);
    CCharacter* hero = CCharacter::Create_();
    hero->SetName(CAtom(character));
    hero->SetParent(scene);
    scene->SetCurrentCharacter(hero);
    if (!materials.isEmpty()) {
      CDummy* folder = CDummy::Create_();
      folder->SetName(CScene::MaterialDummyName());
      folder->SetParent(scene);
      for (const QString& name : materials) {
        CDummy* material = CDummy::Create_();
        material->SetName(CAtom(name));
        material->SetParent(folder);
      }
    }
    ASSERT_TRUE(file->Save(path, nullptr, false, false));
    file->Destroy();
  }

  // The name of the character of the scene document at `path`, read back from disk.
  static QString CharacterInFile(const QString& path) {
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) return QString();
    CFileObject* file = CFileObject::Create_();
    QString name;
    try {
      CFileStream stream(&input, false, false);
      file->Load(stream, nullptr);
      for (CDataObject* scene : file->GetChildren())
        for (CDataObject* child : scene->GetChildren())
          if (child->IsKindOf(CCharacter::ClassReg())) name = child->GetName().GetName();
    } catch (...) {
    }
    file->SetUndoSuspended(true);
    file->Destroy();
    return name;
  }

  static CDataObject* ChildNamed(CDataObject* parent, const QString& name) {
    for (CDataObject* child : parent->GetChildren())
      if (child->GetName().GetName() == name) return child;
    return nullptr;
  }

  QString _folder;
};

}  // namespace

// New document, open (replacing the untouched untitled one), modify, save, close, reopen: the
// document list and the bytes on disk at every step.
TEST_F(WorkspaceTest, NewOpenModifySaveCloseReopen) {
  const unsigned first = CWorkspaceManager::GetUntitledIndex() - 1;
  ASSERT_EQ(Names(), QStringList{QString("New_%1").arg(first)});
  ASSERT_TRUE(Current()->IsUntitled());
  ASSERT_TRUE(Scene());
  ASSERT_TRUE(Scene()->GetCurrentCharacter());
  EXPECT_EQ(Scene()->GetCurrentCharacter()->GetName().GetName(), QString(CLocalString(843)));
  EXPECT_FALSE(Current()->IsModified());

  const QString path = _folder + "Hero.pom";
  WriteSceneFile(path, "Hero");
  const QByteArray original = ReadBytes(path);

  fileDialogs.files = {path};
  Workspace()->LoadFile();
  EXPECT_EQ(fileDialogs.captions, QStringList{QString(CLocalString(879))});
  CFileObject* opened = Current();
  ASSERT_TRUE(opened);
  EXPECT_EQ(Scene()->GetSavePath(), _folder);
  EXPECT_EQ(CPreferences::Get()->GetPrefNode<CGeneralPreferences>()->GetPreferredPaths().loadPath, _folder);
  EXPECT_EQ(Names(), QStringList{path});
  EXPECT_EQ(Current(), opened);
  EXPECT_FALSE(opened->IsUntitled());
  EXPECT_FALSE(opened->IsModified());
  EXPECT_EQ(Scene()->GetCurrentCharacter()->GetName().GetName(), QString("Hero"));
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(CPreferences::Get()->GetPreferences()->GetRecentFiles().front(), path);

  Rename(Scene()->GetCurrentCharacter(), "Heroine");
  EXPECT_TRUE(Current()->IsModified());
  EXPECT_EQ(ReadBytes(path), original);

  ASSERT_TRUE(Workspace()->SaveFile(CWorkspaceManager::CurrentDocument));
  EXPECT_FALSE(Current()->IsModified());
  EXPECT_NE(ReadBytes(path), original);
  EXPECT_EQ(CharacterInFile(path), QString("Heroine"));
  EXPECT_EQ(Log().back(), CLogProgressManager::FormatLine(
                              CLocalString(1026).operator QString().arg("Hero.pom", _folder.chopped(1)),
                              CLogProgressManager::LogInformation));
  const QByteArray saved = ReadBytes(path);

  Workspace()->TryCloseFile(CWorkspaceManager::CurrentDocument);
  EXPECT_TRUE(Asked().closeDialogs.empty());
  EXPECT_EQ(Names(), QStringList{QString("New_%1").arg(first + 1)});
  EXPECT_TRUE(Current()->IsUntitled());
  EXPECT_EQ(ReadBytes(path), saved);

  ASSERT_TRUE(Workspace()->LoadFile(path, false));
  EXPECT_EQ(Names(), QStringList{path});
  EXPECT_EQ(Scene()->GetCurrentCharacter()->GetName().GetName(), QString("Heroine"));
  EXPECT_EQ(ReadBytes(path), saved);
}

TEST_F(WorkspaceTest, OpeningAddsBesideModifiedDocumentsAndActivatesOpenOnes) {
  const QString hero = _folder + "Hero.pom";
  const QString other = _folder + "hero.pom";
  WriteSceneFile(hero, "Hero");
  WriteSceneFile(other, "Other");
  const QString untitled = NameOf(0);
  Rename(Scene()->GetCurrentCharacter(), "Edited");

  ASSERT_TRUE(Workspace()->LoadFile(hero, false));
  EXPECT_EQ(Names(), (QStringList{untitled, hero}));
  // Paths are compared with case: another document.
  ASSERT_TRUE(Workspace()->LoadFile(other, false));
  EXPECT_EQ(Names(), (QStringList{untitled, hero, other}));

  // An open, unmodified document is activated.
  EXPECT_EQ(Workspace()->LoadFile(hero, false), Workspace()->GetDocument(1));
  EXPECT_EQ(Current(), Workspace()->GetDocument(1));
  EXPECT_EQ(Workspace()->GetDocumentCount(), 3u);
  EXPECT_TRUE(Asked().reloadDialogs.isEmpty());

  // A modified one asks whether to reload; reloading replaces it at its place.
  Rename(Scene()->GetCurrentCharacter(), "Changed");
  Workspace()->LoadFile(hero, false);
  EXPECT_EQ(Asked().reloadDialogs, QStringList{hero});
  CFileObject* reloaded = Workspace()->LoadFile(hero, true);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(Names(), (QStringList{untitled, hero, other}));
  EXPECT_EQ(Workspace()->GetDocument(1), reloaded);
  EXPECT_EQ(Scene()->GetCurrentCharacter()->GetName().GetName(), QString("Hero"));

  // Files that hold no scene document leave the list as it was.
  const QString garbage = _folder + "garbage.pom";
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a scene document at all");
  file.close();
  for (const QString& path : {garbage, _folder + "missing.pom", _folder}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(Workspace()->LoadFile(path, false));
    EXPECT_EQ(Names(), (QStringList{untitled, hero, other}));
    EXPECT_EQ(Current(), reloaded);
  }
}

TEST_F(WorkspaceTest, SaveAsAppendsTheExtensionUnlessPresentInAnyCase) {
  const struct {
    const char* typed;
    const char* saved;
  } cases[] = {{"Scene", "Scene.pom"}, {"Scene.POM", "Scene.POM"}, {"Walk.v2", "Walk.v2.pom"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Workspace()->NewFile();
    fileDialogs.files = {_folder + c.typed};
    ASSERT_TRUE(Workspace()->SaveFileAs(CWorkspaceManager::CurrentDocument));
    const QString path = _folder + c.saved;
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(Current()->GetName().GetName(), path);
    EXPECT_FALSE(Current()->IsUntitled());
    EXPECT_FALSE(Current()->IsModified());
    EXPECT_EQ(CPreferences::Get()->GetPreferences()->GetRecentFiles().front(), path);
    EXPECT_EQ(Scene()->GetSavePath(), _folder);
    EXPECT_EQ(CPreferences::Get()->GetPrefNode<CGeneralPreferences>()->GetPreferredPaths().savePath, _folder);
  }
  // The next dialog of a document starts in its scene's folder.
  EXPECT_EQ(fileDialogs.starts.last(), _folder);
}

// A write that fails renames nothing, closes nothing, keeps the modified state and says so.
TEST_F(WorkspaceTest, FailedSavesChangeNothingAndAreShown) {
  const QString untitled = NameOf(0);
  Rename(Scene()->GetCurrentCharacter(), "Edited");
  const QString unwritable = _folder + "missing/Scene.pom";

  // Saving an untitled document asks for a file: nothing is written under its tab's name.
  fileDialogs.files = {QString()};
  EXPECT_FALSE(Workspace()->SaveFile(CWorkspaceManager::CurrentDocument));
  EXPECT_EQ(fileDialogs.captions, QStringList{QString(CLocalString(923))});
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(untitled)));
  EXPECT_TRUE(Current()->IsUntitled());

  fileDialogs.files = {unwritable};
  EXPECT_FALSE(Workspace()->SaveFileAs(CWorkspaceManager::CurrentDocument));
  // The first line of text 1024, then why the save failed.
  ASSERT_EQ(Asked().messages.size(), 1);
  const QStringList shown = Asked().messages[0].split('\n');
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], CLocalString(1024).operator QString().arg(unwritable).section('\n', 0, 0));
  EXPECT_EQ(shown[1], Current()->GetLastSaveError());
  EXPECT_FALSE(shown[1].isEmpty());
  EXPECT_EQ(NameOf(0), untitled);
  EXPECT_TRUE(Current()->IsUntitled());
  EXPECT_TRUE(Current()->IsModified());
  const std::vector<QString>& recent = CPreferences::Get()->GetPreferences()->GetRecentFiles();
  EXPECT_EQ(std::find(recent.begin(), recent.end(), unwritable), recent.end());

  // The close confirmation's "Save" keeps the document open when the write fails or the dialog is
  // cancelled.
  Workspace()->TryCloseFile(CWorkspaceManager::CurrentDocument);
  ASSERT_EQ(Asked().closeDialogs, std::vector<unsigned>{0});
  fileDialogs.files = {unwritable};
  EXPECT_FALSE(Workspace()->SaveAndCloseFile(0));
  fileDialogs.files = {QString()};
  EXPECT_FALSE(Workspace()->SaveAndCloseFile(0));
  EXPECT_EQ(Names(), QStringList{untitled});
  EXPECT_TRUE(Current()->IsModified());

  // A titled document whose folder went away.
  const QString folder = _folder + "gone/";
  ASSERT_TRUE(QDir().mkpath(folder));
  fileDialogs.files = {folder + "Scene"};
  ASSERT_TRUE(Workspace()->SaveFileAs(CWorkspaceManager::CurrentDocument));
  Rename(Scene()->GetCurrentCharacter(), "Again");
  ASSERT_TRUE(QDir(folder).removeRecursively());
  Asked().messages.clear();
  EXPECT_FALSE(Workspace()->SaveAndCloseFile(0));
  EXPECT_EQ(Asked().messages.size(), 1);
  EXPECT_EQ(Names(), QStringList{folder + "Scene.pom"});
  EXPECT_TRUE(Current()->IsModified());

  // Saved where it can be written, the confirmation closes it.
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(Workspace()->SaveAndCloseFile(0));
  EXPECT_EQ(CharacterInFile(folder + "Scene.pom"), QString("Again"));
  EXPECT_EQ(Workspace()->GetDocumentCount(), 1u);
  EXPECT_TRUE(Current()->IsUntitled());
}

TEST_F(WorkspaceTest, ClosingChoosesTheNeighbourAndKeepsOneDocument) {
  // The only document, untitled and untouched, stays.
  const QString only = NameOf(0);
  Workspace()->CloseFile(CWorkspaceManager::CurrentDocument);
  EXPECT_EQ(Names(), QStringList{only});

  Workspace()->NewFile();
  Workspace()->NewFile();
  const QStringList three = Names();
  ASSERT_EQ(three.size(), 3);
  Workspace()->CloseFile(2);
  EXPECT_EQ(Current()->GetName().GetName(), three[1]);
  Workspace()->ActivateFile(Workspace()->GetDocument(0));
  Workspace()->CloseFile(0);
  EXPECT_EQ(Names(), QStringList{three[1]});
  EXPECT_EQ(Current()->GetName().GetName(), three[1]);

  // Closing the only modified document leaves a new untitled one with the next number.
  Rename(Scene()->GetCurrentCharacter(), "Edited");
  const unsigned next = CWorkspaceManager::GetUntitledIndex();
  Workspace()->TryCloseFile(CWorkspaceManager::CurrentDocument);
  ASSERT_EQ(Asked().closeDialogs, std::vector<unsigned>{0});
  EXPECT_EQ(Names(), QStringList{three[1]});
  Workspace()->CloseFile(0);
  EXPECT_EQ(Names(), QStringList{QString("New_%1").arg(next)});
}

// "Save All" of the exit confirmation saves untitled documents through Save As: nothing is written
// under the tab's name, and cancelling that dialog cancels the exit.
TEST_F(WorkspaceTest, ExitAsksAndSaveAllGoesThroughSaveAs) {
  EXPECT_TRUE(Workspace()->Exit());
  EXPECT_EQ(Asked().exitDialogs, 0);

  const QString titled = _folder + "Hero.pom";
  WriteSceneFile(titled, "Hero");
  Workspace()->NewFile();
  ASSERT_TRUE(Workspace()->LoadFile(titled, false));
  Rename(Scene()->GetCurrentCharacter(), "Heroine");
  Workspace()->ActivateFile(Workspace()->GetDocument(0));
  Rename(Scene()->GetCurrentCharacter(), "Edited");
  const QString untitled = NameOf(0);

  Asked().autosave.clear();
  EXPECT_FALSE(Workspace()->Exit());
  EXPECT_EQ(Asked().exitDialogs, 1);
  EXPECT_EQ(Asked().autosave, std::vector<bool>{false});

  fileDialogs.files = {QString()};
  EXPECT_FALSE(Workspace()->ExitSaveAll());
  EXPECT_EQ(Asked().autosave.back(), true);
  EXPECT_EQ(NameOf(0), untitled);
  EXPECT_TRUE(Workspace()->GetDocument(0)->IsModified());
  EXPECT_FALSE(QFileInfo::exists(untitled));
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(untitled)));
  // The titled document, last in the list, was saved first.
  EXPECT_EQ(CharacterInFile(titled), QString("Heroine"));

  fileDialogs.files = {_folder + "Untitled"};
  EXPECT_TRUE(Workspace()->ExitSaveAll());
  EXPECT_EQ(CharacterInFile(_folder + "Untitled.pom"), QString("Edited"));
  EXPECT_FALSE(Workspace()->ContainsModifiedUnsavedFiles());
  EXPECT_TRUE(Workspace()->Exit());
}

// Autosave: two rotating copies per document, named after the document, the documents untouched.
TEST_F(WorkspaceTest, AutoSaveRotatesTwoCopiesPerDocument) {
  const QString autosave = QDir::homePath() + "/Documents/pomelia/Autosave/";
  QDir(autosave).removeRecursively();
  QDir().mkpath(_folder + "a");
  QDir().mkpath(_folder + "b");
  const QString heroA = _folder + "a/Hero.pom";
  const QString heroB = _folder + "b/Hero.pom";
  WriteSceneFile(heroA, "A");
  WriteSceneFile(heroB, "B");
  Rename(Scene()->GetCurrentCharacter(), "Untitled");  // the untitled document stays in the list
  const QString untitled = NameOf(0);
  ASSERT_TRUE(Workspace()->LoadFile(heroA, false));
  ASSERT_TRUE(Workspace()->LoadFile(heroB, false));
  CFileObject* documentA = Workspace()->GetDocument(1);
  Workspace()->ActivateFile(documentA);
  const QByteArray onDiskA = ReadBytes(heroA);

  const std::vector<QString> bases = Workspace()->GetAutoSaveBaseNames();
  ASSERT_EQ(bases.size(), 3u);
  EXPECT_EQ(bases[0], untitled);
  EXPECT_EQ(bases[1], QString("Hero"));
  EXPECT_NE(bases[2], bases[1]);
  const QString first = autosave + "Hero_autosave_01.pom";
  const QString second = autosave + "Hero_autosave_02.pom";

  Rename(Scene()->GetCurrentCharacter(), "Pass1");
  Workspace()->AutoSave(false);
  EXPECT_EQ(CharacterInFile(first), QString("Pass1"));
  EXPECT_FALSE(QFileInfo::exists(second));
  EXPECT_EQ(CharacterInFile(autosave + bases[2] + "_autosave_01.pom"), QString("B"));
  EXPECT_EQ(CharacterInFile(autosave + untitled + "_autosave_01.pom"), QString("Untitled"));
  EXPECT_TRUE(Log().contains(CLogProgressManager::FormatLine(
      CLocalString(1015).operator QString().arg("Hero.pom", first), CLogProgressManager::LogInformation)));

  Rename(Scene()->GetCurrentCharacter(), "Pass2");
  Workspace()->AutoSave(false);
  EXPECT_EQ(CharacterInFile(first), QString("Pass1"));
  EXPECT_EQ(CharacterInFile(second), QString("Pass2"));

  Rename(Scene()->GetCurrentCharacter(), "Pass3");
  Workspace()->AutoSave(false);
  EXPECT_EQ(CharacterInFile(first), QString("Pass2"));
  EXPECT_EQ(CharacterInFile(second), QString("Pass3"));

  // The documents keep their names, files and modified state.
  EXPECT_TRUE(documentA->IsModified());
  EXPECT_EQ(documentA->GetName().GetName(), heroA);
  EXPECT_EQ(ReadBytes(heroA), onDiskA);

  // Switched off: nothing is written, no folder is made.
  QDir(autosave).removeRecursively();
  CGeneralPreferences* general = CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
  SetMemberValue(general, CGeneralPreferences::__AutoSaveTime, 0u);
  Workspace()->AutoSave(false);
  EXPECT_FALSE(QFileInfo::exists(autosave));
}

// The autosave timer fires while the GUI thread waits for a command: the pass waits for the command
// to end, so it never reads the documents while the worker changes them.
TEST_F(WorkspaceTest, AutoSaveWaitsWhileACommandRuns) {
  const QString autosave = QDir::homePath() + "/Documents/pomelia/Autosave/";
  QDir(autosave).removeRecursively();
  const QString copy = autosave + Workspace()->GetAutoSaveBaseNames()[0] + "_autosave_01.pom";

  BlockShared shared;
  s_block = &shared;
  // Fires during the GUI thread's wait (timers are not user input), then lets the command end.
  QTimer::singleShot(0, [&shared, copy] {
    Workspace()->AutoSave(false);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.writtenDuringCommand = QFileInfo::exists(copy);
    shared.release = true;
    shared.released.notify_all();
  });
  CUserActionManager::Get()->ExecuteAction(CActionTestBlock::ActionInfo, CParamList(), nullptr);
  CloseCommand();
  s_block = nullptr;
  EXPECT_FALSE(shared.writtenDuringCommand);
  EXPECT_TRUE(QFileInfo::exists(copy));
}

// A new document selects its character, and a loaded one its current character, so the interface
// opens on them.
TEST_F(WorkspaceTest, NewAndLoadedDocumentsSelectTheirCurrentCharacter) {
  const auto selected = [](CDataObject* object) {
    return object->GetChild(CSelection::ClassReg()) != nullptr;
  };
  CCharacter* character = Scene()->GetCurrentCharacter();
  ASSERT_NE(character, nullptr);
  EXPECT_TRUE(selected(character));

  const QString path = _folder + "Hero.pom";
  WriteSceneFile(path, "Hero");
  Rename(character, "Kept");  // so that the loaded file opens beside this one
  ASSERT_TRUE(Workspace()->LoadFile(path, false));
  CCharacter* loaded = Scene()->GetCurrentCharacter();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), CAtom("Hero"));
  EXPECT_TRUE(selected(loaded));
}

TEST_F(WorkspaceTest, AutoSaveBlockedByAFileWarnsOnce) {
  const QString autosave = QDir::homePath() + "/Documents/pomelia/Autosave";
  QDir(autosave).removeRecursively();
  QFile blocker(autosave);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const int before = Log().size();
  Workspace()->AutoSave(false);
  const QStringList added = Log().mid(before);
  EXPECT_EQ(added,
            QStringList{CLogProgressManager::FormatLine(
                CLocalString(1013).operator QString().arg(autosave + "/"), CLogProgressManager::LogWarning)});
  QFile::remove(autosave);
}

// Merging a scene document of the running version moves its content into the current scene as one
// command; a document of another version is refused with the error line.
TEST_F(WorkspaceTest, ImportPomMergesSameVersionOnly) {
  const QString guest = _folder + "Guest.pom";
  WriteSceneFile(guest, "Guest", {"Skin", "Cloth"});
  CScene* scene = Scene();
  CUserActionManager* manager = CUserActionManager::Get();

  manager->ExecuteAction(CActionImportPOM::ActionInfo, CParamList(1, new CParameterDirect<QString>(guest)),
                         nullptr);
  CloseCommand();
  EXPECT_TRUE(ChildNamed(scene, "Guest"));
  CDataObject* materials = scene->GetMaterialDummy();
  ASSERT_TRUE(materials);
  EXPECT_EQ(materials->GetChildCount(), 2u);
  EXPECT_TRUE(Current()->IsModified());

  // A second merge uses the same materials folder.
  manager->ExecuteAction(CActionImportPOM::ActionInfo, CParamList(1, new CParameterDirect<QString>(guest)),
                         nullptr);
  CloseCommand();
  int folders = 0;
  for (CDataObject* child : scene->GetChildren()) folders += child->GetName() == CScene::MaterialDummyName();
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(materials->GetChildCount(), 4u);

  // The same document with the version header of another year.
  QByteArray bytes = ReadBytes(guest);
  ASSERT_GE(bytes.size(), 2);
  bytes[0] = char(19);
  bytes[1] = 0;
  const QString old = _folder + "Old.pom";
  QFile file(old);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  const uint32_t children = scene->GetChildCount();
  manager->ExecuteAction(CActionImportPOM::ActionInfo, CParamList(1, new CParameterDirect<QString>(old)),
                         nullptr);
  CloseCommand();
  EXPECT_EQ(scene->GetChildCount(), children);
  EXPECT_EQ(
      Log().back(),
      "Error / We do not allow importing files with a version number not equal to current version number. "
      "To workaround this, load this pom, save it with this pomelia current version, then you'll be able to "
      "import it");
}

// A file handed over by the desktop, the command line or a drop: "pom" in any case loads, any other
// suffix imports.
TEST_F(WorkspaceTest, ChoseLoadOrImportBySuffixInAnyCase) {
  const struct {
    const char* file;
    bool loads;
  } cases[] = {{"Scene.pom", true}, {"Upper.POM", true}, {"Model.fbx", false}, {"Model.obj", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = _folder + c.file;
    WriteSceneFile(path, "Hero");
    const size_t documents = Workspace()->GetDocumentCount();
    Rename(Scene()->GetCurrentCharacter(), "Kept");  // so that an opened file is added beside it
    Workspace()->ChoseLoadOrImport(path, QFileInfo(path).suffix());
    if (c.loads) {
      EXPECT_EQ(Workspace()->GetDocumentCount(), documents + 1);
      EXPECT_EQ(Current()->GetName().GetName(), path);
    } else {
      EXPECT_EQ(Workspace()->GetDocumentCount(), documents);
      // The import command itself logs after the workspace's line.
      EXPECT_TRUE(Log().contains(Line(972, path)));
    }
  }
}

// The remembered folder holds only folders: a cancelled export leaves no suggested file name in it.
TEST_F(WorkspaceTest, ExportDialogsSuggestANameButRememberFolders) {
  fileDialogs.files = {QString()};
  EXPECT_FALSE(Workspace()->ExportFBXFile(0ul));
  const QString suggested = fileDialogs.starts.last();
  EXPECT_TRUE(suggested.endsWith("/" + NameOf(0)));
  EXPECT_TRUE(Workspace()->GetLastFolder().endsWith("/"));
  EXPECT_EQ(Workspace()->GetLastFolder() + NameOf(0), suggested);

  fileDialogs.files = {QString()};
  Workspace()->ExportBlendshapeSetUpFile();
  EXPECT_TRUE(fileDialogs.starts.last().endsWith(QString(CLocalString(843))));
  EXPECT_TRUE(Workspace()->GetLastFolder().endsWith("/"));

  // A chosen file: extension forced, folders written back; the next FBX dialog starts there.
  fileDialogs.files = {_folder + "Hero.FBX"};
  EXPECT_TRUE(Workspace()->ExportFBXFile(0ul));
  EXPECT_EQ(Workspace()->GetLastFolder(), _folder);
  EXPECT_EQ(Scene()->GetFBXPath(), _folder);
  EXPECT_EQ(CPreferences::Get()->GetPrefNode<CGeneralPreferences>()->GetPreferredPaths().exportFBXPath,
            _folder);
  fileDialogs.files = {QString()};
  Workspace()->ExportFBXFile(0ul);
  EXPECT_EQ(fileDialogs.starts.last(), _folder + NameOf(0));

  // A loaded document afterwards remembers a folder, never a file name.
  const QString path = _folder + "Hero.pom";
  WriteSceneFile(path, "Hero");
  fileDialogs.files = {QString()};
  Workspace()->ExportFBXFile(0ul);
  Workspace()->LoadFile(path, false);
  EXPECT_TRUE(Scene()->GetSavePath().endsWith("/"));
  EXPECT_TRUE(QFileInfo(CPreferences::Get()->GetPrefNode<CGeneralPreferences>()->GetPreferredPaths().loadPath)
                  .isDir());
}

namespace {

// Stands in for the FBX frame-rate check, which lives above the scene: records what it was given.
class CActionCheckFBXFrameRate : public CUserAction {
  POM_USER_ACTION(CActionCheckFBXFrameRate)

 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    CScene* scene = nullptr;
    QString path;
    int postProcess = -1;
    params.ReadParams(3, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path),
                      new CReadParameterDirect<int>(&postProcess));
    Calls().push_back({scene, path, postProcess});
  }
  struct Call {
    CScene* scene;
    QString path;
    int postProcess;
  };
  static std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
  }
};
CUserActionInfo<CActionCheckFBXFrameRate> CActionCheckFBXFrameRate::ActionInfo(
    "CActionCheckFBXFrameRate", CUserActionInfoBase::FlagNoServices2 | CUserActionInfoBase::FlagSynchronous);

}  // namespace

// The DAZ import takes the first FBX file, in any case, of the first subfolder by name (ignoring
// case) that holds one, and imports it into the current scene with the DAZ post-processing.
TEST_F(WorkspaceTest, DazImportTakesTheFirstSubfolderWithAnFbxFile) {
  CActionCheckFBXFrameRate::Calls().clear();
  // The program's own registration of the name gives way to the recording stand-in.
  const CAtom name = CActionCheckFBXFrameRate::ActionInfo.GetAtom();
  CUserActionInfoBase* programs = CUserActionManager::GetActionInfoBase(&name);
  if (programs) CUserActionManager::UnregisterAction(programs);
  CUserActionManager::RegisterAction(QStringLiteral("CActionCheckFBXFrameRate"),
                                     &CActionCheckFBXFrameRate::ActionInfo);
  struct Restore {
    CUserActionInfoBase* programs;
    ~Restore() {
      CUserActionManager::UnregisterAction(&CActionCheckFBXFrameRate::ActionInfo);
      if (programs) CUserActionManager::RegisterAction(QStringLiteral("CActionCheckFBXFrameRate"), programs);
    }
  } restore{programs};
  const QString exchange = QDir::homePath() + "/Documents/DazToPomelia/";
  QDir(exchange).removeRecursively();
  Workspace()->ImportFilesFromDaz();
  EXPECT_EQ(Log().back(), CLogProgressManager::FormatLine(QString(CLocalString(962)).arg(exchange),
                                                          CLogProgressManager::LogWarning));

  for (const char* file : {"b/x.FBX", "A/y.fbx", "0empty/readme.txt"}) {
    const QString path = exchange + file;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile(path).open(QIODevice::WriteOnly);
  }
  Workspace()->ImportFilesFromDaz();
  ASSERT_EQ(CActionCheckFBXFrameRate::Calls().size(), 1u);
  EXPECT_EQ(CActionCheckFBXFrameRate::Calls()[0].scene, Scene());
  EXPECT_EQ(CActionCheckFBXFrameRate::Calls()[0].path, exchange + "A/y.fbx");
  EXPECT_EQ(CActionCheckFBXFrameRate::Calls()[0].postProcess, 1);

  QDir(exchange + "A").removeRecursively();
  QDir(exchange + "b").removeRecursively();
  Workspace()->ImportFilesFromDaz();
  EXPECT_EQ(CActionCheckFBXFrameRate::Calls().size(), 1u);
  EXPECT_EQ(Log().back(), CLogProgressManager::FormatLine(QString(CLocalString(963)).arg(exchange),
                                                          CLogProgressManager::LogWarning));
  QDir(exchange).removeRecursively();
}
