// The animation bank driven as its window drives it (no OpenGL): the list's rows and their order,
// drag and drop with its refusals, and the bank's commands (new animation, duplicate, new folder,
// delete, renames, import and export through the workspace), each one undo step and one log line.

#include "animeditors/AnimBankActions.h"
#include "animeditors/AnimBankDialog.h"
#include "animeditors/AnimBankListCtrl.h"
#include "animeditors/AnimBankPreferences.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/ParamListString.h"
#include "app/actions/ParamListText.h"
#include "app/workspace/WorkspaceManager.h"
#include "tests/support/FileDialogAnswers.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/RenderControlRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace stackcommandstest;

class AnimBankTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    _host = std::make_unique<CControlHost>();
    _anims = _character->GetAnimDummy();
  }
  void TearDown() override {
    if (CDragContentManager* drag = CDragContentManager::GetOrNot()) drag->payload.clear();
    _host.reset();
    StackCommandsFixture::TearDown();
  }

  CAnimListCtrl* NewList() {
    auto* list = new CAnimListCtrl(_host->GetRoot());
    list->SetLocalRect(QRectangle(0, 0, 299, 399));
    Refresh(list);
    return list;
  }
  // What the interface does after each message: the command is closed, the windows refreshed.
  static void Refresh(CAnimListCtrl* list = nullptr) {
    CUserActionManager::Get()->AfterMessage();
    CDialogManager::Get()->OnAfterCommand();
    if (list) list->OnRefresh();
  }
  static QStringList RowTexts(const CAnimListCtrl* list) {
    QStringList texts;
    for (const CRenderTreeCtrl::Entry& e : list->GetEntries())
      texts << QString(e.depth, QLatin1Char('.')) + static_cast<CDataObject*>(e.item)->GetName().GetName();
    return texts;
  }
  CDummy* Folder(const char* name, CDataObject* parent) {
    CDummy* folder = Make<CDummy>(name, parent);
    Finalize("Folder");
    return folder;
  }
  CAnimation* Anim(const char* name, CDataObject* parent) {
    CAnimation* animation = Make<CAnimation>(name, parent);
    Finalize("Animation");
    return animation;
  }
  void SelectItems(const std::vector<CDataObject*>& items) {
    CSelectionManager::Get(_scene)->DeselectAllAnims();
    for (CDataObject* item : items) CAnimSelection::Create_()->SetParent(item);
    Finalize("Select animations");
  }
  std::vector<CDataObject*> Selected() const { return animbank::SelectedItems(_scene); }
  static QString NameOf(const CDataObject* object) { return object->GetName().GetName(); }
  // The animations and folders under `parent`, in child order, as "name" or "name{...}".
  static QString Tree(const CDataObject* parent) {
    QStringList parts;
    for (const CDataObject* child : parent->GetChildren()) {
      if (child->IsKindOf(CAnimation::ClassReg()))
        parts << NameOf(child);
      else if (child->IsKindOf(CDummy::ClassReg()))
        parts << NameOf(child) + QLatin1Char('{') + Tree(child) + QLatin1Char('}');
    }
    return parts.join(QLatin1Char(','));
  }
  size_t LogSize() const { return CUserActionManager::Get()->GetLogLines().size(); }
  bool CanUndo() const { return CUndoRedoManager::Get()->CanUndo(_scene->GetFileRoot<CFileObject>()); }
  static size_t WarningCount() {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    const std::vector<int>& modes = log->GetModes();
    return static_cast<size_t>(std::count(modes.begin(), modes.end(), int(CLogProgressManager::LogWarning)));
  }
  // Replays one logged line as the log player does.
  static void Replay(const QString& line) {
    std::vector<QString> tokens = CParamListString::SplitLine(line);
    ASSERT_FALSE(tokens.empty());
    const CAtom name(tokens.front());
    tokens.erase(tokens.begin());
    CUserActionManager* manager = CUserActionManager::Get();
    ASSERT_TRUE(manager->ExecuteAction(name, CParamListString(tokens), nullptr));
    manager->AfterMessage();
  }

  std::unique_ptr<CControlHost> _host;
  CDummy* _anims = nullptr;
};

