#include "rig/ReverseFootLocator_VK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/QuatMath.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/core/RenderControl.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <vector>

POM_DATA_OBJECT_CLASS(CReverseFootLocator_VK, CObject3D, "ReverseFootLocator", 0x3200, "RFLocator");
POM_MEMBER(CReverseFootLocator_VK, Type, _type, 0);
POM_MEMBER(CReverseFootLocator_VK, Category, _category, 0);
POM_MEMBER(CReverseFootLocator_VK, Index, _index, 0);
POM_MEMBER(CReverseFootLocator_VK, Controller, _controller, 0);

namespace {

// The marks are drawn at this part of the scene's controller size.
constexpr float kSizeFactor = 0.25f;
// The width of a mark's bars, in units of the locator size.
constexpr float kBarWidth = 0.15f;
// Segments of the pick disk's rim.
constexpr int kDiskSteps = 120;

const RGBAi kSelectedColour{70, 200, 255, 255};

// The camera drawing the locator's scene now, else the camera of its focused view.
CCameraBase* DrawingCamera(CScene* scene) {
  if (!scene) return nullptr;
  if (CCameraBase* camera = scene->GetRenderCamera()) return camera;
  return scene->GetFocusedCam();
}

// The locator's drawn rotation and position, without its scale.
Mat4f RigidRenderMatrix(const CObject3D& object) {
  const Mat4f& drawn = object.GetRenderGTM();
  Mat4f rigid = glm::mat4_cast(GetQuatFromMatrix(drawn));
  rigid[3] = drawn[3];
  return rigid;
}

// The marks are drawn in the locator's frame: the caller's matrix is set back to the scene's
// (without the locator's scale), then the locator's rotation and position.
void ToLocatorFrame(CRenderEngine* engine, const CObject3D& object) {
  engine->PopWorldMatrix();
  engine->PushWorldMatrix();
  engine->MultModelViewMatrix(RigidRenderMatrix(object));
}

}  // namespace

CReverseFootLocator_VK::CReverseFootLocator_VK() = default;

CReverseFootLocator_VK::~CReverseFootLocator_VK() = default;

CControllerReverseFoot* CReverseFootLocator_VK::GetController() const {
  return _controller.Get();
}

void CReverseFootLocator_VK::SetType(uint32_t type) {
  SetMemberValue(this, __Type, type);
}

void CReverseFootLocator_VK::SetCategory(uint32_t category) {
  SetMemberValue(this, __Category, category);
}

void CReverseFootLocator_VK::SetIndex(uint32_t index) {
  SetMemberValue(this, __Index, index);
}

void CReverseFootLocator_VK::SetController(CControllerReverseFoot* controller) {
  SetMemberValue(this, __Controller, controller);
}

bool CReverseFootLocator_VK::CanSelect() const {
  return _index < CControllerReverseFoot::LocatorSkeletonToes;
}

bool CReverseFootLocator_VK::CanEditPivot() const {
  return true;
}

float CReverseFootLocator_VK::GetRenderSize() const {
  const CScene* scene = scenedocument::SceneOf(this);
  return (scene ? CScene::__TargetRenderSize.Value(scene) : 1.f) * kSizeFactor;
}

bool CReverseFootLocator_VK::SelfHandleSymetrical(const CCharacter& character,
                                                  const CMirrorMatch& match) const {
  const CControllerReverseFoot* controller = GetController();
  if (!controller) return false;
  const CObject3D* symmetrical = character.FindSymmetrical(controller, match);
  return symmetrical && symmetrical != controller;
}

CObject3D* CReverseFootLocator_VK::TryMatchPOAN(const std::map<CObject3D*, CObject3D*>& matches) {
  CControllerReverseFoot* controller = GetController();
  if (!controller) return nullptr;
  // A locator is matched through its controller; a match of another class has no shoe.
  auto* matched = dynamic_cast<CControllerReverseFoot*>(controller->TryMatchPOAN(matches));
  return matched ? matched->GetLocator(_index) : nullptr;
}

bool CReverseFootLocator_VK::IsShownInContext() const {
  const CScene* scene = scenedocument::SceneOf(this);
  if (!scene || scene->GetInterfaceContextIndex() != 0) return false;
  const int mode = GetCurrentTransformMode(false);
  if (mode == 3 || mode == 5) return false;
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  // Without a current scene the editors show nothing (-1).
  if (!dialogs || dialogs->GetInterfaceContext() <= 0) return true;
  // The editors show another document's animation: only a locator keyed in the shown layer.
  const auto* stack = dynamic_cast<const CAnimStack*>(dialogs->GetCurrentStack());
  const CAnimTrackBase* track = stack ? GetTrack(stack) : nullptr;
  return track && track->GetTarget() == this;
}

