// The blendshape model: controllers, channels and shape placements as the creation functions make
// them, the order of placements along a channel, what erasing a placement keeps, the pick area, the
// matching of the Spinner's quadrants and the controllers' round trip through a document.
#include "blendshapes/tests/BlendshapeFixture.h"

#include "blendshapes/BlendshapeSimpleController.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/MirrorMatch.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"

#include <string>
#include <vector>

namespace {

using BlendshapeModelTest = blendshapetest::BlendshapeFixture;

// Builds small rigs of controllers on the fixture's character and head, changes them through the
// creation functions, SetMemberValue and Erase, and reads the result back through the getters.
// Edits are grouped by Finalize into named steps, and the checks on sorting and erasing are made
// after it, so a new check on those belongs after Finalize too. Undo then takes back the latest
// step of the document that holds the given object. Positions lists a channel's placements in
// array order, so one vector comparison covers their number, values and order.
std::vector<float> Positions(const CBlendshapeChannel* channel) {
  std::vector<float> positions;
  const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
  for (size_t i = 0; i < infos.GetCount(); ++i) positions.push_back(infos[i]->GetPosition());
  return positions;
}

// Covers the starting state that the other tests build on: one empty placement per direction at
// full distance, locked until a polygon is painted.
TEST_F(BlendshapeModelTest, ANewFaceControllerHasFourEmptyDirectionsAndNoPickArea) {
  CBlendshapeFaceController* brow = FaceController("Brow", 2);
  Finalize("Add");
  ASSERT_NE(brow, nullptr);
  EXPECT_EQ(brow->GetParent(), static_cast<CDataObject*>(_character->GetBlendshapeControllersDummy()));
  EXPECT_EQ(brow->GetName().GetName(), QStringLiteral("Brow"));
  EXPECT_EQ(brow->GetClick(), 2u);
  EXPECT_EQ(brow->GetMesh().Get(), _head);
  EXPECT_TRUE(brow->GetInteractiveFaces().empty());
  EXPECT_TRUE(brow->NeedsPickArea());
  EXPECT_GE(brow->GetControllerIndex(), 0) << "a controller of the character, animated like the others";

  // Rows follow the channel array, not the direction codes: up, down, right, left carry the codes
  // 0, 1, 3, 2. Index 2 is therefore the right channel with direction 3, and index 3 the left one
  // with direction 2. Up and right rest at +1, down and left at -1; the axis is 1 for the vertical
  // pair and 0 for the horizontal one.
  const struct {
    uint32_t direction;
    float position;
    uint32_t axis;
  } expected[] = {{0, 1.f, 1}, {1, -1.f, 1}, {3, 1.f, 0}, {2, -1.f, 0}};
  // Asserted rather than expected, since the loop indexes four channels.
  ASSERT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("channel " + std::to_string(i));
    const CBlendshapeChannel* channel = Channel(brow, i);
    EXPECT_EQ(channel->GetParent(), brow);
    EXPECT_EQ(channel->GetDirection(), expected[i].direction);
    EXPECT_EQ(channel->GetChannelIndex(), expected[i].axis);
    EXPECT_FLOAT_EQ(channel->GetAttenuation(), 1.f);
    ASSERT_EQ(channel->GetBlendshapeInfoArray().GetCount(), 1u);
    const CBlendshapeInfoBlendshape* info = channel->GetBlendshapeInfoArray()[0];
    EXPECT_EQ(info->GetBlendshape().Get(), nullptr);
    EXPECT_FLOAT_EQ(info->GetPosition(), expected[i].position);
    // The lock is asked of the placement but depends on the controller's painted faces, as the
    // check after AddInteractiveFace shows.
    EXPECT_TRUE(info->MustPaintPickAreaToUnlock());
    EXPECT_TRUE(channel->IsFirstChannelInTheSameDirection());
  }

  // A painted polygon unlocks the empty directions.
  brow->AddInteractiveFace(7);
  // Both answers change at once, with no Finalize in between, and a single polygon is enough.
  EXPECT_FALSE(brow->NeedsPickArea());
  EXPECT_FALSE(Channel(brow, 0)->GetBlendshapeInfoArray()[0]->MustPaintPickAreaToUnlock());

