// An animated camera in a document the running program opens: its body, the interface's camera
// mesh from the resource folder, shows in the view in grey, a click on it selects it and it then
// shows in white.
#include "shell/tests/program/UserSession.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/CameraAnimated.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "views/Interface3DResource.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>

#include <cmath>

namespace {

// Left of the walker, inside the perspective camera's view, turned to show its side.
const Vec3f kShotPosition(-25.f, 10.f, 0.f);

class CameraAnimatedSession : public UserSession {};

TEST_F(CameraAnimatedSession, AnAnimatedCameraOfAnOpenedDocumentShowsItsBodyAndIsPicked) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Edit([&] {
    auto* shot = pomtest::MakeNamed<CCameraAnimated>("Shot", Scene());
    SetMemberValue(shot, CObject3D::__LTM,
                   glm::translate(Mat4f(1.f), kShotPosition) *
                       glm::rotate(Mat4f(1.f), glm::radians(50.f), Vec3f(0.f, 1.f, 0.f)));
  });
  const QString path = QDir(_folder).filePath(QStringLiteral("walker-shot.pom"));
  ASSERT_TRUE(Document()->Save(path, nullptr, false, false));
  ASSERT_NE(Open(path), nullptr);
  ASSERT_NE(dynamic_cast<CCameraAnimated*>(Find(QStringLiteral("Shot"))), nullptr);

  const QRgb grey = qRgb(184, 184, 184);
  const QRgb white = qRgb(255, 255, 255);
  // The body's box stands behind the camera's eye: its middle, 15 units long, is about 5.6 back.
  const Vec3f middle =
      kShotPosition + 5.6f * Vec3f(std::sin(glm::radians(50.f)), 0.f, std::cos(glm::radians(50.f)));
  QImage frame = Frame();
  ASSERT_NE(CInterface3DResource::GetOrNot(), nullptr);
  EXPECT_TRUE(ColourNear(frame, OnScreen(kShotPosition), grey, 30));
  EXPECT_FALSE(ColourNear(frame, OnScreen(kShotPosition), white, 30));

  Click(OnScreen(middle));
  EXPECT_EQ(Selected(), "Shot");
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, OnScreen(kShotPosition), white, 30));
  EXPECT_FALSE(ColourNear(frame, OnScreen(kShotPosition), grey, 30));
}

}  // namespace
