// The reference frames read from a document: the selection, the Spinner and the working view's
// camera give the inputs of ComputeRefFrame.

#include "views/ManipulatorFrames.h"

#include "scene/QuatMath.h"
#include "scene/Transform.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "render/Rectangle.h"
#include "render/RenderManager.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "ui/host/CustomControlGL.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"

#include <QPoint>

namespace manipulatorframes {

namespace {

// The answer of the Spinner's transform test that means nothing to transform, besides 0.
constexpr int kNothingToTransform = 8;

// The scene's last selected 3D object, or null.
CObject3D* LastSelected3D(CScene* scene) {
  // Just the latest selection entry counts: if it belongs to something other than a 3D object the
  // result is null, even when a 3D object was selected before it.
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// The camera, projection and widths of the working view; false without a camera.
bool ResolveWorkingView(CScene* scene, EWorkingView which, WorkingViewCamera& out) {
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  // This is the fallback choice; a view found below replaces it with its own camera.
  CCameraBase* camera = which == WorkingViewFocused ? scene->GetFocusedCam() : scene->GetRenderCamera();
  const CPomeliaView* view = nullptr;
  if (which == WorkingViewFocused) {
    view = scene->GetFocusedView();
  } else if (which == WorkingViewUnderCursor && host) {
    QPoint cursor;
    host->GetCursorPos(&cursor);
    view = scene->GetViewUnderPos(cursor);
  }
  // Taking the view's camera keeps the camera, projection and width from one and the same view.
  // Under-cursor mode without a host, or with no view at the cursor, keeps the render camera
  // chosen above.
  if (view) camera = view->m_camera;
  if (!camera) return false;

  if (view) {
    out.projection = view->m_projMatrix;
    out.viewWidth = view->m_rect.Width();
  } else {
    // No view supplies a projection here, so the camera's own is brought up to date before it is
    // read, and the width comes from the render manager's viewport.
    camera->UpdateProjMatrix();
    out.projection = camera->GetProjMatrix();
    const CRenderManager* manager = CRenderManager::GetOrNot();
    out.viewWidth = manager ? manager->_viewport.width : 0;
  }
  camera->UpdateViewMatrix();
  out.viewMatrix = camera->GetViewMatrix();
  out.cameraGTM = camera->GetCurrentGTT().matrix;
  // Without a host window the working view stands for the whole client area.
  if (host) {
    QRectangle client;
    host->GetClientRect(client);
    // ComputeRefFrame uses the two widths as a ratio: a client area of 1600 pixels with a view of
    // 800 doubles the world length it returns.
    out.clientWidth = client.Width();
  } else {
    out.clientWidth = out.viewWidth;
  }
  return true;
}

}  // namespace

// Everything is computed in locals and copied out after the last early return, which is what
// leaves the caller's outputs untouched on failure. The source is copied first too, so `frame` and
// `givenMatrix` may be the same matrix.
bool GetRefMatrix(CScene* scene, Mat4f& frame, unsigned options, float& screenToWorld, EWorkingView view,
                  Mat4f& facing, Mat4f* screenAxes, Mat4f* inverseViewProjection, const Mat4f* givenMatrix,
                  bool* cameraSide, unsigned mode) {
  if (!scene) return false;
  if (!givenMatrix) {
    // The Spinner is asked only when the selection supplies the frame; a given matrix works
    // whatever is selected.
    const int transformable = CSpinnerDialog::CanTransform(scene, 3, -1);
    if (transformable == 0 || transformable == kNothingToTransform) return false;
  }

  Mat4f source(1.f);
  if (givenMatrix) {
    source = *givenMatrix;
  } else {
    const CObject3D* object = LastSelected3D(scene);
    if (!object) return false;
    const Mat4f& render = object->GetRenderGTM();
    // Going through a quaternion drops the scale of the drawing matrix and keeps its rotation;
    // column 3 carries the position over.
    source = RotationFrameAt(GetQuatFromMatrix(render), render[3]);
  }

  WorkingViewCamera camera;
  if (!ResolveWorkingView(scene, view, camera)) return false;

  // Starts from the caller's value because ComputeRefFrame leaves the facing frame unwritten when
  // the frame itself takes the camera-facing axes. Copying it back below then changes nothing for
  // the caller.
  Mat4f facingOut = facing;
  Mat4f screenAxesOut(0.f);
  Mat4f inverseOut(0.f);
  bool sides[3] = {false, false, false};
  RefFrameOutputs outputs;
  outputs.facing = &facingOut;
  outputs.screenAxes = screenAxes ? &screenAxesOut : nullptr;
  outputs.inverseViewProjection = inverseViewProjection ? &inverseOut : nullptr;
  outputs.cameraSide = cameraSide ? sides : nullptr;
  // `screenToWorld` is passed straight through, without a local copy, so this call has to stay
  // behind the last `return false`.
  ComputeRefFrame(source, options, camera, screenToWorld, outputs, mode, CSpinnerDialog::GetMRSMode());

  frame = source;
  if (inverseViewProjection) {
    *inverseViewProjection = inverseOut;
    facing = facingOut;
  }
  if (screenAxes) *screenAxes = screenAxesOut;
  if (cameraSide)
    for (int i = 0; i < 3; ++i) cameraSide[i] = sides[i];
  return true;
}

bool GetRefMatrix(Mat4f& frame, unsigned options, float& screenToWorld, EWorkingView view, Mat4f& facing,
                  Mat4f* screenAxes, Mat4f* inverseViewProjection, const Mat4f* givenMatrix, bool* cameraSide,
                  unsigned mode) {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CScene* scene = workspace ? workspace->GetCurrentScene<CScene>() : nullptr;
  // A missing workspace or scene arrives as null, which the other overload answers with false.
  return GetRefMatrix(scene, frame, options, screenToWorld, view, facing, screenAxes, inverseViewProjection,
                      givenMatrix, cameraSide, mode);
}

Mat4f ComputeSpinnerMatFrameCommon(unsigned mode, const Transform& gtt, CScene* scene) {
  switch (mode) {
    case SpinnerObjectFrame:
      return gtt.matrix;
    case SpinnerWorldAxes: {
      Mat4f frame(1.f);
      frame[3] = gtt.matrix[3];
      return frame;
    }
    case SpinnerCameraAxes: {
      Mat4f frame(1.f);
      Mat4f facing(1.f);
      Mat4f inverse(1.f);
      float factor = 0.f;
      // The inverse view-projection is requested for its rotation. With OptionWorldAxes and mode 0
      // the frame keeps world axes at the object's position, so ComputeScreenSpaceFrame takes the
      // position from `frame` and the orientation from `inverse`. `factor` and `facing` are just
      // required arguments and are dropped.
      const bool found = scene ? GetRefMatrix(scene, frame, OptionWorldAxes, factor, WorkingViewUnderCursor,
                                              facing, nullptr, &inverse, nullptr, nullptr, 0)
                               : GetRefMatrix(frame, OptionWorldAxes, factor, WorkingViewUnderCursor, facing,
                                              nullptr, &inverse, nullptr, nullptr, 0);
      return found ? ComputeScreenSpaceFrame(frame, inverse) : Mat4f(1.f);
    }
    default:
      return Mat4f(1.f);
  }
}

}  // namespace manipulatorframes
