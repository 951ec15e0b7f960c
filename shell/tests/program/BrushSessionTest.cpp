// The weight brush in the running program: the user opens a skinned character, picks a joint of the
// skin workshop's list, switches the brush on with its key, strokes over the body with the mouse
// and sees the joint's weight where the brush passed; one Undo takes the whole stroke back. The
// brush's size follows a resize drag while the resize keys are held, and the pointer comes back.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"
#include "views/ActionPaint.h"
#include "views/PainterDialog.h"

#include <QCursor>

#include <gtest/gtest.h>

namespace {

class BrushSession : public UserSession {
 protected:
  // A triangle facing the camera under the character, every vertex wholly on the hip; the workshop
  // lists the hip and the second joint and the user clicks the second joint.
  void BuildSkinnedBody() {
    ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
    CObject3D* hip = Find(JointNames.at(0));
    auto* second = dynamic_cast<CJoint*>(Find(JointNames.at(1)));
    ASSERT_NE(hip, nullptr);
    ASSERT_NE(second, nullptr);
    _walker = CCharacter::FindCharacter(hip);
    ASSERT_NE(_walker, nullptr);
    ASSERT_TRUE(_walker->GetJointIndex(static_cast<CJoint*>(hip), _hipIndex));
    ASSERT_TRUE(_walker->GetJointIndex(second, _secondIndex));
    Edit([&] {
      _body = CMesh::Create_();
      _body->SetName(CAtom(QStringLiteral("Body")));
      _body->SetParent(_walker);
      SetMemberValue(_body, CMesh::__VertexArray,
                     std::vector<Vec4f>{Vec4f(-30, -10, 0, 1), Vec4f(30, -10, 0, 1), Vec4f(0, 40, 0, 1)});
      SetMemberValue(_body, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 2});
      CPolygon triangle;
      triangle.IndexArray = {0, 1, 2};
      SetMemberValue(_body, CMesh::__PolygonArray, std::vector<CPolygon>{triangle});
      _body->SetSkinned(true);
      CVertexWeightArray onHip;
      onHip.WeightArray = {CVertexWeight(_hipIndex, 1.f)};
      SetMemberValue(_body, CMesh::__SkinWeightArray, std::vector<CVertexWeightArray>(3, onHip));
      SetMemberValue(_body, CMesh::__RigidSkinWeightArray, std::vector<CVertexWeightArray>(3, onHip));
      SetMemberValue(_body, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_walker));
      SetMemberValue(_walker, CCharacter::__StartMode, false);
      SetMemberValue(_walker, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
      Scene()->SetCurrentCharacter(_walker);
    });
    Frame();
    CSkinWorkshopInfo::GetInfo(Scene())->SetWeightTable({{static_cast<CJoint*>(hip)}, {second}});
    Click(ScreenOf(JointNames.at(1)));
    ASSERT_EQ(Selected(), JointNames.at(1).toStdString());
    CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackPaint, false);
    SetMemberValue(preferences, CSkinWorkshopPreferences::__BrushType, uint8_t{1});
    SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintMode, int32_t{0});
    SetMemberValue(preferences, CSkinWorkshopPreferences::__Value, 0.5f);
    SetMemberValue(preferences, CSkinWorkshopPreferences::__Strength, 1.f);
    SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.1f);
  }
  // Moves the pointer itself too: the brush reads it where the event does not say.
  void PointerTo(QPoint at, Qt::MouseButtons held) {
    QCursor::setPos(_host->mapToGlobal(at));
    Move(at, held);
    Frame();
  }
  const CInteractiveUserAction* ActiveTool() const { return CUserActionManager::Get()->GetActiveTool(); }
  QImage WindowShot(const CRenderControl* window) {
    const QImage frame = Frame();
    const QRectangle rect = window->GetWindowRect();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  static QString Golden(const char* name) {
    return QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QString::fromLatin1(name);
  }
  float SecondWeight(size_t vertex) const {
    return _body->GetSkinWeightArray()[vertex].GetWeight(_secondIndex);
  }

  CCharacter* _walker = nullptr;
  CMesh* _body = nullptr;
  uint32_t _hipIndex = 0, _secondIndex = 0;
};

