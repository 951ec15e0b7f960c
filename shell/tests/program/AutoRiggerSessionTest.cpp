// The auto-rigger set-up in the running program: a document holding a body mesh and no skeleton
// opens in the rigging context; the mesh is clicked, the Rig Atelier's "Auto Rig" button opens the
// "AUTO RIG" window over a new "Default character", and hot points are dragged from the window's
// drag button into the view with the mouse. While a drag moves, one hot point follows the cursor
// on the plane facing the camera; on release it settles midway between the first and the last
// surface of the mesh under the cursor (through the torso, through both legs), or on the plane
// z = 0 beside the mesh. Each drop is one undo step named after the tool. The window and the hot
// points over the mesh are the goldens.
#include "shell/tests/program/UserSession.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/services/LogProgressManager.h"
#include "autorig/ActionAutoRigger.h"
#include "autorig/ActionHotPoint.h"
#include "autorig/AutoRiggerDialog.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/HierarchyTree.h"
#include "rig/SkeletonDialog.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/SpinnerDialog.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// A closed box from `low` to `high` appended to the mesh arrays, its faces facing out.
void AddBox(const Vec3f& low, const Vec3f& high, std::vector<Vec4f>& vertices, std::vector<uint32_t>& corners,
            std::vector<Vec4f>& normals, std::vector<uint32_t>& normalCorners,
            std::vector<CPolygon>& polygons) {
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  for (int i = 0; i < 8; ++i)
    vertices.emplace_back(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z, 1.f);
  struct Face {
    uint32_t v[4];
    Vec4f n;
  };
  const Face faces[6] = {
      {{0, 4, 6, 2}, Vec4f(-1.f, 0.f, 0.f, 0.f)}, {{1, 3, 7, 5}, Vec4f(1.f, 0.f, 0.f, 0.f)},
      {{0, 1, 5, 4}, Vec4f(0.f, -1.f, 0.f, 0.f)}, {{2, 6, 7, 3}, Vec4f(0.f, 1.f, 0.f, 0.f)},
      {{0, 2, 3, 1}, Vec4f(0.f, 0.f, -1.f, 0.f)}, {{4, 5, 7, 6}, Vec4f(0.f, 0.f, 1.f, 0.f)},
  };
  for (const Face& face : faces) {
    CPolygon polygon;
    const uint32_t normal = static_cast<uint32_t>(normals.size());
    normals.push_back(face.n);
    for (uint32_t v : face.v) {
      polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(base + v);
      normalCorners.push_back(normal);
    }
    polygons.push_back(polygon);
  }
}

