// The Spinner's small buttons driven as the toolkit drives them (no OpenGL: nothing is drawn): the
// rotate and scale pairs and their right click, the local-frame button in the scale modes, the
// blinking point-of-view button on a driven clock, the pivot, sticky and discrete switches, and the
// commands that click the sticky switches.

#include "app/actions/ParamList.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "rig/tests/IKRigFixture.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/SpinnerModeActions.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using W = CSpinnerDialog;

// A control host whose timers run on a clock the test advances: every timer fires once per
// interval elapsed.
class ClockHost : public CControlHost {
 public:
  // Steps the clock one millisecond at a time, so timers with different intervals fire in the
  // order of their due times and a long advance fires a timer more than once: 600 over a 300 ms
  // timer fires it twice.
  void Advance(unsigned ms) {
    for (unsigned step = 0; step < ms; ++step) {
      ++_now;
      // The loop runs over a copy because firing a timer may start or stop timers, which would
      // change the map under the iterator. The lookup in the live map then skips a timer that an
      // earlier one stopped in the same millisecond.
      const std::map<unsigned, Timer> timers = _running;
      // The remainder is taken from the timer's own start, so one started at 1000 with interval
      // 300 fires at 1300, 1600 and so on. The interval must not be zero, as it is the divisor.
      for (const auto& [id, timer] : timers)
        if (_running.count(id) && (_now - timer.start) % timer.interval == 0) FireControlTimer(id);
    }
  }
  size_t Running() const { return _running.size(); }
  // Gives 0 for an id that is not running, so comparing with a real interval also proves that the
  // timer was started on this host and is still alive.
  unsigned IntervalOf(unsigned id) const {
    auto found = _running.find(id);
    return found == _running.end() ? 0 : found->second.interval;
  }

 protected:
  // The base class hands out the id; the map only adds the interval and the clock's reading at the
  // start, which Advance needs to find the due times.
  unsigned StartTimer(unsigned ms) override {
    const unsigned id = CControlHost::StartTimer(ms);
    _running[id] = Timer{ms, _now};
    return id;
  }
  void StopTimer(unsigned id) override { _running.erase(id); }

 private:
  struct Timer {
    unsigned interval;
    unsigned start;
  };
  std::map<unsigned, Timer> _running;
  // Milliseconds since the host was made. Only Advance moves it, so no test here waits for real
  // time.
  unsigned _now = 0;
};

class SpinnerButtonsTest : public rigtest::IKRigFixture {
 protected:
  // Prepares both ways the tests reach a transform mode: the unskinned mesh gives mode 7 when
  // selected, and the second pose gives the character mode 2. The scene is filled and made current
  // before the dialog manager hears of the file, and the preferences are checked before Reset
  // writes to them.
  void SetUp() override {
    IKRigFixture::SetUp();
    _mesh = Make<CMesh>("Prop", _scene);
    Finalize("Mesh");
    SetMemberValue(_mesh, CMesh::__Skinned, false);
    _otherPose = Make<CCharacterPose>("Other", _character);
    _scene->SetCurrentCharacter(_character);
    Finalize("Pose");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _preferences = CSpinnerPreferences::Find();
    ASSERT_NE(_preferences, nullptr);
    Reset();
  }
  // The host goes first, so the preferences are put back with no window left to react, and the
  // base fixture takes the scene down last. Resetting here as well as in SetUp keeps the values
  // listed in Reset from leaking into the next test.
  void TearDown() override {
    _host.reset();
    Reset();
    CDialogManager::Release();
    IKRigFixture::TearDown();
  }
  void Reset() {
    // GoogleTest calls TearDown even when SetUp failed, so the preferences may not have been found
    // yet.
    if (!_preferences) return;
    SetMode(0);
    SetMemberValue(_preferences, CSpinnerPreferences::__Flags, 0u);
    SetMemberValue(_preferences, CSpinnerPreferences::__PivotMask, CSpinnerPreferences::DefaultPivotMask);
    SetMemberValue(_preferences, CSpinnerPreferences::__ComboMoveRotateMode, false);
    for (const auto* member :
         {&CSpinnerPreferences::__StickyAim, &CSpinnerPreferences::__StickySecondAxis,
          &CSpinnerPreferences::__StickySecondAxisKeepDirection, &CSpinnerPreferences::__MoveDiscrete,
          &CSpinnerPreferences::__RotateDiscrete, &CSpinnerPreferences::__ScaleDiscrete})
      SetMemberValue(_preferences, *member, false);
  }
  void SetMode(int32_t mode) { SetMemberValue(_preferences, CSpinnerPreferences::__Mode, mode); }
  // The character's current pose: the reference pose without bind pose (transform mode 4),
  // another pose (2), or none (5).
  void SetCharacterTransformMode(int mode) {
    // Any mode other than 4 and 2 leaves the character without a current pose, which is mode 5.
    // Asking for a mode such as 7 therefore ends in the failed assertion below; that assertion
    // leaves only this helper, and the calling test goes on.
    CCharacterPose* pose = mode == 4 ? _character->FindRefPose() : mode == 2 ? _otherPose : nullptr;
    SetMemberValue(_character, CCharacter::__CurrentPose, pose);
    Finalize("Pose");
    ASSERT_EQ(_character->GetCurrentTransformMode(false), mode);
  }