TEST_F(AnimBankTest, RowsListFoldersFirstThenNamesCaseSensitive) {
  Folder("b", _anims);
  CDummy* upper = Folder("A", _anims);
  Anim("walk", _anims);
  Anim("Run", _anims);
  Anim("Inner", upper);
  CAnimListCtrl* list = NewList();
  // Upper case sorts before lower case; the fixture's "Walk" sits between "Run" and "walk".
  EXPECT_EQ(RowTexts(list), (QStringList{"A", "b", "Run", "Walk", "walk"}));
  // Opening a folder is a command; its content shows one level deeper.
  list->SetOpenedState(upper, true);
  Refresh(list);
  EXPECT_TRUE(upper->IsOpened());
  EXPECT_EQ(RowTexts(list), (QStringList{"A", ".Inner", "b", "Run", "Walk", "walk"}));
  EXPECT_TRUE(CanUndo());
  // While folders are locked the list neither opens nor closes them.
  CAnimListCtrl::_sAnimationFolderAreLocked = true;
  const size_t lines = LogSize();
  list->SetOpenedState(upper, false);
  CAnimListCtrl::_sAnimationFolderAreLocked = false;
  Refresh(list);
  EXPECT_TRUE(upper->IsOpened());
  EXPECT_EQ(LogSize(), lines);
  // Removing a folder drops its rows and those nested under it at once.
  upper->Erase();
  Finalize("Erase");
  EXPECT_EQ(list->RowOf(upper), list->GetEntries().size());
  Refresh(list);
  EXPECT_EQ(RowTexts(list), (QStringList{"b", "Run", "Walk", "walk"}));
  // Without a current character there are no rows and no model answers.
  _scene->SetCurrentCharacter(nullptr);
  Finalize("No character");
  Refresh(list);
  EXPECT_TRUE(list->GetEntries().empty());
  EXPECT_FALSE(list->HasChildren(nullptr));
  EXPECT_FALSE(CActionAnimBankCreateAnim::CanSelfExec());
  EXPECT_FALSE(CActionAnimBankCreateFolder::CanSelfExec());
}

TEST_F(AnimBankTest, DropsMoveIntoFoldersAndRefuseCycles) {
  CDummy* outer = Folder("Outer", _anims);
  CDummy* inner = Folder("Inner", outer);
  CAnimation* deep = Anim("Deep", inner);
  CAnimListCtrl* list = NewList();
  CDragContentManager* drag = CDragContentManager::Get();
  struct Refusal {
    const char* what;
    CDataObject* dragged;
    CDataObject* target;
  };
  const Refusal refusals[] = {
      {"folder onto its sub-folder", outer, inner},
      {"folder onto an animation inside it", outer, deep},
      {"folder onto itself", inner, inner},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    drag->payload = {r.dragged};
    void* target = r.target;
    EXPECT_FALSE(list->CanDrop(target));
  }
  // A command handed a cycle (a replayed log) refuses it too.
  const size_t warnings = WarningCount();
  Run(CActionAnimBankReparent::ActionInfo, CParamList(2, new CParameterDirect<CDataObject*>(outer),
                                                      new CParameterDirect<CDataObject*>(deep->GetParent())));
  EXPECT_EQ(WarningCount(), warnings + 1);
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Outer{Inner{Deep}}"));

  // An animation dropped onto another goes into that one's folder, which opens.
  drag->payload = {_animation};
  void* target = deep;
  ASSERT_TRUE(list->CanDrop(target));
  EXPECT_EQ(target, inner);
  size_t lines = LogSize();
  list->Drop(deep);
  Refresh(list);
  EXPECT_EQ(LogSize(), lines + 1);
  EXPECT_EQ(Tree(_anims), QStringLiteral("Outer{Inner{Deep,Walk}}"));
  EXPECT_TRUE(inner->IsOpened());
  // Dropped onto empty space it goes back to the root folder, which is not opened.
  drag->payload = {_animation, deep};
  lines = LogSize();
  list->Drop(nullptr);
  Refresh(list);
  EXPECT_EQ(LogSize(), lines + 2);  // one move per dragged item
  EXPECT_EQ(Tree(_anims), QStringLiteral("Outer{Inner{}},Walk,Deep"));
  EXPECT_FALSE(_anims->IsOpened());
  // The drop is one undo step.
  UndoLast();
  EXPECT_EQ(Tree(_anims), QStringLiteral("Outer{Inner{Deep,Walk}}"));
}

