// Dragging a face controller on the face in the running program: a character document gets a face
// (a square behind the joints) with two shapes, raise and side, and a face controller driven by the
// left button over the whole face. A left drag on the face writes the controller's key, limited to
// its shapes' range, deforms the face and is one undo step; a press on a joint or with another
// button leaves the face to the views' other gestures. Without the
// toggle modifier the drag selects the controller alone, with it the selection is kept.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "app/selection/Selection.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionTransformBlendshapeControllerAxis.h"

#include <gtest/gtest.h>

namespace {

// The face: a square 60 units wide at z = -2, behind the joints, facing the camera.
const std::vector<Vec4f> kCorners = {Vec4f(-30, -30, -2, 1), Vec4f(30, -30, -2, 1), Vec4f(30, 30, -2, 1),
                                     Vec4f(-30, 30, -2, 1)};
// The shapes move the whole face 6 units up or 6 units to the right.
constexpr float kShapeLength = 6.f;

class FaceDragSession : public UserSession {
 protected:
  // The document in interface context `context` (0 rigging, 1 animation) with the face.
  void BuildFace(int context = 0) {
    ASSERT_NE(Open(WriteCharacterDocument("face.pom", context)), nullptr);
    _walker = CCharacter::FindCharacter(Find(JointNames.at(0)));
    ASSERT_NE(_walker, nullptr);
    Edit([&] {
      _face = AddMesh(_walker, QStringLiteral("Face"), kCorners, {{0, 1, 2}, {0, 2, 3}});
      CBlendshape* raise = Shape("Raise", Vec4f(0, kShapeLength, 0, 0));
      CBlendshape* side = Shape("Side", Vec4f(kShapeLength, 0, 0, 0));
      _brow = CBlendshapeFn::AddBlendshapeFaceController(_walker, QStringLiteral("Brow"), _face, true, 0);
      // Up and right hold the shapes; down and left stay empty.
      SetMemberValue(_brow->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0],
                     CBlendshapeInfoBlendshape::__Blendshape, raise);
      SetMemberValue(_brow->GetBlendshapeChannelArray()[2]->GetBlendshapeInfoArray()[0],
                     CBlendshapeInfoBlendshape::__Blendshape, side);
      _brow->AddInteractiveFace(0);
      _brow->AddInteractiveFace(1);
    });
    ASSERT_NE(_brow, nullptr);
    Frame();
  }
  CBlendshape* Shape(const char* name, const Vec4f& offset) {
    return AddShape(_face, QString::fromUtf8(name), offset, kShapeLength);
  }
  CAnimStack* CurrentStack() const {
    return dynamic_cast<CAnimStack*>(CDialogManager::Get()->GetCurrentStack());
  }
  // The controller's values at the current key of the current layer.
  std::vector<float> Values() const {
    CAnimStack* stack = CurrentStack();
    const CAnimTrackBlendshape* track = stack ? _brow->GetBlendshapeTrack(stack) : nullptr;
    return track ? track->GetKeyValues(stack->GetCurrentKeyIndex()) : std::vector<float>();
  }
  // The controller's values at every key of `layer`.
  std::vector<std::vector<float>> AllValues(CAnimStack* layer) const {
    std::vector<std::vector<float>> values;
    const CAnimTrackBlendshape* track = _brow->GetBlendshapeTrack(layer);
    for (uint32_t k = 0; track && k < track->GetKeyCount(); ++k) values.push_back(track->GetKeyValues(k));
    return values;
  }
  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(Document(), n).GetName().isEmpty()) ++n;
    return n;
  }
  // A left drag in ten steps, with `modifiers` held throughout.
  void DragFace(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Move(from, Qt::NoButton, modifiers);
    Press(Qt::LeftButton, from, modifiers);
    for (int i = 1; i <= 10; ++i) {
      Move(from + (to - from) * i / 10, _held, modifiers);
      Wait(1);
    }
    Release(Qt::LeftButton, to, modifiers);
  }

  CCharacter* _walker = nullptr;
  CMesh* _face = nullptr;
  CBlendshapeFaceController* _brow = nullptr;
};

