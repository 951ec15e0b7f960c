/*
 * Puts a new document with one scene behind a full-window view and answers the drawing code's
 * selection hooks from one file-level pointer. Look comes before Screen, since it binds the camera
 * and sets up the matrices that Screen projects with. PickAt draws the pick pass, reads one pixel
 * back and decodes its colour into an object and element.
 */
#include "render/gltests/SceneViewFixture.h"

#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderManager.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "scene/ViewHitTest.h"

#include <cstdlib>

namespace {
// At file level so that the hook lambdas read it without a capture and the static Select can set
// it.
const CDataObject* s_selected = nullptr;
}  // namespace

void SceneViewGL::SetUpTestSuite() {
  RenderFixture::SetUpTestSuite();
  CDataObjectContentRegManager::FinalizeAll();
}

void SceneViewGL::SetUp() {
  RenderFixture::SetUp();
  _savedHooks = ObjectModelHooks();
  s_selected = nullptr;
  ObjectModelHooks().isSelected = [](const CDataObject* o) { return o == s_selected; };
  ObjectModelHooks().isLastSelected = [](const CDataObject* o) { return o == s_selected; };
  _document = CFileObject::Create_();
  _scene = CScene::Create_();
  _scene->SetParent(_document);
}

void SceneViewGL::TearDown() {
  // Destroyed while the render engine and this test's hooks are still in place.
  _document->Destroy();
  ObjectModelHooks() = _savedHooks;
  RenderFixture::TearDown();
}

void SceneViewGL::Look(CCameraBase* camera) {
  _view = CPomeliaView(0, QRectangle(0, 0, Width - 1, Height - 1), _scene, -1);
  _view.ChangeCamera(camera);
  // The camera's matrices for the view's rectangle, which Screen reads before any drawing.
  CRenderManager::CFrameRect viewport;
  viewport.width = Width;
  viewport.height = Height;
  CRenderManager::Get()->SetViewport(viewport);
  camera->Setup(false);
}

void SceneViewGL::Select(const CDataObject* object) {
  s_selected = object;
}

QPoint SceneViewGL::Screen(const Vec3f& world) const {
  const CCameraBase* camera = _view.m_camera;
  const glm::vec4 clip = camera->GetProjMatrix() * camera->GetViewMatrix() * glm::vec4(world, 1.f);
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  // Rows count down while ndc.y points up, hence the flip: ndc (0, 0.5) gives pixel (400, 150).
  return QPoint(int((ndc.x + 1.f) * 0.5f * Width), int((1.f - ndc.y) * 0.5f * Height));
}

std::pair<CObject3D*, unsigned> SceneViewGL::PickAt(const QPoint& point, PickList* walked) {
  _engine->Clear(RGBAi{0, 0, 0, 0});
  _engine->Clear();
  // Colours carry identifiers here, and a blended one would decode to a different element.
  _engine->EnableBlend(false);
  _engine->EnableDepthTest(true);
  _engine->EnableDepthWrite(true);
  _engine->EnableCull(true);
  PickList picks;
  // Starting at 1 keeps identifiers distinct from the cleared, all-zero background.
  unsigned next = 1;
  _view.ViewPick(picks, next, false, nullptr, nullptr);
  if (walked) *walked = picks;
  const RGBAi pixel = ReadPixel(point.x(), point.y());
  const uint8_t bytes[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
  std::pair<CObject3D*, unsigned> picked(nullptr, 0);
  viewhit::DecodePickId(picks, viewhit::IdFromPixel(bytes), picked);
  return picked;
}

bool SceneViewGL::Near(const RGBAi& a, const RGBAi& b, int tolerance) {
  // The bound is inclusive: at tolerance 2, 100 matches 102 but not 103.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}