TEST_F(AnimBankTest, NewAnimationsAreCurrentSelectedWithOneKeyedLayerAll) {
  CAnimListCtrl* list = NewList();
  for (const char* expected : {"New animation", "New animation_02"}) {
    SCOPED_TRACE(expected);
    std::vector<QString> lines;
    ASSERT_TRUE(RunSelf("AnimBankCreateAnim", &lines));
    Refresh();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], QStringLiteral("AnimBankCreateAnim %1\n").arg(paramtext::ObjectToString(_character)));
    CAnimation* made = _character->GetCurrentAnim();
    ASSERT_NE(made, _animation);
    EXPECT_EQ(NameOf(made), QString::fromLatin1(expected));
    EXPECT_EQ(made->GetParent(), _anims);
    EXPECT_EQ(Selected(), (std::vector<CDataObject*>{made}));
    ASSERT_EQ(made->GetStackList().GetCount(), 1u);
    const CAnimStack* all = made->GetStackList().GetAt(0);
    EXPECT_EQ(NameOf(all), QStringLiteral("All"));
    // One key and the entry that closes the layer.
    EXPECT_EQ(all->GetTimeArraySize(), 2u);
    // A track for every controller that can move.
    std::vector<CObject3D*> tracked = Tracked(all);
    std::vector<CObject3D*> controllers;
    for (size_t i = 0; i < _character->GetControllers().GetCount(); ++i)
      controllers.push_back(_character->GetControllers().GetAt(i));
    std::sort(tracked.begin(), tracked.end());
    std::sort(controllers.begin(), controllers.end());
    EXPECT_EQ(tracked, controllers);
    EXPECT_FALSE(controllers.empty());
  }
  Refresh(list);
  EXPECT_EQ(RowTexts(list), (QStringList{"New animation", "New animation_02", "Walk"}));
  // One undo step each; the list drops the rows of the undone animations.
  UndoLast();
  Refresh(list);
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,New animation"));
  EXPECT_EQ(RowTexts(list), (QStringList{"New animation", "Walk"}));
  UndoLast();
  Refresh(list);
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk"));
  EXPECT_EQ(RowTexts(list), (QStringList{"Walk"}));
  EXPECT_EQ(_character->GetCurrentAnim(), _animation);
  // Redone, the animation is listed again.
  Redo(_scene);
  Refresh(list);
  EXPECT_EQ(RowTexts(list), (QStringList{"New animation", "Walk"}));
}

TEST_F(AnimBankTest, DuplicateCopiesSelectedFoldersWithTheirContentOnce) {
  CDummy* folder = Folder("Moves", _anims);
  CAnimation* jump = Anim("Jump", folder);
  Anim("Idle", _anims);
  EXPECT_FALSE(CActionAnimBankCopyAnim::CanSelfExec());
  // The folder and an animation inside it, and the current animation.
  SelectItems({jump, folder, _animation});
  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("AnimBankCopyAnim", &lines));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Moves{Jump},Idle,Moves_02{Jump},Walk_02"));
  const std::vector<CDataObject*> copies = Selected();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(NameOf(copies[0]), QStringLiteral("Moves_02"));
  EXPECT_EQ(NameOf(copies[1]), QStringLiteral("Walk_02"));
  EXPECT_EQ(_character->GetCurrentAnim(), copies[1]);
  UndoLast();
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Moves{Jump},Idle"));
  EXPECT_EQ(_character->GetCurrentAnim(), _animation);

  // Copies of other animations leave the current one.
  SelectItems({jump});
  ASSERT_TRUE(RunSelf("AnimBankCopyAnim"));
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Moves{Jump,Jump_02},Idle"));
  EXPECT_EQ(_character->GetCurrentAnim(), _animation);
}

