// Editing skin weights in the running program: with an arm joint clicked, a Shift-drag picks the
// vertices of the plane's right half and Control+M mirrors the left arm and its weights onto them
// (the mirrored arm drawn where the mirror puts it);
// the prune and fix commands run as their shortcuts run them, and Alt+C / Alt+V copy one vertex's
// weights onto another. The mirrored arm, turned by a value typed into the Transform window, bends
// the plane's right side with it (compared with its golden picture).
#include "shell/tests/program/UserSession.h"

#include "app/selection/Selection.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/TransformMatrixAccess.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/TransformDialog.h"
#include "ui/core/RenderControl.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <map>
#include <set>

namespace {

using Weights = std::map<QString, float>;

class WeightEditingSession : public UserSession {
 protected:
  void SetUp() override {
    UserSession::SetUp();
    ASSERT_NE(Open(WriteCharacterDocument("weights.pom", 0)), nullptr);
    CObject3D* hip = Find(JointNames.first());
    ASSERT_NE(hip, nullptr);
    _character = CCharacter::FindCharacter(hip);
    Edit([&] {
      CJoint* arm = AddJoint("Arm_L", Find(QStringLiteral("Chest")), Vec3f(5.f, 0.f, 0.f));
      AddJoint("Hand_L", arm, Vec3f(5.f, 0.f, 0.f));
      // A plane from x -10 to 10 (columns 5 apart) and y 0 to 20: the left side (x > 0) held by the
      // arm and the hand, the middle column shared by the hip and the arm, the right side by the hip.
      _plane = AddSkinnedPlane(_character, QStringLiteral("Plane"), -10.f, 0.f, 0.f, 5.f, 5.f);
      SetMemberValue(_character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    });
    Edit([&] {
      CArrayAccessor<CVertexWeightArray> smooth(_plane, CMesh::__SkinWeightArray);
      CArrayAccessor<CVertexWeightArray> rigid(_plane, CMesh::__RigidSkinWeightArray);
      for (uint32_t v = 0; v < 25; ++v) {
        const uint32_t c = v % 5;
        CVertexWeightArray list = ListOf(c < 2    ? Weights{{"Hip", 1.f}}
                                         : c == 2 ? Weights{{"Hip", 0.5f}, {"Arm_L", 0.5f}}
                                         : c == 3 ? Weights{{"Arm_L", 1.f}}
                                                  : Weights{{"Hand_L", 1.f}});
        smooth.Array()[v] = list;
        rigid.Array()[v] = list;
      }
    });
    Frame();
  }

  static CJoint* AddJoint(const char* name, CObject3D* parent, const Vec3f& offset) {
    auto* joint = static_cast<CJoint*>(CJoint::Create_());
    joint->SetName(CAtom(QString::fromLatin1(name)));
    joint->SetParent(parent);
    joint->SetLTM(glm::translate(Mat4f(1.f), offset));
    // The reference pose places the joint where the views draw it.
    if (TransformMatrixAccessBase* access = joint->GetRefPoseEditMatrixAccess()) {
      access->SetMatrix(glm::translate(Mat4f(1.f), offset));
      delete access;
    }
    return joint;
  }
  uint32_t IndexOf(const QString& name) const {
    uint32_t index = ~0u;
    const CReferenceArray<CJoint>& joints = _character->GetJointArray();
    for (uint32_t j = 0; j < joints.GetCount(); ++j)
      if (joints.GetAt(j) && joints.GetAt(j)->GetName().GetName() == name) index = j;
    return index;
  }
  CVertexWeightArray ListOf(const Weights& weights) const {
    CVertexWeightArray list;
    for (const auto& [name, weight] : weights) list.WeightArray.emplace_back(IndexOf(name), weight);
    return list;
  }
  Weights WeightsOf(uint32_t v) const {
    Weights weights;
    const CReferenceArray<CJoint>& joints = _character->GetJointArray();
    for (const CVertexWeight& influence : _plane->GetSkinWeightArray()[v].WeightArray)
      weights[joints.GetAt(influence.BoneIndex)->GetName().GetName()] += influence.Weight;
    return weights;
  }
  ::testing::AssertionResult Near(uint32_t v, const Weights& expected) const {
    const Weights actual = WeightsOf(v);
    QString text;
    bool same = actual.size() == expected.size();
    for (const auto& [name, weight] : expected) {
      const auto found = actual.find(name);
      same = same && found != actual.end() && std::fabs(found->second - weight) < 1e-4f;
    }
    for (const auto& [name, weight] : actual) text += QStringLiteral("%1 %2  ").arg(name).arg(weight);
    return same ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << "vertex " << v << ": " << text.toStdString();
  }
  std::set<uint32_t> SelectedVertices() const {
    std::set<uint32_t> set;
    for (CDataObject* child : _plane->GetChildren())
      if (auto* selection = dynamic_cast<CSelection*>(child); selection && selection->IsElementSelection())
        for (size_t v = 0; v < selection->GetSelectionArray().size(); ++v)
          if (selection->GetSelectionArray()[v]) set.insert(static_cast<uint32_t>(v));
    return set;
  }
  void ShiftDrag(QPoint from, QPoint to) {
    Move(from, Qt::NoButton, Qt::ShiftModifier);
    Press(Qt::LeftButton, from, Qt::ShiftModifier);
    for (int i = 1; i <= 10; ++i) {
      Move(from + (to - from) * i / 10, Qt::LeftButton, Qt::ShiftModifier);
      Wait(1);
    }
    Release(Qt::LeftButton, to, Qt::ShiftModifier);
  }
  void ShiftClick(float x, float y) {
    const QPoint at = OnScreen(Vec3f(x, y, 0.f)) + QPoint(1, 1);
    Move(at, Qt::NoButton, Qt::ShiftModifier);
    Press(Qt::LeftButton, at, Qt::ShiftModifier);
    Release(Qt::LeftButton, at, Qt::ShiftModifier);
  }
  // Right side and middle column picked, Control+M: the left arm and its weights mirrored.
  void MirrorTheLeftArm() {
    Click((ScreenOf(QStringLiteral("Arm_L")) + ScreenOf(QStringLiteral("Hand_L"))) / 2);
    ASSERT_EQ(Selected(), "Arm_L");
    ShiftDrag(OnScreen(Vec3f(-12.f, 22.f, 0.f)), OnScreen(Vec3f(2.5f, -2.f, 0.f)));
    ASSERT_EQ(SelectedVertices().size(), 15u);
    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(Find(QStringLiteral("Arm_R")), nullptr);
  }
  QString LastStep() const { return CUndoRedoManager::Get()->GetUndoCmdName(Document(), 0).GetName(); }

  CCharacter* _character = nullptr;
  CMesh* _plane = nullptr;
};

TEST_F(WeightEditingSession, TheLeftArmAndItsWeightsAreMirroredOntoThePickedRightSide) {
  // The arm's bone, halfway to the hand.
  ASSERT_NO_FATAL_FAILURE(MirrorTheLeftArm());
  // Only the clicked joint is mirrored: the hand has no counterpart, so the vertices facing it
  // keep their weights.
  EXPECT_EQ(Find(QStringLiteral("Hand_R")), nullptr);
  EXPECT_EQ(LastStep(), QStringLiteral("MirrorSkin"));
  for (uint32_t r = 0; r < 5; ++r) {
    EXPECT_TRUE(Near(r * 5 + 0, {{"Hip", 1.f}}));
    EXPECT_TRUE(Near(r * 5 + 1, {{"Arm_R", 1.f}}));
    EXPECT_TRUE(Near(r * 5 + 2, {{"Arm_L", 0.5f}, {"Arm_R", 0.5f}}));
    EXPECT_TRUE(Near(r * 5 + 3, {{"Arm_L", 1.f}}));
  }
  // The new joint stands mirrored across the character's plane, and the view draws it there.
  EXPECT_EQ(ScreenOf(QStringLiteral("Arm_R")).y(), ScreenOf(QStringLiteral("Arm_L")).y());
  const QImage frame = Frame();
  EXPECT_TRUE(ColourNear(frame, ScreenOf(QStringLiteral("Arm_R")), JointColour, 8));
  // Undone as one step.
  CUndoRedoManager::Get()->Undo(Document());
  EXPECT_EQ(Find(QStringLiteral("Arm_R")), nullptr);
  EXPECT_TRUE(Near(0, {{"Hip", 1.f}}));
}

TEST_F(WeightEditingSession, TheMirroredArmTurnedInTheTransformWindowBendsTheRightSide) {
  ASSERT_NO_FATAL_FAILURE(MirrorTheLeftArm());
  std::vector<Vec4f> before;
  _plane->ComputeSkinnedVertexArray(before);

  // The user clicks the new arm and types 45 into the Transform window's rotate Z row.
  Click(ScreenOf(QStringLiteral("Arm_R")));
  ASSERT_EQ(Selected(), "Arm_R");
  auto* window =
      dynamic_cast<CTransformDialog*>(CDialogManager::Get()->FindDialog(&CTransformDialog::DialogReg));
  ASSERT_NE(window, nullptr);
  Frame();
  const QRectangle rect = window->GetEdit(5)->GetWindowRect();
  Click(QPoint(rect.right - rect.Width() / 4, (rect.top + rect.bottom) / 2));
  Type(QStringLiteral("45"));
  Key(Qt::Key_Return);
  const QImage frame = Frame();

  std::vector<Vec4f> after;
  _plane->ComputeSkinnedVertexArray(after);
  ASSERT_EQ(after.size(), before.size());
  // Column 1 is the mirrored arm's alone and turns about it (all but a vertex on its pivot move);
  // columns 3 and 4 follow the left arm and the hand, column 0 the hip.
  int turned = 0;
  for (uint32_t v = 0; v < 25; ++v) {
    SCOPED_TRACE(v);
    const float moved = glm::length(Vec3f(after[v]) - Vec3f(before[v]));
    if (v % 5 == 1) {
      turned += moved > 0.5f;
    } else if (v % 5 != 2) {
      EXPECT_LT(moved, 1e-4f);
    }
  }
  EXPECT_GE(turned, 4);
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame, QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/WeightEditingMirroredArmTurned.png")));
}

TEST_F(WeightEditingSession, PruneFixCopyAndPasteRunOnThePickedVertices) {
  Click(ScreenOf(QStringLiteral("Hip")));
  Edit([&] {
    CArrayAccessor<CVertexWeightArray> smooth(_plane, CMesh::__SkinWeightArray);
    smooth.Array()[12] = ListOf({{"Hip", 0.6f}, {"Chest", 0.3995f}, {"Neck", 0.0005f}});
  });
  ShiftClick(0.f, 10.f);
  ASSERT_EQ(SelectedVertices(), (std::set<uint32_t>{12}));
  ASSERT_TRUE(Run("PruneWeights"));
  EXPECT_TRUE(Near(12, {{"Hip", 0.60025f}, {"Chest", 0.39975f}}));

  // Fixed from its four neighbours: (0, 5) and (0, 15) shared, (-5, 10) the hip's, (5, 10) the arm's.
  ASSERT_TRUE(Run("FixWeights"));
  EXPECT_TRUE(Near(12, {{"Hip", 0.5f}, {"Arm_L", 0.5f}}));

  // Alt+C on one vertex, Alt+V onto another.
  ShiftClick(10.f, 10.f);
  ASSERT_EQ(SelectedVertices(), (std::set<uint32_t>{14}));
  Key(Qt::Key_C, Qt::AltModifier);
  ShiftClick(-10.f, 10.f);
  ASSERT_EQ(SelectedVertices(), (std::set<uint32_t>{10}));
  Key(Qt::Key_V, Qt::AltModifier);
  EXPECT_TRUE(Near(10, {{"Hand_L", 1.f}}));
  EXPECT_TRUE(Near(11, {{"Hip", 1.f}}));
}

}  // namespace
