// Drawing and picking of an animated camera: the interface's camera mesh at a constant size, its
// ghosts, and its frustum while the user edits its properties.
#include "scene/CameraAnimated.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "mesh/Mesh.h"
#include "objectmodel/Colors.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "rig/Looker.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "ui/core/RenderControl.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/pages/PropertiesDialog.h"
#include "views/AnimationGhosts.h"
#include "views/Interface3DResource.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <deque>

namespace {

// The body's length in scene units, whatever the camera's scale and distance.
constexpr float kBodySize = 15.f;
// The render pass in which a mesh draws as the camera body.
constexpr int32_t kBodyPass = 8;
const RGBAi kColour{184, 184, 184, 255};
const RGBAi kSelectedColour{255, 255, 255, 255};

bool IsRenderCamera(const CCameraAnimated& camera) {
  const CScene* scene = scenedocument::SceneOf(&camera);
  return scene && scene->GetRenderCamera() == &camera;
}

// The view's object passes draw the camera once: the body in the first pass that draws objects
// themselves, the ghosts in the pass that draws ghosts (translucent, after every body).
bool PassDrawsObjects(const CRenderManager* manager) {
  const int32_t pass = manager->_renderPass;
  return pass == 0 || pass == 1 || pass == 3;
}
bool DrawsBodyInThisPass() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (!manager) return true;
  return PassDrawsObjects(manager) && !manager->_passFlags[CPomeliaView::SwitchGhostsOnly] &&
         !manager->_passFlags[CPomeliaView::SwitchLayerFilterSet];
}
bool DrawsGhostsInThisPass() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (!manager) return true;
  return PassDrawsObjects(manager) && !manager->_passFlags[CPomeliaView::SwitchNoGhosts] &&
         !manager->_passFlags[CPomeliaView::SwitchNoWireGhosts];
}

// Grey, white when selected; while the camera's target aims it (its lock overrides the camera's
// own keys), the theme colours of locked controllers, the full one when selected.
RGBAi BodyColour(CCameraAnimated& camera) {
  const bool selected = camera.IsSelected();
  const auto* looker = dynamic_cast<const CLooker*>(camera.GetCameraTarget());
  if (looker && looker->OverrideInterpolate()) {
    RGBAi colour = selected ? CInterfaceDrawEngine::colorChannelZ : CInterfaceDrawEngine::colorChannelZMedium;
    colour.a = 255;
    return colour;
  }
  return selected ? kSelectedColour : kColour;
}

// `global` with its axes brought to the body's size: the camera's own scale does not size the body.
Mat4f BodyMatrix(const Mat4f& global) {
  Mat4f matrix = global;
  for (int axis = 0; axis < 3; ++axis) {
    const float length = glm::length(Vec3f(matrix[axis]));
    matrix[axis] = length > 0.f ? matrix[axis] * (kBodySize / length) : Vec4f(0.f);
  }
  return matrix;
}

// Draws with `world` as the only matrix after the view's while it lives: the body is placed from
// the camera's global matrix, not from the matrix the view's walk set for the object.
class WorldMatrixOverride {
 public:
  WorldMatrixOverride(CRenderEngine* engine, const Mat4f& world)
      : _engine(engine), _saved(engine->GetModelViewMatrixDeque()) {
    std::deque<glm::mat4> stack;
    stack.push_back(_saved.empty() ? glm::mat4(1.f) : _saved.front());
    stack.push_back(world);
    _engine->SetModelViewMatrixDeque(stack);
  }
  ~WorldMatrixOverride() { _engine->SetModelViewMatrixDeque(_saved); }
  WorldMatrixOverride(const WorldMatrixOverride&) = delete;
  WorldMatrixOverride& operator=(const WorldMatrixOverride&) = delete;

 private:
  CRenderEngine* _engine;
  const std::deque<glm::mat4> _saved;
};

CMesh* BodyMesh() {
  return CInterface3DResource::Get()->GetMesh(CInterface3DResource::CameraAnimated);
}

// The body at `global` through the mesh's own drawing, in the body pass, tinted `colour` at `alpha`.
void DrawBody(const Mat4f& global, const RGBAi& colour, float alpha) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMesh* mesh = engine ? BodyMesh() : nullptr;
  if (!mesh) return;
  CRenderManager* manager = CRenderManager::Get();
  const int32_t pass = manager->_renderPass;
  manager->_renderPass = kBodyPass;
  {
    WorldMatrixOverride placed(engine, BodyMatrix(global));
    mesh->RenderSkinnedOrNot(mesh->GetBlendshapeInfluenceArray(), alpha, nullptr, &colour);
  }
  manager->_renderPass = pass;
}

