// The scene-object commands as the Tree window, a key and a replayed log run them: rename,
// two-pass delete, duplicate, show and hide, re-parent with its skin detaching, each one undo
// step.

#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "rig/SceneObjectActions.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/lists/ListController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace stackcommandstest;

// Runs the commands on a small character, where the hip holds a hand and a prop stands beside the
// hip, and then checks the hierarchy, flags, log and undo stack. Commands that work on the
// selection are run by name through RunSelf after SelectObjects; others get their parameters
// through Run. For log checks a test takes Lines() before the command and passes it to
// MessagesSince() afterwards. The fixture starts in interface context 0, the rigging one, which
// the delete key's choice between objects and keys depends on.
class SceneObjectActionsTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
    Finalize("Rig context");
    // The context was written straight to the scene, so the dialog manager is notified here as it
    // would be after a command.
    CDialogManager::Get()->OnAfterCommand();
  }
  CParamList SceneParams() { return CParamList(1, new CParameterDirect<CScene*>(_scene)); }
  // Flushes first so that pending messages are counted. The result serves as the start index for
  // MessagesSince().
  static size_t Lines() {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    return log->GetMessages().size();
  }
  // The log messages posted since `from`.
  static std::vector<QString> MessagesSince(size_t from) {
    // `from` must be an earlier count of this same log and no larger than its present size, since
    // it is used as an iterator offset. The messages are returned as a copy.
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    return std::vector<QString>(log->GetMessages().begin() + static_cast<long>(from),
                                log->GetMessages().end());
  }
  // Reads the object's own flag only; a hidden parent makes no difference to the result.
  static bool Visible(const CObject3D* object) { return (object->GetFlags() & CObject3D::FlagVisible) != 0; }
  // Direct children only, in their order under the parent. The hand, being below the hip, is not
  // among the character's.
  std::vector<CDataObject*> ChildrenOf(CDataObject* parent) {
    std::vector<CDataObject*> out;
    for (CDataObject* child : parent->GetChildren()) out.push_back(child);
    return out;
  }
  // The mesh is flagged as skinned but gets no weights here; a test that needs joint influences
  // adds them itself.
  CMesh* SkinnedMesh(const char* name, CDataObject* parent) {
    CMesh* mesh = Make<CMesh>(name, parent);
    mesh->SetSkinned(true);
    Finalize("Mesh");
    return mesh;
  }
};

// The cases share one hip and build on each other: the first renames it to Pelvis, and the refused
// names must then leave that name standing.
TEST_F(SceneObjectActionsTest, RenameRefusesUnsafeNamesAndLeavesOneLine) {
  struct Case {
    QString name;
    QString expected;
    size_t lines;  // a refused name changes nothing and leaves no line
  } const cases[] = {
      {QStringLiteral("Pelvis"), QStringLiteral("Pelvis"), 1},
      {QString(), QStringLiteral("Pelvis"), 0},
      {QStringLiteral("a/b"), QStringLiteral("Pelvis"), 0},
      {QStringLiteral("a\nb"), QStringLiteral("Pelvis"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // These are the action manager's command lines, a different log from the messages that Lines()
    // counts.
    const size_t before = CUserActionManager::Get()->GetLogLines().size();
    Run(CActionRenameObject::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(_hip), new CParameterDirect<QString>(c.name)));
    EXPECT_EQ(_hip->GetName().GetName(), c.expected);
    EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), before + c.lines);
  }
}

TEST_F(SceneObjectActionsTest, DeleteCountsAHierarchyOnceAndUndoesAsOneStep) {
  SelectObjects({_hip, _hand});
  const size_t before = Lines();
  ASSERT_TRUE(RunSelf("DeleteTreeObject"));
  // GetChild gives the first joint below the character, so finding the prop there shows that the
  // hip has gone.
  EXPECT_EQ(_character->GetChild(CJoint::ClassReg()), _prop);
  const std::vector<QString> lines = MessagesSince(before);
  ASSERT_EQ(lines.size(), 1u);
  // The hand is selected itself and also lies below the selected hip, yet the total is 2 and not
  // 3.
  EXPECT_TRUE(lines[0].contains(QStringLiteral("2 object(s) deleted"))) << lines[0].toStdString();
  UndoLast();
  std::vector<QString> names;
  for (CDataObject* child : ChildrenOf(_character))
    if (child->IsKindOf(CJoint::ClassReg())) names.push_back(child->GetName().GetName());
  // The order is checked too: undo puts the hip back in front of the prop instead of appending it.
  EXPECT_EQ(names, (std::vector<QString>{"Hip", "Prop"}));
}