TEST_F(BrushSession, AStrokeWithTheBrushKeyPaintsTheSelectedJointAndOneUndoTakesItBack) {
  BuildSkinnedBody();
  const QPoint left = OnScreen(Vec3f(-30.f, -10.f, 0.f));
  const QPoint start = left + QPoint(6, -3);
  PointerTo(start, Qt::NoButton);
  Key(Qt::Key_A);
  ASSERT_NE(ActiveTool(), nullptr);
  EXPECT_EQ(&ActiveTool()->GetActionInfo(), &CActionPaint::ActionInfo);
  EXPECT_EQ(CSkinWorkshopPreferences::Find()->GetPaintTool(), CSkinWorkshopPreferences::PaintToolWeights);
  // The painter window shows the add mode pushed and its sliders enabled.
  CPainterDialog* painter = CPainterDialog::FindOpen();
  ASSERT_NE(painter, nullptr) << "the painter window opens with the rigging windows";
  EXPECT_TRUE(painter->GetModeButton(0)->IsPushed());
  EXPECT_TRUE(pomtest::MatchesGolden(WindowShot(painter), Golden("PainterWindow.png")));

  Press(Qt::LeftButton, start);
  for (int step = 1; step <= 3; ++step) PointerTo(start + QPoint(step * 2, 0), Qt::LeftButton);
  Release(Qt::LeftButton, start + QPoint(6, 0));
  Frame();
  EXPECT_NEAR(SecondWeight(0), 0.5f, 1e-5f);
  EXPECT_NEAR(_body->GetSkinWeightArray()[0].GetWeight(_hipIndex), 0.5f, 1e-5f);
  for (size_t far : {size_t(1), size_t(2)}) EXPECT_FLOAT_EQ(SecondWeight(far), 0.f) << far;

  ASSERT_TRUE(Run("Undo"));
  Frame();
  EXPECT_FLOAT_EQ(SecondWeight(0), 0.f);
  EXPECT_FLOAT_EQ(_body->GetSkinWeightArray()[0].GetWeight(_hipIndex), 1.f);
  EXPECT_EQ(Selected(), JointNames.at(1).toStdString()) << "one undo took the stroke only";

  // The same key switches the brush off.
  Key(Qt::Key_A);
  EXPECT_EQ(ActiveTool(), nullptr);
  EXPECT_EQ(CSkinWorkshopPreferences::Find()->GetPaintTool(), CSkinWorkshopPreferences::PaintToolNone);
}

TEST_F(BrushSession, AResizeDragGrowsTheBrushAndPutsThePointerBack) {
  BuildSkinnedBody();
  const QPoint centre = InView(0, 0.5f, 0.5f);
  PointerTo(centre, Qt::NoButton);
  Key(Qt::Key_A);
  ASSERT_NE(ActiveTool(), nullptr);
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.4f);
  // The resize keys held, as their shortcut records them.
  _host->ShortcuttedResizeBrushWhilePaint(1u);
  Frame();
  Press(Qt::LeftButton, centre);
  // 100 pixels to the right in steps longer than the step distance (sqrt(225 x factor)).
  for (int x = 20; x <= 100; x += 20) Move(centre + QPoint(x, 0), Qt::LeftButton);
  Release(Qt::LeftButton, centre + QPoint(100, 0));
  _host->ShortcuttedResizeBrushWhilePaint(0u);
  Frame();
  EXPECT_NEAR(preferences->GetRadiusFactor(), std::min(0.4f * std::pow(0.995f, -100.f), 1.f), 1e-4f);
  EXPECT_NEAR(preferences->GetRadiusFactor(), 0.66f, 0.01f) << "x 1.65";
  EXPECT_EQ(_host->mapFromGlobal(QCursor::pos()), centre) << "the pointer went back where resizing began";
  // Never above 1.
  _host->ShortcuttedResizeBrushWhilePaint(1u);
  Press(Qt::LeftButton, centre);
  for (int x = 20; x <= 200; x += 20) Move(centre + QPoint(x, 0), Qt::LeftButton);
  Release(Qt::LeftButton, centre + QPoint(200, 0));
  _host->ShortcuttedResizeBrushWhilePaint(0u);
  EXPECT_FLOAT_EQ(preferences->GetRadiusFactor(), 1.f);
  Key(Qt::Key_A);
}

}  // namespace
