// The Picker window and its controller list without GL: the rows the list shows in each context,
// the per-row buttons it places and keeps across rebuilds, the refusals of the animation context,
// the dimmed names of constrained controllers, releases outside a button, the influence slider
// between keys, and the window's size setting.

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "render/InterfaceDrawEngine.h"
#include "rig/ControllerIK.h"
#include "rig/PickerActions.h"
#include "rig/PickerControlList.h"
#include "rig/PickerDialog.h"
#include "rig/PickerPreferences.h"
#include "rig/tests/RigWindowFixture.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/InterfaceInformation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace stackcommandstest;

// Opens the Picker dialog over a small scene and reads its controller list back through the
// accessors. The tests change the scene through member writes, commands or button releases, close
// the change with Finalize or AfterMessage, and where the list must follow call Refresh before
// they look at rows or buttons. That order matters, because a change may just mark the list for
// rebuilding and the refresh does the work. Rows() turns the list into a vector, so one comparison
// covers count, order and identity. The list belongs to the window, and the fixture keeps a plain
// pointer to it.
class PickerListTest : public rigtest::RigWindowFixture<CPickerDialog> {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    // A fatal failure inside a helper returns from that helper alone, so the wrapper is needed to
    // stop SetUp before the window pointer is used.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(false));
    _list = _window->GetList();
    // The right edge 199 is inclusive, which makes the list 200 wide; the hammer positions below
    // are worked out from that width.
    _list->SetLocalRect(QRectangle(0, 60, 199, 459));
    Refresh();
  }
  std::vector<CObject3D*> Rows() const {
    std::vector<CObject3D*> rows;
    for (unsigned r = 0; r < _list->GetCount(); ++r) rows.push_back(_list->GetController(r));
    return rows;
  }

  CControlList* _list = nullptr;
};

TEST_F(PickerListTest, WindowHoldsElevenSelectionButtonsAndTheList) {
  EXPECT_EQ(_window->GetTitle(), QStringLiteral("PICKER"));
  EXPECT_NE(_window->GetDialogStyle() & CRenderDialog::DialogHelpButton, 0u);
  // The array order is the button index order, so a swapped pair of commands fails here even
  // though both buttons exist.
  const char* const commands[CPickerDialog::ButtonCount] = {
      "SelectAllControllers",     "SelectLeftControllers",    "SelectRightControllers",
      "SelectIKControllers",      "SelectRFControllers",      "SelectAllBSControllers",
      "SelectAllFBSControllers",  "SelectUpFBSControllers",   "SelectDownFBSControllers",
      "SelectLeftFBSControllers", "SelectRightFBSControllers"};
  for (int b = 0; b < CPickerDialog::ButtonCount; ++b) {
    SCOPED_TRACE(b);
    ASSERT_NE(_window->GetButton(b), nullptr);
    EXPECT_EQ(_window->GetButton(b)->GetActionInfo()->GetAtom().GetName(), QString::fromLatin1(commands[b]));
  }
  EXPECT_EQ(_list->GetStyle() & CRenderControl::StyleBordered, 0u);
}

