// Work done at every mouse move of a navigation or of a joint drag in the rig:
//
// - Snap: the Spinner's snapping of a moved point onto the world axes in a perspective view and in
//   the front view (three mouse rays and their nearest axis points, the camera's answers).
// - Zoom: one wheel step of the perspective camera, which moves the camera through the transform
//   core and closes the undo step as a navigation does.
// Goal: both far below the 16.7 ms of a 60 Hz frame.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Camera.h"
#include "scene/CameraOrtho.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace {

struct ViewDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CPomeliaView* view = nullptr;

  ViewDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    scene->CreateLayouts();
    view = scene->GetFocusedView();
    view->m_rect = QRectangle(0, 0, 799, 399);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~ViewDocument() { root->Destroy(); }

  CCameraBase* Show(size_t index) {
    CCameraBase* camera = scene->GetCameraList().GetAt(index);
    view->m_camera = camera;
    view->m_projMatrix = camera->IsOrthographic() ? CCameraOrtho::OrthographicMatrix(500.f, 2.f)
                                                  : glm::perspective(glm::radians(30.f), 2.f, 1.f, 1e4f);
    camera->InvalidateMatrices();
    return camera;
  }
};

void BM_SnapPlaneOrigin(benchmark::State& state) {
  ViewDocument document;
  document.Show(static_cast<size_t>(state.range(0)));
  const Vec4f near(3.f, 4.f, 7.f, 1.f);
  for (auto _ : state) {
    Vec4f point = near;
    CSpinnerDialog::SnapPlaneOriginInView(document.view, point, CSpinnerDialog::SnapAxisX);
    benchmark::DoNotOptimize(point);
  }
  CSpinnerDialog::_snappingToAxis = 0;
}
BENCHMARK(BM_SnapPlaneOrigin)->Arg(0)->Arg(1)->ArgName("camera");

void BM_PerspectiveWheelStep(benchmark::State& state) {
  ViewDocument document;
  CCameraBase* camera = document.Show(0);
  long step = 20;
  for (auto _ : state) {
    camera->OnZoom(step, false);
    step = -step;
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Zoom"), 0);
  }
}
BENCHMARK(BM_PerspectiveWheelStep);

}  // namespace
