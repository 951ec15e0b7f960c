// The rotation gizmo during a drag in the animation context: each mouse move of the gizmo's Z ring
// reverts the previous execution through the action manager, then "TransformAxis" turns the
// selection's selected keys by the angle swept on the ring.
//
// - 50 selected joints of a character, each with one selected key in the current layer, turned
//   through CMRSManipulator's press and move handlers in the focused view. Goal: one move under
//   16.7 ms (a frame).
// - The hover pick that runs at every mouse move between drags: the focused view draws the gizmo's
//   handle identifiers and the pixel under the mouse is read back. It needs an OpenGL 3.3 core
//   context (run under xvfb-run); without one it is skipped. Goal: under 16.7 ms.
// - The same turn handed straight to the transform core (a transient CActionTransformAxis), for
//   the cost of the gizmo's own work (the ray, the ring angle, the action manager).
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/BenchGLHost.h"
#include "bench/support/MedianRatios.h"
#include "bench/support/TurnedJoints.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "views/ActionTransformAxis.h"
#include "views/MRSManipulator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <vector>

namespace {

constexpr size_t kTurned = 50;
constexpr int kRing = 2;              // the Z ring
constexpr int32_t kEditedFrame = 10;  // the selected key of every joint
constexpr float kRadius = 2.f;        // where the ring is grabbed, in scene units from the gizmo
constexpr float kSwept = 0.5f;        // the angle swept by the move, in radians

// The turned joints, the animation context showing their layer in the focused view of a 800 x 600
// window.
struct GizmoDocument : benchsupport::TurnedJoints {
  CMRSManipulator* gizmo = nullptr;
  CPomeliaView* view = nullptr;

  GizmoDocument() : benchsupport::TurnedJoints(benchsupport::BuildTurnedJoints(kTurned, WithLayouts)) {
    gizmo = CMRSManipulator::Get(scene);
    view = scene->GetFocusedView();
    if (view && view->m_camera) {
      view->m_rect = QRectangle(0, 0, 799, 599);
      view->m_camera->UpdateViewMatrix();
      view->m_camera->UpdateProjMatrix();
      view->m_projMatrix = view->m_camera->GetProjMatrix();
    }
    CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, false);
  }
  ~GizmoDocument() { benchsupport::ReleaseTurnedJoints(*this); }
  static void WithLayouts(benchsupport::TurnedJoints& document) {
    CMRSManipulator::Get(document.scene);
    document.scene->CreateLayouts();
  }

  // The window pixel showing the point of the ring's plane `angle` radians round from the X axis,
  // kRadius from the gizmo (the last selected joint).
  QPoint RingPixel(float angle) const {
    const Vec3f centre(joints.back()->GetRenderGTM()[3]);
    return Pixel(centre + kRadius * Vec3f(std::cos(angle), std::sin(angle), 0.f));
  }
  // The window pixel showing the gizmo's centre.
  QPoint GizmoPixel() const { return Pixel(Vec3f(joints.back()->GetRenderGTM()[3])); }
  QPoint Pixel(const Vec3f& at) const {
    const Vec4f clip = view->m_projMatrix * view->m_camera->GetViewMatrix() * Vec4f(at, 1.f);
    const float x = (clip.x / clip.w + 1.f) * 0.5f * float(view->m_rect.Width());
    const float y = (1.f - clip.y / clip.w) * 0.5f * float(view->m_rect.Height());
    return QPoint(int(std::lround(x)), int(std::lround(y)));
  }

  std::vector<Mat4f> EditedGlobals() const {
    std::vector<Mat4f> globals;
    for (CJoint* joint : joints) globals.push_back(joint->GetAnimGTT(animation, kEditedFrame).matrix);
    return globals;
  }
};

GizmoDocument* gizmoDocument = nullptr;

GizmoDocument& Gizmo() {
  if (!gizmoDocument) gizmoDocument = new GizmoDocument;
  return *gizmoDocument;
}

bool Near(const std::vector<Mat4f>& a, const std::vector<Mat4f>& b, float tolerance) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (std::fabs(a[k][c][r] - b[k][c][r]) > tolerance) return false;
  return true;
}

// The turn about Z between two matrices of the same joint, in radians.
float TurnAboutZ(const Mat4f& before, const Mat4f& after) {
  const glm::mat3 delta = glm::mat3(after) * glm::transpose(glm::mat3(before));
  return std::atan2(delta[0][1], delta[0][0]);
}

// The transform core's rotation by `angle` about the ring's axis, as the axis command hands it over.
void CoreTurn(GizmoDocument& document, float angle) {
  benchsupport::TurnSelection(document.scene, kRing, angle);
}

// The angle the gizmo turned the selection by, measured on the last joint; NaN when the drag did
// not start or turned nothing. The drag is closed and undone again.
float DragAngle(GizmoDocument& document, const std::vector<Mat4f>& before, std::vector<Mat4f>& after) {
  const QPoint press = document.RingPixel(0.f), move = document.RingPixel(kSwept);
  if (!document.gizmo->OnLButtonDown(1, press, kRing)) return NAN;
  document.gizmo->OnMouseMove(1, move, kRing);
  after = document.EditedGlobals();
  document.gizmo->OnLButtonUp(1, move, kRing);
  CUndoRedoManager::Get()->Undo(document.root);
  const float angle = TurnAboutZ(before.back(), after.back());
  return std::fabs(angle) > 0.1f ? angle : NAN;
}

