// The Rig Atelier window and its preferences page without GL: the buttons in order with the command
// or tool each one runs, the tool buttons switching their tools and following their availability,
// the axis combos writing the skeleton preferences, and the page's rows with the auto-orientation
// box bound to bit 2 of the node's 8-bit "Flags".

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkeletonPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "rig/ActionCreateJoint.h"
#include "rig/ActionInsertJoint.h"
#include "rig/ActionToggleJointTools.h"
#include "rig/SkeletonDialog.h"
#include "rig/SkeletonPreferencesPage.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/RenderFloatEditDataUnit.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderFloatEditDataOnScene.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts from a one-joint character made current in the scene, then builds the dialog
// under a fresh control host. The tests drive the controls directly through OnDrop, SetSel and
// SetCheck, and read the outcome back from the action manager or the preferences node. The window
// is not told of changes made behind it, so Refresh() has to follow a selection or scene change
// before button states are read. The action manager, dialog manager and preferences are shared by
// the whole process; TearDown releases them so that a running tool or a changed axis does not
// reach the next test.
class RigAtelierWindowTest : public scenetest::SceneKeysFixture {
 protected:
  // The page test reads IntInfoList, so the interface information is set up here, once for the
  // suite and after the class registrations are finalized.
  static void SetUpTestSuite() {
    SceneKeysFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
    CInterfaceInformation::InitInterfaceInformation();
  }
  // The character is current and the dialog manager knows the file before the window is built. A
  // failed creation is fatal here, and GoogleTest then skips the test body, so the tests use
  // _window without checking it.
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(0.f, 10.f, 0.f));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _host = std::make_unique<CControlHost>();
    // The downcast is unchecked: DialogReg has to be the registration that creates a
    // CSkeletonDialog.
    _window = static_cast<CSkeletonDialog*>(CSkeletonDialog::DialogReg.CreateDialog(_host->GetRoot()));
    ASSERT_NE(_window, nullptr);
  }
  // The host goes first, while the managers its window talks to still exist; the base fixture's
  // own state goes last.
  void TearDown() override {
    _host.reset();
    CUserActionManager::Release();
    CDialogManager::Release();
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }
  void Refresh() { _window->RecCallMessageMethod(&CRenderControl::OnRefresh); }
  // Null leaves nothing selected. The window is not refreshed here, so a test that reads button
  // states calls Refresh() afterwards.
  void SelectOnly(CDataObject* object) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    if (object) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // Gives null when no tool runs. The address is returned so that a test can compare it with an
  // action's static ActionInfo.
  static const CUserActionInfoBase* ActiveToolInfo() {
    const CInteractiveUserAction* tool = CUserActionManager::Get()->GetActiveTool();
    return tool ? &tool->GetActionInfo() : nullptr;
  }

  std::unique_ptr<CControlHost> _host;
  // Not deleted by the fixture: the window is created under the root of _host and must not be used
  // once _host is reset.
  CSkeletonDialog* _window = nullptr;
  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
};

