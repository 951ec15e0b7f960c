// The dialog manager: the default layouts, switching interface context with stand-ins for the
// main dialogs, column positions and screen-edge docking, the shared Spinner position, old
// preference files, and no restoring while no scene is open.
#include "app/preferences/DialogPosition.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/RenderEngine.h"
#include "tests/support/FileVersion.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/ControlHost.h"
#include "ui/DialogManager.h"
#include "ui/DialogReg.h"
#include "ui/GenericDialog.h"
#include "ui/HostServices.h"
#include "ui/RenderControlRoot.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <QFile>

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

int s_context = 0;
CDataObject* s_scene = nullptr;

class DialogManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(CPreferences::GetDefaultPath());
    for (const char* name : CDialogManager::MainDialogClassNames)
      regs.push_back(
          std::make_unique<StandInReg>(name, QLatin1String(name) == QLatin1String("CSpinnerDialog")));
    CHostServices::SetMainRoot(host.GetRoot());
    DialogManagerHooks() = CDialogManagerHooks();
    DialogManagerHooks().currentScene = [] { return s_scene; };
    DialogManagerHooks().interfaceContext = [](CDataObject*) { return s_context; };
    s_scene = &scene;
    s_context = 0;
  }
  void TearDown() override {
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    host.DestroyControls();
    CDialogManager::Release();
    DialogManagerHooks() = CDialogManagerHooks();
    pomtest::ReleaseWorkspace();
    QFile::remove(CPreferences::GetDefaultPath());
    scene.Destroy();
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
    s_context = int(context);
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
  CDummy& scene = *CDummy::Create_();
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

TEST_F(DialogManagerTest, OldPreferencesGetTheDefaultLayout) {
  CPreferences::Get()->GetPreferences();
  SetMember(Position(0, "CTransformDialog"), CDialogPosition::__PosX, 3.f);
  SetMember(Position(0, "CTransformDialog"), CDialogPosition::__DockDown, CAtom());
  ASSERT_TRUE(CPreferences::Get()->SavePreferences());
  CPreferences::Release();
  pomtest::SetFileVersion(CPreferences::GetDefaultPath(), 19, 3, 3, 8);
  CPreferences::Get()->GetPreferences();
  CDialogPosition* transform = Position(0, "CTransformDialog");
  ASSERT_TRUE(transform);
  EXPECT_FLOAT_EQ(transform->GetPosX(), -1.f);
  EXPECT_EQ(transform->GetDockDown(), Reg("CPickerDialog")->GetDialogAtom());
  EXPECT_EQ(Position(1, "CPickerDialog")->GetDockDown(), Reg("CCycleDialog")->GetDialogAtom());
}

TEST_F(DialogManagerTest, NothingIsRestoredWithoutAScene) {
  CPreferences::Get()->GetPreferences();
  s_scene = nullptr;
  EXPECT_EQ(CDialogManager::Get()->GetInterfaceContext(), -1);
  EXPECT_FALSE(CDialogManager::Get()->UpdateDialogPositions());
  EXPECT_TRUE(CDialogManager::Get()->GetDialogs().empty());
  // The request waits for the scene.
  s_scene = &scene;
  EXPECT_TRUE(CDialogManager::Get()->UpdateDialogPositions());
  EXPECT_FALSE(CDialogManager::Get()->GetDialogs().empty());
  EXPECT_FALSE(CDialogManager::Get()->UpdateDialogPositions());
}

TEST_F(DialogManagerTest, FindDialogAndDockAnswerNullForStrangers) {
  EXPECT_EQ(CDialogManager::Get()->FindDialog(nullptr), nullptr);
  EXPECT_EQ(CDialogManager::Get()->FindDialog(Reg("CMixerDialog")), nullptr);
  bool byLeft = true;
  EXPECT_EQ(CDialogManager::Get()->FindDock(nullptr, QPoint(), QPoint(), byLeft), nullptr);
}

}  // namespace
