// The dialog manager: the default layouts, switching interface context with stand-ins for the
// main dialogs, column positions and screen-edge docking, the shared Spinner position, old
// preference files, no restoring while no scene is open, and following the current scene's
// interface context and the workspace's current document.
#include "app/preferences/DialogPosition.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/FileVersion.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

class StandIn : public CGenericDialog {
 public:
  explicit StandIn(CRenderControl* parent) : CGenericDialog(parent, 147) {}
};

// A stand-in registered under the class name of a main dialog.
class StandInReg : public CDialogRegBase {
 public:
  StandInReg(const char* className, int flags)
      : CDialogRegBase(nullptr, flags, CAtom(QStringLiteral("class ") + QLatin1String(className))) {}
  CRenderDialog* CreateDialog(CRenderControl* parent) override { return FinishDialog(new StandIn(parent)); }
};

template <class M, class V>
void SetMember(CDialogPosition* position, M& member, const V& value) {
  ASSERT_TRUE(position);
  CAccessor<M> accessor(position, member);
  accessor.Value() = value;
}

class DialogManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(CPreferences::GetDefaultPath());
    for (const char* name : CDialogManager::MainDialogClassNames)
      regs.push_back(
          std::make_unique<StandInReg>(name, QLatin1String(name) == QLatin1String("CSpinnerDialog")));
    CHostServices::SetMainRoot(host.GetRoot());
    // A new document of the workspace, current: its scene is the one the layouts belong to.
    document = CWorkspaceManager::Get()->CreateNewFile();
    CWorkspaceManager::Get()->ActivateFile(document);
    scene = CWorkspaceManager::GetSceneOf(document);
    ASSERT_NE(scene, nullptr);
  }
  void TearDown() override {
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    host.DestroyControls();
    CDialogManager::Release();
    pomtest::ReleaseWorkspace();
    QFile::remove(CPreferences::GetDefaultPath());
  }
  CDialogRegBase* Reg(const char* name) { return CDialogRegBase::FindByClassName(QLatin1String(name)); }
  CRenderDialog* Find(const char* name) { return CDialogManager::Get()->FindDialog(Reg(name)); }
  CDialogPosition* Position(unsigned context, const char* name) {
    CDialogRegBase* reg = Reg(name);
    return CPreferences::Get()->GetDialogPositionOrNot(CPreferences::InterfaceContexts[context],
                                                       reg->GetDialogAtom(), reg->IsSharedByContexts());
  }
  // Restores `context`, then deletes the dialogs it closed.
  void Restore(unsigned context) {
    ASSERT_TRUE(CDialogManager::Get()->RestoreDialogPositions(context, nullptr));
    host.DestroyControls();
  }
  std::vector<const char*> OpenNames() {
    std::vector<const char*> open;
    for (const char* name : CDialogManager::MainDialogClassNames)
      if (Find(name)) open.push_back(name);
    return open;
  }

  TestFonts fonts;  // client rectangle 800 x 600
  CControlHost host;
  std::vector<std::unique_ptr<StandInReg>> regs;
  CFileObject* document = nullptr;
  CDataObject* scene = nullptr;
};

TEST_F(DialogManagerTest, FirstLoadWritesTheDefaultLayouts) {
  CPreferences::Get()->GetPreferences();  // runs InterfaceConfigInit through the preferences' hook
  CDialogPosition* transform = Position(0, "CTransformDialog");
  ASSERT_TRUE(transform);
  EXPECT_FLOAT_EQ(transform->GetPosX(), -1.f);
  EXPECT_FLOAT_EQ(transform->GetPosY(), 0.463333f);
  EXPECT_EQ(transform->GetDockDown(), Reg("CPickerDialog")->GetDialogAtom());
  EXPECT_EQ(transform->GetSizeBarPositions(),
            std::vector<uint16_t>{uint16_t(350 * CRenderEngine::GetResourceScale(false))});
  EXPECT_EQ(Position(0, "CCharacterBankDialog")->GetDockLeft(), CDialogManager::DockScreenLeftAtom);
  EXPECT_EQ(Position(1, "CStackerDialog")->GetDockRight(), CDialogManager::DockScreenRightAtom);
  EXPECT_EQ(Position(1, "CPropertiesDialog")->GetFlags(), CDialogPosition::FlagFolded);
  EXPECT_EQ(Position(0, "CStackerDialog"), nullptr);
  EXPECT_EQ(Position(1, "CSkeletonDialog"), nullptr);
}