class AutoRiggerSession : public UserSession {
 protected:
  // A small body grid keeps the generation quick under the sanitizers.
  void SetUp() override {
    UserSession::SetUp();
    CActionAutoRigger::SetBodyVoxelBudget(300000);
  }
  // The distance binding: quick on small meshes; the voxel binding has its own tests.
  void UseDistanceBinding() {
    Edit([] {
      SetMemberValue(CSkinWorkshopPreferences::Find(), CSkinWorkshopPreferences::__RigidSkinningAlgorithm, 0);
    });
  }
  void TearDown() override {
    CActionAutoRigger::SetBodyVoxelBudget(0);
    UserSession::TearDown();
  }
  static CAutoRiggerDialog* AutoRig() {
    return dynamic_cast<CAutoRiggerDialog*>(CDialogManager::Get()->FindDialog(&CAutoRiggerDialog::DialogReg));
  }
  static CSkeletonDialog* Atelier() {
    return dynamic_cast<CSkeletonDialog*>(CDialogManager::Get()->FindDialog(&CSkeletonDialog::DialogReg));
  }
  std::vector<CHotPoint*> HotPoints() const {
    std::vector<CHotPoint*> found;
    for (CDataObject* child : Scene()->GetChildren())
      if (child->IsKindOf(CHotPoint::ClassReg())) found.push_back(static_cast<CHotPoint*>(child));
    return found;
  }
  // A mesh `name` of closed boxes (low and high corners) directly under the scene, the written
  // character erased, and the camera standing back at `camera` on the z axis, looking down -z.
  CMesh* AddBoxes(const QString& name, const std::vector<std::pair<Vec3f, Vec3f>>& boxes,
                  const Vec3f& camera) {
    CMesh* body = nullptr;
    Edit([&] {
      if (CObject3D* walker = Find(QStringLiteral("Walker"))) walker->Erase();
      body = CMesh::Create_();
      body->SetName(CAtom(name));
      body->SetParent(Scene());
      std::vector<Vec4f> vertices, normals;
      std::vector<uint32_t> corners, normalCorners;
      std::vector<CPolygon> polygons;
      for (const auto& box : boxes)
        AddBox(box.first, box.second, vertices, corners, normals, normalCorners, polygons);
      SetMemberValue(body, CMesh::__VertexArray, vertices);
      SetMemberValue(body, CMesh::__VertexIArray, corners);
      SetMemberValue(body, CMesh::__NormalArray, normals);
      SetMemberValue(body, CMesh::__NormalIArray, normalCorners);
      SetMemberValue(body, CMesh::__PolygonArray, polygons);
      CCameraBase* view = Scene()->GetCameraList()[0];
      SetMemberValue(view, CObject3D::__LTM, glm::translate(Mat4f(1.f), camera));
      SetMemberValue(view, CCameraBase::___targetDistance, camera.z);
    });
    return body;
  }
  // The body without a skeleton: a torso from z = -3 to 7 above two legs standing one behind the
  // other (z from -12 to -4 and from 4 to 16), as a figure seen from its side. The whole figure in
  // sight: the camera stands back, level with the torso's foot.
  CMesh* AddBody() {
    return AddBoxes(QStringLiteral("Body"),
                    {{Vec3f(-6.f, 20.f, -3.f), Vec3f(6.f, 40.f, 7.f)},
                     {Vec3f(-3.f, 0.f, -12.f), Vec3f(3.f, 18.f, -4.f)},
                     {Vec3f(-3.f, 0.f, 4.f), Vec3f(3.f, 18.f, 16.f)}},
                    Vec3f(0.f, 20.f, 250.f));
  }
  // A standing figure of boxes that touch without overlapping, facing +z: legs, feet ahead of
  // them, a torso, a head and arms held out along x.
  CMesh* AddStandingBody() {
    std::vector<std::pair<Vec3f, Vec3f>> boxes;
    for (float side : {-1.f, 1.f}) {
      boxes.push_back(
          {Vec3f(side < 0.f ? -12.f : 2.f, 0.f, -6.f), Vec3f(side < 0.f ? -2.f : 12.f, 90.f, 6.f)});
      boxes.push_back(
          {Vec3f(side < 0.f ? -12.f : 2.f, 0.f, 6.f), Vec3f(side < 0.f ? -2.f : 12.f, 8.f, 22.f)});
      boxes.push_back(
          {Vec3f(side < 0.f ? -70.f : 14.f, 132.f, -5.f), Vec3f(side < 0.f ? -14.f : 70.f, 142.f, 5.f)});
    }
    boxes.push_back({Vec3f(-14.f, 90.f, -9.f), Vec3f(14.f, 145.f, 9.f)});
    boxes.push_back({Vec3f(-9.f, 145.f, -9.f), Vec3f(9.f, 175.f, 9.f)});
    return AddBoxes(QStringLiteral("Figure"), boxes, Vec3f(0.f, 90.f, 480.f));
  }
  static std::map<QString, CJoint*> JointsOf(const CCharacter* character) {
    std::vector<CJoint*> joints;
    character->GetChildrenOfKindRec(joints);
    std::map<QString, CJoint*> named;
    for (CJoint* joint : joints) named[joint->GetName().GetName()] = joint;
    return named;
  }
  static bool HotPointToolIsActive() {
    const CInteractiveUserAction* tool = CUserActionManager::Get()->GetActiveTool();
    return tool && &tool->GetActionInfo() == &CActionHotPoint::ActionInfo;
  }
  static QString ButtonText(CAutoRiggerDialog* dialog) {
    QString text;
    dialog->GetDragButton()->GetText(text);
    return text;
  }
  // A press on the drag button, moves into the view and a release at `to`; `during` runs after
  // the last move, before the release.
  void DropHotPoint(CAutoRiggerDialog* dialog, QPoint to, const std::function<void()>& during = {}) {
    const QPoint from = Centre(dialog->GetDragButton()->GetWindowRect());
    Move(from, Qt::NoButton);
    Press(Qt::LeftButton, from);
    for (int i = 1; i <= 4; ++i) {
      Move(from + (to - from) * i / 4, Qt::LeftButton);
      Wait(1);
    }
    if (during) during();
    Release(Qt::LeftButton, to);
    Wait(10);
  }
};

