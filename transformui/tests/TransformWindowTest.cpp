// The Transform window driven as the toolkit drives it (no OpenGL here: nothing is drawn): what it
// shows for a selection, its channel selection under the mouse, its single update per refresh, the
// state of its value edits and the commands its edits and key switches run.

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "rig/ControllerIK.h"
#include "rig/tests/IKRigFixture.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "transformui/TransformChannelRows.h"
#include "transformui/TransformDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using W = CTransformDialog;
// Short names for the three states State() can return, so the tables below stay readable.
constexpr int None = CRenderFloatEditBase::ValueNone;
constexpr int ReadOnly = CRenderFloatEditBase::ValueReadOnly;
constexpr int Editable = CRenderFloatEditBase::ValueEditable;

// Every test starts with an arm layer keyed at frames 0, 10 and 20 that is also the dialog
// manager's current stack, plus one mesh. Tests that need another setup change it before they open
// the window.
class TransformWindowTest : public rigtest::IKRigFixture {
 protected:
  void SetUp() override {
    IKRigFixture::SetUp();
    _stack = NewArmLayer({0, 10, 20});
    _mesh = Make<CMesh>("Prop", _scene);
    Finalize("Mesh");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(_stack);
  }
  // The host goes first because the window under it still points at scene objects and uses the
  // managers; the base fixture takes the scene down last.
  void TearDown() override {
    _host.reset();
    CUserActionManager::Release();
    CDialogManager::Release();
    IKRigFixture::TearDown();
  }