TEST_F(PickerListTest, RowsFollowTheLayerAndItsEditSwitch) {
  // The animation has no layer yet: every controller is listed, without hammers.
  EXPECT_EQ(Rows(), (std::vector<CObject3D*>{_hip, _hand, _prop, _driver}));
  // The layer gets tracks for the hand and the prop alone, which is why the hip and the driver
  // drop out of the rows once it is current.
  CAnimStack* stack = Layer({0, 10, 20}, {_hand, _prop});
  MakeCurrentLayer(stack);
  Refresh();
  EXPECT_EQ(Rows(), (std::vector<CObject3D*>{_hand, _prop})) << "only the layer's objects";
  EXPECT_TRUE(_list->GetHammerButtons().empty());

  // With controller editing on, the four controllers come back and the hammers show membership:
  // rows 1 and 2, the hand and the prop, have tracks and are pushed.
  stack->ModifyFlags(CAnimStack::FlagControllerEditing, 0);
  Finalize("Edit layer");
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<CObject3D*>{_hip, _hand, _prop, _driver}));
  // The size is asserted, not merely expected, because the loop below indexes the buttons up to 3.
  ASSERT_EQ(_list->GetHammerButtons().size(), 4u);
  const bool pushed[] = {false, true, true, false};
  for (unsigned r = 0; r < 4; ++r) EXPECT_EQ(_list->GetHammerButtons()[r]->IsPushed(), pushed[r]) << r;
  // The hammers stand in the right column: W - H - S, squares of H - 1.
  const int h = _list->GetItemHeight();
  // Button 2 stands in row 2, so in list coordinates its top is two item heights down.
  const QRectangle hammer = _list->GetHammerButtons()[2]->GetLocalRect();
  EXPECT_EQ(hammer.left, 200 - h - _list->HalfScrollBar());
  EXPECT_EQ(hammer.top, 2 * h);
  EXPECT_EQ(hammer.Width(), h - 1);

  // A key change rebuilds once at the next refresh and keeps every button.
  SetMemberValue(stack, CAnimStack::__Flags, stack->GetFlags());
  // The flags were written back with the value they already had, so the rebuilt rows come out the
  // same. Marking the list forces the rebuild, and a created count of zero then shows that
  // existing controls were reused.
  _list->MarkForRebuild();
  Refresh();
  EXPECT_EQ(_list->GetCreatedControlCount(), 0u);
  EXPECT_EQ(_list->GetHammerButtons().size(), 4u);

  // A release outside the hammer changes nothing; inside it removes the hand from the layer.
  CRenderStackHammerButton* hand = _list->GetHammerButtons()[1];
  // Index 1 is the hand's row, and the argument tells whether the release came inside the button.
  // The false case runs first, while the track still exists to be kept.
  hand->OnDrop(false);
  EXPECT_TRUE(picker::HasTrack(stack, _hand));
  hand->OnDrop(true);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_FALSE(picker::HasTrack(stack, _hand));

  // Resizing moves the buttons to the new right edge on the next refresh.
  _list->SetLocalRect(QRectangle(0, 60, 299, 459));
  _window->OnResize();
  // The rectangle is set again after OnResize so that the expected edge of 300 holds whatever the
  // window's own layout did to the list.
  _list->SetLocalRect(QRectangle(0, 60, 299, 459));
  Refresh();
  EXPECT_EQ(_list->GetHammerButtons()[0]->GetLocalRect().left, 300 - h - _list->HalfScrollBar());
}