TEST_F(AutoRiggerSession, HotPointsAreDraggedFromTheAutoRigWindowIntoTheMesh) {
  ASSERT_NE(Open(WriteCharacterDocument("body.pom", 0)), nullptr);
  CMesh* body = AddBody();
  ASSERT_NE(body, nullptr);
  Frame();
  Click(OnScreen(Vec3f(0.f, 30.f, 7.f)));
  ASSERT_EQ(Selected(), "Body");
  Frame();

  // The Rig Atelier's "Auto Rig" button opens the window over a new default character.
  CSkeletonDialog* atelier = Atelier();
  ASSERT_NE(atelier, nullptr);
  CRenderButtonStampBox* autoRig = atelier->GetButton(CSkeletonDialog::AutoRigButton);
  Frame();
  ASSERT_FALSE(autoRig->IsDisabled());
  Click(Centre(autoRig->GetWindowRect()));
  Frame();
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->GetCharacterToAutoRig(), nullptr);
  EXPECT_EQ(state->GetCharacterToAutoRig()->GetName().GetName(), QStringLiteral("Default character"));
  ASSERT_EQ(state->GetMeshToAutoRigArray().GetCount(), 1u);
  EXPECT_EQ(state->GetMeshToAutoRigArray().GetAt(0), body);
  CAutoRiggerDialog* dialog = AutoRig();
  ASSERT_NE(dialog, nullptr) << "the auto-rigger window opens with the state";
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Pelvis"));
  Frame();
  EXPECT_TRUE(autoRig->IsDisabled()) << "not offered again while open";

  // Through the torso: midway between its front (z = 7) and its back (z = -3). While the drag
  // moves, one hot point follows the cursor on the plane z = 0 and the button still reads
  // "Pelvis".
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t lines = log.size();
  const QPoint torso = OnScreen(Vec3f(4.f, 30.f, 2.f));
  DropHotPoint(dialog, torso, [&] {
    ASSERT_TRUE(HotPointToolIsActive());
    const std::vector<CHotPoint*> following = HotPoints();
    ASSERT_EQ(following.size(), 1u);
    EXPECT_NEAR(following[0]->GetLTM()[3].z, 0.f, 1e-3f);
    EXPECT_EQ(ButtonText(dialog), QStringLiteral("Pelvis"));
  });
  EXPECT_FALSE(HotPointToolIsActive());
  std::vector<CHotPoint*> placed = HotPoints();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->GetName().GetName(), QStringLiteral("Hotpoint_Pelvis"));
  EXPECT_FLOAT_EQ(placed[0]->GetHotPointSize(), 1.f);
  EXPECT_NEAR(placed[0]->GetLTM()[3].z, 2.f, 0.05f);
  EXPECT_LE((OnScreen(Vec3f(placed[0]->GetLTM()[3])) - torso).manhattanLength(), 2);
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("HotPoint "))) << log.back().toStdString();
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Neck"));

  // One undo takes the drop back; redo brings it again.
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_TRUE(HotPoints().empty());
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Pelvis"));
  CUndoRedoManager::Get()->Redo(Document());
  Frame();
  ASSERT_EQ(HotPoints().size(), 1u);
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Neck"));

  // Through both legs: the first surface (z = 16) and the fourth (z = -12), not the second.
  const QPoint legs = OnScreen(Vec3f(-1.f, 9.f, 2.f));
  DropHotPoint(dialog, legs);
  placed = HotPoints();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[1]->GetName().GetName(), QStringLiteral("Hotpoint_Neck"));
  EXPECT_NEAR(placed[1]->GetLTM()[3].z, 2.f, 0.05f);

  // Beside the mesh: on the plane z = 0 facing the camera.
  const QPoint beside = OnScreen(Vec3f(20.f, 12.f, 0.f));
  DropHotPoint(dialog, beside);
  placed = HotPoints();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_NEAR(placed[2]->GetLTM()[3].z, 0.f, 1e-3f);
  EXPECT_LE((OnScreen(Vec3f(placed[2]->GetLTM()[3])) - beside).manhattanLength(), 2);

  // Shoulder, then the wrist (drawn smaller), then a finger tip (smaller still) once one finger
  // is asked for.
  DropHotPoint(dialog, OnScreen(Vec3f(-5.f, 38.f, 2.f)), [&] {
    EXPECT_EQ(ButtonText(dialog), QStringLiteral("Shoulder")) << "while the fourth moves";
  });
  DropHotPoint(dialog, OnScreen(Vec3f(-14.f, 30.f, 0.f)));
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Hotpoint set up done!"));
  dialog->GetFingersCombo()->SetSel(2);
  Frame();
  EXPECT_EQ(state->GetFingerNumber(), 2u);
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Thumb Tip"));
  DropHotPoint(dialog, OnScreen(Vec3f(-18.f, 26.f, 0.f)));
  placed = HotPoints();
  ASSERT_EQ(placed.size(), 6u);
  EXPECT_FLOAT_EQ(placed[4]->GetHotPointSize(), 0.7f);
  EXPECT_FLOAT_EQ(placed[5]->GetHotPointSize(), 0.25f);
  EXPECT_EQ(placed[5]->GetName().GetName(), QStringLiteral("Hotpoint_Thumb Tip"));
  EXPECT_EQ(state->GetHotPointArray().GetCount(), 6u);

  // The window moved aside, so that the view shows every hot point.
  const QRectangle opened = dialog->GetWindowRect();
  dialog->MoveWindow(20, 40);
  const QImage frame = Frame();
  const QPoint a = OnScreen(Vec3f(-26.f, 44.f, 0.f)), b = OnScreen(Vec3f(26.f, -2.f, 0.f));
  EXPECT_GT(opened.left, 20) << "the window opens centred on the host";
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(QRect(a, b).normalized()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AutoRigHotPoints.png")));
  const QRectangle window = dialog->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(QRect(window.left, window.top, window.right - window.left + 1,
                                              window.bottom - window.top + 1)),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AutoRigWindow.png")));

  // The window's close button erases the state with its hot points; undo brings all back.
  dialog->OnMenuButtonClicked(CAutoRiggerDialog::CloseButtonId);
  Frame();
  EXPECT_EQ(CAutoRiggerDialogManager::Get(), nullptr);
  EXPECT_TRUE(HotPoints().empty());
  EXPECT_EQ(AutoRig(), nullptr);
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_EQ(HotPoints().size(), 6u);
  EXPECT_NE(AutoRig(), nullptr);
}

