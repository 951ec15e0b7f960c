// The auto-rigger's second step in the running program: a character carrying the half skeleton and
// skin of a first step, whose rigid and smooth weights the artist both edited, is open in the
// auto-rigger; the window's second-step button asks "RIGID AND SMOOTH MODIFIED", the auto-rigger
// closes, and a click on "Smooth" completes the rig: the left side mirrored, IK on both arms and
// reverse feet on both legs, in one undo step. The question window is the golden.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "autorig/AutoRigger2.h"
#include "autorig/AutoRiggerDialog.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/MustSmoothAgainMeshesDialog.h"
#include "autorig/tests/HalfBiped.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class AutoRigger2Session : public UserSession {
 protected:
  static CAutoRiggerDialog* AutoRig() {
    return dynamic_cast<CAutoRiggerDialog*>(CDialogManager::Get()->FindDialog(&CAutoRiggerDialog::DialogReg));
  }
  static CMustSmoothAgainMeshesDialog* Question() {
    CRenderControl* root = CHostServices::GetMainRoot();
    if (!root) return nullptr;
    for (CRenderControl* child : root->GetChildren())
      if (auto* dialog = dynamic_cast<CMustSmoothAgainMeshesDialog*>(child)) return dialog;
    return nullptr;
  }
  // The IK arms and reverse feet, as "kind chain-root chain-end", sorted.
  static std::vector<std::string> Chains(const CCharacter* character) {
    std::vector<std::string> chains;
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i) {
      auto* ik = dynamic_cast<CControllerIK*>(controllers.GetAt(i));
      if (!ik) continue;
      const char* kind = dynamic_cast<CControllerReverseFoot*>(ik) ? "foot " : "ik ";
      const CObject3D* root = ik->GetChainRootObject();
      const CObject3D* end = ik->GetChainEndObject();
      chains.push_back(kind + (root ? root->GetName().GetName().toStdString() : "?") + " " +
                       (end ? end->GetName().GetName().toStdString() : "?"));
    }
    std::sort(chains.begin(), chains.end());
    return chains;
  }
};

TEST_F(AutoRigger2Session, TheSecondStepAsksWhichWeightsToMirrorAndCompletesTheRig) {
  ASSERT_NE(Open(WriteCharacterDocument("rig2.pom", 0)), nullptr);
  CCharacter* hero = nullptr;
  CMesh* body = nullptr;
  CMesh* arms = nullptr;
  Edit([&] {
    if (CObject3D* walker = Find(QStringLiteral("Walker"))) walker->Erase();
    hero = CCharacter::Create_();
    hero->SetName(CAtom(QStringLiteral("Hero")));
    hero->SetParent(Scene());
    halfbiped::BuildSkeleton(hero);
    body = halfbiped::MakeBody(Scene());
    arms = halfbiped::MakeArms(Scene());
    SetMemberValue(hero, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    Scene()->SetCurrentCharacter(hero);
    CCameraBase* camera = Scene()->GetCameraList()[0];
    SetMemberValue(camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 90.f, 400.f)));
    SetMemberValue(camera, CCameraBase::___targetDistance, 400.f);
  });
  // The first step's binding, then the artist's edits of both weight versions.
  Edit([&] { halfbiped::Bind(hero, {body, arms}); });
  Edit([&] { halfbiped::ClearEditedFlags(hero); });
  ASSERT_FALSE(CActionAutoRigger2::IsRigidModified(hero));
  ASSERT_FALSE(CActionAutoRigger2::IsSmoothModified(hero));
  Edit([&] {
    CArrayAccessor<CVertexWeightArray> rigid(arms, CMesh::__RigidSkinWeightArray);
    rigid.Array()[0] = rigid.Array()[0];
  });
  Edit([&] {
    CArrayAccessor<CVertexWeightArray> smooth(arms, CMesh::__SkinWeightArray);
    smooth.Array()[0] = smooth.Array()[0];
  });
  ASSERT_TRUE(CActionAutoRigger2::IsRigidModified(hero));
  ASSERT_TRUE(CActionAutoRigger2::IsSmoothModified(hero));
  Edit([&] {
    auto* state = CAutoRiggerDialogManager::Create_();
    state->SetParent(Scene());
    SetMemberValue(state, CAutoRiggerDialogManager::__CharacterToAutoRig, hero);
    CRefArrayAccessor<CMesh> meshes(state, CAutoRiggerDialogManager::__MeshToAutoRigArray);
    meshes.Insert(0u, body);
    meshes.Insert(1u, arms);
  });
  Frame();
  CAutoRiggerDialog* window = AutoRig();
  ASSERT_NE(window, nullptr);
  Frame();
  ASSERT_FALSE(window->GetSecondStepButton()->IsDisabled());

  // The second step's button: the question opens over the host's middle, the auto-rigger closes.
  Click(Centre(window->GetSecondStepButton()->GetWindowRect()));
  Frame();
  CMustSmoothAgainMeshesDialog* question = Question();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(QString(question->GetTitle()), QStringLiteral("RIGID AND SMOOTH MODIFIED"));
  EXPECT_EQ(CAutoRiggerDialogManager::Get(), nullptr);
  EXPECT_EQ(AutoRig(), nullptr);
  EXPECT_TRUE(Chains(hero).empty()) << "nothing is done before the answer";
  const QRectangle client = CHostServices::GetClientRect(), rect = question->GetWindowRect();
  EXPECT_LE(std::abs((rect.left + rect.right) - (client.left + client.right)), 2);
  EXPECT_LE(std::abs((rect.top + rect.bottom) - (client.top + client.bottom)), 2);
  const QImage frame = Frame();
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AutoRigRigidSmoothQuestion.png")));

  // "Smooth": the current smooth weights are mirrored; the rig is whole.
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t lines = log.size();
  CRenderControl* smooth = question->GetChild(CLocalString(CMustSmoothAgainMeshesDialog::SmoothText));
  ASSERT_NE(smooth, nullptr);
  Click(Centre(smooth->GetWindowRect()));
  Frame();
  EXPECT_EQ(Question(), nullptr);
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(
      QStringLiteral("AutoRigger2AfterPopUp \"Scene/Hero\" {\"Scene/Hero/Body\", \"Scene/Hero/Arms\"} ")))
      << log.back().toStdString();
  EXPECT_TRUE(log.back().endsWith(QStringLiteral(" 0\n"))) << "useRigid false: " << log.back().toStdString();
  EXPECT_EQ(Chains(hero), (std::vector<std::string>{"foot thigh_L ball_L", "foot thigh_R ball_R",
                                                    "ik upperArm_L hand_L", "ik upperArm_R hand_R"}));
  const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& message) {
    return message.startsWith(QStringLiteral("Full rig & skin generated in ")) &&
           message.endsWith(QStringLiteral(" seconds"));
  }));

  // One undo takes the whole second stage back.
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_TRUE(Chains(hero).empty());
  EXPECT_EQ(Find(QStringLiteral("hand_L")), nullptr);
  EXPECT_NE(Find(QStringLiteral("hand_R")), nullptr);
}

}  // namespace