  // A simple controller: one up channel holding its shape at +1.
  CBlendshape* smile = Shape("Smile");
  // The shape is handed over at creation, so the controller starts connected, unlike a face
  // controller, whose placements start without a shape.
  CBlendshapeSimpleController* slider =
      CBlendshapeFn::AddBlendshapeSimpleController(_character, QStringLiteral("Smile"), _head, true, smile);
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(slider->GetBlendshapeChannelArray().GetCount(), 1u);
  EXPECT_EQ(Channel(slider, 0)->GetDirection(), 0u);
  EXPECT_EQ(Channel(slider, 0)->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), smile);
  // The placement shows the name of its shape.
  EXPECT_EQ(Channel(slider, 0)->GetBlendshapeInfoArray()[0]->GetName(), QStringLiteral("Smile"));
  // No face was painted here: a simple controller does not ask for a pick area.
  EXPECT_FALSE(slider->NeedsPickArea());
}

// The order depends on the absolute position. The down channel proves it: sorted by signed value,
// -0.5 would come before -1, but -1 is expected first.
TEST_F(BlendshapeModelTest, PlacementsSortByDecreasingDistanceFromNeutral) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  CBlendshapeChannel* up = Channel(brow, 0);
  CBlendshapeChannel* down = Channel(brow, 1);
  // The channel already holds its empty placement at 1, so this one makes two.
  CBlendshapeFn::AddBlendshapeInfoBlendshape(up, 0.5f, Shape("Half up"));
  CBlendshapeFn::AddBlendshapeInfoBlendshape(down, -0.5f, Shape("Half down"));
  Finalize("Add");
  EXPECT_EQ(Positions(up), (std::vector<float>{1.f, 0.5f}));
  EXPECT_EQ(Positions(down), (std::vector<float>{-1.f, -0.5f}));
  // The last placement is thus the one nearest neutral, and the first one the farthest.
  EXPECT_FLOAT_EQ(up->GetLastBlendshapeInfo()->GetPosition(), 0.5f);
  EXPECT_TRUE(up->GetBlendshapeInfoArray()[0]->IsFirstOnThisChannel());

  // Moving a placement re-sorts its channel; undo brings the order back.
  CBlendshapeInfoBlendshape* half = up->GetLastBlendshapeInfo();
  // The placement at 0.5 jumps past the one at 1, so the array must turn from {1, 0.5} into {1.5,
  // 1}. Had it moved to 0.7, the order would not change and the test would show nothing.
  SetMemberValue(half, CBlendshapeInfoBlendshape::__Position, 1.5f);
  Finalize("Move");
  EXPECT_EQ(Positions(up), (std::vector<float>{1.5f, 1.f}));
  // One undo must restore both the position and the order, so the sorting has to belong to the
  // same step as the move.
  Undo(up);
  EXPECT_EQ(Positions(up), (std::vector<float>{1.f, 0.5f}));
}