  // The window is created under the host's root, so the pointer lasts until TearDown or the next
  // call, which replaces the host. It comes back already refreshed.
  CTransformDialog* Window() {
    _host = std::make_unique<CControlHost>();
    auto* window = static_cast<CTransformDialog*>(CTransformDialog::DialogReg.CreateDialog(_host->GetRoot()));
    Refresh(window);
    return window;
  }
  // What the toolkit does after a command that changed the selection.
  static void Refresh(CTransformDialog* window) {
    // The selection message has to come before the refresh, because the refresh is where the
    // window updates its rows.
    window->RecCallMessageMethod(&CRenderControl::OnSelectionChanged);
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  // Order matters: objects are selected one after another, and the window shows the last one. An
  // empty list leaves no controller selected.
  void Select(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  void SetContext(int context) {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(context));
    Finalize("Context");
  }
  // The animation and the scene each hold a time, so both are set to the same frame.
  void SetTime(int32_t frame) {
    SetMemberValue(_animation, CAnimation::__CurrentTime, frame);
    SetMemberValue(_scene, CScene::__Time, frame);
    Finalize("Time");
  }
  // Gives null for a control that is not a float edit. State() uses the result unchecked, so pass
  // it only rows that have one; the tests here stay within 0 to 15.
  static CRenderFloatEditBase* Edit(CTransformDialog* window, unsigned channel) {
    return dynamic_cast<CRenderFloatEditBase*>(window->GetEdit(channel));
  }
  // What a repaint does: every edit shows its value again.
  static void Paint(CTransformDialog* window) {
    for (CRenderControl* control : window->GetEdits())
      if (auto* edit = dynamic_cast<CRenderFloatEditBase*>(control)) edit->RefreshValue();
  }
  // Asks the edit for its value directly, so no Paint is needed first. Pass a pointer to get the
  // number as well as the state.
  static int State(CTransformDialog* window, unsigned channel, float* value = nullptr) {
    return Edit(window, channel)->ReadValue(value);
  }
  // The log lines the program's commands wrote since the last call.
  std::vector<QString> NewLogLines() {
    CUserActionManager* manager = CUserActionManager::Get();
    // This has to run before the log is read, as at the end of a toolkit message.
    manager->AfterMessage();
    const std::vector<QString>& lines = manager->GetLogLines();
    // The minimum guards against a log that has become shorter. With 7 lines counted earlier and 5
    // now, the copy starts at 5 and is empty instead of starting past the end.
    std::vector<QString> fresh(lines.begin() + static_cast<long>(std::min(_logged, lines.size())),
                               lines.end());
    _logged = lines.size();
    return fresh;
  }

  CAnimStack* _stack = nullptr;
  CMesh* _mesh = nullptr;
  std::unique_ptr<CControlHost> _host;
  // Count of log lines already handed out. It starts at 0, so tests call NewLogLines() once and
  // drop the result to discard the lines of their own setup.
  size_t _logged = 0;
};

TEST_F(TransformWindowTest, NothingSelectedGivesDisabledEmptyRowsAndCommandsFollowTheirActions) {
  CTransformDialog* window = Window();
  Select({});
  Refresh(window);
  EXPECT_EQ(window->GetShownObject(), nullptr);
  EXPECT_EQ(window->GetShownTrack(), nullptr);
  for (unsigned channel = 0; channel < 16; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(State(window, channel), None);
  }
  // Row 16 picks a space rather than a number, so it is checked through its own class: empty
  // caption and disabled.
  auto* space = dynamic_cast<CRenderSpaceSwitchingChannelEdit*>(window->GetEdit(16));
  ASSERT_NE(space, nullptr);
  EXPECT_TRUE(space->GetSpaceCaption().isEmpty());
  EXPECT_TRUE(space->IsDisabled());
  // The reset and the freeze are registered with the window's buttons and refuse to run now.
  for (int command : {W::CommandReset, W::CommandFreeze}) {
    const CUserActionInfoBase* info = window->GetCommandButton(command)->GetActionInfo();
    ASSERT_NE(info, nullptr) << command;
    EXPECT_FALSE(info->CanSelfExec()) << command;
  }
  // The two actions depend on the selection separately: a joint allows the reset but not the
  // freeze, while the mesh in context 0 allows the freeze.
  Select({_shoulder});
  Refresh(window);
  EXPECT_TRUE(window->GetCommandButton(W::CommandReset)->GetActionInfo()->CanSelfExec());
  EXPECT_FALSE(window->GetCommandButton(W::CommandFreeze)->GetActionInfo()->CanSelfExec());
  Select({_mesh});
  SetContext(0);
  Refresh(window);
  EXPECT_TRUE(window->GetCommandButton(W::CommandFreeze)->GetActionInfo()->CanSelfExec());
}

TEST_F(TransformWindowTest, TheLastSelectionDecidesTheRowsAndTheMasksCombineEverySelectedObject) {
  CAnimTrackBase* elbow = TrackIn(_stack, _elbow);
  ASSERT_NE(elbow, nullptr);
  // 0x38 is bits 3, 4 and 5, the three rotate channels.
  SetMemberValue(elbow, CAnimTrackBase::__ChannelMask, uint32_t(0x38));
  Finalize("Rotations only");
  CTransformDialog* window = Window();
  Select({_shoulder, _elbow});
  Refresh(window);
  EXPECT_EQ(window->GetShownObject(), _elbow);
  EXPECT_EQ(window->GetShownTrack(), elbow);
  const unsigned shoulderMask = TrackIn(_stack, _shoulder)->GetChannelMask();
  // Keyed means keyed in every selected track, unkeyed means keyed in none. If the shoulder's mask
  // were 0x3F, the keyed mask would be 0x38 and the unkeyed one 0xFFFFFFC0; channels 0 to 2, keyed
  // by the shoulder alone, would be in neither.
  EXPECT_EQ(window->GetKeyedMask(), shoulderMask & 0x38u);
  EXPECT_EQ(window->GetUnkeyedMask(), ~(shoulderMask | 0x38u));
  // Bits 0 to 8, the move, rotate and scale channels. A channel stays available although the
  // elbow's track does not key it.
  EXPECT_EQ(window->GetAvailableMask(), 0x1FFu);
  // The elbow keys only rotations: its move row is empty, its rotate row shows a value.
  EXPECT_EQ(State(window, 0), None);
  EXPECT_NE(State(window, 3), None);

  // The same pair in reverse order: the shown object changes and the move row fills, but the
  // combined mask stays the same.
  Select({_elbow, _shoulder});
  Refresh(window);
  EXPECT_EQ(window->GetShownObject(), _shoulder);
  EXPECT_EQ(window->GetKeyedMask(), shoulderMask & 0x38u);
  EXPECT_NE(State(window, 0), None);
}

TEST_F(TransformWindowTest, AnObjectAtTheEndOfTheTrackListHasNoTrack) {
  // A joint of another character whose controller index is the size of the layer's track list.
  CCharacter* other = NewCharacter("Other");
  CDataObject* parent = other;
  CJoint* last = nullptr;
  // Each new joint hangs under the previous one until the index reaches the list size. With 5
  // tracks it would stop at index 5, one past the last valid index 4. The assertion below makes
  // sure the loop did not overshoot, since only the exact boundary is of interest.
  while (!last || static_cast<size_t>(last->GetControllerIndex()) < _stack->GetTrackList()->size()) {
    last = Joint("Bone", parent, Vec3f(0.f, 1.f, 0.f));
    parent = last;
  }
  Finalize("Other");
  ASSERT_EQ(static_cast<size_t>(last->GetControllerIndex()), _stack->GetTrackList()->size());
  CTransformDialog* window = Window();
  Select({_shoulder, last});
  Refresh(window);
  EXPECT_EQ(window->GetShownObject(), last);
  EXPECT_EQ(window->GetShownTrack(), nullptr);
  // The shoulder is selected too and has a track, yet nothing counts as keyed and everything as
  // unkeyed: a last object without a track settles the masks alone.
  EXPECT_EQ(window->GetKeyedMask(), 0u);
  EXPECT_EQ(window->GetUnkeyedMask(), 0xFFFFFFFFu);
  EXPECT_EQ(window->GetAvailableMask(), 0u);
}

TEST_F(TransformWindowTest, ChannelSelectionFollowsTheCheckBoxesAndGroupButtons) {
  CTransformDialog* window = Window();
  EXPECT_EQ(window->GetChannelSelection(), 0xFFFFFFFFu);
  EXPECT_EQ(W::GetChannelSelectionOrAll(), 0xFFFFFFFFu);
  // Check box 4 stands for bit 0x10 and the rotate group for 0x38; the expected masks below follow
  // from these two.
  CRenderTransformChannelCheckBox* rotateY = window->GetCheckBox(4);
  CRenderTransformChannelMasterButton* rotate = window->GetGroupButton(W::GroupRotate);
  // Left clicks toggle, as in 0x1FF without 0x10 giving 0x1EF. A partly set group is completed
  // first (0x11 with 0x38 gives 0x39), and only a full one is cleared (0x3F becomes 0x7). Right
  // clicks ignore which control was hit and switch between nothing and everything.
  const struct {
    const char* what;
    unsigned before;
    std::function<void()> click;
    unsigned after;
  } cases[] = {
      {"left click clears a set channel", 0x1FF,
       [&] {
         rotateY->OnLButtonDown(0, QPoint(1, 1), 0);
         rotateY->OnLButtonUp(0, QPoint(1, 1), 0);
       },
       0x1EF},
      {"right click with some set clears all", 0x10, [&] { rotateY->OnRButtonDown(0, QPoint(), 0); }, 0},
      {"right click with none set selects all", 0, [&] { rotateY->OnRButtonDown(0, QPoint(), 0); },
       0xFFFFFFFFu},
      {"middle click selects the channel alone", 0x3, [&] { rotateY->OnMButtonDown(0, QPoint(), 0); }, 0x10},
      {"group press with part of the group sets it", 0x11,
       [&] { rotate->OnSpecifiedButtonDown(0, QPoint(), 0, CRenderButton::ClickLeft); }, 0x39},
      {"group press with the whole group clears it", 0x3F,
       [&] { rotate->OnSpecifiedButtonDown(0, QPoint(), 0, CRenderButton::ClickLeft); }, 0x7},
      {"group right press with none set selects all", 0, [&] { rotate->OnRButtonDown(0, QPoint(), 0); },
       0xFFFFFFFFu},
      {"group middle press selects the group alone", 0x1C7, [&] { rotate->OnMButtonDown(0, QPoint(), 0); },
       0x38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the mask directly makes each case independent of the result before it.
    window->SetChannelSelection(c.before);
    c.click();
    // The group cases press without a release, so losing the capture ends the press before the
    // next case.
    rotate->OnLoseCapture();
    EXPECT_EQ(window->GetChannelSelection(), c.after);
    // The static getter has to agree even at 0: an emptied selection is not widened to all
    // channels.
    EXPECT_EQ(W::GetChannelSelectionOrAll(), c.after);
  }
}

TEST_F(TransformWindowTest, UpdateRunsOncePerRefreshHoweverManyTracksChanged) {
  CTransformDialog* window = Window();
  Select({_shoulder, _elbow});
  Refresh(window);
  // Opening and refreshing the window has already counted updates, so the checks compare with this
  // number instead of a fixed one.
  const unsigned updates = window->GetUpdateCount();
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_EQ(window->GetUpdateCount(), updates);  // nothing changed
  // Several tracks change at once, which must only mark the window as needing an update; the count
  // moves at the next refresh.
  for (CObject3D* joint : Chain())
    SetMemberValue(TrackIn(_stack, joint), CAnimTrackBase::__ChannelMask, uint32_t(0x7));
  Finalize("Moves only");
  EXPECT_TRUE(window->NeedsUpdate());
  EXPECT_EQ(window->GetUpdateCount(), updates);
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  // The second refresh finds nothing left to do, hence one update for two messages.
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_EQ(window->GetUpdateCount(), updates + 1);
  EXPECT_EQ(window->GetKeyedMask(), 0x7u);
}

TEST_F(TransformWindowTest, WithoutATrackOnlyAnUnskinnedMeshEditsItsScale) {
  // SetUp made the layer current, so it is taken away before the window opens; without it no
  // object has a track to show.
  CDialogManager::Get()->SetCurrentStack(nullptr);
  SetContext(0);
  CJoint* head = Joint("Head", _character, Vec3f(0.f, 15.f, 0.f));
  Finalize("Head");
  CTransformDialog* window = Window();
  const struct {
    const char* what;
    CObject3D* object;
    unsigned channel;
    int state;
  } cases[] = {
      {"joint move", head, 0, Editable},        {"joint rotate", head, 5, Editable},
      {"joint scale", head, 6, ReadOnly},       {"joint driven by the IK controller", _hand, 0, ReadOnly},
      {"IK controller move", _ik, 1, ReadOnly}, {"mesh move", _mesh, 2, Editable},
      {"mesh scale", _mesh, 8, Editable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Select({c.object});
    Refresh(window);
    ASSERT_EQ(window->GetShownTrack(), nullptr);
    // A start value no scale should have, so an edit that writes nothing fails the check below.
    float value = -1.f;
    EXPECT_EQ(State(window, c.channel, &value), c.state);
    // Channels 6 to 8 are scales, which must read 1 even when they are read-only. For the others
    // only the state is compared.
    if (c.channel >= 6) {
      EXPECT_NEAR(value, 1.f, 1e-5f);
    }
  }
}

TEST_F(TransformWindowTest, OffAKeyTheValueIsGreyedAndSmallChangesRunNothing) {
  SetContext(1);
  CTransformDialog* window = Window();
  Select({_shoulder});
  Refresh(window);
  // Frame 5 lies between the keys at 0 and 10, so the value is shown but locked; frame 10 is a key
  // and unlocks it.
  SetTime(5);
  float value = 0.f;
  EXPECT_EQ(State(window, 1, &value), ReadOnly);
  EXPECT_NEAR(value, 0.f, 1e-4f);  // keys are offsets from the reference pose
  SetTime(10);
  EXPECT_EQ(State(window, 1, &value), Editable);

  Paint(window);
  NewLogLines();
  CRenderFloatEditBase* edit = Edit(window, 3);  // rotate X, in degrees
  // The first two entries are within a thousandth of a degree of zero and must run no command;
  // 12.5 is a real change and must run exactly one.
  const struct {
    const char* typed;
    size_t lines;
  } cases[] = {{"0.0004", 0}, {"-0.0009", 0}, {"12.5", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    edit->SetText(QString::fromLatin1(c.typed));
    edit->ValidateValue(false);
    const std::vector<QString> lines = NewLogLines();
    ASSERT_EQ(lines.size(), c.lines) << (lines.empty() ? std::string() : lines[0].toStdString());
    // Puts the actual value back in the edit, so the next case does not start from text left by
    // this one.
    Paint(window);
    if (c.lines) {
      EXPECT_TRUE(lines.back().startsWith(QStringLiteral("SetChannelValue "))) << lines.back().toStdString();
    }
  }
  std::vector<float> key;
  // Without a key selection the value lands on key 0.
  TrackIn(_stack, _shoulder)->ConvertKeyToChannelValues(0, key);
  // Channel values hold rotations in degrees, so 12.5 comes back unconverted, and from key 0
  // although the current frame is 10.
  EXPECT_NEAR(key[3], 12.5f, 1e-3f);
}

TEST_F(TransformWindowTest, AngleRowsBelongToIKControllersAndTakeDegrees) {
  SetContext(1);
  SetTime(0);  // the value commands write key 0 without a key selection
  CTransformDialog* window = Window();
  Select({_ik});
  Refresh(window);
  // Of the angle rows 9 to 12, this controller fills only the first, and a joint such as the hand
  // leaves row 9 empty.
  EXPECT_NE(State(window, 9), None);  // pole angle
  for (unsigned channel : {10u, 11u, 12u}) EXPECT_EQ(State(window, channel), None) << channel;
  Select({_hand});
  Refresh(window);
  EXPECT_EQ(State(window, 9), None);

  Select({_ik});
  Refresh(window);
  Paint(window);
  NewLogLines();
  CRenderFloatEditBase* pole = Edit(window, 9);
  pole->SetText(QStringLiteral("90"));
  pole->ValidateValue(false);
  const std::vector<QString> lines = NewLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("SetAngleChannelValue "))) << lines[0].toStdString();
  // The row takes degrees but the command carries radians: 90 becomes pi / 2, or 1.5707963.
  // Reading the row afterwards must give 90 again.
  EXPECT_TRUE(lines[0].contains(QStringLiteral("1.5707963"))) << lines[0].toStdString();
  window->RefreshChannels();
  float degrees = 0.f;
  EXPECT_EQ(State(window, 9, &degrees), Editable);
  EXPECT_NEAR(degrees, 90.f, 1e-3f);
}

TEST_F(TransformWindowTest, KeySwitchesNeedTheEditLayerFlagAndUnkeyForAll) {
  SetContext(1);
  CTransformDialog* window = Window();
  Select({_shoulder, _elbow});
  Refresh(window);
  auto* edit = dynamic_cast<CRenderChannelEdit*>(window->GetEdit(3));
  ASSERT_NE(edit, nullptr);
  auto* key = dynamic_cast<CRenderTransformChannelButton*>(edit->GetKeyButton());
  ASSERT_NE(key, nullptr);
  // The switch shows that the channel is keyed but stays locked until the layer has flag 4. A
  // locked switch takes no pick number, so the counter stays at 10.
  EXPECT_TRUE(key->IsVisible());
  EXPECT_TRUE(key->IsPushed());
  EXPECT_FALSE(key->IsClickable());
  unsigned pick = 10;
  key->PaintPick(pick);
  EXPECT_EQ(pick, 10u);  // nothing to click

  _stack->ModifyFlags(4, 0);
  Finalize("Edit layer");
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_TRUE(key->IsClickable());
  NewLogLines();
  // One drop on the rotate X switch must unkey all three rotate channels in both selected tracks,
  // and do so with a single command.
  key->OnDrop(true);
  const std::vector<QString> lines = NewLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("EditControllerChannels "))) << lines[0].toStdString();
  for (CObject3D* joint : {static_cast<CObject3D*>(_shoulder), static_cast<CObject3D*>(_elbow)})
    EXPECT_EQ(TrackIn(_stack, joint)->GetChannelMask() & 0x38u, 0u)
        << joint->GetName().GetName().toStdString();
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  // Neither pushed nor partial: the switch must show the channel as unkeyed for the whole
  // selection.
  EXPECT_FALSE(key->IsPushed());
  EXPECT_FALSE(key->IsPartial());
}

}  // namespace