TEST_F(DialogManagerTest, SwitchingFromRiggingToAnimation) {
  CPreferences::Get()->GetPreferences();
  Restore(0);
  using Names = std::vector<const char*>;
  auto same = [](Names a, Names b) {
    std::vector<QString> x(a.begin(), a.end()), y(b.begin(), b.end());
    return x == y;
  };
  EXPECT_TRUE(same(
      OpenNames(),
      Names{"CTransformDialog", "CPickerDialog", "CHierarchyDialog", "CSpinnerDialog", "CCharacterBankDialog",
            "CSkeletonDialog", "CSkinWorkshopDialog", "CPropertiesDialog", "CFaceDialog", "CPainterDialog"}));
  CRenderDialog* transform = Find("CTransformDialog");
  CRenderDialog* spinner = Find("CSpinnerDialog");
  const QRectangle spinnerRect = spinner->GetLocalRect();
  Restore(1);
  EXPECT_TRUE(same(OpenNames(), Names{"CStackerDialog", "CTransformDialog", "CMixerDialog", "CPickerDialog",
                                      "CTimelineDialog", "CHierarchyDialog", "CAnimBankDialog",
                                      "CCycleDialog", "CSpinnerDialog", "CPropertiesDialog"}));
  // The dialogs open in both contexts stay open and move; the Spinner keeps its one place.
  EXPECT_EQ(Find("CTransformDialog"), transform);
  EXPECT_EQ(Find("CSpinnerDialog"), spinner);
  EXPECT_EQ(spinner->GetLocalRect(), spinnerRect);
  // The Stacker is glued right, the transform dialog docked below it.
  CRenderDialog* stacker = Find("CStackerDialog");
  EXPECT_EQ(stacker->GetLowerDialog(), transform);
  EXPECT_EQ(transform->GetLocalRect().top,
            stacker->GetLocalRect().bottom + CRenderEngine::DockDownScreenMargin + 1);
  EXPECT_EQ(stacker->GetLocalRect().right, 799 - CRenderEngine::DockLeftRightScreenMargin);
  // The properties dialog is folded in the Animation layout.
  EXPECT_TRUE(static_cast<CGenericDialog*>(Find("CPropertiesDialog"))->IsFolded());
}

TEST_F(DialogManagerTest, ColumnsAndScreenEdgesWhateverTheWindowWidth) {
  CPreferences::Get()->GetPreferences();
  CDialogPosition* spinner = Position(0, "CSpinnerDialog");
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  const int wc = CRenderEngine::ControlWindowWidth;
  struct Case {
    float posX;
    bool screenLeft;
    int left;  // -1: the right edge 10 px from the window's
  };
  for (int width : {800, 1234}) {
    CHostServices::SetClientRect(QRectangle(0, 0, width - 1, 599));
    for (const Case& c : {Case{-1.f, false, -1}, Case{0.f, false, m}, Case{1.f, false, m + wc + m},
                          Case{-2.f, false, -1 - (wc + m)}, Case{2.5f, true, m}}) {
      SCOPED_TRACE(testing::Message() << width << " " << c.posX);
      SetMember(spinner, CDialogPosition::__PosX, c.posX);
      SetMember(spinner, CDialogPosition::__DockLeft,
                c.screenLeft ? CDialogManager::DockScreenLeftAtom : CAtom());
      Restore(0);
      const QRectangle rect = Find("CSpinnerDialog")->GetLocalRect();
      if (c.left >= 0)
        EXPECT_EQ(rect.left, c.left);
      else
        EXPECT_EQ(rect.right, width - 1 - m + (c.left + 1));
      EXPECT_EQ(rect.top, int(0.388333f * 600.f));
    }
  }
}