// Three outcomes of Erase are covered. The last placement of a direction's only channel is emptied
// and kept; the last placement of a channel whose direction has another channel takes its channel
// along; a placement with a neighbour on its channel simply goes.
TEST_F(BlendshapeModelTest, ErasingAPlacementKeepsEveryDirectionOfTheController) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  CBlendshape* raise = Shape("Raise");
  CBlendshape* frown = Shape("Frown");
  Connect(Channel(brow, 0), raise);
  Connect(Channel(brow, 1), frown);
  // A second left channel.
  CBlendshapeChannel* left2 = CBlendshapeFn::AddBlendshapeChannel(brow, 2, true, -1.f, Shape("Squint"));
  {
    // The accessor lives only in this block, so it is gone before Finalize closes the step.
    // Position 4 puts the new channel right behind the first left one at 3.
    CRefArrayAccessor<CBlendshapeChannel> channels(brow, CBlendshapeController::__BlendshapeChannelArray);
    channels.Insert(4, left2);
  }
  Finalize("Build");
  // Being first depends on the array order: the channel at 3 comes before this one.
  EXPECT_FALSE(left2->IsFirstChannelInTheSameDirection());
  std::vector<CBlendshapeChannel*> lefts;
  // The list includes the channel that was asked, in array order.
  left2->GetChannelInTheSameDirection(lefts);
  EXPECT_EQ(lefts, (std::vector<CBlendshapeChannel*>{Channel(brow, 3), left2}));

  // The only placement of the only up channel stays, emptied, at +1; the down one at -1.
  CBlendshapeInfoBlendshape* upInfo = Channel(brow, 0)->GetBlendshapeInfoArray()[0];
  // Moved away from 1 on purpose: without this the later check for 1 could not tell a reset
  // position from one never touched.
  SetMemberValue(upInfo, CBlendshapeInfoBlendshape::__Position, 0.7f);
  upInfo->Erase();
  Channel(brow, 1)->GetBlendshapeInfoArray()[0]->Erase();
  Finalize("Erase");
  ASSERT_EQ(Channel(brow, 0)->GetBlendshapeInfoArray().GetCount(), 1u);
  // The same object stays in the array; it is not replaced by a fresh placement, so pointers to it
  // remain good.
  EXPECT_EQ(Channel(brow, 0)->GetBlendshapeInfoArray()[0], upInfo);
  EXPECT_EQ(upInfo->GetBlendshape().Get(), nullptr);
  EXPECT_FLOAT_EQ(upInfo->GetPosition(), 1.f);
  EXPECT_EQ(Channel(brow, 1)->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), nullptr);
  EXPECT_FLOAT_EQ(Channel(brow, 1)->GetBlendshapeInfoArray()[0]->GetPosition(), -1.f);
  // Four original channels and the second left one: neither erasure removed a channel.
  EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 5u);

  // The last placement of one of two left channels goes with its channel.
  left2->GetBlendshapeInfoArray()[0]->Erase();
  Finalize("Erase left");
  // The other left channel still covers the direction, so this time the channel goes and the count
  // drops from 5 to 4.
  EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 4u);
  // The survivor is the original left channel at index 3.
  EXPECT_EQ(Channel(brow, 3)->GetDirection(), 2u);
  Undo(brow);
  EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 5u);

  // One of two placements of a channel goes alone.
  CBlendshapeInfoBlendshape* half =
      CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(brow, 2), 0.5f, Shape("Half right"));
  Finalize("Add half");
  // The right channel still has its first placement at 1, so nothing needs to be kept in place of
  // this one.
  half->Erase();
  Finalize("Erase half");
  EXPECT_EQ(Positions(Channel(brow, 2)), (std::vector<float>{1.f}));
}

// Erasing a shape must treat its placements as if each had been erased by hand, across controllers
// and also where one channel uses the shape twice.
TEST_F(BlendshapeModelTest, DeletingAShapeErasesEachPlacementByTheSameRule) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  CBlendshapeFaceController* lid = FaceController("Lid");
  CBlendshape* blink = Shape("Blink");
  Connect(Channel(brow, 0), blink);
  Connect(Channel(lid, 1), blink);
  // The second placement of the same shape on one channel: it makes the rule run twice on that
  // channel, first with a neighbour left and then without.
  CBlendshapeInfoBlendshape* half = CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(lid, 1), -0.5f, blink);
  Finalize("Build");
  EXPECT_TRUE(blink->IsConnectedToAController());
  // This shape was never given to a placement, so existing in the document is not enough to count
  // as connected.
  EXPECT_FALSE(Shape("Loose")->IsConnectedToAController());
  EXPECT_EQ(half->GetName(), QStringLiteral("Blink"));

  blink->Erase();
  Finalize("Delete shape");
  // The brow's up channel had a single placement, so it is emptied and not removed.
  EXPECT_EQ(Positions(Channel(brow, 0)), (std::vector<float>{1.f}));
  EXPECT_EQ(Channel(brow, 0)->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), nullptr);
  // The lid's down channel had two placements of the shape: one is erased, the last one emptied.
  ASSERT_EQ(Channel(lid, 1)->GetBlendshapeInfoArray().GetCount(), 1u);
  EXPECT_EQ(Channel(lid, 1)->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), nullptr);
  // The result is -1 whichever of the two placements is kept, since an emptied last placement
  // returns to the full distance of its direction.
  EXPECT_FLOAT_EQ(Channel(lid, 1)->GetBlendshapeInfoArray()[0]->GetPosition(), -1.f);
}

