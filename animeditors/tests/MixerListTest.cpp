// The Mixer's layer list and window driven as the interface drives them (no OpenGL): rows follow
// the current animation, clicks, renames, the type entries of the menu and drag and drop run the
// layer list's commands, each one undo step; the window's buttons follow their commands.

#include "animeditors/MixerDialog.h"
#include "animeditors/RenderStackFlagButton.h"
#include "animeditors/RenderStackSlide.h"
#include "animeditors/StackListActions.h"
#include "animeditors/StackerListCtrl.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "audio/AnimStackAudio.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <memory>

namespace {

using namespace stackcommandstest;
using Order = std::vector<unsigned>;

class MixerListTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    _host = std::make_unique<CControlHost>();
  }
  void TearDown() override {
    _host.reset();
    StackCommandsFixture::TearDown();
  }

  // Five layers named A to E, top to bottom, the first current.
  void FiveLayers() {
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (const char* name : names) Layer({0, 10})->SetName(CAtom(QString::fromLatin1(name)));
    Finalize("Names");
    MakeCurrentLayer(Rows()[0]);
  }
  CStackerListCtrl* NewList() {
    auto* list = new CStackerListCtrl(_host->GetRoot());
    list->SetLocalRect(QRectangle(0, 0, 299, 199));
    return list;
  }
  QString Names() const {
    QString text;
    for (const QString& name : RowNames()) text += name;
    return text;
  }
  // What the interface does after each message: the command is closed, the list refreshed.
  static void AfterMessage(CStackerListCtrl* list = nullptr) {
    CUserActionManager::Get()->AfterMessage();
    CDialogManager::Get()->OnAfterCommand();
    if (list) list->OnRefresh();
  }
  bool CanUndo() const { return CUndoRedoManager::Get()->CanUndo(_scene->GetFileRoot<CFileObject>()); }

  std::unique_ptr<CControlHost> _host;
};

TEST_F(MixerListTest, ReorderTakesOnlyPermutationsOfAllRows) {
  FiveLayers();
  struct Case {
    Order order;
    const char* names;
    bool refused;
  };
  const Case cases[] = {
      {{1, 3, 0, 2, 4}, "BDACE", false},
      {{0, 1, 2, 3, 4}, "ABCDE", false},
      {{4, 3, 2, 1, 0}, "EDCBA", false},
      // Duplicated, missing, unknown rows: refused, nothing changed.
      {{0, 0, 1, 2, 3}, "ABCDE", true},
      {{1, 0}, "ABCDE", true},
      {{0, 1, 2, 3, 4, 5}, "ABCDE", true},
      {{0, 1, 2, 3, 9}, "ABCDE", true},
      {{}, "ABCDE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    Order order = c.order;
    const size_t errors = ErrorCount();
    Run(CActionMixerReorderStacks::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimation*>(_animation), new CParameterDirect<Order*>(&order)));
    EXPECT_EQ(Names(), QString::fromLatin1(c.names));
    EXPECT_EQ(ErrorCount(), errors + (c.refused ? 1 : 0));
    EXPECT_EQ(Rows().size(), 5u);
    if (Names() != QStringLiteral("ABCDE")) UndoLast();
    EXPECT_EQ(Names(), QStringLiteral("ABCDE"));
  }
}

TEST_F(MixerListTest, DropPutsTheSelectedRowsBeforeTheDropRow) {
  struct Case {
    unsigned drop;
    const char* names;
  };
  const Case cases[] = {
      {4, "BDACE"}, {0, "ACBDE"}, {1, "ACBDE"}, {3, "BACDE"}, {5, "BDEAC"},  // below the last row
  };
  FiveLayers();
  CStackerListCtrl* list = NewList();
  AfterMessage(list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    SelectLayers({Rows()[2], Rows()[0]});
    const size_t steps = CUserActionManager::Get()->GetLogLines().size();
    list->Drop(c.drop);
    AfterMessage(list);
    EXPECT_EQ(Names(), QString::fromLatin1(c.names));
    EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), steps + 1);
    UndoLast();
    EXPECT_EQ(Names(), QStringLiteral("ABCDE"));
  }
  EXPECT_EQ(CActionMixerReorderStacks::DropOrder(5, {0, 2}, 4), (Order{1, 3, 0, 2, 4}));
  EXPECT_EQ(CActionMixerReorderStacks::DropOrder(5, {0, 2}, 0), (Order{0, 2, 1, 3, 4}));
}