TEST_F(AnimBankTest, DeleteRemovesTheCurrentCharactersSelectionWithFolderContent) {
  CDummy* folder = Folder("Moves", _anims);
  Anim("Jump", folder);
  Anim("Idle", _anims);
  CCharacter* other = NewCharacter("Other");
  CAnimation* theirs = Anim("Theirs", other->GetAnimDummy());
  EXPECT_FALSE(CActionAnimBankDelete::CanSelfExec());
  // A selection left on another character's animation is not the bank's to delete.
  SelectItems({folder, theirs});
  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("AnimBankDelete", &lines));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Idle"));
  EXPECT_EQ(Tree(other->GetAnimDummy()), QStringLiteral("Theirs"));
  UndoLast();
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Moves{Jump},Idle"));
}

TEST_F(AnimBankTest, NewFolderKeepsTheSelectionAndOpensItsRenameInTheWindow) {
  SelectItems({_animation});
  CRenderDialog* made = CAnimBankDialog::DialogReg.CreateDialog(_host->GetRoot());
  auto* bank = dynamic_cast<CAnimBankDialog*>(made);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->GetTitle(), QStringLiteral("ANIM BANK"));
  EXPECT_EQ(CDialogManager::Get()->FindDialog(&CAnimBankDialog::DialogReg), bank);
  Refresh(bank->GetList());
  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("AnimBankCreateFolder", &lines));
  Refresh(bank->GetList());
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,New folder{}"));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("AnimBankCreateFolder "))) << lines[0].toStdString();
  // The window starts renaming the new folder in place.
  const auto* created = static_cast<CDataObject*>(bank->GetList()->GetRenameItem());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(NameOf(created), QStringLiteral("New folder"));
  bank->GetList()->OnRenameValidated(QStringLiteral("Cycles"));
  Refresh(bank->GetList());
  EXPECT_EQ(Tree(_anims), QStringLiteral("Walk,Cycles{}"));

  // The buttons follow their commands.
  auto enabled = [&] {
    _host->GetRoot()->RecCallMessageMethod(&CRenderControl::OnRefresh);
    std::vector<bool> states;
    for (CRenderButtonStampBox* button : {bank->GetCreateButton(), bank->GetDuplicateButton(),
                                          bank->GetFolderButton(), bank->GetDeleteButton()})
      states.push_back(!button->IsDisabled());
    return states;
  };
  SelectItems({});
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, false}));
  SelectItems({_animation});
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
  bank->DestroyWindow();
}

TEST_F(AnimBankTest, RenamesRefuseUnsafeNames) {
  struct Case {
    QString name;
    QString result;
  };
  const Case cases[] = {
      {QStringLiteral("Run"), QStringLiteral("Run")},   {QString(), QStringLiteral("Walk")},
      {QStringLiteral("a/b"), QStringLiteral("Walk")},  {QStringLiteral("a\tb"), QStringLiteral("Walk")},
      {QStringLiteral("a\nb"), QStringLiteral("Walk")},
  };
  CAnimListCtrl* list = NewList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const size_t warnings = WarningCount();
    list->Rename(_animation, c.name);
    Refresh(list);
    EXPECT_EQ(NameOf(_animation), c.result);
    EXPECT_EQ(WarningCount(), warnings + (c.result == c.name ? 0 : 1));
    if (NameOf(_animation) != QStringLiteral("Walk")) UndoLast();
  }
}