void BM_GizmoRingDragMove(benchmark::State& state) {
  GizmoDocument& document = Gizmo();
  if (!document.view || !document.view->m_camera) {
    state.SkipWithError("the scene has no focused view");
    return;
  }
  // The gizmo's drag and the core must agree on every joint before anything is timed.
  const std::vector<Mat4f> before = document.EditedGlobals();
  std::vector<Mat4f> dragged;
  const float angle = DragAngle(document, before, dragged);
  if (std::isnan(angle)) {
    state.SkipWithError("the gizmo drag turned nothing");
    return;
  }
  for (size_t k = 0; k < kTurned; ++k)
    if (std::fabs(TurnAboutZ(before[k], dragged[k]) - angle) > 1e-4f) {
      state.SkipWithError("the gizmo drag left a selected joint's key unturned");
      return;
    }
  CoreTurn(document, angle);
  const std::vector<Mat4f> direct = document.EditedGlobals();
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  if (!Near(dragged, direct, 1e-4f) || !Near(document.EditedGlobals(), before, 1e-5f)) {
    state.SkipWithError("the gizmo drag and the transform core disagree");
    return;
  }

  // Moves alternate between two points of the ring, so that each one turns the keys anew.
  const QPoint points[2] = {document.RingPixel(kSwept), document.RingPixel(kSwept + 0.1f)};
  if (!document.gizmo->OnLButtonDown(1, document.RingPixel(0.f), kRing)) {
    state.SkipWithError("the press missed the ring");
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    document.gizmo->OnMouseMove(1, points[n++ & 1], kRing);
    benchmark::ClobberMemory();
  }
  document.gizmo->OnLButtonUp(1, points[0], kRing);
  CUndoRedoManager::Get()->Undo(document.root);
}
BENCHMARK(BM_GizmoRingDragMove)->Unit(benchmark::kMillisecond);

// Picks only the gizmo, as the views' hover does.
class GizmoOnly : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return object && object->IsKindOf(CMRSManipulator::ClassReg());
  }
};

CCustomControlGL* glHost = nullptr;

// The views' hover pick over the Z ring: the focused view draws the gizmo's handle identifiers into
// the pick buffer and the pixel under the point is read back.
void BM_GizmoHoverPick(benchmark::State& state) {
  GizmoDocument& document = Gizmo();
  if (!glHost || !glHost->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context (run under xvfb-run)");
    return;
  }
  // The views take their rectangles from the scene's size, as in the main window.
  document.scene->OnSize(800, 600);
  CPomeliaView::ComputeRenderGTTs(document.scene, Transform(), false, false);
  glHost->makeCurrent();
  const GizmoOnly gizmoOnly;
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked(nullptr, 0);
  // The ring is drawn at a fixed size on screen: it is found outward from the gizmo's centre.
  const QPoint centre = document.GizmoPixel();
  QPoint point(-1, -1);
  for (int r = 1; r < 300 && point.x() < 0; ++r)
    for (const QPoint direction : {QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)}) {
      const QPoint at = centre + direction * r;
      if (document.scene->ViewPick(candidates, at, picked, false, &gizmoOnly, nullptr, true) &&
          picked.first == document.gizmo && picked.second == kRing) {
        point = at;
        break;
      }
    }
  if (point.x() < 0) {
    glHost->doneCurrent();
    state.SkipWithError("the hover pick did not find the Z ring");
    return;
  }
  for (auto _ : state) {
    document.scene->ViewPick(candidates, point, picked, false, &gizmoOnly, nullptr, true);
    benchmark::DoNotOptimize(picked);
  }
  glHost->doneCurrent();
}
BENCHMARK(BM_GizmoHoverPick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreTurn(benchmark::State& state) {
  GizmoDocument& document = Gizmo();
  size_t n = 0;
  for (auto _ : state) {
    CUndoRedoManager::Get()->UndoCurrent(document.root);
    CoreTurn(document, (n++ & 1) ? kSwept : kSwept + 0.1f);
    benchmark::ClobberMemory();
  }
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Turn"), 0);
}
BENCHMARK(BM_CoreTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The workspace, whose current document the action manager and the dialog manager follow, is a
  // widget: it needs the application object, off-screen unless a platform is chosen.
  // With a display (xvfb-run), a GL host of the document's view size shows the views for the hover
  // pick; without one the application is off-screen and the pick is skipped.
  const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
  if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setDepthBufferSize(16);
  QSurfaceFormat::setDefaultFormat(format);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The Spinner's preferences are read from and written to a folder of the run's own.
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  CDataObjectContentRegManager::FinalizeAll();
  if (display) glHost = pombench::StartGLHost("bench_manip", 800, 600);
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find())
    SetMemberValue(spinner, CSpinnerPreferences::__ComboMoveRotateMode, false);
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"one gizmo ring drag move turning the selected keys of 50 joints against the transform core alone",
        "BM_GizmoRingDragMove", "BM_CoreTurn"}});
  delete gizmoDocument;
  CPreferences::Release();
  CMRSKeyStaticsManager::Release();
  return result;
}
