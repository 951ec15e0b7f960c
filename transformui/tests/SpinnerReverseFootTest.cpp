// The Spinner and the rig classes it tells by their registered class: a selected reverse-foot
// controller shows the reverse-foot zones over the IK zones in rotate mode, a selected sole pivot
// asks for pivot-like drags, and in the animation the sole pivots are never transformed.

#include "animation/AnimTrackElementsAccessor.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using W = CSpinnerDialog;

class SpinnerReverseFootTest : public rigtest::ReverseFootFixture {
 protected:
  // The leg has to exist before the foot is added to it. The current stack is set here because the
  // flat and glued buttons show only with a current layer.
  void SetUp() override {
    ReverseFootFixture::SetUp();
    BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(_stack);
    _preferences = CSpinnerPreferences::Find();
    ASSERT_NE(_preferences, nullptr);
  }
  void TearDown() override {
    _host.reset();
    SetMemberValue(_preferences, CSpinnerPreferences::__Mode, int32_t(0));
    // A static member that outlives the window, so it is cleared by hand; otherwise a selected
    // sole pivot would carry over into the next test.
    CSpinnerDialog::_pivotLikeBehavior = false;
    CDialogManager::Release();
    ReverseFootFixture::TearDown();
  }
  void Select(CDataObject* object) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    CSelection::SelectObject(object);
    Finalize("Select");
  }
  CSpinnerDialog* Window() {
    _host = std::make_unique<CControlHost>();
    auto* window = static_cast<CSpinnerDialog*>(CSpinnerDialog::DialogReg.CreateDialog(_host->GetRoot()));
    Update(window);
    return window;
  }
  // The selection is passed on before the refresh, as the zones and buttons depend on what is
  // selected.
  static void Update(CSpinnerDialog* window) {
    window->OnSelectionChanged();
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  // True only when every zone of the set is visible. A false result therefore means that at least
  // one zone is hidden, not that all are, and an empty set counts as shown.
  static bool SetShown(const CSpinnerDialog* window, int set) {
    for (const CRenderSpinnerZone* zone : window->GetZones(set))
      if (!zone->IsVisible()) return false;
    return true;
  }

  CSpinnerPreferences* _preferences = nullptr;
  std::unique_ptr<CControlHost> _host;
};

TEST_F(SpinnerReverseFootTest, RotatingAFootShowsTheReverseFootAndIKZones) {
  Select(_foot);
  // Set before the window is made, so that its first update already sees rotate mode.
  SetMemberValue(_preferences, CSpinnerPreferences::__Mode, int32_t(1));
  CSpinnerDialog* window = Window();
  EXPECT_TRUE(window->IsIK());
  EXPECT_TRUE(window->IsRF());
  EXPECT_FALSE(SetShown(window, W::ZonesStandard));
  EXPECT_TRUE(SetShown(window, W::ZonesIK));
  EXPECT_TRUE(SetShown(window, W::ZonesReverseFoot));
  // Moving it shows the standard zones.
  SetMemberValue(_preferences, CSpinnerPreferences::__Mode, int32_t(0));
  // The foot stays selected; the change of mode alone has to take the reverse-foot zones away.
  Update(window);
  EXPECT_FALSE(window->IsRF());
  EXPECT_TRUE(SetShown(window, W::ZonesStandard));
  EXPECT_FALSE(SetShown(window, W::ZonesReverseFoot));
}

TEST_F(SpinnerReverseFootTest, ASolePivotAsksForPivotDragsAndStaysPutInTheAnimation) {
  CObject3D* pivot = _foot->GetLocator(0);
  ASSERT_NE(pivot, nullptr);
  Select(pivot);
  CSpinnerDialog* window = Window();
  // Creating the window is enough to set the flag, because Window runs the selection update.
  // Selecting the ankle and updating again must clear it, so the flag follows the selection both
  // ways.
  EXPECT_TRUE(CSpinnerDialog::_pivotLikeBehavior);
  Select(_ankle);
  Update(window);
  EXPECT_FALSE(CSpinnerDialog::_pivotLikeBehavior);

  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  Finalize("Animation");
  // The pivot is passed in directly, so the answer does not depend on the ankle being the selected
  // object. Move, rotate and scale must all give 0.
  for (int mode : {0, 1, 2}) EXPECT_EQ(CSpinnerDialog::CanTransformObject(pivot, _scene, 0, mode), 0) << mode;
}

TEST_F(SpinnerReverseFootTest, TheFlatAndGluedPairShowsTheSoleOfTheSelectedFootAtTheCurrentKey) {
  // The foot's track on the current stack holds the keys that decide between flat and glued. The
  // button's behavior must have found this same track from the selection.
  auto* track = dynamic_cast<CAnimTrackReverseFoot_VK*>(_foot->GetTrack(_stack));
  ASSERT_NE(track, nullptr);
  Select(_foot);
  CSpinnerDialog* window = Window();
  CRenderSpinnerButtonCorolla* flat = window->GetButton(W::ButtonRFFlat);
  CRenderSpinnerButtonCorolla* glued = window->GetButton(W::ButtonRFGlued);
  auto* behavior = dynamic_cast<CSpinnerRFFlatGluedBehavior*>(flat->GetBehavior());
  ASSERT_NE(behavior, nullptr);
  EXPECT_EQ(behavior->GetTrack(), track);
  // A new key lies flat: the glued button shows, pushed.
  ASSERT_TRUE(track->IsSoleGlued(-1));
  EXPECT_TRUE(glued->IsVisible());
  EXPECT_FALSE(flat->IsVisible());
  EXPECT_TRUE(glued->IsPushed());

  // Rolling the foot at the current key turns the pair at the next refresh.
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    // The key is marked through the accessor before its angle is written, and the inner block ends
    // the accessor's life before Finalize runs.
    keys.MarkElement(0);
    track->GetKeyReverseFoot(0)->RollAngle = 0.4f;
  }
  Finalize("Roll");
  ASSERT_FALSE(track->IsSoleGlued(-1));
  // The selection has not changed, so only a refresh is sent: the pair has to read the key again
  // by itself. The roll of 0.4 means the sole is no longer glued, and the flat button takes the
  // place of the glued one.
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_TRUE(flat->IsVisible());
  EXPECT_FALSE(glued->IsVisible());

  struct Case {
    const char* what;
    CDataObject* selected;
    bool stack;
    bool shown;
  };
  // The pair needs both a selected foot and a current layer. The first two rows each take one of
  // these away, and the last gives both back to show that the pair returns.
  const Case cases[] = {
      {"the character", _character, true, false},
      {"the foot without a current layer", _foot, false, false},
      {"the foot again", _foot, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the selection update, so that the window looks for the foot's track with the
    // case's stack.
    CDialogManager::Get()->SetCurrentStack(c.stack ? _stack : nullptr);
    Select(c.selected);
    Update(window);
    // Either button counts, since which of the two shows depends on the key and was tested above.
    EXPECT_EQ(flat->IsVisible() || glued->IsVisible(), c.shown);
  }
  // The blendshape modes hide the pair.
  window->SetModeButtons(5);
  // The foot and the layer from the last case are still in place, so it is the mode alone that
  // hides the pair here.
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  EXPECT_FALSE(flat->IsVisible() || glued->IsVisible());
}

}  // namespace
