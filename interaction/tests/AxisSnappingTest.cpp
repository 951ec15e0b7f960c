// A joint moved in the rig snaps onto the world axes of the view under the mouse pointer: the
// transform core asks the Spinner's rules, which find that view through the GL host's cursor.
#include "app/selection/Selection.h"
#include "interaction/tests/ViewFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/CameraBase.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"
#include "ui/host/CustomControlGL.h"
#include "views/ActionTransformAxis.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using interactiontest::ViewFixture;

class AxisSnapping : public ViewFixture {
 protected:
  void TearDown() override {
    CSpinnerDialog::_snappingToAxis = 0;
    ViewFixture::TearDown();
  }
};

TEST_F(AxisSnapping, AJointMovedInTheRigSnapsOntoTheOriginOfTheViewUnderThePointer) {
  // Seen from above and aside, so that no axis runs along the view and the camera does not face
  // the Z axis (no snapping onto the plane x = 0).
  SetMemberValue(_camera, CObject3D::__LTM,
                 glm::inverse(glm::lookAt(Vec3f(35.f, 40.f, 60.f), Vec3f(0.f), Vec3f(0.f, 1.f, 0.f))));
  SetMemberValue(_camera, CCameraBase::___targetDistance, 82.f);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
  CSelection::SelectObject(_knee);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  Frame();
  _host->SetCursorPos(ScreenOf(_hip));
  struct Case {
    const char* name;
    Vec3f move;
    Vec3f position;
    unsigned state;
  } cases[] = {
      // Near the origin: all three axes snap, the knee lands on the origin.
      {"near the origin", {-19.7f, 0.2f, 0.1f}, {0.f, 0.f, 0.f}, 7},
      // Near the X axis only: a perspective view snaps onto the origin alone.
      {"near the X axis", {-15.f, 0.2f, 0.1f}, {5.f, 0.2f, 0.1f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSpinnerDialog::_snappingToAxis = 0;
    CActionTransformAxis transient;
    transient.TransformFromTransMat(_scene, CActionTransformBase::KindMove,
                                    CActionTransformBase::OrientationWorld, 0,
                                    glm::translate(Mat4f(1.f), c.move), CActionTransformBase::AllMRSChannels);
    const Vec3f position(_knee->GetCurrentGTT().matrix[3]);
    EXPECT_NEAR(position.x, c.position.x, 1e-4f);
    EXPECT_NEAR(position.y, c.position.y, 1e-4f);
    EXPECT_NEAR(position.z, c.position.z, 1e-4f);
    EXPECT_EQ(CSpinnerDialog::_snappingToAxis, c.state);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Move"), 0);
    CUndoRedoManager::Get()->Undo(_document);
  }
}

}  // namespace