  // Each call replaces the host, so a window from an earlier call must not be used afterwards. The
  // caller gets a plain pointer and does not delete it; it is good until the host is reset.
  CSpinnerDialog* Window() {
    _host = std::make_unique<CControlHost>();
    auto* window = static_cast<CSpinnerDialog*>(CSpinnerDialog::DialogReg.CreateDialog(_host->GetRoot()));
    Update(window);
    return window;
  }
  // Passes on the selection first and refreshes the controls second, so that they refresh against
  // the new selection. Tests call it after changing the pose, the mode or the flags, because the
  // shown and disabled states are read from the controls.
  static void Update(CSpinnerDialog* window) {
    window->OnSelectionChanged();
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  // Clears the earlier selection first, so that exactly the given objects are selected and the
  // transform mode does not depend on the case before.
  void Select(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  static bool Shown(const CSpinnerDialog* window, int button) {
    return window->GetButton(button)->IsVisible();
  }
  static void RightClick(CRenderControl* button) {
    // One pixel inside the button's top left corner. Press and release use the same point, so the
    // release counts as one over the button and completes the click.
    const QPoint inside(button->GetWindowRect().left + 1, button->GetWindowRect().top + 1);
    button->OnRButtonDown(2, inside, 0);
    button->OnRButtonUp(0, inside, 0);
  }
  static void Click(CRenderControl* button) {
    const QPoint inside(button->GetWindowRect().left + 1, button->GetWindowRect().top + 1);
    button->OnLButtonDown(1, inside, 0);
    button->OnLButtonUp(0, inside, 0);
  }

  CMesh* _mesh = nullptr;
  CCharacterPose* _otherPose = nullptr;
  CSpinnerPreferences* _preferences = nullptr;
  std::unique_ptr<CControlHost> _host;
};

// Each case sets up the selection, flags and mode, right-clicks the button of the pair that is
// showing, and checks flags, mode and visibility. Flag 4 goes with the rotate variant (mode 1
// becomes 3) and flag 8 with the scale variant (2 becomes 4); in move mode only the flag turns,
// and mode 0 stays.
TEST_F(SpinnerButtonsTest, ThePairsSwapOnARightClickOnlyWhereTheTransformModeAllowsTheVariants) {
  CSpinnerDialog* window = Window();
  struct Case {
    const char* what;
    int transformMode;  // of the character, the joint selected; 7: an unskinned mesh selected
    int32_t mode;
    int button;  // right-clicked
    uint32_t flags;
    uint32_t flagsAfter;
    int32_t modeAfter;
    int shownAfter;  // of the pair
  };
  const Case cases[] = {
      {"transform mode 5, rotate mode: the variant", 5, 1, W::ButtonRotate, 0, 4, 3,
       W::ButtonRotateInherentChildren},
      {"transform mode 5, back from the variant", 5, 3, W::ButtonRotateInherentChildren, 4, 0, 1,
       W::ButtonRotate},
      {"transform mode 5, move mode: the flag alone", 5, 0, W::ButtonRotate, 0, 4, 0,
       W::ButtonRotateInherentChildren},
      {"unskinned mesh, scale mode", 7, 2, W::ButtonScale, 0, 8, 4, W::ButtonScaleCompensate},
      {"transform mode 4: nothing", 4, 1, W::ButtonRotate, 0, 0, 1, W::ButtonRotate},
      {"transform mode 2: nothing", 2, 2, W::ButtonScale, 0, 0, 2, W::ButtonScale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Mode 7 comes from the selected mesh and not from a pose, so it cannot go through
    // SetCharacterTransformMode.
    if (c.transformMode == 7) {
      Select({_mesh});
    } else {
      SetCharacterTransformMode(c.transformMode);
      Select({_hand});
    }
    SetMemberValue(_preferences, CSpinnerPreferences::__Flags, c.flags);
    SetMode(c.mode);
    Update(window);
    // Checks the setup itself: the preferences must see the intended transform mode and the button
    // must be showing, or the right click would prove nothing.
    ASSERT_EQ(_preferences->GetTransformMode(), c.transformMode);
    ASSERT_TRUE(Shown(window, c.button));
    RightClick(window->GetButton(c.button));
    EXPECT_EQ(_preferences->GetFlags(), c.flagsAfter);
    EXPECT_EQ(_preferences->GetMode(), c.modeAfter);
    Update(window);
    EXPECT_EQ(_preferences->GetMode(), c.modeAfter) << "the refresh keeps the mode: its button shows";
    // Finds the other button of the pair by arithmetic: a variant's constant lies two above its
    // plain button. After ButtonRotate the partner is ButtonRotateInherentChildren, and the
    // reverse. Reordering the button constants breaks this line.
    const int pair[] = {c.shownAfter, c.shownAfter <= W::ButtonScale ? c.shownAfter + 2 : c.shownAfter - 2};
    EXPECT_TRUE(Shown(window, pair[0]));
    EXPECT_FALSE(Shown(window, pair[1]));
  }
}

// Asks the static rule directly, without a window, so it can cover combinations of mode, transform
// mode and flags with no scene built for them.
TEST_F(SpinnerButtonsTest, TheVisibilityRuleOfThePairs) {
  struct Case {
    int32_t mode;
    int32_t transformMode;
    uint32_t flags;
    std::vector<bool> shown;  // rotate, scale, rotate with inherent children, compensated scale
  };
  // The flags 0xC are 4 and 8 together, so both variants are chosen. Under transform mode 1 they
  // are ignored and the plain buttons show; under 7 both variants show. With 0x4 alone in
  // transform mode 5, rotate gives way to its variant while scale stays plain.
  const Case cases[] = {
      {0, 1, 0xC, {true, true, false, false}},    // the flags count only where the variants may be
      {1, 5, 0x4, {false, true, true, false}},    // the rotate variant chosen
      {2, 6, 0x8, {true, false, false, true}},    // the scale variant chosen
      {0, 7, 0xC, {false, false, true, true}},    //
      {5, 5, 0x0, {false, false, false, false}},  // the blendshape modes hide all four
      {8, 1, 0xC, {false, false, false, false}},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " transform mode " << c.transformMode);
    std::vector<bool> shown;
    // The four buttons are asked by the modes they stand for, 1 to 4, which is the order of the
    // expected vector.
    for (int mode = 1; mode <= 4; ++mode)
      shown.push_back(CRenderSpinnerButtonSwitch::IsShownFor(mode, c.mode, c.transformMode, c.flags));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(SpinnerButtonsTest, TheLocalFrameButtonIsDisabledAndGreyInTheScaleModes) {
  // An unskinned mesh lets the variant modes 3 and 4 keep their buttons.
  Select({_mesh});
  CSpinnerDialog* window = Window();
  auto* local = dynamic_cast<CRenderSpinnerButtonToggleAndSwitch*>(window->GetButton(W::ButtonLocal));
  ASSERT_NE(local, nullptr);
  for (int32_t mode : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    // Both variant flags are set for modes 3 and 4, so that the buttons of these modes show and
    // the refresh keeps the mode. The assertion below confirms that it was kept.
    SetMemberValue(_preferences, CSpinnerPreferences::__Flags, mode >= 3 ? 0xCu : 0u);
    SetMode(mode);
    window->OnRefValueChanged(_preferences, CSpinnerPreferences::__Mode);
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
    ASSERT_EQ(_preferences->GetMode(), mode);
    // Both the plain scale mode and its variant count. Mode 3, the rotate variant, must leave the
    // button enabled and in another colour, as the comparisons below test both directions.
    const bool scale = mode == 2 || mode == 4;
    EXPECT_TRUE(local->IsVisible());
    EXPECT_EQ(local->IsDisabled(), scale);
    RGBAi colour{};
    local->GetIconColor(colour, false);
    const bool grey = colour.r == 128 && colour.g == 128 && colour.b == 128 && colour.a == 255;
    EXPECT_EQ(grey, scale);
  }
  // The world button has no such rule.
  auto* world = dynamic_cast<CRenderSpinnerButtonToggleAndSwitch*>(window->GetButton(W::ButtonWorld));
  ASSERT_NE(world, nullptr);
  EXPECT_FALSE(world->HasLocalFrameRule());
}

// Starts from the local frame, which the first assertion checks. The right click changes the
// preference, and the refresh then swaps which of the two frame buttons shows.
TEST_F(SpinnerButtonsTest, ARightClickOnAFrameButtonCyclesTheFrameWithoutRunningACommand) {
  CSpinnerDialog* window = Window();
  ASSERT_TRUE(Shown(window, W::ButtonLocal));
  RightClick(window->GetButton(W::ButtonLocal));
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_EQ(_preferences->GetOrientation(0), CSpinnerPreferences::OrientationWorld);
  EXPECT_TRUE(Shown(window, W::ButtonWorld));
  EXPECT_FALSE(Shown(window, W::ButtonLocal));
}

TEST_F(SpinnerButtonsTest, ThePointOfViewButtonBlinksEvery300MillisecondsInTheSightModeOnly) {
  // A host of its own in place of the fixture's, because the blinking has to run on the driven
  // clock. The button is created straight under its root, without a Spinner window.
  auto host = std::make_unique<ClockHost>();
  auto* button = new CRenderSpinnerButtonToggleAndSwitchAndBlink(
      host->GetRoot(), CLocalString(657), QStringLiteral("Spin_But_SETPOINTOFVIEW.png"),
      QStringLiteral("Spin_But_SETPOINTOFVIEW_Alt.png"));
  const QString first = QStringLiteral("Spin_But_SETPOINTOFVIEW.png");
  const QString second = QStringLiteral("Spin_But_SETPOINTOFVIEW_Alt.png");

  button->OnRefresh();
  host->Advance(1000);
  EXPECT_EQ(button->GetBlinkTimer(), 0u) << "no timer outside mode 6";
  EXPECT_EQ(button->GetShownImageName(), first);

  SetMode(6);
  button->OnRefresh();
  ASSERT_NE(button->GetBlinkTimer(), 0u);
  EXPECT_EQ(host->IntervalOf(button->GetBlinkTimer()), 300u);
  // A refresh while blinking starts no second timer.
  button->OnRefresh();
  EXPECT_EQ(host->Running(), 1u);
  struct Step {
    unsigned advance;
    const QString* shown;
  };
  // Counted from the timer's start, the checks fall at 299, 300, 599, 600, 900 and 1500 ms. The
  // pairs 299 and 1 pin the change to the exact millisecond; the last step spans two ticks, so the
  // picture changes twice and ends where it was.
  const Step steps[] = {{299, &first}, {1, &second},   {299, &second},
                        {1, &first},   {300, &second}, {600, &second}};
  for (const Step& step : steps) {
    host->Advance(step.advance);
    EXPECT_EQ(button->GetShownImageName(), *step.shown);
  }
  // A hidden button keeps its picture.
  button->Show(false);
  // The timer still comes due here, but the tick must not change the picture of a hidden button.
  host->Advance(300);
  EXPECT_EQ(button->GetShownImageName(), second);
  button->Show(true);

  // Leaving the mode stops the timer; the picture shown last stays.
  SetMode(5);
  button->OnRefresh();
  EXPECT_EQ(button->GetBlinkTimer(), 0u);
  EXPECT_EQ(host->Running(), 0u);
  host->Advance(900);
  EXPECT_EQ(button->GetShownImageName(), second);

  // Entering it again blinks again; destroying the button stops its timer.
  SetMode(6);
  button->OnRefresh();
  host->Advance(300);
  // The second picture was left showing, so the first tick after entering again brings back the
  // first one: entering the mode does not reset the picture.
  EXPECT_EQ(button->GetShownImageName(), first);
  button->DestroyWindow();
  host->DestroyControls();
  EXPECT_EQ(host->Running(), 0u);
}

// The default mask 10 is 8 + 2. In mode 2 a click clears the bit of value 2 and leaves 8; in mode
// 4 it clears 8 and leaves 2. Mode 5 has no pivot bit to turn, so the click on the disabled button
// must leave 10.
TEST_F(SpinnerButtonsTest, ThePivotButtonTurnsTheBitOfTheCharactersTransformMode) {
  CSpinnerDialog* window = Window();
  CRenderSpinnerButtonCorolla* pivot = window->GetButton(W::ButtonPivot);
  struct Case {
    int transformMode;
    bool available;
    bool pushed;          // with the default mask 10
    uint32_t afterClick;  // the mask after a click
  };
  const Case cases[] = {{2, true, true, 8}, {4, true, true, 2}, {5, false, false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transformMode);
    SetMemberValue(_preferences, CSpinnerPreferences::__PivotMask, CSpinnerPreferences::DefaultPivotMask);
    SetCharacterTransformMode(c.transformMode);
    Update(window);
    EXPECT_EQ(pivot->IsDisabled(), !c.available);
    EXPECT_EQ(pivot->IsPushed(), c.pushed);
    Click(pivot);
    EXPECT_EQ(_preferences->GetPivotMask(), c.afterClick);
    if (c.available) {
      EXPECT_FALSE(pivot->IsPushed()) << "released";
      // The second click sets the same bit again, which shows that the button toggles and touches
      // no other bit.
      Click(pivot);
      EXPECT_EQ(_preferences->GetPivotMask(), 10u);
    }
  }
  // A release outside changes nothing.
  SetCharacterTransformMode(2);
  // The character was put back in mode 2 first: in mode 5, where the last case ended, the mask
  // would stay at 10 whatever the drop did.
  pivot->GetBehavior()->OnDrop(false);
  EXPECT_EQ(_preferences->GetPivotMask(), 10u);
}

TEST_F(SpinnerButtonsTest, TheStickySwitchesWorkInMoveModeOnAPoseOnly) {
  CSpinnerDialog* window = Window();
  // Asks the behavior itself, apart from the button's disabled state, which the loop below
  // compares with it after an update. The cast is unchecked, so pass only buttons that carry a
  // switch behavior.
  auto available = [&](int button) {
    return static_cast<CSpinnerSwitchBehavior*>(window->GetButton(button)->GetBehavior())->IsAvailable();
  };
  struct Case {
    const char* what;
    int transformMode;
    int32_t mode;
    bool aim, second;
    std::vector<bool> available;  // aim, second axis, keep direction
  };
  // The switches form a chain: the second axis needs aim, and keep direction needs both. Outside
  // move mode, or without a pose, all three are unavailable even when their preferences are on.
  const Case cases[] = {
      {"move on a pose", 2, 0, false, false, {true, false, false}},
      {"move, aim on", 2, 0, true, false, {true, true, false}},
      {"move, aim and second axis on", 4, 0, true, true, {true, true, true}},
      {"rotate", 2, 1, true, true, {false, false, false}},
      {"scale", 2, 2, true, true, {false, false, false}},
      {"no pose", 5, 0, true, true, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCharacterTransformMode(c.transformMode);
    SetMode(c.mode);
    SetMemberValue(_preferences, CSpinnerPreferences::__StickyAim, c.aim);
    SetMemberValue(_preferences, CSpinnerPreferences::__StickySecondAxis, c.second);
    Update(window);
    const std::vector<bool> got{available(W::ButtonStickyAim), available(W::ButtonStickySecond),
                                available(W::ButtonStickySecondDirection)};
    EXPECT_EQ(got, c.available);
    EXPECT_EQ(window->GetButton(W::ButtonStickySecond)->IsDisabled(), !c.available[1]);
  }

  // The commands click the switch while it is available, and only then.
  SetMemberValue(_preferences, CSpinnerPreferences::__StickyAim, false);
  SetMemberValue(_preferences, CSpinnerPreferences::__StickySecondAxis, false);
  SetCharacterTransformMode(2);
  SetMode(0);
  Update(window);
  window->GetButton(W::ButtonStickyAim)->Show(true);
  window->GetButton(W::ButtonStickySecond)->Show(true);
  // The command gets an empty parameter list and no window, so it has to find the open Spinner on
  // its own.
  CActionSetSpinnerStickyModeSecond second;
  second.Execute(CParamList(), nullptr);
  EXPECT_FALSE(_preferences->GetStickySecondAxis()) << "needs sticky aim";
  CActionSetSpinnerStickyModeAim aim;
  aim.Execute(CParamList(), nullptr);
  EXPECT_TRUE(_preferences->GetStickyAim());
  EXPECT_TRUE(window->GetButton(W::ButtonStickyAim)->IsPushed());
  // The program refreshes the window after every command: the second-axis switch is enabled now.
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  second.Execute(CParamList(), nullptr);
  EXPECT_TRUE(_preferences->GetStickySecondAxis());
  SetMode(1);
  // A click would turn sticky aim off, since it is on by now. Its staying on shows that the
  // command clicked nothing.
  aim.Execute(CParamList(), nullptr);
  EXPECT_TRUE(_preferences->GetStickyAim()) << "not in rotate mode";
}

TEST_F(SpinnerButtonsTest, TheDiscreteButtonFollowsTheStepOfTheCurrentMode) {
  CSpinnerDialog* window = Window();
  CRenderSpinnerButtonCorolla* discrete = window->GetButton(W::ButtonDiscrete);
  struct Case {
    int32_t mode;
    const CMemberStructAtom<bool>* member;  // null: none
  };
  // The rotate mode and its variant share one step switch, and so do the scale mode and its
  // variant. Mode 6 has none, so a drop there must change nothing.
  const Case cases[] = {
      {0, &CSpinnerPreferences::__MoveDiscrete},   {1, &CSpinnerPreferences::__RotateDiscrete},
      {3, &CSpinnerPreferences::__RotateDiscrete}, {2, &CSpinnerPreferences::__ScaleDiscrete},
      {4, &CSpinnerPreferences::__ScaleDiscrete},  {6, nullptr}};
  auto values = [&] {
    return std::vector<bool>{_preferences->GetMoveDiscrete(), _preferences->GetRotateDiscrete(),
                             _preferences->GetScaleDiscrete()};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Reset also returns the mode to 0, so the case's mode has to be set after it.
    Reset();
    SetMode(c.mode);
    EXPECT_FALSE(discrete->IsPushed());
    discrete->GetBehavior()->OnDrop(true);
    const std::vector<bool> after = values();
    // Compares addresses of the member descriptors, so at most one entry is true and a null member
    // gives three times false. For mode 3 the result is false, true, false.
    const std::vector<bool> expected{c.member == &CSpinnerPreferences::__MoveDiscrete,
                                     c.member == &CSpinnerPreferences::__RotateDiscrete,
                                     c.member == &CSpinnerPreferences::__ScaleDiscrete};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(discrete->IsPushed(), c.member != nullptr);
    // The switch is on at this point wherever the mode has one, so a drop wrongly taken as a click
    // would turn it off and show up in the values.
    discrete->GetBehavior()->OnDrop(false);
    EXPECT_EQ(values(), expected) << "a release outside changes nothing";
  }
}

}  // namespace
