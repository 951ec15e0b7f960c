// The one-axis transform command: the matrix of each kind of drag, the command run by the action
// manager as one undo step and one log line, the Spinner's transformable test in the rig and in the
// animation, and the sticky modes of a lone moved joint in the build pose.

#include "views/ActionTransformAxis.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "views/tests/TransformRigFixture.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>

namespace {

TEST(ActionTransformAxisMatrixTest, EachKindBuildsItsMatrixAndChannels) {
  // The masks fall into three groups of three bits: 0x7 for moves, 0x38 for rotations and 0x1C0
  // for scales. A scale amount too close to 0 becomes 0.001 with its sign kept, which spares the
  // matrix a collapsed axis: -0.000001 gives -0.001, while -0.00001 passes unchanged. In the
  // compensated scale, the coefficient decides how far the other two axes shrink: to 0.5 for 8 at
  // 0.5, not at all at 0.
  const struct {
    const char* name;
    int kind, axis;
    float amount, coefficient;
    Vec3f diagonal;
    Vec3f translation;
    unsigned channels;
  } cases[] = {
      {"move along Y", 0, 1, 2.5f, 0.5f, {1.f, 1.f, 1.f}, {0.f, 2.5f, 0.f}, 0x7},
      {"rotation about an axis beyond Z: identity", 1, 5, 0.7f, 0.5f, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, 0x38},
      {"rotation keeping the children, about an unknown axis", 3, -1, 0.7f, 0.5f, {1.f, 1.f, 1.f}, {}, 0x38},
      {"scale by 0 scales by 0.001", 2, 0, 0.f, 0.5f, {0.001f, 1.f, 1.f}, {}, 0x1C0},
      {"scale by a tiny negative amount", 2, 2, -0.000001f, 0.5f, {1.f, 1.f, -0.001f}, {}, 0x1C0},
      {"scale by -0.00001 is kept", 2, 2, -0.00001f, 0.5f, {1.f, 1.f, -0.00001f}, {}, 0x1C0},
      {"uniform scale", 2, 3, 2.f, 0.5f, {2.f, 2.f, 2.f}, {}, 0x1C0},
      {"compensated scale by 8", 4, 0, 8.f, 0.5f, {8.f, 0.5f, 0.5f}, {}, 0x1C0},
      {"compensated scale with coefficient 0", 4, 0, 8.f, 0.f, {8.f, 1.f, 1.f}, {}, 0x1C0},
      {"compensated uniform scale", 4, 3, 8.f, 0.5f, {8.f, 8.f, 8.f}, {}, 0x1C0},
      {"free matrix: identity, no channel", -1, 0, 3.f, 0.5f, {1.f, 1.f, 1.f}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that no row expects, so the row expecting 0 also proves that BuildMatrix
    // writes the mask when it builds no transform.
    unsigned channels = 99;
    const Mat4f m = CActionTransformAxis::BuildMatrix(c.kind, c.axis, c.amount, c.coefficient, channels);
    EXPECT_EQ(channels, c.channels);
    // The diagonal is enough for these rows, since none of them turns about a valid axis. The real
    // rotation is tested on its own after the loop.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i][i], c.diagonal[i], 1e-6f) << i;
    EXPECT_EQ(Vec3f(m[3]), c.translation);
  }
  // A rotation turns about the chosen axis by the amount, in radians.
  unsigned channels = 0;
  // A quarter turn about axis 2, which is Z, has to carry the X axis onto the Y axis.
  const Mat4f turn = CActionTransformAxis::BuildMatrix(1, 2, 1.5707964f, 0.5f, channels);
  EXPECT_NEAR(glm::distance(Vec3f(turn * Vec4f(1.f, 0.f, 0.f, 0.f)), Vec3f(0.f, 1.f, 0.f)), 0.f, 1e-6f);
}

// The transform rig (TransformRigFixture.h) with the axis command.
class ActionTransformAxisTest : public TransformRigFixture {
 protected:
  // The command run by the action manager, as a Spinner zone or the gizmo runs it.
  void Run(int kind, int axis, float amount, unsigned char flags = 0, unsigned orientation = 0) {
    // The command expects the orientation before the axis, unlike the arguments of Run, where it
    // comes last as the one most often left out. The leading 6 is the number of parameters that
    // follow and has to change with them.
    CUserActionManager::Get()->ExecuteAction(
        CActionTransformAxis::ActionInfo,
        CParamList(6, new CParameterDirect<CScene*>(_scene), new CParameterDirect<int>(kind),
                   new CParameterDirect<unsigned>(orientation), new CParameterDirect<int>(axis),
                   new CParameterDirect<float>(amount), new CParameterDirect<unsigned char>(flags)),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // Direction of the object's own Z axis in the world: the third column of its global matrix,
  // normalized so that scale plays no part.
  static Vec3f Z(CObject3D* object) { return glm::normalize(Vec3f(Global(object)[2])); }
  static void ExpectNear(const Vec3f& actual, const Vec3f& expected, const char* what) {
    EXPECT_LT(glm::distance(actual, expected), 1e-4f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
        << ", " << expected.y << ", " << expected.z << ")";
  }
};

TEST_F(ActionTransformAxisTest, AMoveIsOneUndoStepAndOneLogLine) {
  Select({_b});
  // A reference to the manager's own list, so it shows the new line after the command. The old
  // length must be copied first.
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t lines = log.size();
  Run(0, 0, 1.5f);
  ExpectNear(Position(_b), Vec3f(1.5f, 5.f, 4.f), "moved");
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("TransformAxis"))) << log.back().toStdString();
  Undo(_scene);
  ExpectNear(Position(_b), Vec3f(0.f, 5.f, 4.f), "undone");
  // A turn about an axis beyond Z runs and leaves the joint as it is.
  Run(1, 5, 0.5f);
  ExpectNear(Z(_b), Vec3f(0.f, 0.f, 1.f), "axis 5");
}

TEST_F(ActionTransformAxisTest, TheSpinnerTransformsInTheRigAsTheModesAllow) {
  // The result is more than yes or no. A refusal is 0, while an allowed transform gives 4 for the
  // joint in transform mode 1 and 7 in mode 7, so the rows compare the exact number.
  const struct {
    const char* name;
    CObject3D* object;
    int mode;
    int transformMode;
    int expected;
  } cases[] = {
      {"a joint moves in the build pose", _b, 0, 1, 4}, {"a joint turns", _b, 1, 1, 4},
      {"no scale of a joint in the rig", _b, 2, 1, 0},  {"the compensated scale is allowed", _b, 4, 1, 4},
      {"a free selection scales", _b, 2, 7, 7},         {"a character keeps its pivot", _character, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetMemberValue(_preferences, CSpinnerPreferences::__TransformMode, int32_t(c.transformMode));
    EXPECT_EQ(CSpinnerDialog::CanTransformObject(c.object, _scene, 3, c.mode), c.expected);
  }
}

TEST_F(ActionTransformAxisTest, TheSpinnerNeedsTheKeyedChannelsInTheAnimation) {
  auto* animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
  _character->SetCurrentAnim(animation);
  // Entries at 0, 10 and 20 give the rows below a time on a key, one between keys and one on the
  // final entry.
  CAnimStack* stack = NewKeyedLayer(animation, {0, 10, 20}, {_a, _b});
  stack->CleanTrackList();
  animation->SetCurrentStack(stack);
  // Keys X and Z of the translation (0x1 and 0x4) and the whole rotation (0x38). Y (0x2) and the
  // scale (0x1C0) are left out, which is what the rows refused for a channel that is not keyed
  // rely on.
  SetMemberValue(TrackIn(stack, _b), CAnimTrackBase::__ChannelMask, 0x1u | 0x4u | 0x38u);
  // Context 1 is the animation; the same question put in the rig follows the rules of the test
  // above.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  Finalize("Animate");
  CDialogManager::Get()->OnFileChanged();
  CDialogManager::Get()->SetCurrentStack(stack);
  Select({_b});
  const struct {
    const char* name;
    int mode, axis;
    uint32_t frame;
    bool world;
    int expected;
  } cases[] = {
      {"move along a keyed X", 0, 0, 0, false, 6},
      {"move along Y, not keyed", 0, 1, 0, false, 0},
      {"in the world frame any keyed axis will do", 0, 1, 0, true, 6},
      {"rotation", 1, 1, 10, false, 6},
      {"scale, not keyed", 2, 3, 0, false, 0},
      {"the layer's final entry", 0, 0, 20, false, 0},
      {"a time between keys", 0, 0, 5, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetMemberValue(animation, CAnimation::__CurrentTime, int32_t(c.frame));
    {
      // The inner block ends the accessor's life before Finalize closes the step. Only the options
      // of the row's own mode are written, since these are the ones the question is about.
      CAccessor<CMemberStructAtom<std::array<SpinnerModeOptions, 9>>> options(
          _preferences, CSpinnerPreferences::__OptionsArray);
      options.Value()[c.mode].Flags = c.world ? uint32_t(SpinnerModeOptions::FlagWorld) : 0u;
    }
    Finalize("Time");
    EXPECT_EQ(CSpinnerDialog::CanTransformObject(_b, _scene, c.axis, c.mode), c.expected);
  }
  // The time and options of the last row still stand, but without a selection the answer is 0
  // whatever they say.
  Select({});
  EXPECT_EQ(CSpinnerDialog::CanTransformObject(_b, _scene, 0, 0), 0) << "nothing selected";
}

TEST_F(ActionTransformAxisTest, StickyAimTurnsTheParentOfItsFirstChildOnly) {
  constexpr unsigned char kStickyAim = 0x2;
  const Vec3f forward(0.f, 0.f, 1.f);
  // A leaf turns only its parent; the leaf itself keeps its axes.
  Select({_b});
  // B goes from (0, 5, 4) to (1, 5, 4) while A stays at (0, 5, 2), so the direction from A to B
  // becomes (1, 0, 2).
  Run(0, 0, 1.f, kStickyAim);
  ExpectNear(Position(_b), Vec3f(1.f, 5.f, 4.f), "B moved");
  ExpectNear(Z(_a), glm::normalize(Vec3f(1.f, 0.f, 2.f)), "A aims at B");
  ExpectNear(Position(_a), Vec3f(0.f, 5.f, 2.f), "A stays");
  ExpectNear(Z(_b), forward, "B keeps its axes");
  ExpectNear(Z(_root), forward, "Root untouched");
  // Each case is undone before the next, because the expected directions are all counted from the
  // untouched rig.
  Undo(_scene);

  // Root's second child moves alone.
  Select({_c});
  // C goes from (2, 5, 0) to (2, 6, 0). Root aims at its first child, A, which has not moved, so
  // there is nothing for Root to follow.
  Run(0, 1, 1.f, kStickyAim);
  ExpectNear(Position(_c), Vec3f(2.f, 6.f, 0.f), "C moved");
  ExpectNear(Z(_root), forward, "Root untouched by its second child");
  Undo(_scene);

  // Moved onto its parent's place: no direction, no turn, no NaN.
  Select({_b});
  // Two units back along Z bring B from 4 to 2, exactly onto A. The direction between them then
  // has length 0 and cannot be normalized.
  Run(0, 2, -2.f, kStickyAim);
  ExpectNear(Position(_b), Vec3f(0.f, 5.f, 2.f), "B on A");
  ExpectNear(Z(_a), forward, "A unturned");
  Undo(_scene);

  // A middle joint moved with its pivot (its child stays): its parent aims at it and it aims at its
  // child.
  Select({_a});
  // Flag 0x1 moves A without its child. A goes to (1, 5, 2), which is (1, 0, 2) away from Root,
  // and B, still at (0, 5, 4), is (-1, 0, 2) away from A. Both joints therefore turn.
  Run(0, 0, 1.f, kStickyAim | 0x1);
  ExpectNear(Z(_root), glm::normalize(Vec3f(1.f, 0.f, 2.f)), "Root aims at A");
  ExpectNear(Z(_a), glm::normalize(Vec3f(-1.f, 0.f, 2.f)), "A aims at B");
  ExpectNear(Position(_b), Vec3f(0.f, 5.f, 4.f), "B stays");
}

}  // namespace