TEST_F(MixerListTest, ClicksSelectAndActivateThroughCommands) {
  FiveLayers();
  CStackerListCtrl* list = NewList();
  AfterMessage(list);
  const std::vector<CAnimStack*> rows = Rows();
  list->UnselectAll();
  EXPECT_TRUE(SelectedRows().empty());
  list->SelectDataArray({3, 1, 3});
  EXPECT_EQ(SelectedRows(), (std::vector<CAnimStack*>{rows[3], rows[1]}));
  // Absent rows are ignored, a row selected twice stays once.
  list->UnselectDataArray({1, 4, 9});
  list->SelectDataArray({3});
  EXPECT_EQ(SelectedRows(), (std::vector<CAnimStack*>{rows[3]}));
  // Activating makes the layer current and leaves the selection alone.
  list->ActivateData(2);
  AfterMessage(list);
  EXPECT_EQ(_animation->GetCurrentStack(), rows[2]);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentStack(), rows[2]);
  EXPECT_EQ(SelectedRows(), (std::vector<CAnimStack*>{rows[3]}));
  EXPECT_TRUE(list->IsDefaultFocus(2));
  EXPECT_EQ(list->GetFocusIndex(), 2u);
  // Empty vectors change nothing.
  std::vector<CAnimStack*> none;
  Run(CActionSelectStackArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CAnimStack*>*>(&none)));
  Run(CActionDeselectStackArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CAnimStack*>*>(&none)));
  EXPECT_EQ(SelectedRows(), (std::vector<CAnimStack*>{rows[3]}));

  list->Rename(1, QStringLiteral("Arms"));
  AfterMessage(list);
  EXPECT_EQ(rows[1]->GetName().GetName(), QStringLiteral("Arms"));
  UndoLast();
  EXPECT_EQ(rows[1]->GetName().GetName(), QStringLiteral("B"));
}

TEST_F(MixerListTest, TypeEntriesSetEverySelectedLayer) {
  FiveLayers();
  CStackerListCtrl* list = NewList();
  const std::vector<CAnimStack*> rows = Rows();
  rows[0]->ModifyFlags(CAnimStack::FlagAdditive, 0);
  Finalize("Additive");
  SelectLayers({rows[2], rows[0]});
  std::vector<unsigned> entries;
  rows[0]->SetupMixerRMBContextMenu(entries, list);
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[2], unsigned(CStackerListCtrl::SetOverrideText));

  list->OnContextMenuClicked(0, 2, CStackerListCtrl::SetOverrideText, nullptr);
  for (CAnimStack* stack : rows)
    EXPECT_FALSE(stack->IsAdditive()) << stack->GetName().GetName().toStdString();
  list->OnContextMenuClicked(0, 2, CStackerListCtrl::SetAdditiveText, nullptr);
  EXPECT_TRUE(rows[0]->IsAdditive());
  EXPECT_TRUE(rows[2]->IsAdditive());
  EXPECT_FALSE(rows[1]->IsAdditive());
  // Other flags stay.
  EXPECT_TRUE(rows[2]->GetFlags() & CAnimStack::FlagVisible);
}

