// Drawing and picking of the camera target: a solid arrow from the camera to the target (a thin
// tube and a cone ending on the target), and for picking a disk at the target that faces the
// viewer. Nothing is drawn while a view looks through the target's camera.
#include "cameras/CameraTarget.h"

#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/CameraAnimated.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/core/RenderControl.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;

// The passes in which controllers draw (0, 1 and 3), not in the repeat that draws ghosts alone.
bool DrawsInThisPass() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (!manager) return true;
  const int pass = manager->_renderPass;
  if (pass == 2 || pass > 3) return false;
  return !manager->_passFlags[CPomeliaView::SwitchGhostsOnly];
}

// The camera drawing the scene now, else the camera of its focused view.
CCameraBase* DrawingCamera(CScene* scene) {
  if (!scene) return nullptr;
  if (CCameraBase* camera = scene->GetRenderCamera()) return camera;
  return scene->GetFocusedCam();
}

// A ring point: `centre` + r (sin(a) e1 + cos(a) e2) with a the i-th of `segments` steps.
Vec3f Ring(const Vec3f& centre, float r, const Vec3f& e1, const Vec3f& e2, int i, int segments) {
  const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
  return centre + r * (std::sin(a) * e1 + std::cos(a) * e2);
}

}  // namespace

void CCameraTarget::DrawArrow(bool pick) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CCameraAnimated* camera = GetCamera();
  if (!engine || !camera) return;
  CScene* scene = scenedocument::SceneOf(this);
  // Looking through the camera: neither the camera nor its target is shown.
  if (scene && scene->GetRenderCamera() == camera) return;

  const Vec3f c(camera->GetRenderGTM()[3]);
  const Vec3f t(GetRenderGTM()[3]);
  const float length = glm::length(t - c);
  if (!(length > 0.f) || !std::isfinite(length)) return;
  const Vec3f d = (t - c) / length;
  Vec3f e1, e2;
  ArrowFrame(d, e1, e2);
  const Vec3f p1 = c + ArrowTubeStart * d;
  const Vec3f p2 = t - ArrowHeadLength * d;

  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!program) return;
  // The view placed the target's own matrix: the points, in world space, are brought into it.
  const Mat4f toLocal = glm::inverse(GetRenderGTM());
  const auto add = [&](const Vec3f& world) { engine->AddVertexAndColor(Vec3f(toLocal * Vec4f(world, 1.f))); };
  const int n = ArrowSegments;

  engine->EnableCull(false);
  program->Activate();
  engine->UploadModelViewProjection();
  // A disk of radius 1 closing the tube at P1.
  for (int i = 0; i <= n; ++i) {
    add(p1);
    add(Ring(p1, ArrowTubeRadius, e1, e2, i, n));
  }
  engine->Draw(EPrimitive::TriangleStrip);
  // The tube from P1 to P2.
  for (int i = 0; i <= n; ++i) {
    add(Ring(p1, ArrowTubeRadius, e1, e2, i, n));
    add(Ring(p2, ArrowTubeRadius, e1, e2, i, n));
  }
  engine->Draw(EPrimitive::TriangleStrip);
  // The cone's base, a disk of radius 3 at P2.
  for (int i = 0; i <= n; ++i) {
    add(p2);
    add(Ring(p2, ArrowHeadRadius, e1, e2, i, n));
  }
  engine->Draw(EPrimitive::TriangleStrip);
  // The cone from its base to its apex on the target.
  for (int i = 0; i <= n; ++i) {
    add(Ring(p2, ArrowHeadRadius, e1, e2, i, n));
    add(t);
  }
  engine->Draw(EPrimitive::TriangleStrip);

  if (pick) {
    // A disk at the target in the viewer's screen plane, easy to hit.
    Vec3f right(1.f, 0.f, 0.f), up(0.f, 1.f, 0.f);
    if (CCameraBase* viewer = DrawingCamera(scene)) {
      viewer->UpdateViewMatrix();
      const Mat4f& view = viewer->GetViewMatrix();
      right = glm::normalize(Vec3f(view[0][0], view[1][0], view[2][0]));
      up = glm::normalize(Vec3f(view[0][1], view[1][1], view[2][1]));
    }
    for (int i = 0; i <= n; ++i) {
      add(t);
      add(Ring(t, PickDiskRadius, right, up, i, n));
    }
    engine->Draw(EPrimitive::TriangleStrip);
  }
  program->Deactivate();
  engine->EnableCull(true);
}

void CCameraTarget::Render() {
  if (!DrawsInThisPass()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  RGBAi colour;
  GetColor(colour);
  colour.a = 255;
  engine->SetColor(colour);
  DrawArrow(false);
}

void CCameraTarget::RenderPick(unsigned& pickId, const CElementPredicate* /*predicate*/) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    const RGBAi pick = CRenderControl::GetPickColor(pickId);
    engine->SetColor(pick);
    DrawArrow(true);
  }
  ++pickId;
}