TEST_F(AutoRiggerSession, ADropLandsOnASinglePolygonSnapsToTheMiddleAndMeetsTheAxisPlaneFacingTheCamera) {
  ASSERT_NE(Open(WriteCharacterDocument("placement.pom", 0)), nullptr);
  CMesh* body = AddBody();
  ASSERT_NE(body, nullptr);
  // A card of one polygon beside the torso, facing the camera at z = 5.
  Edit([&] {
    CMesh* card = CMesh::Create_();
    card->SetName(CAtom(QStringLiteral("Card")));
    card->SetParent(Scene());
    const std::vector<Vec4f> vertices = {Vec4f(15.f, 20.f, 5.f, 1.f), Vec4f(35.f, 20.f, 5.f, 1.f),
                                         Vec4f(35.f, 40.f, 5.f, 1.f), Vec4f(15.f, 40.f, 5.f, 1.f)};
    CPolygon polygon;
    polygon.IndexArray = {0, 1, 2, 3};
    SetMemberValue(card, CMesh::__VertexArray, vertices);
    SetMemberValue(card, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 2, 3});
    SetMemberValue(card, CMesh::__NormalArray, std::vector<Vec4f>{Vec4f(0.f, 0.f, 1.f, 0.f)});
    SetMemberValue(card, CMesh::__NormalIArray, std::vector<uint32_t>{0, 0, 0, 0});
    SetMemberValue(card, CMesh::__PolygonArray, std::vector<CPolygon>{polygon});
  });
  Frame();
  Click(OnScreen(Vec3f(0.f, 30.f, 7.f)));
  ASSERT_EQ(Selected(), "Body");
  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  Frame();
  CAutoRiggerDialog* dialog = AutoRig();
  ASSERT_NE(dialog, nullptr);
  dialog->MoveWindow(_host->width() - dialog->GetWindowRect().Width() - 8, 40);
  Frame();
  auto last = [&] { return Vec3f(HotPoints().back()->GetLTM()[3]); };

  // One polygon: on it.
  DropHotPoint(dialog, OnScreen(Vec3f(25.f, 30.f, 5.f)));
  ASSERT_EQ(HotPoints().size(), 1u);
  EXPECT_LE(glm::length(last() - Vec3f(25.f, 30.f, 5.f)), 0.3f);
  // Its glyph is picked anywhere inside its disk (radius 10 at size 1), the card just outside.
  Click(OnScreen(last() + Vec3f(6.f, -6.f, 0.f)));
  EXPECT_EQ(Selected(), "Hotpoint_Pelvis");
  Click(OnScreen(last() + Vec3f(0.f, 7.5f, 0.f)));
  EXPECT_EQ(Selected(), "Hotpoint_Pelvis");
  Click(OnScreen(last() + Vec3f(8.f, 8.f, 0.f)));
  EXPECT_EQ(Selected(), "Card");
  Frame();

  // After an X-plane snap in the Spinner, a drop through the torso off its middle lands on x = 0,
  // still halfway through.
  // The last snap, as the moves before the release leave it: the X plane.
  DropHotPoint(dialog, OnScreen(Vec3f(4.f, 30.f, 2.f)), [] { CSpinnerDialog::_snappingToAxis = 8; });
  CSpinnerDialog::_snappingToAxis = 0;
  ASSERT_EQ(HotPoints().size(), 2u);
  EXPECT_EQ(last().x, 0.f);
  EXPECT_NEAR(last().z, 2.f, 0.05f);
  EXPECT_NEAR(last().y, 30.f, 0.3f);

  // Looking down the Y axis from above, beside the mesh: on the plane y = 0 under the cursor.
  Edit([&] {
    CCameraBase* view = Scene()->GetCameraList()[0];
    SetMemberValue(view, CObject3D::__LTM,
                   glm::rotate(glm::translate(Mat4f(1.f), Vec3f(0.f, 250.f, 0.f)), -glm::half_pi<float>(),
                               Vec3f(1.f, 0.f, 0.f)));
  });
  Frame();
  const Vec3f floor(-40.f, 0.f, 30.f);
  DropHotPoint(dialog, OnScreen(floor));
  ASSERT_EQ(HotPoints().size(), 3u);
  EXPECT_NEAR(last().y, 0.f, 1e-3f);
  EXPECT_LE(glm::length(last() - floor), 0.5f);
}

