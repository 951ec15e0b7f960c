// The Spinner window driven as the toolkit drives it (no OpenGL here: nothing is drawn, the
// pictures are missing): which zone set and buttons each mode and selection show, the transform
// mode the window writes for the transform core, the mode group and the keyboard commands that
// press its buttons, and the mode the rest of the program reads while the cursor is on the window.

#include "app/actions/ParamList.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "rig/ActionAddLooker.h"
#include "rig/Looker.h"
#include "rig/tests/IKRigFixture.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/SpinnerModeActions.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using W = CSpinnerDialog;

// Drives a real Spinner window against a small rig scene and checks what it shows and what it
// writes to the preferences. A test sets the selection and the preferences directly, opens the
// window with Window(), and then reads buttons, zones and preferences back. The window does not
// follow a direct preference write at once, so tests run Update() or the refresh pass before
// looking at it. The preferences object is shared state: Reset() restores it before and after each
// test, so no test starts from values another one left. The scene, the character, _hand and _ik
// come from the base fixture.
class SpinnerWindowTest : public rigtest::IKRigFixture {
 protected:
  void SetUp() override {
    IKRigFixture::SetUp();
    _stack = NewArmLayer({0, 10, 20});
    _head = Joint("Head", _character, Vec3f(0.f, 15.f, 0.f));
    Finalize("Head");
    _looker = CActionAddLooker::PublicExecute(_head, 2);
    Finalize("Add look-at");
    // A failed ASSERT in SetUp skips the test body, but GoogleTest still calls TearDown, which
    // must therefore cope with a half-built fixture.
    ASSERT_NE(_looker, nullptr);
    _mesh = Make<CMesh>("Prop", _scene);
    _otherMesh = Make<CMesh>("Crate", _scene);
    Finalize("Meshes");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _preferences = CSpinnerPreferences::Find();
    ASSERT_NE(_preferences, nullptr);
    Reset();
  }
  void TearDown() override {
    // The window goes first, while the scene, the preferences and the dialog manager it works with
    // still exist. Left to the fixture's destructor, _host would outlive all of TearDown.
    _host.reset();
    Reset();
    CDialogManager::Release();
    IKRigFixture::TearDown();
  }
  void Reset() {
    // Null when SetUp failed before it found the preferences; TearDown still comes through here.
    if (!_preferences) return;
    SetMode(0);
    SetMemberValue(_preferences, CSpinnerPreferences::__Flags, 0u);
    SetMemberValue(_preferences, CSpinnerPreferences::__ComboMoveRotateMode, false);
    SetMemberValue(_preferences, CSpinnerPreferences::__BlendShapesQuadrantSelection, 0u);
    // Must be on before the SetFrame below: with it, the frame set in mode 0 also becomes the
    // frame of the rotate modes 1 and 3.
    SetMemberValue(_preferences, CSpinnerPreferences::__SyncMoveRotateModes, true);
    _preferences->SetFrame(CSpinnerPreferences::OrientationLocal);
    // The scale modes keep their own frame even with the sync option on, and SetFrame writes to
    // the current mode, so each of them has to be made current in turn.
    for (int32_t mode : {2, 4}) {
      SetMode(mode);
      _preferences->SetFrame(CSpinnerPreferences::OrientationLocal);
    }
    // The loop above leaves mode 4 current.
    SetMode(0);
  }
  void SetMode(int32_t mode) { SetMemberValue(_preferences, CSpinnerPreferences::__Mode, mode); }