TEST_F(RigAtelierWindowTest, TenButtonsTwoLabelledCombosAndTheTitle) {
  EXPECT_EQ(_window->GetTitle(), QStringLiteral("RIG ATELIER"));
  EXPECT_NE(_window->GetDialogStyle() & CRenderDialog::DialogHelpButton, 0u);
  EXPECT_NE(_window->GetDialogStyle() & CRenderDialog::DialogOptionsButton, 0u)
      << "the preferences node gives the title bar its options button";
  // Indexed by button number below, so it needs one entry for each of the ButtonCount buttons, in
  // the same order.
  struct Row {
    unsigned text;
    const char* command;  // empty for the tool buttons
  } const rows[] = {
      {482, ""},
      {485, ""},
      {494, "ParentJoints"},
      {504, "UnparentJoints"},
      {480, "CenterJointAmongVertices"},
      {368, "OpenAutoRiggerDialog"},
      {492, "OrientJoints"},
      {279, "AddIK"},
      {281, "AddReverseFoot"},
      {146, "AddCameraAnimated"},
  };
  for (int b = 0; b < CSkeletonDialog::ButtonCount; ++b) {
    SCOPED_TRACE(b);
    CRenderButtonStampBox* button = _window->GetButton(b);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName().GetId(), rows[b].text);
    EXPECT_EQ(CSkeletonDialog::CommandOf(b), QString::fromLatin1(rows[b].command));
    // A command of this program is the button's own action; the tool buttons have behaviours.
    const CAtom name(QString::fromLatin1(rows[b].command));
    // An empty command skips the lookup. A named command may also come back null when it is not
    // registered, and its button is then held to the same rule as a tool button: no action, but a
    // behaviour.
    const CUserActionInfoBase* registered =
        *rows[b].command ? CUserActionManager::GetActionInfoBase(&name) : nullptr;
    if (registered) {
      EXPECT_EQ(button->GetActionInfo(), registered);
    } else {
      EXPECT_EQ(button->GetActionInfo(), nullptr);
      EXPECT_NE(button->GetBehavior(), nullptr);
    }
  }
  // The loop accepts an unregistered name, so this line separately requires that the IK button has
  // a real action.
  EXPECT_EQ(_window->GetButton(CSkeletonDialog::IKButton)->GetActionInfo()->GetAtom(), CAtom("AddIK"));
  // The labels, then the combos bound to the signed axes, six items each.
  std::vector<unsigned> texts;
  // Collected in child order, so the comparison fixes the order of the labels as well as their
  // texts.
  for (CRenderControl* child : _window->GetChildren())
    if (dynamic_cast<CRenderText*>(child)) texts.push_back(child->GetName().GetId());
  EXPECT_EQ(texts, (std::vector<unsigned>{478, 506, 412}));
  ASSERT_NE(_window->GetAimCombo(), nullptr);
  EXPECT_EQ(_window->GetAimCombo()->GetName().GetId(), 1217u);
  EXPECT_EQ(_window->GetSecondAxisCombo()->GetName().GetId(), 1218u);
  EXPECT_EQ(_window->GetAimCombo()->GetCount(), 6);
  QString text;
  std::vector<QString> items;
  for (unsigned i = 0; i < 6; ++i) {
    _window->GetAimCombo()->GetString(i, text);
    items.push_back(text);
  }
  // An item's index is its axis, plus 3 when negative: "-Y" is 1 + 3 = 4. The other tests use
  // these numbers.
  EXPECT_EQ(items, (std::vector<QString>{"X", "Y", "Z", "-X", "-Y", "-Z"}));
}

TEST_F(RigAtelierWindowTest, TheAxisCombosShowAndWriteTheSkeletonPreferences) {
  CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  Refresh();
  _window->GetAimCombo()->RefreshValue();
  _window->GetSecondAxisCombo()->RefreshValue();
  EXPECT_EQ(_window->GetAimCombo()->GetSel(), 2);         // "Z"
  EXPECT_EQ(_window->GetSecondAxisCombo()->GetSel(), 1);  // "Y"
  // The choice is stored in two parts, axis 0 and its sign in bit 0 of the flags. With bit 2
  // already set, the flags read 1 + 4 = 5.
  _window->GetAimCombo()->SetSel(3);                      // "-X"
  EXPECT_EQ(preferences->GetJointAim(), 0);
  EXPECT_EQ(preferences->GetFlags(), 5);
  _window->GetAimCombo()->SetSel(1);  // "Y", the second axis: they swap
  EXPECT_EQ(preferences->GetJointAim(), 1);
  EXPECT_EQ(preferences->GetJointUp(), 0);
  // The second axis receives the old aim with its sign: -X is axis 0 and negative, so its signed
  // index is 0 + 3 = 3.
  EXPECT_EQ(preferences->GetJointUpInt(), 3);
  // Writing the aim also changed the other preference, so this combo rereads it before its
  // selection is checked.
  _window->GetSecondAxisCombo()->RefreshValue();
  EXPECT_EQ(_window->GetSecondAxisCombo()->GetSel(), 3);
}