// Triangles in the current colour through the vertex-colour program: every polygon of `mesh` as a
// fan, without lighting (the pick pass reads the colour back).
void DrawFlat(CRenderEngine* engine, const CMesh& mesh) {
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!program) return;
  const std::vector<Vec4f>& vertices = mesh.GetVertexArray();
  const std::vector<uint32_t>& corners = mesh.GetVertexIArray();
  auto at = [&](uint32_t corner, Vec3f& out) {
    if (corner >= corners.size() || corners[corner] >= vertices.size()) return false;
    out = Vec3f(vertices[corners[corner]]);
    return true;
  };
  // The body's faces are not all wound alike: both sides count.
  engine->EnableCull(false);
  program->Activate();
  engine->UploadModelViewProjection();
  for (const CPolygon& polygon : mesh.GetPolygonArray()) {
    const std::vector<uint32_t>& index = polygon.IndexArray;
    Vec3f first, previous, next;
    if (index.size() < 3 || !at(index[0], first) || !at(index[1], previous)) continue;
    for (size_t i = 2; i < index.size(); ++i) {
      if (!at(index[i], next)) break;
      engine->AddVertexAndColor(first);
      engine->AddVertexAndColor(previous);
      engine->AddVertexAndColor(next);
      previous = next;
    }
  }
  engine->Draw(EPrimitive::Triangles);
  program->Deactivate();
  engine->EnableCull(true);
}

// The twelve edges of the camera's view volume, in world space, from the near to the far plane.
void DrawFrustum(CCameraAnimated& camera, CRenderEngine* engine, const RGBAi& colour) {
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!program) return;
  const Mat4f view = camera.ComputeViewMatrix(false, CCameraBase::CurrentFrame);
  const Mat4f projection = camera.ComputeProjMatrix(false, CCameraBase::CurrentFrame);
  const Mat4f unproject = glm::inverse(projection * view);
  // Corner i: x from bit 0, y from bit 1, z (near -1, far +1) from bit 2.
  Vec3f corners[8];
  for (int i = 0; i < 8; ++i) {
    const Vec4f p = unproject * Vec4f((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f, 1.f);
    corners[i] = Vec3f(p) / p.w;
  }
  WorldMatrixOverride placed(engine, Mat4f(1.f));
  engine->EnableCull(false);
  engine->SetColor(colour);
  program->Activate();
  engine->UploadModelViewProjection();
  // The edges join the corners that differ in one bit.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) {
        engine->AddVertexAndColor(corners[i]);
        engine->AddVertexAndColor(corners[i | bit]);
      }
  engine->Draw(EPrimitive::Lines);
  program->Deactivate();
  engine->EnableCull(true);
}

}  // namespace

void CCameraAnimated::Render() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || IsRenderCamera(*this)) return;
  if (DrawsGhostsInThisPass())
    animationghosts::RenderGhosts(*this,
                                  [this](float alpha, const RGBAi& colour, int frame, CAnimStack* stack) {
                                    RenderGhost(alpha, colour, frame, stack);
                                  });
  if (!DrawsBodyInThisPass()) return;
  const RGBAi colour = BodyColour(*this);
  DrawBody(GetRenderGTM(), colour, 1.f);
  if (ShowFrustrum()) DrawFrustum(*this, engine, colour);
}

void CCameraAnimated::RenderPick(unsigned& counter, const CElementPredicate* /*elements*/) {
  if (IsRenderCamera(*this)) return;
  const RGBAi colour = CRenderControl::GetPickColor(counter++);
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMesh* mesh = engine ? BodyMesh() : nullptr;
  if (!mesh) return;
  WorldMatrixOverride placed(engine, BodyMatrix(GetRenderGTM()));
  engine->SetColor(colour);
  DrawFlat(engine, *mesh);
}

void CCameraAnimated::RenderGhost(float alpha, const RGBAi& colour, int frame, CAnimStack* stack) {
  auto* animation = stack ? dynamic_cast<CAnimation*>(stack->GetParent()) : nullptr;
  DrawBody(GetAnimGTT(animation, frame).matrix, colour, alpha);
}

bool CCameraAnimated::ShowFrustrum() const {
  if (!IsLastSelected()) return false;
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  CRenderDialog* properties = dialogs ? dialogs->FindDialog(&CPropertiesDialog::DialogReg) : nullptr;
  return properties && properties->GetActiveDialog() == properties;
}