  // Opens the window in a fresh host and runs one Update, so a test sees it already matched to the
  // selection and preferences set before the call. The returned pointer is not the caller's to
  // delete and must not be used after _host is reset.
  CSpinnerDialog* Window() {
    _host = std::make_unique<CControlHost>();
    auto* window = static_cast<CSpinnerDialog*>(CSpinnerDialog::DialogReg.CreateDialog(_host->GetRoot()));
    Update(window);
    return window;
  }
  // What the toolkit does after a command that changed the selection.
  static void Update(CSpinnerDialog* window) {
    window->OnSelectionChanged();
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  void Select(const std::vector<CDataObject*>& objects) {
    // Starting from an empty selection makes the list the whole selection, so an empty list means
    // nothing selected. List order matters, since a mixed selection takes its transform mode from
    // the object selected last.
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // One entry for each zone set, in the order standard, IK, scale, reverse foot.
  static std::vector<bool> ZoneSetsShown(const CSpinnerDialog* window) {
    std::vector<bool> shown;
    for (int set = 0; set < W::ZoneSetCount; ++set) {
      const std::vector<CRenderSpinnerZone*>& zones = window->GetZones(set);
      bool all = true, none = true;
      // The conditional picks which flag to clear: a visible zone disproves "none", a hidden one
      // disproves "all". Two visible zones and a hidden one clear both, which the check below
      // reports as a half-shown set.
      for (const CRenderSpinnerZone* zone : zones) (zone->IsVisible() ? none : all) = false;
      EXPECT_TRUE(all || none) << "set " << set << " shows whole or not at all";
      shown.push_back(all);
    }
    return shown;
  }
  static bool Shown(const CSpinnerDialog* window, int button) {
    return window->GetButton(button)->IsVisible();
  }
  // Turns an action class into a plain function without parameters, so that a case table can hold
  // commands as function pointers such as &RunAction<CActionSetSpinnerModeMove>.
  template <class Action>
  static void RunAction() {
    Action action;
    action.Execute(CParamList(), nullptr);
  }

  CAnimStack* _stack = nullptr;
  CJoint* _head = nullptr;
  CLooker* _looker = nullptr;
  CMesh* _mesh = nullptr;
  CMesh* _otherMesh = nullptr;
  CSpinnerPreferences* _preferences = nullptr;
  std::unique_ptr<CControlHost> _host;
};

TEST_F(SpinnerWindowTest, IsBuiltWithItsZoneSetsButtonsAndBlendshapeControls) {
  CSpinnerDialog* window = Window();
  EXPECT_EQ(CSpinnerDialog::FindOpen(), window);
  EXPECT_EQ(window->GetZones(W::ZonesStandard).size(), 3u);
  for (int set : {W::ZonesIK, W::ZonesScale, W::ZonesReverseFoot})
    EXPECT_EQ(window->GetZones(set).size(), 4u);
  // Numbers 1, 2, 3 carry the axes X, Z, Y; the fourth is the zone of all axes.
  const std::vector<int> axes{0, 2, 1, 3};
  // The standard set has three zones and so stops at axes[2]; just the sets of four reach the
  // all-axes entry.
  for (int set = 0; set < W::ZoneSetCount; ++set)
    for (size_t i = 0; i < window->GetZones(set).size(); ++i)
      EXPECT_EQ(window->GetZones(set)[i]->GetAxis(), axes[i]);
  EXPECT_EQ(window->GetZones(W::ZonesIK)[0]->GetImages().main, QStringLiteral("SpinIK_1_Zone.png"));
  // The IK zone has its own drawn picture but takes its pick shape from the standard set. The
  // fourth zone has no standard counterpart, hence the empty detect name below.
  EXPECT_EQ(window->GetZones(W::ZonesIK)[0]->GetImages().detect, QStringLiteral("Spin_1_Zone_Detect.png"));
  EXPECT_TRUE(window->GetZones(W::ZonesIK)[3]->GetImages().detect.isEmpty());
  EXPECT_EQ(window->GetZones(W::ZonesReverseFoot)[1]->GetImages().extra,
            QStringLiteral("SpinRF_2BIS_Zone_Act.png"));
  EXPECT_EQ(window->GetQuadrants().size(), 4u);
  // Fatal on purpose: the checks that follow dereference these buttons.
  for (int b = 0; b < W::ButtonCount; ++b) ASSERT_NE(window->GetButton(b), nullptr) << b;
  EXPECT_EQ(window->GetButton(W::ButtonCreateFace)->GetImageName(),
            QStringLiteral("Spin_But_OPENFACEDRAWER.png"));
  EXPECT_EQ(window->GetButton(W::ButtonFaceDrawer)->GetImageName(), QStringLiteral("Spin_But_ADDFACE.png"));
  EXPECT_EQ(window->GetButton(W::ButtonDiscrete)->GetName().GetId(), 660);
  ASSERT_NE(window->GetHelpButton(), nullptr);
  ASSERT_NE(window->GetSettingsButton(), nullptr);
  EXPECT_EQ(window->GetHelpButton()->GetName().GetId(), 141);
  EXPECT_EQ(window->GetSettingsButton()->GetName().GetId(), 144);
  EXPECT_FALSE(window->IsDirty()) << "the refresh cleared it";
  EXPECT_EQ(CSpinnerDialog::DialogReg.GetPrefNode()(), CSpinnerPreferences::ClassReg());
  EXPECT_TRUE(CSpinnerDialog::DialogReg.IsSharedByContexts());
}

// Mode 7 needs a selection made up of unskinned meshes alone. Any other selection takes the mode
// of its last object: a joint followed by an unskinned mesh gives the mesh's own mode, not 7. An
// empty selection gives 1.
TEST_F(SpinnerWindowTest, TheTransformModeFollowsTheSelection) {
  SetMemberValue(_mesh, CMesh::__Skinned, false);
  SetMemberValue(_otherMesh, CMesh::__Skinned, false);
  Finalize("Meshes");
  CSpinnerDialog* window = Window();
  struct Case {
    const char* what;
    std::vector<CDataObject*> selection;
    int32_t transformMode;
  };
  const int32_t hand = _hand->GetCurrentTransformMode(true);
  const Case cases[] = {
      {"nothing", {}, 1},
      {"one unskinned mesh", {_mesh}, 7},
      {"two unskinned meshes", {_mesh, _otherMesh}, 7},
      {"a mesh then a joint", {_mesh, _hand}, hand},
      {"a joint then a mesh", {_hand, _mesh}, _mesh->GetCurrentTransformMode(true)},
      {"a joint", {_hand}, hand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An impossible value first, so that a window that writes nothing fails the case. Without it
    // the two-mesh case would pass on the 7 left by the one-mesh case.
    SetMemberValue(_preferences, CSpinnerPreferences::__TransformMode, int32_t(-1));
    Select(c.selection);
    Update(window);
    EXPECT_EQ(_preferences->GetTransformMode(), c.transformMode);
  }
  // If the joint's own mode were 7 as well, the mixed cases could not tell the two rules apart.
  EXPECT_NE(hand, 7);
  // A skinned mesh is transformed as itself.
  SetMemberValue(_mesh, CMesh::__Skinned, true);
  Finalize("Skin");
  Select({_mesh});
  Update(window);
  EXPECT_EQ(_preferences->GetTransformMode(), _mesh->GetCurrentTransformMode(true));
  EXPECT_FALSE(CSpinnerDialog::_pivotLikeBehavior);
}

// The IK set needs three things at once: mode 1, an IK controller selected and a current layer.
// Each of the next cases drops one of them and falls back to the standard set; the inheriting
// rotate, mode 3, does not count as mode 1. The scale modes show the scale set whatever is
// selected.
TEST_F(SpinnerWindowTest, TheZoneSetFollowsTheModeAndTheSelectedController) {
  CSpinnerDialog* window = Window();
  struct Case {
    const char* what;
    int32_t mode;
    CDataObject* selected;
    bool stack;
    std::vector<bool> shown;  // standard, IK, scale, reverse foot
  };
  const Case cases[] = {
      {"rotate, IK controller, current layer", 1, _ik, true, {false, true, false, false}},
      {"rotate, IK controller, no layer", 1, _ik, false, {true, false, false, false}},
      {"move, IK controller", 0, _ik, true, {true, false, false, false}},
      {"inherit rotate, IK controller", 3, _ik, true, {true, false, false, false}},
      {"rotate, look-at controller", 1, _looker, true, {true, false, false, false}},
      {"rotate, joint", 1, _hand, true, {true, false, false, false}},
      {"scale, IK controller", 2, _ik, true, {false, false, true, false}},
      {"toon scale, joint", 4, _hand, true, {false, false, true, false}},
      {"rotate, nothing", 1, nullptr, true, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDialogManager::Get()->SetCurrentStack(c.stack ? _stack : nullptr);
    // A null entry must become an empty list, not a list holding a null pointer, because Select
    // passes each element on to SelectObject.
    Select(c.selected ? std::vector<CDataObject*>{c.selected} : std::vector<CDataObject*>{});
    SetMode(c.mode);
    Update(window);
    EXPECT_EQ(ZoneSetsShown(window), c.shown);
    EXPECT_EQ(window->IsIK(), c.shown[1]);
    // No case here selects a reverse foot; SpinnerFootZoneTest covers that set.
    EXPECT_FALSE(window->IsRF());
  }
}

TEST_F(SpinnerWindowTest, TheScaleModesShowTheLocalFrameButtonOnly) {
  // An unskinned mesh lets the compensated scale keep its button (and so mode 4).
  SetMemberValue(_mesh, CMesh::__Skinned, false);
  Finalize("Mesh");
  Select({_mesh});
  CSpinnerDialog* window = Window();
  // With the sync off, each SetFrame below reaches its own mode alone. All four modes then store
  // the world frame, so a local button shown in modes 2 and 4 cannot come from the stored value.
  SetMemberValue(_preferences, CSpinnerPreferences::__SyncMoveRotateModes, false);
  for (int32_t mode : {0, 1, 2, 4}) {
    SetMode(mode);
    _preferences->SetFrame(CSpinnerPreferences::OrientationWorld);
  }
  struct Case {
    int32_t mode;
    std::vector<bool> frames;  // local, world, screen
  };
  const Case cases[] = {{0, {false, true, false}},
                        {2, {true, false, false}},
                        {4, {true, false, false}},
                        {1, {false, true, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Mode 4 survives a refresh while its variant button shows, which takes this flag; otherwise
    // the window falls back to move.
    SetMemberValue(_preferences, CSpinnerPreferences::__Flags,
                   c.mode == 4 ? uint32_t(CSpinnerPreferences::FlagScaleVariant) : 0u);
    SetMode(c.mode);
    Update(window);
    // Guards against that fallback: the button checks below would otherwise describe mode 0 under
    // the label of another mode.
    ASSERT_EQ(_preferences->GetMode(), c.mode);
    EXPECT_EQ((std::vector<bool>{Shown(window, W::ButtonLocal), Shown(window, W::ButtonWorld),
                                 Shown(window, W::ButtonScreen)}),
              c.frames);
  }
  // A click on the scale modes' local button changes nothing: their frame is fixed.
  SetMode(2);
  Update(window);
  CRenderSpinnerButtonCorolla* local = window->GetButton(W::ButtonLocal);
  local->GetBehavior()->OnDrop(true);
  // The stored frame is still the world frame written at the start, so the click neither cycled it
  // nor replaced it with the local frame on display.
  EXPECT_EQ(_preferences->GetOrientation(2), CSpinnerPreferences::OrientationWorld);
  // In move mode the world button cycles on to the screen frame and shows the screen button.
  SetMode(0);
  Update(window);
  window->GetButton(W::ButtonWorld)->GetBehavior()->OnDrop(true);
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_EQ(_preferences->GetOrientation(0), CSpinnerPreferences::OrientationScreen);
  EXPECT_TRUE(Shown(window, W::ButtonScreen));
  EXPECT_FALSE(Shown(window, W::ButtonWorld));
}

// Modes 0 to 4 form the transform group and modes 5 to 8 the blendshape group; each check below is
// true for one group and false for the other.
TEST_F(SpinnerWindowTest, EachModeGroupShowsItsOwnButtons) {
  CSpinnerDialog* window = Window();
  for (unsigned mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    const bool blendshape = mode >= 5;
    // The rails and the attenuation slider follow the mode the program reads.
    SetMode(static_cast<int32_t>(mode));
    // Called directly instead of through a refresh, which would turn mode 3 back into move because
    // its variant button is hidden here.
    window->SetModeButtons(mode);
    for (const CRenderSpinnerBlendshapesQuadrant* quadrant : window->GetQuadrants())
      EXPECT_EQ(quadrant->IsVisible(), blendshape);
    EXPECT_EQ(Shown(window, W::ButtonCreateFace), blendshape);
    EXPECT_EQ(Shown(window, W::ButtonFaceDrawer), blendshape);
    EXPECT_EQ(window->IsCameraGroupActive(), blendshape);
    // Either button of the pair will do, as with rotate and its variant or the three frame buttons
    // below: the test asks that the group shows, not which member stands for it.
    EXPECT_EQ(Shown(window, W::ButtonCalibration) || Shown(window, W::ButtonPointOfView), blendshape);
    EXPECT_EQ(window->GetBlendshapeSliders()->IsVisible(), blendshape);
    EXPECT_EQ(Shown(window, W::ButtonMove), !blendshape);
    EXPECT_EQ(Shown(window, W::ButtonDiscrete), !blendshape);
    EXPECT_EQ(Shown(window, W::ButtonRotate) || Shown(window, W::ButtonRotateInherentChildren), !blendshape);
    EXPECT_EQ(
        Shown(window, W::ButtonLocal) || Shown(window, W::ButtonWorld) || Shown(window, W::ButtonScreen),
        !blendshape);
    // For modes 0 to 4 nothing is asked of the pivot button.
    if (blendshape) {
      EXPECT_FALSE(Shown(window, W::ButtonPivot));
    }
  }
}

TEST_F(SpinnerWindowTest, AClickOnAModeButtonSetsTheModeAndTheGroupShowsIt) {
  CSpinnerDialog* window = Window();
  CRenderSpinnerButtonCorolla* scale = window->GetButton(W::ButtonScale);
  // One pixel inside the button's corner, used for both press and release so that the pair counts
  // as a click on the same button.
  const QPoint inside(scale->GetWindowRect().left + 1, scale->GetWindowRect().top + 1);
  scale->OnLButtonDown(1, inside, 0);
  scale->OnLButtonUp(0, inside, 0);
  EXPECT_EQ(_preferences->GetMode(), 2);
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  // The first five buttons are numbered like modes 0 to 4, so a button's index can be compared
  // with the mode; exactly one may be pushed.
  for (int b = 0; b < 5; ++b) EXPECT_EQ(window->GetButton(b)->IsPushed(), b == 2) << b;
  // A mode written elsewhere shows at the next refresh.
  SetMode(1);
  window->OnRefValueChanged(_preferences, CSpinnerPreferences::__Mode);
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  for (int b = 0; b < 5; ++b) EXPECT_EQ(window->GetButton(b)->IsPushed(), b == 1) << b;
  // A mode whose button is hidden falls back to move.
  SetMode(3);
  // Reset cleared the flags, so the rotate variant that stands for mode 3 is not on show.
  window->OnRefValueChanged(_preferences, CSpinnerPreferences::__Mode);
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  // The fallback is written to the preferences, so the rest of the program sees move as well, not
  // just the window.
  EXPECT_EQ(_preferences->GetMode(), 0);
}

TEST_F(SpinnerWindowTest, TheModeCommandsPressTheButtonOrItsVariant) {
  // Without the window the commands do nothing.
  RunAction<CActionSetSpinnerModeRotate>();
  EXPECT_EQ(_preferences->GetMode(), 0);
  RunAction<CActionSetSpinnerModeWorldFrame>();
  EXPECT_EQ(_preferences->GetOrientation(0), CSpinnerPreferences::OrientationLocal);

  // An unskinned mesh lets the variants show (transform mode 7).
  Select({_mesh});
  CSpinnerDialog* window = Window();
  // Window() has already run an Update on the mesh selected above. Without mode 7 the variant
  // buttons stay hidden and the cases for modes 3 and 4 would fail for the wrong reason.
  ASSERT_EQ(_preferences->GetTransformMode(), 7);
  struct Case {
    uint32_t flags;
    void (*run)();
    int32_t mode;
  };
  const Case cases[] = {
      {0, &RunAction<CActionSetSpinnerModeRotate>, 1},
      {CSpinnerPreferences::FlagRotateVariant, &RunAction<CActionSetSpinnerModeRotate>, 3},
      {0, &RunAction<CActionSetSpinnerModeScale>, 2},
      {CSpinnerPreferences::FlagScaleVariant, &RunAction<CActionSetSpinnerModeScale>, 4},
      {CSpinnerPreferences::FlagScaleVariant, &RunAction<CActionSetSpinnerModeMove>, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Starts from a mode other than the expected one, so a command that does nothing cannot pass.
    SetMode(c.mode == 0 ? 1 : 0);
    SetMemberValue(_preferences, CSpinnerPreferences::__Flags, c.flags);
    // The window has to take in the new flags before the command runs, since they decide whether
    // the plain button or its variant is there to be pressed.
    Update(window);
    c.run();
    EXPECT_EQ(_preferences->GetMode(), c.mode);
    Update(window);
    EXPECT_EQ(_preferences->GetMode(), c.mode) << "the refresh keeps it: its button shows";
    EXPECT_TRUE(window->GetButton(c.mode)->IsPushed());
  }
  // A disabled button is not pressed.
  SetMode(0);
  Update(window);
  window->GetButton(W::ButtonScale)->EnableWindow(false);
  SetMemberValue(_preferences, CSpinnerPreferences::__Flags, 0u);
  RunAction<CActionSetSpinnerModeScale>();
  EXPECT_EQ(_preferences->GetMode(), 0);
  // The frame commands work on the current mode and share it.
  SetMode(1);
  RunAction<CActionSetSpinnerModeWorldFrame>();
  // Reset left the sync on, so the world frame set in mode 1 also reads back for modes 0 and 3,
  // while scale mode 2 keeps its local frame.
  EXPECT_EQ(_preferences->GetOrientation(0), CSpinnerPreferences::OrientationWorld);
  EXPECT_EQ(_preferences->GetOrientation(3), CSpinnerPreferences::OrientationWorld);
  EXPECT_EQ(_preferences->GetOrientation(2), CSpinnerPreferences::OrientationLocal);
  RunAction<CActionSetSpinnerModeScreenFrame>();
  EXPECT_EQ(_preferences->GetOrientation(1), CSpinnerPreferences::OrientationScreen);
  RunAction<CActionSetSpinnerModeLocalFrame>();
  EXPECT_EQ(_preferences->GetOrientation(0), CSpinnerPreferences::OrientationLocal);
}

// Just modes 1 and 3 are ever replaced, and it takes both the option on and the cursor off the
// window: mode 3 reads as 0 then, but as 3 while hovering. Modes 2, 4 and 6 read as they are. The
// preference itself keeps the rotate mode.
TEST_F(SpinnerWindowTest, TheRotateModesReadAsMoveOutsideTheSpinnerWithTheComboOption) {
  CSpinnerDialog* window = Window();
  struct Case {
    bool combo;
    bool hovering;
    int32_t mode;
    int read;
  };
  const Case cases[] = {
      {false, false, 1, 1}, {true, false, 1, 0}, {true, false, 3, 0},
      {true, false, 2, 2},  {true, false, 4, 4}, {true, false, 6, 6},
      {true, true, 1, 1},   {true, true, 3, 3},  {false, true, 3, 3},
  };
  // Hovering a single zone is enough to count as the cursor being on the window.
  CRenderControl* zone = window->GetZones(W::ZonesStandard)[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "combo " << c.combo << " hovering " << c.hovering << " mode "
                                    << c.mode);
    SetMemberValue(_preferences, CSpinnerPreferences::__ComboMoveRotateMode, c.combo);
    SetMode(c.mode);
    zone->SetHover(c.hovering);
    EXPECT_EQ(CSpinnerDialog::GetMRSMode(), c.read);
    // The remembered hover state is checked with the option on; with it off, the test makes no
    // demand on it.
    if (c.combo) {
      EXPECT_EQ(CSpinnerDialog::_wasHovering, c.hovering);
    }
  }
  zone->SetHover(false);
  // With the window closed the hover test is skipped.
  window->DestroyWindow();
  _host.reset();
  // The last case left the option off, and with it off mode 1 would read as 1 even without a
  // window.
  SetMemberValue(_preferences, CSpinnerPreferences::__ComboMoveRotateMode, true);
  SetMode(1);
  EXPECT_EQ(CSpinnerDialog::GetMRSMode(), 0);
}

TEST_F(SpinnerWindowTest, TheQuadrantsAnswerOnlyWhileTheWindowIsOpen) {
  // Two true entries differ from both an emptied vector and the four-entry answer of an open
  // window, so the closed case can show that nothing was written.
  std::vector<bool> zones{true, true};
  CSpinnerDialog::GetSelectedBlendshapeZones(zones);
  EXPECT_EQ(zones, (std::vector<bool>{true, true})) << "closed: left as it was";
  CSpinnerDialog* window = Window();
  // The quadrants show the preferences' selection: upper right and lower right.
  SetMemberValue(_preferences, CSpinnerPreferences::__BlendShapesQuadrantSelection, uint32_t(2 | 8));
  CSpinnerDialog::GetSelectedBlendshapeZones(zones);
  // The selection is a bit mask with bit i for quadrant i: 2 | 8 sets bits 1 and 3, hence true at
  // indices 1 and 3. The vector grew from two entries to four.
  EXPECT_EQ(zones, (std::vector<bool>{false, true, false, true}));
  // No refresh ran since the preference was written, yet the quadrants already show it.
  EXPECT_TRUE(window->GetQuadrants()[1]->IsPushed());
  EXPECT_FALSE(window->GetQuadrants()[0]->IsPushed());
}

}  // namespace