// The fixture does not complete the class registry, like a program that reads its preferences
// before anything else: loading the preferences completes it, so that the placements are saved
// with their values and read back.
TEST_F(DialogManagerTest, PlacementsOfBothContextsComeBackAfterARestart) {
  CPreferences::Get()->GetPreferences();
  const CAtom picker = Reg("CPickerDialog")->GetDialogAtom();
  CDialogPosition* rigging = Position(0, "CTransformDialog");
  CDialogPosition* animation = Position(1, "CTransformDialog");
  ASSERT_TRUE(rigging && animation && rigging != animation);
  SetMember(rigging, CDialogPosition::__PosX, 3.f);
  SetMember(rigging, CDialogPosition::__PosY, 0.125f);
  SetMember(rigging, CDialogPosition::__Flags, CDialogPosition::FlagFolded);
  SetMember(rigging, CDialogPosition::__DockDown, CAtom());
  SetMember(rigging, CDialogPosition::__DockLeft, CDialogManager::DockScreenLeftAtom);
  SetMember(rigging, CDialogPosition::__SizeBarPositions, std::vector<uint16_t>{77, 0, 65535});
  SetMember(animation, CDialogPosition::__PosX, -2.5f);
  SetMember(animation, CDialogPosition::__PosY, 0.875f);
  SetMember(animation, CDialogPosition::__DockDown, picker);
  SetMember(animation, CDialogPosition::__DownDockIsByLeft, false);
  SetMember(Position(1, "CSpinnerDialog"), CDialogPosition::__PosY, 0.5f);
  ASSERT_TRUE(CPreferences::Get()->SavePreferences());
  CPreferences::Release();

  CPreferences::Get()->GetPreferences();
  rigging = Position(0, "CTransformDialog");
  animation = Position(1, "CTransformDialog");
  ASSERT_TRUE(rigging && animation);
  EXPECT_EQ(rigging->GetPosX(), 3.f);
  EXPECT_EQ(rigging->GetPosY(), 0.125f);
  EXPECT_EQ(rigging->GetFlags(), CDialogPosition::FlagFolded);
  EXPECT_TRUE(rigging->GetDockDown().IsNull());
  EXPECT_EQ(rigging->GetDockLeft(), CDialogManager::DockScreenLeftAtom);
  EXPECT_EQ(rigging->GetSizeBarPositions(), (std::vector<uint16_t>{77, 0, 65535}));
  EXPECT_TRUE(rigging->GetDownDockIsByLeft());
  EXPECT_EQ(animation->GetPosX(), -2.5f);
  EXPECT_EQ(animation->GetPosY(), 0.875f);
  EXPECT_EQ(animation->GetFlags(), 0u);
  EXPECT_EQ(animation->GetDockDown(), picker);
  EXPECT_FALSE(animation->GetDownDockIsByLeft());
  EXPECT_EQ(Position(0, "CSpinnerDialog")->GetPosY(), 0.5f);
  // One placement per dialog and context: the loaded ones are not doubled by default ones.
  int transforms = 0;
  for (CDataObject* folder : CPreferences::Get()->GetPreferences()->GetChildren())
    for (CDataObject* child : folder->GetChildren())
      transforms += child->GetName() == Reg("CTransformDialog")->GetDialogAtom();
  EXPECT_EQ(transforms, 2);
}