TEST_F(RigAtelierWindowTest, TheToolButtonsSwitchTheirToolsAndFollowTheirAvailability) {
  CRenderButtonStampBox* create = _window->GetButton(CSkeletonDialog::CreateJointButton);
  CRenderButtonStampBox* insert = _window->GetButton(CSkeletonDialog::InsertJointButton);
  SelectOnly(_hip);
  Refresh();
  EXPECT_FALSE(create->IsDisabled());
  EXPECT_TRUE(insert->IsDisabled()) << "one joint: no bone to split";
  EXPECT_EQ(create->GetRelatedShortcuttableAction(), &CActionToggleCreateJointButton::ActionInfo);
  EXPECT_EQ(insert->GetRelatedShortcuttableAction(), &CActionToggleInsertJointButton::ActionInfo);

  // The same call starts the tool when it is idle and ends it when it is running, as the second
  // call below shows.
  create->GetBehavior()->OnDrop(true);
  EXPECT_EQ(ActiveToolInfo(), &CActionCreateJoint::ActionInfo);
  EXPECT_TRUE(create->IsPushed());
  create->GetBehavior()->OnDrop(true);
  EXPECT_EQ(ActiveToolInfo(), nullptr);
  EXPECT_FALSE(create->IsPushed());

  // Running, the tool ends when its button becomes unavailable (the selection went).
  create->GetBehavior()->OnDrop(true);
  ASSERT_EQ(ActiveToolInfo(), &CActionCreateJoint::ActionInfo);
  SelectOnly(nullptr);
  Refresh();
  EXPECT_TRUE(create->IsDisabled());
  EXPECT_EQ(ActiveToolInfo(), nullptr);

  // Nothing is selected again: a child below the hip makes a bone, and that is enough for
  // insertion to become available.
  Joint("Knee", _hip, Vec3f(0.f, -5.f, 0.f));
  Finalize("Knee");
  Refresh();
  EXPECT_FALSE(insert->IsDisabled());
  insert->GetBehavior()->OnDrop(true);
  EXPECT_EQ(ActiveToolInfo(), &CActionInsertJoint::ActionInfo);
  EXPECT_TRUE(insert->IsPushed());
  // The tool is ended while the scene and window still exist, before TearDown releases its
  // manager.
  CUserActionManager::Get()->EndInteractiveAction();
}

TEST_F(RigAtelierWindowTest, ThePageListsTheTenRowsAndTheBoxClearsTheAutoOrientBitOnly) {
  const CInterfaceInformation* page = nullptr;
  for (const CInterfaceInformation::Registration& each : CInterfaceInformation::IntInfoList())
    if (each.first == &CSkeletonPreferences::ClassReg) page = each.second;
  ASSERT_NE(page, nullptr);
  auto* panel = new CRenderControl(_host->GetRoot(), 422);
  panel->ResizeWindow(300, 600);
  CSkeletonPreferences* node = CSkeletonPreferences::Find();
  page->CreateControls(panel, node, 0);
  std::vector<std::string> rows;
  CRenderCheckBoxByteFlagData* box = nullptr;
  for (CRenderControl* child : panel->GetChildren()) {
    if (dynamic_cast<CRenderText*>(child)) continue;
    std::string row = std::to_string(child->GetName().GetId()) + " ";
    // The order of these casts matters: the length edit is tried before the plain scene edit, so a
    // control that is both is reported as a scene length.
    if (auto* flag = dynamic_cast<CRenderCheckBoxByteFlagData*>(child)) {
      box = flag;
      row += "bit " + std::to_string(flag->GetMask());
    } else if (auto* edit = dynamic_cast<CRenderIntEditData<unsigned short>*>(child)) {
      row += "pixels " + std::to_string(edit->GetMinimum()) + ".." + std::to_string(edit->GetMaximum());
    } else if (dynamic_cast<CRenderFloatEditDataUnitOnScene*>(child)) {
      row += "scene length";
    } else if (dynamic_cast<CRenderFloatEditDataOnScene*>(child)) {
      row += "scene value";
    } else {
      // An unexpected kind of control still adds a row, so it fails the comparison instead of
      // passing unnoticed.
      row += "?";
    }
    rows.push_back(row);
  }
  const std::vector<std::string> expected = {
      "1213 bit 4",       "1222 pixels 0..1000", "1185 scene length", "1178 scene value", "1184 scene value",
      "1179 scene value", "1181 scene value",    "1182 scene value",  "1180 scene value", "1183 scene value",
  };
  EXPECT_EQ(rows, expected);

  ASSERT_NE(box, nullptr);
  // Both axes are made negative, -X and -Y, so that their sign bits join the auto-orientation bit:
  // 1 + 2 + 4 = 7. A box that overwrote the whole byte would then be caught.
  SetMemberValue(node, CSkeletonPreferences::__JointAimInt, int32_t(3));  // bit 0
  SetMemberValue(node, CSkeletonPreferences::__JointUpInt, int32_t(4));   // bit 1
  ASSERT_EQ(node->GetFlags(), 7);
  EXPECT_TRUE(box->IsChecked());
  box->SetCheck(false);
  // 7 without 4 leaves 3, so both axis signs survive the click.
  EXPECT_EQ(node->GetFlags(), 3);
  EXPECT_FALSE(box->IsChecked());
  box->SetCheck(true);
  EXPECT_EQ(node->GetFlags(), 7);
}

}  // namespace