// Deleting joints that influence a locked skinned mesh is not refused: they go, and one warning
// names the first such joint the first pass meets (the last child first: the prop before the hip,
// whose hand holds the mesh too) with the mesh.
TEST_F(SceneObjectActionsTest, DeletingJointsOfALockedMeshWarnsOnceNamingTheFirstMet) {
  CMesh* body = SkinnedMesh("Body", _character);
  // Weights refer to joints by their index in the character, so the indices are looked up before
  // any joint is deleted.
  uint32_t prop = 0, hand = 0;
  ASSERT_TRUE(_character->GetJointIndex(_prop, prop));
  ASSERT_TRUE(_character->GetJointIndex(_hand, hand));
  CVertexWeightArray onProp, onHand;
  onProp.WeightArray = {CVertexWeight(prop, 1.f)};
  onHand.WeightArray = {CVertexWeight(hand, 1.f)};
  // Two vertices, one weight array each: the first follows the prop entirely, the second the hand.
  // The hip influences nothing itself, but deleting it takes the hand along.
  body->SetVertexArray({Vec4f(0.f, 0.f, 0.f, 1.f), Vec4f(1.f, 0.f, 0.f, 1.f)});
  body->SetSkinWeightArray({onProp, onHand});
  Finalize("Weights");
  // The lock is set last, once the weights are in place and their step is closed.
  SetMemberValue(body, CMesh::__SkinnedMeshIsLocked, true);
  Finalize("Lock");
  SelectObjects({_hip, _prop});
  const size_t before = Lines();
  ASSERT_TRUE(RunSelf("DeleteTreeObject"));
  EXPECT_EQ(_character->GetChild(CJoint::ClassReg()), nullptr) << "the joints go all the same";
  const std::vector<QString> lines = MessagesSince(before);
  const QString warning = QStringLiteral("Joints were deleted, yet one or more had an influence");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    // Two objects are selected, but the hand goes with the hip, which makes 3.
    return line.contains(QStringLiteral("3 object(s) deleted"));
  }));
  // The prop and the hand both influence the mesh, yet the warning must appear once and not once
  // per joint.
  ASSERT_EQ(
      std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(warning); }),
      1);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return line.contains(QStringLiteral("Joint Prop impacted locked mesh Body"));
  }));
}

TEST_F(SceneObjectActionsTest, DeleteWithNothingSelectedPostsNothing) {
  SelectObjects({});
  const size_t before = Lines();
  // An empty selection is not a failure: the command still reports that it ran, but posts no
  // message, not even a count of 0.
  ASSERT_TRUE(RunSelf("DeleteTreeObject"));
  EXPECT_TRUE(MessagesSince(before).empty());
  EXPECT_EQ(_hip->GetParent(), _character);
}

TEST_F(SceneObjectActionsTest, DeleteKeyFollowsTheContextAndThePreference) {
  SelectObjects({_prop});
  // Asks the same question as the delete key: with a joint selected in the rigging context,
  // objects are deleted and not animation keys.
  EXPECT_TRUE(CActionDeleteObject::MustDeleteObjectOrKey());
  ASSERT_TRUE(RunSelf("DeleteObject"));
  size_t joints = 0;
  for (CDataObject* child : ChildrenOf(_character)) joints += child->IsKindOf(CJoint::ClassReg()) ? 1 : 0;
  // The character began with the hip and the prop as direct joints, so one remains. The hand is
  // not counted because it hangs below the hip.
  EXPECT_EQ(joints, 1u) << "rig context: the prop goes";
}