// A preferences file written by a program that had not completed its class registry: a main node,
// a folder per context with the transform dialog's placement, and the Spinner's, all stored
// without any member value (not even their names).
const unsigned char kFileWithoutMemberValues[] = {
    0x14, 0x00, 0x03, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x63, 0x00, 0x6c,
    0x00, 0x61, 0x00, 0x73, 0x00, 0x73, 0x00, 0x20, 0x00, 0x43, 0x00, 0x4d, 0x00, 0x61, 0x00, 0x69, 0x00,
    0x6e, 0x00, 0x50, 0x00, 0x72, 0x00, 0x65, 0x00, 0x66, 0x00, 0x65, 0x00, 0x72, 0x00, 0x65, 0x00, 0x6e,
    0x00, 0x63, 0x00, 0x65, 0x00, 0x73, 0x00, 0x00, 0x00, 0x63, 0x00, 0x6c, 0x00, 0x61, 0x00, 0x73, 0x00,
    0x73, 0x00, 0x20, 0x00, 0x43, 0x00, 0x44, 0x00, 0x75, 0x00, 0x6d, 0x00, 0x6d, 0x00, 0x79, 0x00, 0x00,
    0x00, 0x63, 0x00, 0x6c, 0x00, 0x61, 0x00, 0x73, 0x00, 0x73, 0x00, 0x20, 0x00, 0x43, 0x00, 0x44, 0x00,
    0x69, 0x00, 0x61, 0x00, 0x6c, 0x00, 0x6f, 0x00, 0x67, 0x00, 0x50, 0x00, 0x6f, 0x00, 0x73, 0x00, 0x69,
    0x00, 0x74, 0x00, 0x69, 0x00, 0x6f, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x63, 0x00, 0x6c, 0x00, 0x61, 0x00,
    0x73, 0x00, 0x73, 0x00, 0x20, 0x00, 0x43, 0x00, 0x44, 0x00, 0x61, 0x00, 0x74, 0x00, 0x61, 0x00, 0x4f,
    0x00, 0x62, 0x00, 0x6a, 0x00, 0x65, 0x00, 0x63, 0x00, 0x74, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST_F(DialogManagerTest, FileWithoutPlacementValuesGetsTheDefaultLayout) {
  {
    QFile file(CPreferences::GetDefaultPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(
        file.write(reinterpret_cast<const char*>(kFileWithoutMemberValues), sizeof kFileWithoutMemberValues),
        qint64(sizeof kFileWithoutMemberValues));
  }
  CPreferences::Get()->GetPreferences();
  // Read as it stands, not moved aside as damaged.
  EXPECT_FALSE(
      QFile::exists(QFileInfo(CPreferences::GetDefaultPath()).path() + "/preferences_RENAMED_1.pom"));
  CDialogPosition* transform = Position(0, "CTransformDialog");
  ASSERT_TRUE(transform);
  EXPECT_FLOAT_EQ(transform->GetPosX(), -1.f);
  EXPECT_FLOAT_EQ(transform->GetPosY(), 0.463333f);
  EXPECT_EQ(transform->GetDockDown(), Reg("CPickerDialog")->GetDialogAtom());
  EXPECT_EQ(Position(1, "CPickerDialog")->GetDockDown(), Reg("CCycleDialog")->GetDialogAtom());
  EXPECT_EQ(Position(1, "CStackerDialog")->GetDockRight(), CDialogManager::DockScreenRightAtom);
  ASSERT_TRUE(Position(0, "CSpinnerDialog"));
  EXPECT_FLOAT_EQ(Position(0, "CSpinnerDialog")->GetPosY(), 0.388333f);

  // From then on the placements are kept.
  SetMember(transform, CDialogPosition::__PosX, 4.f);
  ASSERT_TRUE(CPreferences::Get()->SavePreferences());
  CPreferences::Release();
  CPreferences::Get()->GetPreferences();
  EXPECT_EQ(Position(0, "CTransformDialog")->GetPosX(), 4.f);
}

TEST_F(DialogManagerTest, OldPreferencesGetTheDefaultLayout) {
  const CAtom picker = Reg("CPickerDialog")->GetDialogAtom();
  const CAtom cycle = Reg("CCycleDialog")->GetDialogAtom();
  // Changed placements of both contexts, and a placement that no default layout holds.
  auto change = [&] {
    SetMember(Position(0, "CTransformDialog"), CDialogPosition::__PosX, 3.f);
    SetMember(Position(0, "CTransformDialog"), CDialogPosition::__DockDown, CAtom());
    SetMember(Position(1, "CPickerDialog"), CDialogPosition::__PosY, 0.75f);
    SetMember(Position(1, "CPickerDialog"), CDialogPosition::__DockDown, CAtom());
    CDialogRegBase* stacker = Reg("CStackerDialog");
    SetMember(CPreferences::Get()->GetDialogPosition(CPreferences::InterfaceContexts[0],
                                                     stacker->GetDialogAtom(), stacker->IsSharedByContexts()),
              CDialogPosition::__PosX, 2.f);
    ASSERT_TRUE(CPreferences::Get()->SavePreferences());
    CPreferences::Release();
  };
  auto expectChanged = [&] {
    CDialogPosition* transform = Position(0, "CTransformDialog");
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->GetPosX(), 3.f);
    EXPECT_TRUE(transform->GetDockDown().IsNull());
    EXPECT_EQ(Position(1, "CPickerDialog")->GetPosY(), 0.75f);
    EXPECT_TRUE(Position(1, "CPickerDialog")->GetDockDown().IsNull());
  };

  // Preferences of the running version, and of 19.3.3.9 itself, keep what the user changed.
  CPreferences::Get()->GetPreferences();
  change();
  CPreferences::Get()->GetPreferences();
  expectChanged();
  CPreferences::Release();
  pomtest::SetFileVersion(CPreferences::GetDefaultPath(), 19, 3, 3, 9);
  CPreferences::Get()->GetPreferences();
  expectChanged();
  CPreferences::Release();

  // Older ones get the default layout of both contexts, with its docking.
  pomtest::SetFileVersion(CPreferences::GetDefaultPath(), 19, 3, 3, 8);
  CPreferences::Get()->GetPreferences();
  CDialogPosition* transform = Position(0, "CTransformDialog");
  ASSERT_TRUE(transform);
  EXPECT_FLOAT_EQ(transform->GetPosX(), -1.f);
  EXPECT_EQ(transform->GetDockDown(), picker);
  EXPECT_FLOAT_EQ(Position(1, "CPickerDialog")->GetPosY(), 0.625f);
  EXPECT_EQ(Position(1, "CPickerDialog")->GetDockDown(), cycle);
  // A placement outside the default layouts is not the reset's.
  ASSERT_TRUE(Position(0, "CStackerDialog"));
  EXPECT_EQ(Position(0, "CStackerDialog")->GetPosX(), 2.f);
}

TEST_F(DialogManagerTest, NothingIsRestoredWithoutAScene) {
  CPreferences::Get()->GetPreferences();
  CWorkspaceManager::Get()->ActivateFile(nullptr);
  EXPECT_EQ(CDialogManager::Get()->GetInterfaceContext(), -1);
  EXPECT_FALSE(CDialogManager::Get()->UpdateDialogPositions());
  EXPECT_TRUE(CDialogManager::Get()->GetDialogs().empty());
  // The request waits for the scene.
  CWorkspaceManager::Get()->ActivateFile(document);
  EXPECT_TRUE(CDialogManager::Get()->UpdateDialogPositions());
  EXPECT_FALSE(CDialogManager::Get()->GetDialogs().empty());
  EXPECT_FALSE(CDialogManager::Get()->UpdateDialogPositions());
}

using Names = std::vector<QString>;
const Names kRiggingNames{
    "CTransformDialog", "CPickerDialog",       "CHierarchyDialog",  "CSpinnerDialog", "CCharacterBankDialog",
    "CSkeletonDialog",  "CSkinWorkshopDialog", "CPropertiesDialog", "CFaceDialog",    "CPainterDialog"};
const Names kAnimationNames{"CStackerDialog",  "CTransformDialog", "CMixerDialog",    "CPickerDialog",
                            "CTimelineDialog", "CHierarchyDialog", "CAnimBankDialog", "CCycleDialog",
                            "CSpinnerDialog",  "CPropertiesDialog"};

// `member` of `object` written through an accessor in a step of its own, closed as a command closes
// it (its observers hear of the change then).
template <class M, class V>
void Edit(CDataObject* object, const M& member, const V& value) {
  SetMemberValue(object, member, value);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Edit"), 0);
}

// The user switches the scene's interface context (the member written through an accessor, as the
// context switch does): the next update opens, closes and places the dialogs of that context.
TEST_F(DialogManagerTest, TheScenesContextSwitchRestoresItsLayoutAtTheNextUpdate) {
  CPreferences::Get()->GetPreferences();
  CDialogManager* manager = CDialogManager::Get();
  manager->Init();
  auto update = [&] {
    const bool restored = manager->UpdateDialogPositions();
    host.DestroyControls();
    return restored;
  };
  auto open = [&] {
    Names names;
    for (const char* name : OpenNames()) names.push_back(QLatin1String(name));
    return names;
  };
  ASSERT_TRUE(update());
  EXPECT_EQ(open(), kRiggingNames);
  EXPECT_FALSE(update());

  CScene* current = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
  for (uint8_t index : {uint8_t{1}, uint8_t{0}, uint8_t{2}}) {
    SCOPED_TRACE(int(index));
    Edit(current, CScene::__InterfaceContextIndex, index);
    EXPECT_TRUE(manager->PositionsNeedUpdate());
    EXPECT_EQ(manager->GetInterfaceContext(), index == 0 ? 0 : 1);
    ASSERT_TRUE(update());
    EXPECT_EQ(open(), index == 0 ? kRiggingNames : kAnimationNames);
    // Placed at the Animation places: the Stacker glued to the right edge.
    if (index != 0) {
      EXPECT_EQ(Find("CStackerDialog")->GetLocalRect().right, 799 - 10);
    }
  }
  // Another member of the scene changes nothing in the layout.
  Edit(current, CScene::__JointRenderSize, 3.f);
  EXPECT_FALSE(manager->PositionsNeedUpdate());
}

// The document tabs activate a document through the workspace: the manager shows its scene, its
// current character and the layout of its context at once, without being told.
TEST_F(DialogManagerTest, ActivatingAnotherDocumentShowsItsSceneAndItsContextsLayout) {
  CPreferences::Get()->GetPreferences();
  CDialogManager* manager = CDialogManager::Get();
  manager->Init();
  manager->UpdateDialogPositions();
  host.DestroyControls();
  EXPECT_EQ(manager->GetCurrentScene(), scene);
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  CFileObject* other = workspace->CreateNewFile();
  auto* otherScene = static_cast<CScene*>(CWorkspaceManager::GetSceneOf(other));
  ASSERT_NE(otherScene, nullptr);
  Edit(otherScene, CScene::__InterfaceContextIndex, uint8_t{1});
  EXPECT_EQ(manager->GetCurrentScene(), scene);  // not current yet
  EXPECT_FALSE(manager->PositionsNeedUpdate());

  workspace->ActivateFile(other);
  EXPECT_EQ(manager->GetCurrentScene(), otherScene);
  EXPECT_EQ(manager->GetCurrentCharacter(), static_cast<CDataObject*>(otherScene->GetCurrentCharacter()));
  ASSERT_NE(manager->GetCurrentCharacter(), nullptr);
  EXPECT_TRUE(manager->UpdateDialogPositions());
  host.DestroyControls();
  EXPECT_TRUE(Find("CStackerDialog") && Find("CTimelineDialog") && !Find("CSkeletonDialog"));
  // Its context switch is heard now, the first scene's no more.
  Edit(scene, CScene::__InterfaceContextIndex, uint8_t{1});
  EXPECT_FALSE(manager->PositionsNeedUpdate());
  Edit(otherScene, CScene::__InterfaceContextIndex, uint8_t{0});
  EXPECT_TRUE(manager->PositionsNeedUpdate());

  // Closing the current document makes its left neighbour current: the manager follows.
  workspace->CloseFile(unsigned(workspace->IndexOf(other)));
  EXPECT_EQ(manager->GetCurrentScene(), scene);
  EXPECT_EQ(manager->GetInterfaceContext(), 1);
}

// A manager made before the workspace (the preferences ask for it first), or outliving a workspace
// replaced by another, follows the workspace there is once it is initialised or updates.
TEST_F(DialogManagerTest, TheManagerFollowsAWorkspaceMadeAfterIt) {
  CPreferences::Get()->GetPreferences();
  CWorkspaceManager::Release();
  CDialogManager* manager = CDialogManager::Get();
  CFileObject* first = CWorkspaceManager::Get()->CreateNewFile();
  CFileObject* second = CWorkspaceManager::Get()->CreateNewFile();
  CWorkspaceManager::Get()->ActivateFile(first);
  manager->Init();
  EXPECT_EQ(manager->GetCurrentScene(), CWorkspaceManager::GetSceneOf(first));
  CWorkspaceManager::Get()->ActivateFile(second);
  EXPECT_EQ(manager->GetCurrentScene(), CWorkspaceManager::GetSceneOf(second));

  CWorkspaceManager::Release();
  EXPECT_EQ(manager->GetCurrentScene(), nullptr);  // its scene went with the workspace's documents
  CFileObject* third = CWorkspaceManager::Get()->CreateNewFile();
  manager->UpdateDialogPositions();
  CWorkspaceManager::Get()->ActivateFile(third);
  EXPECT_EQ(manager->GetCurrentScene(), CWorkspaceManager::GetSceneOf(third));
}

TEST_F(DialogManagerTest, FindDialogAndDockAnswerNullForStrangers) {
  EXPECT_EQ(CDialogManager::Get()->FindDialog(nullptr), nullptr);
  EXPECT_EQ(CDialogManager::Get()->FindDialog(Reg("CMixerDialog")), nullptr);
  bool byLeft = true;
  EXPECT_EQ(CDialogManager::Get()->FindDock(nullptr, QPoint(), QPoint(), byLeft), nullptr);
}

}  // namespace