// The return value tells whether the set of faces changed. A call that changes nothing must also
// leave the undo list alone, or the user would have to undo steps that do nothing.
TEST_F(BlendshapeModelTest, AddingAPresentFaceRecordsNoUndoStep) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Finalize("Add");
  EXPECT_TRUE(brow->AddInteractiveFace(3));
  EXPECT_TRUE(brow->AddInteractiveFace(5));
  Finalize("Paint");
  CDataObject* document = brow->GetFileRootObject();
  EXPECT_FALSE(brow->AddInteractiveFace(3));
  // Finalize is given a new name although nothing changed; the name must not reach the undo list.
  Finalize("Paint again");
  EXPECT_EQ(brow->GetInteractiveFaces(), (std::vector<uint32_t>{3, 5}));
  // Index 0 is the newest step. It is still "Paint", not "Paint again".
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(document, 0).GetName(), QStringLiteral("Paint"));

  EXPECT_TRUE(brow->RemoveInteractiveFace(3));
  // Face 9 was never painted: removing it reports false and does no harm to the removal of 3 in
  // the same step.
  EXPECT_FALSE(brow->RemoveInteractiveFace(9));
  Finalize("Erase");
  EXPECT_EQ(brow->GetInteractiveFaces(), (std::vector<uint32_t>{5}));
  Undo(brow);
  // Face 3 returns to the front, so undo restores the order of the list and not just its content.
  EXPECT_EQ(brow->GetInteractiveFaces(), (std::vector<uint32_t>{3, 5}));
}

// A name is tested for a side and for a height, and what it does not state leaves both halves
// open. "Brow_Up_R" is right and upper, so only the second zone remains; "Cheek_R" is right
// without a height, so the second and fourth remain; "Jaw" states neither and covers all four.
TEST_F(BlendshapeModelTest, QuadrantsMatchControllersByTheirNames) {
  // Sides as suffixes "_L" and "_R" or prefixes "L_" and "R_", heights as "_Up" and "_Down".
  const CMirrorMatch match({{QStringLiteral("(.*)_L()"), QStringLiteral("(.*)_R()")},
                            {QStringLiteral("()L_(.*)"), QStringLiteral("()R_(.*)")}},
                           {{QStringLiteral("(.*)_Up(.*)"), QStringLiteral("(.*)_Down(.*)")}},
                           {{QStringLiteral("%1_L%2"), QStringLiteral("%1_R%2")},
                            {QStringLiteral("%1L_%2"), QStringLiteral("%1R_%2")},
                            {QStringLiteral("%1_Up%2"), QStringLiteral("%1_Down%2")}});
  // Zones: upper left, upper right, lower left, lower right.
  using Side = CBlendshapeController::EPositionSide;
  const struct {
    const char* name;
    // The quadrants the controller covers, in the zone order given above.
    std::vector<bool> matching;
    Side side;
  } cases[] = {
      {"Brow_Up_R", {false, true, false, false}, Side::Right},
      {"Lip_Down_R", {false, false, false, true}, Side::Right},
      {"Cheek_R", {false, true, false, true}, Side::Right},
      {"Brow_Up_L", {true, false, false, false}, Side::Left},
      {"Lip_Down_L", {false, false, true, false}, Side::Left},
      {"Cheek_L", {true, false, true, false}, Side::Left},
      {"Brow_Up", {true, true, false, false}, Side::Middle},
      {"Lip_Down", {false, false, true, true}, Side::Middle},
      {"Jaw", {true, true, true, true}, Side::Middle},
      // Both sides in one name: right for the quadrants, left for the position image.
      {"L_Cheek_R", {false, true, false, true}, Side::Left},
  };
  // The controllers pile up on one character during the loop; each is judged by its own name
  // alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBlendshapeFaceController* controller = FaceController(c.name);
    // The matching goes by name, so a name altered on creation would make the row test something
    // else.
    ASSERT_EQ(controller->GetName().GetName(), QString::fromUtf8(c.name));
    for (size_t z = 0; z < 4; ++z) {
      std::vector<bool> zones(4, false);
      zones[z] = true;
      // A controller on two quadrants needs both pushed; one quadrant alone does not do.
      size_t needed = 0;
      // Counts the covered quadrants: 1 for "Brow_Up_L", 2 for "Cheek_R", 4 for "Jaw".
      for (bool m : c.matching) needed += m ? 1 : 0;
      // With a single zone pushed, "Brow_Up_L" answers true for zone 0 and false for the rest,
      // while "Cheek_R" answers false for all four, its own two included.
      EXPECT_EQ(controller->CorrespondToSelectedBlendshapeZones(zones, match), needed == 1 && c.matching[z])
          << "zone " << z;
    }
    EXPECT_TRUE(controller->CorrespondToSelectedBlendshapeZones(c.matching, match));
    // An empty list is accepted in place of four flags and matches nothing, not even "Jaw".
    EXPECT_FALSE(controller->CorrespondToSelectedBlendshapeZones({}, match));
    EXPECT_EQ(controller->GetPositionSide(match), c.side);
  }
}