TEST_F(FaceDragSession, ALeftDragOnTheFaceDrivesItsControllerAsOneUndoStep) {
  // In the animation context, on the walk layer at its first key.
  BuildFace(1);
  WalkLayer walk = MakeWalkLayerCurrent();
  ASSERT_NE(walk.layer, nullptr);
  Edit([&] { _brow->CreateTrack(walk.layer); });
  walk.layer->CleanTrackList();
  Edit([&] { Scene()->SetCurrentTimeOnTimeLine(0); });
  Frame();
  ASSERT_NE(CurrentStack(), nullptr);
  ASSERT_EQ(Values(), (std::vector<float>{0.f, 0.f}));
  // The left of the face's upper half: no joint in front of it.
  const QPoint at = OnScreen(Vec3f(-20.f, 20.f, -2.f));

  // Another button than the controller's leaves the values alone.
  Move(at, Qt::NoButton);
  Press(Qt::RightButton, at);
  Release(Qt::RightButton, at);
  EXPECT_EQ(Values(), (std::vector<float>{0.f, 0.f}));

  // A press on a joint in front of the face is the joint's: the click selects it.
  const QPoint joint = ScreenOf(JointNames.at(1));
  Click(joint);
  EXPECT_EQ(Values(), (std::vector<float>{0.f, 0.f}));
  ASSERT_EQ(Selected(), JointNames.at(1).toStdString());

  // A drag to the right and up with the toggle modifier: both values rise, the joint stays selected.
  DragFace(at, at + QPoint(12, -8), Qt::ControlModifier);
  const std::vector<float> dragged = Values();
  ASSERT_EQ(dragged.size(), 2u);
  EXPECT_GT(dragged[0], 0.f);
  EXPECT_GT(dragged[1], 0.f);
  EXPECT_LT(dragged[0], 1.f);
  // Twice as far to the right as up, over shapes of the same length.
  EXPECT_NEAR(dragged[0], 1.5f * dragged[1], 0.1f * dragged[0]);
  EXPECT_EQ(Selected(), JointNames.at(1).toStdString() + ", Brow");

  // The face shows the shapes at those weights.
  _face->ComputeBlendshapeInfluenceArray();
  std::vector<Vec4f> shown;
  _face->ComputeSkinnedVertexArray(shown);
  ASSERT_EQ(shown.size(), kCorners.size());
  EXPECT_NEAR(shown[0].x, kCorners[0].x + kShapeLength * dragged[0], 1e-3f);
  EXPECT_NEAR(shown[0].y, kCorners[0].y + kShapeLength * dragged[1], 1e-3f);

  // One undo step takes the whole drag back.
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(Values(), (std::vector<float>{0.f, 0.f}));

  // Far to the right and down, without the modifier: the controller alone is selected, the values
  // stop at the shapes' range (no shape below).
  DragFace(at, at + QPoint(400, 40));
  EXPECT_EQ(Values(), (std::vector<float>{1.f, 0.f}));
  EXPECT_EQ(Selected(), "Brow");

  // At the layer's closing key the face is not the controller's: no key of its track moves and no
  // undo step is added.
  const std::vector<int32_t> times = KeyTimes(walk.layer);
  Edit([&] { Scene()->SetCurrentTimeOnTimeLine(times.back()); });
  Frame();
  ASSERT_FALSE(CActionTransformBlendshapeControllerAxis::CanActivate());
  const std::vector<std::vector<float>> before = AllValues(walk.layer);
  const uint32_t depth = UndoDepth();
  DragFace(at, at + QPoint(-30, -30));
  EXPECT_EQ(AllValues(walk.layer), before);
  EXPECT_EQ(UndoDepth(), depth);
  Frame();
}

}  // namespace
