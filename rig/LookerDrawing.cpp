// Drawing and picking of the look-at controller: a disc at the target that always faces the camera
// drawing it.
#include "rig/Looker.h"

#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/QuatMath.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/core/RenderControl.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace {

// Points of the disc's rim (the last closes it) and its radius in units of the drawn size.
constexpr int kDiscSteps = 120;
constexpr float kDiscRadius = 0.5f;
// The drawn size is this part of the scene's controller size.
constexpr float kSizeFactor = 0.3f;

// The camera drawing the controller's scene now, else the camera of its focused view.
CCameraBase* DrawingCamera(CScene* scene) {
  if (!scene) return nullptr;
  if (CCameraBase* camera = scene->GetRenderCamera()) return camera;
  return scene->GetFocusedCam();
}

// The passes in which controllers draw (0, 1 and 3), once: not in the repeat that draws ghosts
// alone, where the translucent disc would be laid over itself.
bool DrawsInThisPass() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (!manager) return true;
  const int pass = manager->_renderPass;
  if (pass == 2 || pass > 3) return false;
  return !manager->_passFlags[CPomeliaView::SwitchGhostsOnly];
}

}  // namespace

void CLooker::RenderCommon() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CScene* scene = scenedocument::SceneOf(this);
  const float size =
      (scene ? CScene::__TargetRenderSize.Value(scene) : 1.f) * GetTargetRenderSizeRatio() * kSizeFactor;
  engine->EnableCull(false);
  engine->PushWorldMatrix();
  engine->ScaleModelViewMatrix(glm::vec3(size));

  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (program) {
    program->Activate();
    // Undo the controller's drawn rotation, then the camera's: the disc lies in the view plane.
    Mat4f facing(1.f);
    if (CCameraBase* camera = DrawingCamera(scene)) {
      camera->UpdateViewMatrix();
      const Mat4f view = glm::mat4_cast(GetQuatFromMatrix(camera->GetViewMatrix()));
      const Mat4f own = glm::mat4_cast(glm::conjugate(GetQuatFromMatrix(GetRenderGTM())));
      facing = own * glm::transpose(view);
    }
    engine->MultModelViewMatrix(facing);
    engine->UploadModelViewProjection();
    const float turn = 6.2831855f / static_cast<float>(kDiscSteps);
    for (int i = 0; i <= kDiscSteps; ++i) {
      const float angle = static_cast<float>(i) * turn;
      engine->AddVertexAndColor(glm::vec3(0.f));
      engine->AddVertexAndColor(glm::vec3(kDiscRadius * std::cos(angle), kDiscRadius * std::sin(angle), 0.f));
    }
    engine->Draw(EPrimitive::TriangleStrip);
    program->Deactivate();
  }
  engine->PopWorldMatrix();
  engine->EnableCull(true);
}

void CLooker::Render() {
  if (!DrawsInThisPass()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  RGBAi colour;
  GetColor(colour);
  engine->SetColor(colour);
  RenderCommon();
}

void CLooker::RenderPick(unsigned& pickId, const CElementPredicate* /*predicate*/) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    const RGBAi pick = CRenderControl::GetPickColor(pickId);
    engine->SetColor(pick);
    ++pickId;
    RenderCommon();
    return;
  }
  ++pickId;
}
