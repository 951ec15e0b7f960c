// A look-at controller made in the running program: a character document is opened, the head is
// clicked and the "AddLooker" command run as a shortcut runs it. The translucent disc shows at the
// target in front of the head, a click on it selects the controller, and the saved document brings
// back the controller, its hidden joint and their links.
#include "shell/tests/program/UserSession.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "rig/HideJointForLooker.h"
#include "rig/Looker.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>

#include <cmath>

namespace {

// The head 3 above the neck: its look-at target stands nine times that, 27, along the head's +X
// (the head has no child joint to aim at), inside the view.
const Vec3f kHeadOffset(0.f, 3.f, 0.f);
constexpr float kTargetDistance = 27.f;
// The disc's radius: 0.15 times the scene's controller size (8).
constexpr float kRadius = 0.15f * 8.f;

class LookerSession : public UserSession {
 protected:
  // The walker, its head brought down to 3 above the neck, saved and opened.
  CCharacter* OpenWalker() {
    if (!Open(WriteCharacterDocument("walker.pom", 0))) return nullptr;
    auto* head = dynamic_cast<CJoint*>(Find(QStringLiteral("Head")));
    CCharacter* walker = head ? CCharacter::FindCharacter(head) : nullptr;
    if (!walker) return nullptr;
    Edit([&] {
      const Mat4f local = glm::translate(Mat4f(1.f), kHeadOffset);
      if (CCharacterPose* pose = walker->FindRefPose()) pose->SetMatrix(head->GetControllerIndex(), local);
      head->SetLTM(local);
    });
    // The camera, as far away as written, looks at the middle between the head and its target,
    // which then both show near the middle of the view, away from the windows at its sides.
    auto* neck = dynamic_cast<CObject3D*>(head->GetParent());
    if (!neck || !Scene()->GetFocusedView()) return nullptr;
    const Vec3f headAt = Vec3f(neck->GetRenderGTM()[3]) + kHeadOffset;
    CCameraBase* camera = Scene()->GetFocusedView()->m_camera;
    if (!camera) return nullptr;
    const Vec3f middle = headAt + Vec3f(0.5f * kTargetDistance, 0.f, 0.f);
    Edit([&] {
      SetMemberValue(camera, CObject3D::__LTM,
                     glm::translate(Mat4f(1.f), middle + Vec3f(0.f, 0.f, camera->GetTargetDistance())));
    });
    const QString path = QDir(_folder).filePath(QStringLiteral("walker-head.pom"));
    if (!Document()->Save(path, nullptr, false, false) || !Open(path)) return nullptr;
    return CCharacter::FindCharacter(Find(QStringLiteral("Head")));
  }

  // `colour` at alpha 127 over `background`, as the views blend.
  static QRgb OverBackground(QRgb colour, QRgb background) {
    const auto mix = [](int c, int b) { return static_cast<int>(std::lround((c * 127 + b * 128) / 255.f)); };
    return qRgb(mix(qRed(colour), qRed(background)), mix(qGreen(colour), qGreen(background)),
                mix(qBlue(colour), qBlue(background)));
  }

  // The control that the interface pick finds at `point`.
  CRenderControl* ControlAt(QPoint point) {
    unsigned part = 0;
    _host->makeCurrent();
    CRenderControl* control = _host->InterfacePick(point, part);
    _host->doneCurrent();
    return control;
  }

  // Whether the disc shows at `target` in `colour`: its centre is `colour` laid over `background`,
  // what the view showed there before the disc.
  bool DiscShown(const QImage& frame, const Vec3f& target, QRgb colour, QRgb background) const {
    return ColourNear(frame, OnScreen(target), OverBackground(colour, background), 1) &&
           !ColourNear(frame, OnScreen(target), background, 1);
  }
};

TEST_F(LookerSession, ALookAtAddedOnAClickedHeadIsDrawnPickedAndSaved) {
  ASSERT_NE(OpenWalker(), nullptr);
  CObject3D* head = Find(QStringLiteral("Head"));
  ASSERT_NE(head, nullptr);
  const Vec3f target = Vec3f(head->GetRenderGTM()[3]) + Vec3f(kTargetDistance, 0.f, 0.f);
  // What the view shows where the target will stand: the view itself, as where the head shows,
  // not a window over it.
  const QRgb background = Frame().pixel(OnScreen(target));
  ASSERT_EQ(ControlAt(OnScreen(target)), ControlAt(ScreenOf(QStringLiteral("Head"))))
      << "the target at " << testing::PrintToString(OnScreen(target)) << " is covered";
  Click(ScreenOf(QStringLiteral("Head")));
  ASSERT_EQ(Selected(), "Head");
  ASSERT_TRUE(Run("AddLooker"));
  Wait(50);
  auto* looker = dynamic_cast<CLooker*>(Find(QStringLiteral("Looker_Head")));
  ASSERT_NE(looker, nullptr);
  // The selection is left as it was.
  EXPECT_EQ(Selected(), "Head");
  ASSERT_EQ(looker->GetChainRootObject(), head);
  ASSERT_NE(dynamic_cast<CHideJointForLooker*>(looker->GetChainEndObject()), nullptr);

  QImage frame = Frame();
  EXPECT_LT(glm::distance(Vec3f(looker->GetRenderGTM()[3]), target), 1e-3f);
  EXPECT_TRUE(DiscShown(frame, target, qRgb(184, 184, 184), background));
  // A click on the disc selects the controller, which then shows white.
  Click(OnScreen(target));
  EXPECT_EQ(Selected(), "Looker_Head");
  frame = Frame();
  EXPECT_TRUE(DiscShown(frame, target, qRgb(255, 255, 255), background));

  const QString rigged = QDir(_folder).filePath(QStringLiteral("looking.pom"));
  ASSERT_TRUE(Document()->Save(rigged, nullptr, false, false));
  ASSERT_NE(Open(rigged), nullptr);
  auto* reloaded = dynamic_cast<CLooker*>(Find(QStringLiteral("Looker_Head")));
  ASSERT_NE(reloaded, nullptr);
  CObject3D* reopenedHead = Find(QStringLiteral("Head"));
  ASSERT_EQ(reloaded->GetChainRootObject(), reopenedHead);
  EXPECT_EQ(reopenedHead->GetConstraint(), reloaded);
  auto* hidden = dynamic_cast<CHideJointForLooker*>(reloaded->GetChainEndObject());
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetConstraint(), reloaded);
  EXPECT_EQ(hidden->GetParent(), reopenedHead);
  // The reopened disc is drawn at the target again, in grey: nothing is selected.
  Click(ScreenOf(JointNames[0]));
  frame = Frame();
  EXPECT_TRUE(DiscShown(frame, target, qRgb(184, 184, 184), background));
}

}  // namespace
