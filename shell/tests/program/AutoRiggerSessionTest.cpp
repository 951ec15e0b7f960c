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
#include "app/services/LogProgressManager.h"
#include "autorig/ActionHotPoint.h"
#include "autorig/AutoRiggerDialog.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/SkeletonDialog.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <vector>

// A stand-in for the first generation step, which the window runs by its registered name: it
// records what it was asked for and makes one joint under the character to rig.
struct GenerationCalls {
  std::vector<std::vector<int>> first;
  bool firstFails = false;
};
GenerationCalls& Calls() {
  static GenerationCalls calls;
  return calls;
}
class CActionAutoRiggerStandIn : public CUserAction {
  POM_USER_ACTION(CActionAutoRiggerStandIn)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override {
    int type = -1, spine = -1, phalanges = -1;
    bool fingers = false, checking = false;
    params.ReadParams(5, new CReadParameterDirect<int>(&type), new CReadParameterDirect<int>(&spine),
                      new CReadParameterDirect<bool>(&fingers), new CReadParameterDirect<int>(&phalanges),
                      new CReadParameterDirect<bool>(&checking));
    Calls().first.push_back({type, spine, fingers ? 1 : 0, phalanges, checking ? 1 : 0});
    if (results) *results = new CParamList(1, new CParameterDirect<bool>(Calls().firstFails));
    if (Calls().firstFails) return;
    if (CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get()) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("root")));
      joint->SetParent(state->GetCharacterToAutoRig());
    }
  }
};
CUserActionInfo<CActionAutoRiggerStandIn> CActionAutoRiggerStandIn::ActionInfo("CActionAutoRigger", 0);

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
  // The body without a skeleton: a torso from z = -3 to 7 above two legs standing one behind the
  // other (z from -12 to -4 and from 4 to 16), as a figure seen from its side.
  CMesh* AddBody() {
    CMesh* body = nullptr;
    Edit([&] {
      if (CObject3D* walker = Find(QStringLiteral("Walker"))) walker->Erase();
      body = CMesh::Create_();
      body->SetName(CAtom(QStringLiteral("Body")));
      body->SetParent(Scene());
      std::vector<Vec4f> vertices, normals;
      std::vector<uint32_t> corners, normalCorners;
      std::vector<CPolygon> polygons;
      AddBox(Vec3f(-6.f, 20.f, -3.f), Vec3f(6.f, 40.f, 7.f), vertices, corners, normals, normalCorners,
             polygons);
      AddBox(Vec3f(-3.f, 0.f, -12.f), Vec3f(3.f, 18.f, -4.f), vertices, corners, normals, normalCorners,
             polygons);
      AddBox(Vec3f(-3.f, 0.f, 4.f), Vec3f(3.f, 18.f, 16.f), vertices, corners, normals, normalCorners,
             polygons);
      SetMemberValue(body, CMesh::__VertexArray, vertices);
      SetMemberValue(body, CMesh::__VertexIArray, corners);
      SetMemberValue(body, CMesh::__NormalArray, normals);
      SetMemberValue(body, CMesh::__NormalIArray, normalCorners);
      SetMemberValue(body, CMesh::__PolygonArray, polygons);
      // The whole figure in sight: the camera stands back, level with the torso's foot.
      CCameraBase* camera = Scene()->GetCameraList()[0];
      SetMemberValue(camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 20.f, 250.f)));
      SetMemberValue(camera, CCameraBase::___targetDistance, 250.f);
    });
    return body;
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
  DropHotPoint(dialog, OnScreen(Vec3f(-5.f, 38.f, 2.f)));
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
  Calls() = GenerationCalls();
  ASSERT_FALSE(dialog->GetFirstStepButton()->IsDisabled());
  Click(Centre(dialog->GetFirstStepButton()->GetWindowRect()));
  Frame();
  ASSERT_EQ(Calls().first.size(), 1u);
  EXPECT_EQ(Calls().first[0], (std::vector<int>{1, 1, 1, 3, 1}));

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
  Calls() = GenerationCalls();
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t before = log.size();
  dialog->OnMenuButtonClicked(CAutoRiggerDialog::SecondStepId);
  Frame();
  EXPECT_TRUE(Calls().first.empty());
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

}  // namespace