TEST_F(AnimBankTest, SelectionLinesNamePathsAndRefuseUnknownOnes) {
  CAnimation* idle = Anim("Idle", _anims);
  CAnimListCtrl* list = NewList();
  std::vector<void*> items{idle, _animation};
  const size_t before = LogSize();
  list->SelectDataArray(items);
  Refresh(list);
  ASSERT_EQ(LogSize(), before + 1);
  const QString line = CUserActionManager::Get()->GetLogLines().back();
  const QString anims = paramtext::ObjectPath(_anims);
  EXPECT_EQ(line, QStringLiteral("SelectAnimArray {\"%1/Idle\", \"%1/Walk\"}\n").arg(anims));
  EXPECT_EQ(Selected(), (std::vector<CDataObject*>{idle, _animation}));
  list->UnselectDataArray(items);
  Refresh(list);
  EXPECT_TRUE(Selected().empty());
  // Replayed, the line selects the same animations.
  Replay(line);
  EXPECT_EQ(Selected(), (std::vector<CDataObject*>{idle, _animation}));
  list->UnselectAllDescendants(nullptr);
  Refresh(list);
  EXPECT_TRUE(Selected().empty());
  // A path that names nothing any more refuses the whole line.
  const size_t warnings = WarningCount();
  Replay(QStringLiteral("SelectAnimArray {\"%1/Gone\", \"%1/Walk\"}").arg(anims));
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(WarningCount(), warnings + 1);
  // Activating an animation makes it current; a folder does nothing.
  list->ActivateData(idle);
  Refresh(list);
  EXPECT_EQ(_character->GetCurrentAnim(), idle);
  list->ActivateData(_anims);
  Refresh(list);
  EXPECT_EQ(_character->GetCurrentAnim(), idle);
}

TEST_F(AnimBankTest, ImportAndExportAskTheWorkspaceForFiles) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  pomtest::FileDialogAnswers dialogs;
  EXPECT_FALSE(CActionAnimBankExportAnim::CanSelfExec());
  EXPECT_TRUE(CActionAnimBankImportAnim::CanSelfExec());
  SelectItems({_animation});
  const QString exported = folder.filePath(QStringLiteral("walk.poan"));
  dialogs.files.push_back(exported);
  std::vector<QString> lines;
  size_t errors = ErrorCount();
  ASSERT_TRUE(RunSelf("AnimBankExportAnim", &lines));
  ASSERT_EQ(dialogs.captions.size(), 1);
  // The selected animation's name is suggested; the chosen path reaches the exchange command,
  // which writes the file there.
  EXPECT_TRUE(dialogs.starts[0].endsWith(QStringLiteral("Walk"))) << dialogs.starts[0].toStdString();
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(ErrorCount(), errors);
  EXPECT_GT(QFileInfo(exported).size(), 0);

  // The import dialog takes an existing file; emptied, it is refused with a warning.
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  dialogs.files.push_back(exported);
  errors = ErrorCount();
  const size_t warnings = WarningCount();
  ASSERT_TRUE(RunSelf("AnimBankImportAnim", &lines));
  EXPECT_EQ(dialogs.captions.size(), 2);
  EXPECT_EQ(ErrorCount(), errors);
  EXPECT_EQ(WarningCount(), warnings + 1);
  // Cancelling the dialog does nothing.
  errors = ErrorCount();
  ASSERT_TRUE(RunSelf("AnimBankExportAnim", &lines));
  EXPECT_EQ(dialogs.captions.size(), 3);
  EXPECT_EQ(ErrorCount(), errors);
}

TEST_F(AnimBankTest, WindowSizeFollowsItsPreferenceAndOutOfRangeReadsAsStandard) {
  CAnimBankPreferences* node = CAnimBankPreferences::Find();
  ASSERT_NE(node, nullptr);
  struct Case {
    int32_t stored;
    int read;
  };
  const Case cases[] = {{0, 0}, {7, 7}, {12, 12}, {13, 0}, {-1, 0}};
  CRenderDialog* made = CAnimBankDialog::DialogReg.CreateDialog(_host->GetRoot());
  auto* bank = dynamic_cast<CAnimBankDialog*>(made);
  ASSERT_NE(bank, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetMemberValue(node, CAnimBankPreferences::__ResizementMode, c.stored);
    EXPECT_EQ(bank->GetResizementMode(), c.read);
  }
  SetMemberValue(node, CAnimBankPreferences::__ResizementMode, int32_t(0));
  bank->DestroyWindow();
}

}  // namespace