TEST_F(MixerListTest, RowsFollowTheAnimationAndEachLayerMakesItsOwnControls) {
  FiveLayers();
  CAnimStack* sound = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(_animation, sound, 5, 0, QStringLiteral("Sound"));
  Finalize("Audio layer");
  CStackerListCtrl* list = NewList();
  AfterMessage(list);
  ASSERT_EQ(list->GetCount(), 6u);
  ASSERT_EQ(list->GetShowButtons().size(), 6u);
  for (unsigned row = 0; row < 5; ++row) {
    EXPECT_NE(dynamic_cast<CRenderStackSlide*>(list->GetSpecialControls()[row]), nullptr);
    auto* hammer = dynamic_cast<CRenderStackFlagButton*>(list->GetEditButtons()[row]);
    ASSERT_NE(hammer, nullptr);
    EXPECT_EQ(hammer->GetFlag(), uint32_t(CAnimStack::FlagControllerEditing));
  }
  // The sound layer: an ear for its mute switch, no edit-lock switch, no type entry in its menu.
  auto* ear = dynamic_cast<CRenderStackFlagButton*>(list->GetShowButtons()[5]);
  ASSERT_NE(ear, nullptr);
  EXPECT_EQ(ear->GetName(), CLocalString(357));
  EXPECT_EQ(ear->GetFlag(), uint32_t(CAnimStack::FlagVisible));
  EXPECT_EQ(list->GetEditButtons()[5], nullptr);
  std::vector<unsigned> entries;
  sound->SetupMixerRMBContextMenu(entries, list);
  EXPECT_EQ(entries, (std::vector<unsigned>{1047, 1057, 0xFFFFFFFFu, 1076, 0}));

  // The eye hides its layer (bit 1 cleared) as one undo step.
  auto* eye = dynamic_cast<CRenderStackFlagButton*>(list->GetShowButtons()[1]);
  ASSERT_NE(eye, nullptr);
  ASSERT_TRUE(eye->IsPushed());
  eye->OnDrop(true);
  AfterMessage(list);
  EXPECT_EQ(Rows()[1]->GetFlags() & CAnimStack::FlagVisible, 0u);
  UndoLast();
  EXPECT_NE(Rows()[1]->GetFlags() & CAnimStack::FlagVisible, 0u);

  // A reorder rebuilds the rows in the new order; without an animation there are none.
  Order order{4, 3, 2, 1, 0, 5};
  Run(CActionMixerReorderStacks::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimation*>(_animation), new CParameterDirect<Order*>(&order)));
  AfterMessage(list);
  auto* first = dynamic_cast<CRenderStackSlide*>(list->GetSpecialControls()[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetStack(), Rows()[0]);
  EXPECT_EQ(Rows()[0]->GetName().GetName(), QStringLiteral("E"));
}

TEST_F(MixerListTest, ButtonsFollowTheirCommands) {
  FiveLayers();
  CRenderDialog* made = CMixerDialog::DialogReg.CreateDialog(_host->GetRoot());
  auto* mixer = dynamic_cast<CMixerDialog*>(made);
  ASSERT_NE(mixer, nullptr);
  EXPECT_EQ(CDialogManager::Get()->FindDialog(&CMixerDialog::DialogReg), mixer);
  EXPECT_EQ(mixer->GetTitle(), QStringLiteral("MIXER"));
  EXPECT_EQ(mixer->GetChild(CLocalString(CMixerDialog::ListText)), mixer->GetList());
  const std::vector<CAnimStack*> rows = Rows();
  auto enabled = [&] {
    _host->GetRoot()->RecCallMessageMethod(&CRenderControl::OnRefresh);
    std::vector<bool> states;
    for (CRenderButtonStampBox* button :
         {mixer->GetCreateButton(), mixer->GetDuplicateButton(), mixer->GetMergeButton(),
          mixer->GetExtractButton(), mixer->GetDeleteButton()})
      states.push_back(!button->IsDisabled());
    return states;
  };
  using States = std::vector<bool>;
  SelectLayers({rows[1]});
  EXPECT_EQ(enabled(), (States{true, true, true, true, true}));
  // Two selected layers cannot be extracted from.
  SelectLayers({rows[1], rows[3]});
  EXPECT_EQ(enabled(), (States{true, true, true, false, true}));
  // The last mergeable layer has nothing below to merge with.
  SelectLayers({rows[4]});
  EXPECT_EQ(enabled(), (States{true, true, false, true, true}));

  // Create adds a row above the current one and opens it for renaming.
  MakeCurrentLayer(rows[2]);
  AfterMessage(mixer->GetList());
  ASSERT_TRUE(RunSelf("CreateStacker"));
  AfterMessage(mixer->GetList());
  ASSERT_EQ(Rows().size(), 6u);
  EXPECT_EQ(Rows()[3], rows[2]);
  EXPECT_EQ(_animation->GetCurrentStack(), Rows()[2]);
  EXPECT_EQ(mixer->GetList()->GetRenameIndex(), 2u);
  EXPECT_EQ(mixer->GetList()->GetCount(), 6u);

  // Without an animation every button is disabled and the list is empty.
  _character->SetCurrentAnim(nullptr);
  Finalize("No animation");
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(enabled(), (States{false, false, false, false, false}));
  EXPECT_EQ(mixer->GetList()->GetCount(), 0u);
}

}  // namespace