TEST_F(SceneObjectActionsTest, DuplicatingAJointAndItsChildMakesOneCopy) {
  // The hand is reached twice, by its own selection and through the hip, which is what could
  // produce a second copy.
  SelectObjects({_hip, _hand});
  Run(CActionDuplicateSelected::ActionInfo, SceneParams());
  std::vector<CDataObject*> joints;
  for (CDataObject* child : ChildrenOf(_character))
    if (child->IsKindOf(CJoint::ClassReg())) joints.push_back(child);
  // Hip, prop and the new copy make 3. The copy is appended, so it is the last one.
  ASSERT_EQ(joints.size(), 3u);
  CDataObject* copy = joints.back();
  EXPECT_NE(copy, _hip);
  EXPECT_TRUE(copy->IsSelected());
  EXPECT_FALSE(_hip->IsSelected());
  // The child was copied with its parent only: one hand below the copy, still one below the hip.
  std::vector<CJoint*> copiedJoints, hipJoints;
  copy->GetChildrenOfKindRec(copiedJoints);
  _hip->GetChildrenOfKindRec(hipJoints);
  // The recursive search leaves out the joint it starts from, so 1 stands for the hand alone. A
  // hand copied separately would have raised one of these two counts.
  EXPECT_EQ(copiedJoints.size(), 1u);
  EXPECT_EQ(hipJoints.size(), 1u);
}

TEST_F(SceneObjectActionsTest, ShowAndHideActOnTheirRange) {
  // The second argument holds the bits to clear, so the prop starts hidden while the hip is
  // visible.
  _prop->ModifyFlags(0, CObject3D::FlagVisible);
  Finalize("Hide prop");
  SelectObjects({_hip, _prop});
  // Each object is flipped from its own state, not set to a common one: the hip goes hidden as the
  // prop becomes visible.
  ASSERT_TRUE(RunSelf("ToggleShowSelected"));
  EXPECT_FALSE(Visible(_hip));
  EXPECT_TRUE(Visible(_prop));
  EXPECT_TRUE(Visible(_hand)) << "toggle acts on the selected objects only";
  Run(CActionHideHierarchy::ActionInfo, SceneParams());
  // Hiding the hierarchy reaches the unselected hand through the selected hip.
  EXPECT_FALSE(Visible(_hand));
  Run(CActionShowAll::ActionInfo, SceneParams());
  for (const CObject3D* object : {static_cast<CObject3D*>(_hip), static_cast<CObject3D*>(_hand),
                                  static_cast<CObject3D*>(_prop), static_cast<CObject3D*>(_character)})
    EXPECT_TRUE(Visible(object)) << object->GetName().GetName().toStdString();
  // One undo takes back the show-all command alone, so the hand returns to the hidden state that
  // the hierarchy command gave it.
  UndoLast();
  EXPECT_FALSE(Visible(_hand));
}

TEST_F(SceneObjectActionsTest, ReparentingKeepsGlobalTransformsAndUndoesAsOneStep) {
  // Copied before the move. The local transform has to change under the new parent for this global
  // matrix to stay the same, hence the small tolerance in the comparison.
  const Mat4f before = _hand->GetRefPoseGTM();
  std::vector<CDataObject*> objects{_hand};
  Run(CActionReparentObjects::ActionInfo,
      CParamList(2, new CParameterDirect<std::vector<CDataObject*>*>(&objects),
                 new CParameterDirect<CDataObject*>(_prop)));
  ASSERT_EQ(_hand->GetParent(), _prop);
  const Mat4f after = _hand->GetRefPoseGTM();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(after[c][r], before[c][r], 1e-5f) << c << "," << r;
  // The new parent is also opened in the list, so that the moved hand can be seen there.
  EXPECT_TRUE(CListController::IsOpenedBitSet(_prop));
  UndoLast();
  EXPECT_EQ(_hand->GetParent(), _hip);
}

