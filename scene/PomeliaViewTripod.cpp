// The axis tripod in the lower left corner of a view and the corner offsets of the view's
// heads-up items.

#include "scene/PomeliaView.h"

#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Camera.h"
#include "scene/CameraBase.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

#include <glm/gtc/matrix_transform.hpp>

void CPomeliaView::ComputeOffsets(int& x, int& y) const {
  // A single or large view leaves room for the main window's own corner items, unless the camera
  // keeps its ratio (its frame is drawn inside the view then).
  if (IsFullscreen() && m_camera && !m_camera->KeepsRatio()) {
    x = CRenderEngine::CameraViewFullsizeOffsetX;
    y = CRenderEngine::CameraViewFullsizeOffsetY;
  } else {
    x = 0;
    y = 0;
  }
}

QRectangle CPomeliaView::TripodRect() const {
  int x = 0;
  int y = 0;
  ComputeOffsets(x, y);
  ++y;
  const int size = CRenderEngine::CameraViewHeight;
  const int left = m_rect.left + x + CRenderEngine::CameraViewOffset;
  const int bottom = m_rect.bottom + y - CRenderEngine::CameraViewOffset;
  return QRectangle(left, bottom - size + 1, left + size - 1, bottom);
}

bool CPomeliaView::ShowsTripod(unsigned flags) const {
  if ((flags & RenderLegacy) || !m_camera) return false;
  // Without a main window (off-screen drawing) there is no heads-up switch: the tripod is shown.
  const CCustomControlGL* host = MainGLHost();
  return !host || host->GetShowHUD();
}

void CPomeliaView::DrawAxisTripod() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!engine || !program) return;
  engine->SetViewport(TripodRect(), true);
  m_camera->SetupRef();
  // The camera's orientation alone, seen through a fixed narrow perspective for a perspective
  // camera and flat for the others.
  const bool perspective = dynamic_cast<CCamera*>(m_camera) != nullptr;
  const glm::mat4 projection =
      perspective ? glm::perspective(glm::radians(30.f), 1.f, 0.5f, 100.f) : glm::mat4(1.f);
  engine->SetProjectionMatrix(projection);
  if (!perspective) {
    // Flat, the axes sit at the square's centre: a camera panned away from the origin keeps them.
    glm::mat4 view = engine->ComputeModelViewMatrix();
    view[3] = glm::vec4(0.f, 0.f, 0.f, 1.f);
    engine->SetViewMatrix(view);
  }
  program->Activate();
  engine->UploadModelViewProjection();
  const glm::vec3 origin(0.f);
  const struct {
    glm::vec3 end;
    RGBAi color;
  } axes[] = {{{1.f, 0.f, 0.f}, {244, 67, 54, 255}},
              {{0.f, 1.f, 0.f}, {0, 230, 118, 255}},
              {{0.f, 0.f, 1.f}, {3, 169, 244, 255}}};
  for (const auto& axis : axes) {
    engine->SetColor(axis.color);
    engine->AddVertexAndColor(origin);
    engine->AddVertexAndColor(axis.end);
    engine->Draw(EPrimitive::Lines);
  }
  program->Deactivate();
}