TEST_F(AutoRiggerSession, TheWindowFollowsTheFingersChoiceRunsTheStepsAndFollowsTheContext) {
  ASSERT_NE(Open(WriteCharacterDocument("steps.pom", 0)), nullptr);
  CMesh* body = AddBody();
  Frame();
  Click(OnScreen(Vec3f(0.f, 30.f, 7.f)));
  ASSERT_EQ(Selected(), "Body");
  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  Frame();
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  ASSERT_NE(state, nullptr);
  CAutoRiggerDialog* dialog = AutoRig();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QString(dialog->GetTitle()), QStringLiteral("AUTO RIG"));
  CRenderTextAutoRiggerDragButton* button = dialog->GetDragButton();

  // The labels asked for: five for "None" and "Auto", then the finger tips.
  struct Case {
    int fingers;
    int expected;
    const char* last;
  };
  const Case cases[] = {{0, 5, "Wrist"}, {1, 5, "Wrist"}, {4, 8, "Middle Tip"}, {8, 12, "Finger_7 Tip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fingers);
    dialog->GetFingersCombo()->SetSel(c.fingers);
    EXPECT_EQ(state->GetFingerNumber(), uint32_t(c.fingers));
    EXPECT_EQ(button->GetExpectedCount(), c.expected);
    EXPECT_STREQ(CRenderTextAutoRiggerDragButton::Labels[c.expected - 1], c.last);
  }

  // Five fingers with all ten hot points placed, then "None": the five tips go, the last first.
  dialog->GetFingersCombo()->SetSel(6);
  for (int i = 0; i < 10; ++i) DropHotPoint(dialog, OnScreen(Vec3f(-20.f + 4.f * float(i), 45.f, 0.f)));
  ASSERT_EQ(HotPoints().size(), 10u);
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Hotpoint set up done!"));
  const std::vector<CHotPoint*> ten = HotPoints();
  dialog->GetFingersCombo()->SetSel(0);
  Frame();
  ASSERT_EQ(HotPoints().size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(HotPoints()[i], ten[i]);
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Hotpoint set up done!"));

  // The spine choice "1" stores 1; "Auto" fingers make the third parameter of the first step true.
  dialog->GetSpineCombo()->SetSel(0);
  EXPECT_EQ(state->GetSpineNumber(), 1u);
  dialog->GetFingersCombo()->SetSel(1);
  dialog->GetTypeCombo()->SetSel(1);
  Frame();
  UseDistanceBinding();
  // The hot points lie beside the body here: the generation still ends with finite joints, named
  // in the Unity style with one spine joint, and erases the hot points.
  ASSERT_FALSE(dialog->GetFirstStepButton()->IsDisabled());
  Click(Centre(dialog->GetFirstStepButton()->GetWindowRect()));
  Frame();
  CCharacter* character = state->GetCharacterToAutoRig();
  std::vector<CJoint*> made;
  character->GetChildrenOfKindRec(made);
  ASSERT_GE(made.size(), 13u);
  QStringList names;
  for (CJoint* joint : made) {
    names << joint->GetName().GetName();
    Mat4f matrix(1.f);
    joint->GetBindPoseOrBuildPoseCTM(matrix);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(std::isfinite(matrix[c][r])) << joint->GetName().GetName().toStdString();
  }
  EXPECT_TRUE(names.contains(QStringLiteral("Hips")));
  EXPECT_TRUE(names.contains(QStringLiteral("UpperChest")));
  EXPECT_FALSE(names.contains(QStringLiteral("Chest")));
  EXPECT_TRUE(HotPoints().empty());

  // Animation context: the window closes, the state stays; back in rigging it shows again.
  Edit([&] { SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1)); });
  Frame();
  EXPECT_EQ(AutoRig(), nullptr);
  EXPECT_NE(CAutoRiggerDialogManager::Get(), nullptr);
  Edit([&] { SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(0)); });
  Frame();
  dialog = AutoRig();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSpineCombo()->GetSel(), 0);
  EXPECT_EQ(dialog->GetTypeCombo()->GetSel(), 1);

  // The first step made a joint: the second step skips the generation, runs the second stage
  // (which has only the root to bind to, and says so) and closes the auto-rigger with its hot
  // points.
  ASSERT_FALSE(state->GetCharacterToAutoRig()->GetJointArray().IsEmpty());
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t before = log.size();
  dialog->OnMenuButtonClicked(CAutoRiggerDialog::SecondStepId);
  Frame();
  ASSERT_GE(log.size(), before + 2);
  EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("AutoRigger2AfterPopUp ")))
      << log[log.size() - 2].toStdString();
  EXPECT_EQ(log.back(), QStringLiteral("CloseAutoRiggerDialog\n"));
  const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& message) {
    return message.startsWith(QStringLiteral("Full rig & skin generated in "));
  }));
  EXPECT_EQ(CAutoRiggerDialogManager::Get(), nullptr);
  EXPECT_TRUE(HotPoints().empty());
  EXPECT_EQ(AutoRig(), nullptr);
  (void)body;
}