// The hip keyed at 10 in the prop's space: moving the prop under the hand makes the hip follow its
// own descendant, so the whole re-parenting (the driver moved with it too) is taken back with an
// error, in the rigging context as in the animation context. Without the space it stays.
TEST_F(SceneObjectActionsTest, AReparentingThatClosesASpaceLoopIsTakenBackWhole) {
  // Keys at frames 0, 10 and 20, so key index 1 used below is the one at frame 10.
  CAnimStack* layer = Layer({0, 10, 20}, {_hip});
  struct Case {
    const char* name;
    uint8_t context;
    bool spaced;
  };
  // The cases run on one scene, so each has to end with the original hierarchy: the first two
  // because the command is taken back, the last through its undo.
  for (const Case& c : {Case{"rigging, spaced", 0, true}, Case{"animation, spaced", 1, true},
                        Case{"rigging, no space", 0, false}}) {
    SCOPED_TRACE(c.name);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, c.context);
    // Null clears the space that the previous case left on the key.
    TrackIn(layer, _hip)->GetKeyMRS(1)->SetSpace(c.spaced ? _prop : nullptr);
    Finalize("Space");
    CDialogManager::Get()->OnAfterCommand();
    // Recorded after the set-up step is closed, so that a step left behind by the re-parenting
    // would show as a different name on top.
    const CAtom top = CUndoRedoManager::Get()->GetUndoCmdName(_scene->GetFileRoot<CFileObject>(), 0);
    const size_t errors = ErrorCount();
    const size_t lines = Lines();
    // The driver comes first and its move closes no loop by itself. Finding it back under the
    // character shows that one bad object cancels the moves made before it.
    std::vector<CDataObject*> objects{_driver, _prop};
    Run(CActionReparentObjects::ActionInfo,
        CParamList(2, new CParameterDirect<std::vector<CDataObject*>*>(&objects),
                   new CParameterDirect<CDataObject*>(_hand)));
    if (c.spaced) {
      EXPECT_EQ(_prop->GetParent(), _character);
      EXPECT_EQ(_driver->GetParent(), _character) << "the whole command is taken back";
      EXPECT_EQ(ErrorCount(), errors + 1);
      const std::vector<QString> messages = MessagesSince(lines);
      ASSERT_FALSE(messages.empty());
      EXPECT_TRUE(messages.back().contains(QStringLiteral("hierachical / space loop")))
          << messages.back().toStdString();
      EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(_scene->GetFileRoot<CFileObject>(), 0), top)
          << "no undo step is left";
    } else {
      EXPECT_EQ(_prop->GetParent(), _hand);
      EXPECT_EQ(_driver->GetParent(), _hand);
      EXPECT_EQ(ErrorCount(), errors);
      UndoLast();
      EXPECT_EQ(_prop->GetParent(), _character);
    }
  }
}

TEST_F(SceneObjectActionsTest, MovingJointsOutUnskinsOnlyWhenTheLastOneLeaves) {
  CMesh* body = SkinnedMesh("Body", _character);
  CCharacter* other = NewCharacter("Other");
  Finalize("Other");
  // The count of leaving joints is static and adds up over calls, so it has to be cleared before a
  // new series of moves.
  CActionUnskinMeshesWithoutJoints::ClearCounter();
  CActionUnskinMeshesWithoutJoints::UnskinMeshesWithoutJoints(_prop, other);
  EXPECT_TRUE(body->IsSkinned()) << "some joints stay";
  CActionUnskinMeshesWithoutJoints::UnskinMeshesWithoutJoints(_hip, other);
  // The prop counted 1 and the hip adds itself and the hand: 1 + 2 = 3, the character's whole set
  // of joints. Only at that point does the mesh lose its skinning.
  EXPECT_EQ(CActionUnskinMeshesWithoutJoints::CountOf(_character), 3u);
  EXPECT_FALSE(body->IsSkinned()) << "every joint left";
}

TEST_F(SceneObjectActionsTest, MovingAMeshToAnotherCharacterUnskinsIt) {
  CMesh* body = SkinnedMesh("Body", _character);
  CCharacter* other = NewCharacter("Other");
  Finalize("Other");
  // The new parent is a joint, not the character itself. What counts is the character that the
  // parent belongs to, and here it is still the mesh's own.
  CActionUnskinMeshesNotUnderTheSameCharacter::UnskinMeshesNotUnderTheSameCharacter(body, _hip);
  EXPECT_TRUE(body->IsSkinned()) << "within its character";
  CActionUnskinMeshesNotUnderTheSameCharacter::UnskinMeshesNotUnderTheSameCharacter(body, other);
  EXPECT_FALSE(body->IsSkinned());
}

}  // namespace
