// A view's meshes-only drawing and the photo camera's image drawn off screen.

#include "scene/PomeliaView.h"

#include "app/services/AppTools.h"
#include "objectmodel/AccessorBase.h"
#include "render/DrawingContext.h"
#include "render/GLFunctions.h"
#include "render/Img.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/RenderManager.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"

#include <QOpenGLFunctions_3_3_Core>

#include <memory>
#include <vector>

namespace {

constexpr int kImageSize = 1024;

}  // namespace

void CPomeliaView::RenderMeshesOnly() {
  RenderMeshes(true);
}

// The one flag also goes to SetupCamera as its `rendering` argument, so the off-screen image takes
// the picking variant of the camera set-up. When that set-up fails nothing is drawn and the render
// manager is left untouched.
void CPomeliaView::RenderMeshes(bool scaleByPixelRatio) {
  if (!SetupCamera(scaleByPixelRatio)) return;
  CRenderManager* manager = CRenderManager::Get();
  manager->_passFlags[SwitchNoGhosts] = true;
  manager->_renderPass = 2;
  HierarchyRenderMeshes(m_scene);
  // The render manager is shared by all drawing, so the switch is cleared after the walk; left
  // set, it would carry over into later passes.
  manager->_passFlags[SwitchNoGhosts] = false;
}

void CPomeliaView::GetImgFromView(CImg& image, CScene* scene, const glm::mat4& matrix, float distance,
                                  bool save) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!GetRenderHostInfo().exists || !engine || !gl || !m_camera) return;
  // A scene passed in stays the view's scene after the call; null keeps the current one.
  if (scene) m_scene = scene;
  // The image is drawn into a target of its own size, whatever the size of the main window.
  m_rect = QRectangle(0, 0, kImageSize - 1, kImageSize - 1);
  // Rectangle edges are inclusive, so 0 to 1023 gives 1024 pixels a side.
  std::unique_ptr<CTextureContext> target(engine->BuildTextureContext(m_rect, 15, 1));
  if (!target) return;
  // The engine draws into its current context, so the previous one is kept and put back after
  // EndDraw. That has to happen before `target` is released, or the engine would hold a dangling
  // pointer.
  CDrawingContext* previous = engine->_currentContext;
  engine->_currentContext = target.get();
  target->BeginDraw();

  // The camera object itself is moved, not a copy, so its placement and target distance are saved
  // here and written back right after the drawing.
  const glm::mat4 savedMatrix = m_camera->GetLTM();
  const float savedDistance = m_camera->GetTargetDistance();
  m_camera->SetLTM(matrix);
  SetMemberValue(m_camera, CCameraBase::___targetDistance, distance);

  CRenderEngine::ColorMask all;
  all.mask = 15;
  engine->SetColorMask(all);
  engine->Clear();
  engine->Clear(RGBAi{0, 0, 0, 0});
  engine->EnableCull(false);
  engine->EnableDepthTest(true);
  engine->EnableDepthWrite(true);
  RenderMeshes(false);

  m_camera->SetLTM(savedMatrix);
  SetMemberValue(m_camera, CCameraBase::___targetDistance, savedDistance);

  target->EndDraw();
  engine->_currentContext = previous;
  // Rows bottom-up, as the file writer and the image expect them.
  std::vector<uint8_t> pixels(static_cast<size_t>(kImageSize) * kImageSize * 4, 0);
  gl->glBindTexture(GL_TEXTURE_2D, target->GetTextureID());
  // Without row padding a row takes 1024 x 4 = 4096 bytes and the image 4,194,304, exactly the
  // size of `pixels`.
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl->glBindTexture(GL_TEXTURE_2D, 0);

  if (save) {
    QString folder;
    apptools::GetAppDataTempDirectory(folder);
    CImg::Save32BitsPngToFile(folder + QStringLiteral("screenshot.png"), kImageSize, kImageSize,
                              pixels.data());
  }
  image.SetData(kImageSize, kImageSize, pixels.data(), 0, nullptr);
  target.reset();
  const CRenderHostInfo host = GetRenderHostInfo();
  // Drawing went through a viewport of the image's size, so the host's full area is set again,
  // with its size read afresh.
  engine->SetViewport(QRectangle(0, 0, host.width - 1, host.height - 1), true);
}

// Passes this scene along, so the photo view draws it whatever scene it held before. Without a
// photo view `image` is left as it was.
void CScene::GetPhotoCameraImg(CImg& image, const Mat4f& matrix, float distance, bool save) {
  if (_photoView) _photoView->GetImgFromView(image, this, matrix, distance, save);
}