// Values are chosen to differ from the defaults, such as click 1, attenuation 0.25 and length 2.5,
// so that a field lost on saving or loading shows up.
TEST_F(BlendshapeModelTest, ACharacterWithTwoControllersSavesAndReloadsToTheSameBytes) {
  CBlendshapeFaceController* brow = FaceController("Brow", 1);
  Connect(Channel(brow, 0), Shape("Raise", 2.5f));
  CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(brow, 0), 0.5f, Shape("Half raise"));
  SetMemberValue(Channel(brow, 2), CBlendshapeChannel::__Attenuation, 0.25f);
  brow->AddInteractiveFace(4);
  // Painted after 4 although it is smaller: a reader or writer that sorted the faces would return
  // {2, 4} and fail below.
  brow->AddInteractiveFace(2);
  CBlendshapeFn::AddBlendshapeSimpleController(_character, QStringLiteral("Smile"), _head, true,
                                               Shape("Smile"));
  // A document always holds the default cameras and a current character, as a new document has
  // them; a scene without them would gain them on load.
  _scene->CreateLayouts();
  _scene->SetCurrentCharacter(_character);
  Finalize("Build");

  const QByteArray saved = SaveBytes();
  ASSERT_FALSE(saved.isEmpty());
  CScene* loaded = LoadBytes(saved);
  ASSERT_NE(loaded, nullptr);
  // The document read back saves to the very bytes it was read from, again and again.
  const QByteArray once = SaveBytes(loaded);
  EXPECT_EQ(once, saved);
  // A second generation: the bytes must stay the same however often the document is loaded and
  // saved.
  EXPECT_EQ(SaveBytes(LoadBytes(once)), once);

  // What was read is the model, not only its bytes.
  CCharacter* character = nullptr;
  // The character is looked up among the scene's direct children.
  for (CDataObject* child : loaded->GetChildren())
    if (child->IsKindOf(CCharacter::ClassReg())) character = static_cast<CCharacter*>(child);
  ASSERT_NE(character, nullptr);
  std::vector<CBlendshapeController*> controllers;
  character->GetChildrenOfKindRec(controllers);
  // Exactly two, in the order of creation: the face controller first, the simple one second.
  ASSERT_EQ(controllers.size(), 2u);
  auto* face = dynamic_cast<CBlendshapeFaceController*>(controllers[0]);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetClick(), 1u);
  EXPECT_EQ(face->GetInteractiveFaces(), (std::vector<uint32_t>{4, 2}));
  ASSERT_EQ(face->GetBlendshapeChannelArray().GetCount(), 4u);
  EXPECT_EQ(Positions(Channel(face, 0)), (std::vector<float>{1.f, 0.5f}));
  // Going through the placement's reference shows that it was linked again to a shape in the
  // loaded document, and the length that it is the right one.
  EXPECT_FLOAT_EQ(Channel(face, 0)->GetBlendshapeInfoArray()[0]->GetBlendshape()->GetMaxLength(), 2.5f);
  EXPECT_FLOAT_EQ(Channel(face, 2)->GetAttenuation(), 0.25f);
  EXPECT_NE(dynamic_cast<CBlendshapeSimpleController*>(controllers[1]), nullptr);
}

}  // namespace
