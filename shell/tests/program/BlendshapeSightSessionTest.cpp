// The blendshape point of view in the running program: a character document with a face mesh and
// its face controller is opened, the controller is selected and the "DisplayBlendShapesSight" and
// "SetBlendShapesPointOfView" commands run as their shortcuts run them. The view then shows the
// sight, a square of corner brackets two thirds of the view's height, and the mesh keeps the
// camera's placement as its point of view; "CreateBlendshapeFace" stores faces pictured from it.
// With the faces thumbnail dialog open none of the commands is offered.
#include "shell/tests/program/UserSession.h"

#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/FacesThumbnailDialog.h"
#include "mesh/BlendshapePointOfViewActions.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "render/Texture.h"
#include "scene/BlendShapesSight.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControl.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QTest>

namespace {

// The sight's colour: white brackets over the dark view.
const QRgb kSightColour = qRgb(255, 255, 255);

TEST_F(UserSession, TheSightCommandsShowTheSightAndStoreThePointOfViewOfTheSelectedFace) {
  ASSERT_NE(Open(WriteCharacterDocument("face.pom", 0)), nullptr);
  CObject3D* head = Find(QStringLiteral("Head"));
  ASSERT_NE(head, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(head);
  ASSERT_NE(walker, nullptr);
  CMesh* face = nullptr;
  CBlendshapeFaceController* brow = nullptr;
  Edit([&] {
    face = CMesh::Create_();
    face->SetName(CAtom(QStringLiteral("Face")));
    face->SetParent(walker);
    SetMemberValue(face, CMesh::__VertexArray,
                   std::vector<Vec4f>{Vec4f(-2, 20, 0, 1), Vec4f(2, 20, 0, 1), Vec4f(0, 24, 0, 1)});
    brow = CBlendshapeFaceController::Create_();
    brow->SetName(CAtom(QStringLiteral("Brow")));
    brow->SetParent(walker);
    SetMemberValue(brow, CBlendshapeController::__Mesh, static_cast<CObject3D*>(face));
  });
  ASSERT_NE(face, nullptr);

  CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  ASSERT_NE(spinner, nullptr);
  const int savedMode = spinner->GetMode();
  const CPomeliaView* view = Scene()->GetFocusedView();
  ASSERT_NE(view, nullptr);
  // The corner brackets of a square s pixels wide and high about the view's centre, two thirds of
  // the view's height (720 pixels in the 1080-pixel view): the brackets' strokes run 6 / 256 of the
  // side inside its corners.
  const int h = view->m_rect.bottom + 1 - view->m_rect.top;
  const int s = 2 * h / 3;
  const int d = s / 2 - s * 6 / 256;
  const QPoint centre((view->m_rect.left + view->m_rect.right + 1) / 2,
                      (view->m_rect.top + view->m_rect.bottom + 1) / 2);
  const QPoint corners[] = {centre + QPoint(-d, -d), centre + QPoint(d, -d), centre + QPoint(d, d),
                            centre + QPoint(-d, d)};
  auto sightShown = [&](const QImage& frame) {
    for (const QPoint& corner : corners)
      if (!ColourNear(frame, corner, kSightColour, 4)) return false;
    return true;
  };
  EXPECT_FALSE(sightShown(Frame())) << "no sight before the command";

  // Nothing selected: neither command is offered, the mode stays.
  EXPECT_FALSE(Run("DisplayBlendShapesSight"));
  EXPECT_FALSE(Run("SetBlendShapesPointOfView"));
  EXPECT_NE(spinner->GetMode(), CBlendShapesSight::SightMode);

  Edit([&] { CSelection::SelectObject(brow); });
  ASSERT_TRUE(Run("DisplayBlendShapesSight"));
  EXPECT_EQ(spinner->GetMode(), CBlendShapesSight::SightMode);
  ASSERT_TRUE(Run("SetBlendShapesPointOfView"));
  EXPECT_TRUE(sightShown(Frame()));

  // The mesh keeps the view camera's placement and distance.
  CCameraBase* camera = Scene()->GetCameraList().GetAt(0);
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(face->GetBlendshapeCameraDistanceFromAnchor(), camera->GetTargetDistance());
  const Mat4f pointOfView = face->GetBlendShapesPointOfView();
  const Mat4f placed = camera->GetCurrentGTT().matrix;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(pointOfView[c][r], placed[c][r], 1e-3f);

  // Faces are stored from that point of view: each with its picture as the photo camera saw it,
  // named apart from the ones before.
  ASSERT_TRUE(Run("CreateBlendshapeFace"));
  ASSERT_TRUE(Run("CreateBlendshapeFace"));
  ASSERT_EQ(face->GetBlendshapeFaces().GetCount(), 2u);
  const char* names[] = {"Blendshape Face", "Blendshape Face_02"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const CBlendshapeFace* stored = face->GetBlendshapeFaces().GetAt(i);
    EXPECT_EQ(stored->GetName().GetName(), QLatin1String(names[i]));
    const auto* thumbnail = dynamic_cast<const CTexture*>(stored->GetFirstChild());
    ASSERT_NE(thumbnail, nullptr);
    // The picture is kept as the raw pixels of a 128 x 128 square.
    EXPECT_EQ(thumbnail->GetData().size(), size_t(128 * 128 * 4));
  }

  // While the faces thumbnail dialog is open none of the three commands is offered.
  // Dialogs load their pictures into textures, so the view's context is made current as the
  // program's own frame would have it.
  _host->makeCurrent();
  CRenderControl* dialog = CFacesThumbnailDialog::DialogReg.CreateDialog(CHostServices::GetMainRoot());
  _host->doneCurrent();
  ASSERT_NE(dialog, nullptr);
  for (const char* command : {"DisplayBlendShapesSight", "SetBlendShapesPointOfView", "CreateBlendshapeFace"})
    EXPECT_FALSE(Run(command)) << command;
  EXPECT_EQ(face->GetBlendshapeFaces().GetCount(), 2u);
  dialog->DestroyWindow();
  // The host deletes it at its next frame.
  ASSERT_TRUE(QTest::qWaitFor([] { return !CFacesThumbnailDialog::IsOpen(); }, 2000));
  EXPECT_TRUE(CActionSetBlendShapesPointOfView::CanSelfExec());

  Edit([&] { SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(savedMode)); });
  EXPECT_FALSE(sightShown(Frame())) << "the sight leaves with its mode";
}

}  // namespace