TEST_F(PickerListTest, KeyChangesOfTheShownLayerUpdateOnlyTheSpaceSwitchMarks) {
  CAnimStack* stack = Layer({0, 10, 20}, {_hand, _prop});
  MakeCurrentLayer(stack);
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<CObject3D*>{_hand, _prop}));
  ASSERT_TRUE(_list->GetSpaceIcons().empty());
  // Key 1 of the hand takes a value and a space (null: its parent).
  auto setKey = [&](float x, CObject3D* space) {
    CAnimTrackMRS* track = TrackIn(stack, _hand);
    // The element is marked through the accessor before the key is fetched and written. The
    // accessor goes out of scope when the lambda returns, so it is gone before Finalize closes the
    // step.
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    accessor.MarkElement(1);
    track->GetKeyMRS(1)->SetMRS(CMRSKey(Vec3f(x, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    track->GetKeyMRS(1)->SetSpace(space);
  };
  struct Case {
    const char* name;
    float x;
    bool otherSpace;
    bool marked;
  } const cases[] = {
      {"a moved key", 7.f, false, false},
      {"a key in another space", 7.f, true, true},
      {"moved again in that space", 8.f, true, true},
      {"back in its parent", 8.f, false, false},
  };
  // The cases build on each other: the second brings the mark, the third moves the key while the
  // mark stays, and the fourth takes it away by returning to the parent space. Reordering them
  // would change what is tested.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setKey(c.x, c.otherSpace ? _prop : nullptr);
    Finalize("Key");
    // Keys leave the rows as they are: nothing is rebuilt unless a mark comes or goes.
    EXPECT_FALSE(_list->IsRebuildPending());
    Refresh();
    EXPECT_EQ(Rows(), (std::vector<CObject3D*>{_hand, _prop}));
    // Asserting the exact size guards the index 0 access below; the icon must name row 0, the
    // hand's place in this layer.
    ASSERT_EQ(_list->GetSpaceIcons().size(), c.marked ? 1u : 0u);
    if (c.marked) {
      EXPECT_EQ(_list->GetSpaceIcons()[0]->GetRow(), 0u);
    }
  }
  // A key of a layer not shown rebuilds as before.
  CAnimStack* other = Layer({0, 10}, {_hand});
  // This refresh takes in the arrival of the second layer, so a rebuild pending at the end can be
  // put down to the key change alone.
  Refresh();
  CAnimTrackMRS* track = TrackIn(other, _hand);
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    accessor.MarkElement(0);
    track->GetKeyMRS(0)->SetMRS(CMRSKey(Vec3f(3.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  }
  Finalize("Key");
  EXPECT_TRUE(_list->IsRebuildPending());
}

TEST_F(PickerListTest, NoCharacterNoRows) {
  _scene->SetCurrentCharacter(nullptr);
  Finalize("No character");
  Refresh();
  EXPECT_EQ(_list->GetCount(), 0u);
  EXPECT_TRUE(_list->GetHammerButtons().empty());
  EXPECT_TRUE(_list->GetSmoothButtons().empty());
  // Button 0 is the select-all command, which must not be offered when there is no character to
  // select from.
  EXPECT_FALSE(_window->GetButton(0)->GetActionInfo()->CanSelfExec());
}

TEST_F(PickerListTest, AnimationContextRefusesRenameAndDragAndDimsConstrainedNames) {
  ASSERT_EQ(CDialogManager::Get()->GetInterfaceContext(), 1);
  EXPECT_FALSE(_list->CanRename(0));
  EXPECT_FALSE(_list->CanDrag(0));
  // Dropping onto a row stays allowed here although dragging a row away is refused; the two are
  // separate answers.
  EXPECT_TRUE(_list->CanDrop(0));
  // Index 1 was the animation context asserted above, and 0 switches to rigging, where the same
  // two refusals turn into permissions.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  Finalize("Rigging");
  Refresh();
  EXPECT_TRUE(_list->CanRename(0));
  EXPECT_TRUE(_list->CanDrag(0));

  _hand->SetConstraint(_driver);
  Finalize("Constraint");
  Refresh();
  const auto rows = Rows();
  // The hand's row is searched for, not assumed. If it is missing, find returns the end, the index
  // equals the row count, and the assertion below stops the test.
  const auto hand = static_cast<unsigned>(std::find(rows.begin(), rows.end(), _hand) - rows.begin());
  ASSERT_LT(hand, rows.size());
  // The odd start colour 1, 2, 3 works as a marker: a dimmed name overwrites it with 62, while a
  // name without a constraint leaves it as passed in.
  RGBAi colour{1, 2, 3, 255};
  _list->GetTextColor(hand, colour);
  EXPECT_EQ(colour.r, 62);
  EXPECT_EQ(colour.g, 62);
  EXPECT_EQ(colour.b, 62);
  RGBAi other{1, 2, 3, 255};
  _list->GetTextColor(0, other);
  EXPECT_EQ(other.r, 1) << "others keep the list's colour";
}

TEST_F(PickerListTest, RigContextJointsGetTheirSmoothingSwitchLeftOfTheLock) {
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  SetMemberValue(_character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
  Finalize("Rigging without a pose");
  Refresh();
  // Mode 5 is the precondition for the smoothing switches expected below, so the test stops here
  // if clearing the pose did not lead to it.
  ASSERT_EQ(_character->GetCurrentTransformMode(false), 5);
  // Joints: hip, hand, prop; the driver is no joint.
  ASSERT_EQ(_list->GetSmoothButtons().size(), 3u);
  ASSERT_EQ(_list->GetLockButtons().size(), 4u);
  const int h = _list->GetItemHeight();
  // Both buttons belong to row 0, and the switch sits exactly one item height to the left of the
  // lock.
  EXPECT_EQ(_list->GetSmoothButtons()[0]->GetLocalRect().left,
            _list->GetLockButtons()[0]->GetLocalRect().left - h);
  // The last selected joint shows the lock (with the paint image).
  SelectObjects({_hand});
  Refresh();
  EXPECT_TRUE(_list->GetLockButtons()[1]->IsPushed());
  EXPECT_TRUE(_list->GetLockButtons()[1]->IsDisabled());
  EXPECT_FALSE(_list->GetLockButtons()[3]->IsPushed()) << "the driver is no joint";
  // Three releases over a smoothing switch bring the joint back.
  const int start = _hip->GetSmoothMethod();
  for (int i = 0; i < 3; ++i) {
    _list->GetSmoothButtons()[0]->OnDrop(true);
    CUserActionManager::Get()->AfterMessage();
  }
  EXPECT_EQ(_hip->GetSmoothMethod(), start);
  _list->GetSmoothButtons()[0]->OnDrop(false);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_hip->GetSmoothMethod(), start) << "released outside";
}

TEST_F(PickerListTest, InfluenceSliderBetweenKeysShowsTheInterpolatedValueDimmed) {
  auto* head = Make<CObject3D>("Head", _character);
  auto* shape = Make<CBlendshape>("SmileShape", Make<CObject3D>("Blendshapes", head));
  CBlendshapeSimpleController* smile =
      CBlendshapeFn::AddBlendshapeSimpleController(_character, QStringLiteral("Smile"), head, true, shape);
  Finalize("Smile");
  CAnimStack* stack = Layer({0, 10, 20});
  // The track is created on the layer first and the track list is cleaned afterwards, before the
  // layer is made current and the list looks at it.
  auto* track = dynamic_cast<CAnimTrackBlendshape*>(smile->CreateTrack(stack));
  stack->CleanTrackList();
  Finalize("Track");
  ASSERT_NE(track, nullptr);
  MakeCurrentLayer(stack);
  // Keys 0 and 1, at frames 0 and 10, are selected so that the command gives both an influence of
  // 1. The selection is then cleared before the slider is read.
  SelectKeys(stack, {1, 1, 0});
  Run(CActionSetBlendshapeInfluence::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimTrackBlendshape*>(track), new CParameterDirect<float>(1.f)));
  SelectKeys(stack, {0, 0, 0});
  Refresh();
  ASSERT_EQ(_list->GetInfluenceSliders().size(), 1u);
  CRenderPickerBlendshapeSlide* slider = _list->GetInfluenceSliders()[0];
  EXPECT_EQ(slider->GetTrack(), track);

  // Frame 0 lies on a key, so the value is shown in the normal text colour.
  At(0);
  Refresh();
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.f);
  EXPECT_EQ(slider->GetColor().r, CInterfaceDrawEngine::colorText.r);

  // Frame 5 lies halfway between the keys at 0 and 10. Interpolating from 1 to 1 gives 1, so the
  // dimmed colour is what tells this state from a key.
  At(5);
  Refresh();
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.f) << "both keys hold 1";
  EXPECT_EQ(slider->GetColor().r, 62);
  // Opening an edit field would add a child to the slider, so an unchanged child count shows that
  // the double click was refused.
  const size_t children = slider->GetChildren().size();
  slider->OnLButtonDblClk(0, QPoint(2, 2), CRenderSlide<float>::ThumbPart);
  EXPECT_EQ(slider->GetChildren().size(), children) << "no edit between keys";
}

TEST_F(PickerListTest, WindowSizeSettingWithoutNodeIsStandardAndOutOfRangeReadsStandard) {
  CPickerPreferences* node = CPickerPreferences::Find();
  ASSERT_NE(node, nullptr) << "the preferences hold the Picker's node";
  CDataObject* document = node->GetParent();
  // Detaching the node makes the lookup come up empty without deleting the setting. It is put back
  // under the same parent, and the next assertion checks that Find returns it again.
  node->SetParent(nullptr);
  EXPECT_EQ(_window->GetResizementMode(), 0) << "no node: Standard";
  node->SetParent(document);
  ASSERT_EQ(CPickerPreferences::Find(), node);
  // Stored values from 0 to 12 are taken as they are, while 13 and -1 fall just outside the range
  // and read as 0.
  const struct { int stored, read; } cases[] = {{3, 3}, {12, 12}, {13, 0}, {-1, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SetMemberValue(node, CPickerPreferences::__ResizementMode, int32_t(c.stored));
    EXPECT_EQ(_window->GetResizementMode(), c.read);
  }
}

}  // namespace