void CReverseFootLocator_VK::Render() {
  if (_type < TypeHeel || _type > TypeToes || !IsShownInContext()) return;
  const CRenderManager* manager = CRenderManager::GetOrNot();
  const int pass = manager ? manager->_renderPass : 0;
  if (pass != 0 && pass != 1 && pass != 3) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!engine || !program) return;
  const float size = GetRenderSize();
  ToLocatorFrame(engine, *this);
  engine->ScaleModelViewMatrix(glm::vec3(size));
  engine->EnableCull(false);
  engine->SetColor(IsSelected() ? kSelectedColour : CInterfaceDrawEngine::colorLocator);
  program->Activate();
  engine->UploadModelViewProjection();
  // A bar and the stub that points toward the inside of the sole: the reach of the mark toward
  // -X, +X, -Z and +Z.
  static const float kReach[4][4] = {
      {1.f, 1.f, 1.f, 0.f}, {0.f, 1.f, 1.f, 1.f}, {1.f, 0.f, 1.f, 1.f}, {1.f, 1.f, 0.f, 1.f}};
  const float* reach = kReach[_type - TypeHeel];
  const glm::vec3 ends[4] = {
      {-reach[0], 0.f, 0.f}, {reach[1], 0.f, 0.f}, {0.f, 0.f, -reach[2]}, {0.f, 0.f, reach[3]}};
  // Each arm is a thin bar of two crossed quads, one lying on the ground and one standing, so that
  // it shows from above and from the side alike.
  const float h = 0.5f * kBarWidth;
  for (const glm::vec3& end : ends) {
    if (end == glm::vec3(0.f)) continue;
    const glm::vec3 across = end.x != 0.f ? glm::vec3(0.f, 0.f, h) : glm::vec3(h, 0.f, 0.f);
    const glm::vec3 up(0.f, h, 0.f);
    const glm::vec3 start = -glm::normalize(end) * h;
    const glm::vec3 stop = end + glm::normalize(end) * h;
    for (const glm::vec3& side : {across, up}) {
      const glm::vec3 corners[6] = {start - side, stop - side,  stop + side,
                                    stop + side,  start + side, start - side};
      for (const glm::vec3& corner : corners) engine->AddVertexAndColor(corner);
    }
  }
  engine->Draw(EPrimitive::Triangles);
  program->Deactivate();
  engine->EnableCull(true);
  engine->ScaleModelViewMatrix(glm::vec3(1.f / size));
}

void CReverseFootLocator_VK::RenderPick(unsigned& pickId, const CElementPredicate* /*predicate*/) {
  if (_type == TypeNone || !IsShownInContext()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!engine || !program) {
    ++pickId;
    return;
  }
  engine->EnableCull(false);
  const RGBAi pick = CRenderControl::GetPickColor(pickId);
  engine->SetColor(pick);
  ++pickId;
  ToLocatorFrame(engine, *this);
  engine->PushWorldMatrix();
  // The locator's rotation undone, then the camera's: the disk lies in the view plane.
  CScene* scene = scenedocument::SceneOf(this);
  if (CCameraBase* camera = DrawingCamera(scene)) {
    camera->UpdateViewMatrix();
    const Mat4f view = glm::mat4_cast(GetQuatFromMatrix(camera->GetViewMatrix()));
    const Mat4f own = glm::mat4_cast(glm::conjugate(GetQuatFromMatrix(GetRenderGTM())));
    engine->MultModelViewMatrix(own * glm::transpose(view));
  }
  engine->ScaleModelViewMatrix(glm::vec3(GetRenderSize()));
  program->Activate();
  engine->UploadModelViewProjection();
  engine->AddVertexAndColor(glm::vec3(0.f));
  const float turn = 6.2831855f / static_cast<float>(kDiskSteps);
  for (int i = 0; i <= kDiskSteps; ++i) {
    const float angle = static_cast<float>(i) * turn;
    engine->AddVertexAndColor(glm::vec3(std::cos(angle), std::sin(angle), 0.f));
  }
  engine->Draw(EPrimitive::TriangleFan);
  program->Deactivate();
  engine->PopWorldMatrix();
  engine->EnableCull(true);
}