TEST_F(AutoRiggerSession, TheFirstStepBuildsANamedHalfSkeletonFromTheDroppedHotPoints) {
  ASSERT_NE(Open(WriteCharacterDocument("figure.pom", 0)), nullptr);
  CMesh* figure = AddStandingBody();
  ASSERT_NE(figure, nullptr);
  Frame();
  Click(OnScreen(Vec3f(0.f, 120.f, 9.f)));
  ASSERT_EQ(Selected(), "Figure");
  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  Frame();
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  CAutoRiggerDialog* dialog = AutoRig();
  ASSERT_TRUE(state && dialog);
  // The window aside, over the figure's left (the generated side is its right, on screen left).
  const QRectangle opened = dialog->GetWindowRect();
  dialog->MoveWindow(_host->width() - opened.Width() - 8, _host->height() - opened.Height() - 8);
  dialog->GetFingersCombo()->SetSel(0);  // "None"
  dialog->GetSpineCombo()->SetSel(1);    // two spine joints
  Frame();

  // Pelvis, neck, ankle, shoulder and wrist, each dropped through the figure: they settle
  // midway between its front and back, at z = 0.
  const Vec3f places[5] = {Vec3f(0.f, 100.f, 0.f), Vec3f(0.f, 150.f, 0.f), Vec3f(-7.f, 14.f, 0.f),
                           Vec3f(-22.f, 137.f, 0.f), Vec3f(-62.f, 137.f, 0.f)};
  for (const Vec3f& place : places) DropHotPoint(dialog, OnScreen(place));
  ASSERT_EQ(state->GetHotPointArray().GetCount(), 5u);
  EXPECT_EQ(ButtonText(dialog), QStringLiteral("Hotpoint set up done!"));
  for (size_t i = 0; i < 5; ++i) {
    const Vec3f at(state->GetHotPointArray().GetAt(i)->GetLTM()[3]);
    EXPECT_LE(glm::length(at - places[i]), 1.f) << i;
  }

  // The first step from its button: one undo step, a message with the time taken.
  UseDistanceBinding();
  CCharacter* character = state->GetCharacterToAutoRig();
  ASSERT_FALSE(dialog->GetFirstStepButton()->IsDisabled());
  Click(Centre(dialog->GetFirstStepButton()->GetWindowRect()));
  const QImage frame = Frame();
  bool reported = false;
  for (const QString& line : CLogProgressManager::Get()->GetMessages())
    reported = reported || line.contains(QStringLiteral("Half skeleton generated in"));
  EXPECT_TRUE(reported);
  std::map<QString, CJoint*> joints = JointsOf(character);
  const QStringList expected = {"root",    "pelvis",     "spine_01",   "spine_02",   "neck_01",
                                "head",    "clavicle_R", "upperArm_R", "lowerArm_R", "hand_R",
                                "thigh_R", "calf_R",     "foot_R",     "ball_R"};
  EXPECT_EQ(joints.size(), size_t(expected.size()));
  for (const QString& name : expected) ASSERT_EQ(joints.count(name), 1u) << name.toStdString();
  auto at = [&](const char* name) {
    Mat4f matrix(1.f);
    joints[QString::fromLatin1(name)]->GetBindPoseOrBuildPoseCTM(matrix);
    return Vec3f(matrix[3]);
  };
  const Vec3f shoulder(state->GetHotPointArray().IsEmpty() ? places[3] : places[3]);
  EXPECT_LE(glm::length(at("upperArm_R") - places[3]), 1.f);
  EXPECT_LE(glm::length(at("hand_R") - places[4]), 1.f);
  EXPECT_NEAR(at("lowerArm_R").x, -42.f, 3.f);
  EXPECT_NEAR(at("pelvis").x, 0.f, 1e-4f);
  EXPECT_TRUE(state->GetHotPointArray().IsEmpty()) << "the first step erases the hot points";
  EXPECT_TRUE(HotPoints().empty());
  (void)shoulder;

  // The view draws the new joints; the Tree lists them under the character.
  for (const char* name : {"hand_R", "lowerArm_R", "upperArm_R"})
    EXPECT_TRUE(ColourNear(frame, OnScreen(at(name)), JointColour, 6)) << name;
  CHierarchyDialog* tree = CHierarchyDialog::FindOpen();
  ASSERT_NE(tree, nullptr);
  tree->GetTree()->Focus(joints["hand_R"]);
  Frame();
  Frame();
  EXPECT_LT(tree->GetTree()->RowOf(joints["hand_R"]), tree->GetTree()->GetEntries().size());
  EXPECT_LT(tree->GetTree()->RowOf(joints["lowerArm_R"]), tree->GetTree()->GetEntries().size());

  // One undo takes the whole skeleton back and brings the hot points again.
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_TRUE(JointsOf(character).empty());
  EXPECT_EQ(state->GetHotPointArray().GetCount(), 5u);
  EXPECT_EQ(figure->GetParent(), Scene());
}

}  // namespace
