// The blendshape sight's drawing: it follows the Spinner's mode, so it is defined here rather than
// with the class.
#include "scene/BlendShapesSight.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Camera.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/ControlPaint.h"

#include <glm/matrix.hpp>

void CBlendShapesSight::Render() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || CSpinnerDialog::GetMRSMode() != SightMode) return;
  CScene* scene = scenedocument::SceneOf(this);
  CPomeliaView* view = scene ? scene->GetFocusedView() : nullptr;
  CCameraBase* camera = view ? view->m_camera : nullptr;
  // Perspective cameras only (animated cameras derive CCamera); and only in the focused view, the
  // one whose rectangle the sight is measured on.
  if (!camera || !camera->IsKindOf(CCamera::ClassReg()) || scene->GetRenderCamera() != camera) return;
  const int w = view->m_rect.right + 1 - view->m_rect.left;
  const int h = view->m_rect.bottom + 1 - view->m_rect.top;
  if (w <= 0 || h <= 0) return;

  // Drop the sight's own transform, then map half pixels from the view's centre (y up) onto clip
  // coordinates through the inverse of the camera's projection and view.
  engine->PopWorldMatrix();
  engine->PushWorldMatrix();
  camera->UpdateViewMatrix();
  glm::mat4 toWorld = glm::inverse(view->m_projMatrix * camera->GetViewMatrix());
  toWorld[0] /= static_cast<float>(w);
  toWorld[1] /= static_cast<float>(h);
  engine->MultModelViewMatrix(toWorld);

  const InterfaceTexture* texture =
      controlpaint::LoadImage(QString::fromLatin1(SightImageName), CRenderEngine::ResourcesScale);
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
  if (!texture || !program) return;
  const int s = SightSize(h);
  program->Activate();
  engine->SetTexture(0, texture->textureId);
  engine->SetColor(RGBAi{255, 255, 255, 255});
  // Rectangle rows grow with y here, so its "top" edge is the lower one on screen.
  engine->DrawRectUV(QRectangle(-s, -s, s - 1, s - 1), {1.f, 1.f}, {0.f, 1.f}, {0.f, 0.f}, {1.f, 0.f});
  program->Deactivate();
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}
