/*
 * Draws a skinned mesh again at other frames, as tinted, translucent ghosts. RenderMeshGhosts
 * first rules out the cases without ghosts, then hands RenderGhosts a callback that draws one
 * ghost. The callback swaps the render engine's matrices for the camera's at the ghost's frame and
 * puts them back after the draw. The drawing code reaches all this through a function pointer in
 * ViewDrawHooks, set during static initialisation.
 */
#include "views/MeshGhosts.h"

#include "app/preferences/StackerPreferences.h"
#include "mesh/Mesh.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/ViewDrawHooks.h"
#include "views/AnimationGhosts.h"

void RenderMeshGhosts(CMesh& mesh, CCameraBase* camera) {
  CRenderManager* manager = CRenderManager::GetOrNot();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!manager || !engine || !camera || !mesh.IsRenderSkinned()) return;
  const CStackerPreferences* stacker = CStackerPreferences::Find();
  const bool wireGhosts = (stacker && (stacker->GetFlags() & CStackerPreferences::FlagGhostsAlwaysWire)) ||
                          (camera->GetRenderFlags() & 0x7000) == CPomeliaView::RenderWireframe;
  if (manager->_passFlags[CPomeliaView::SwitchNoGhosts]) return;
  if (manager->_passFlags[CPomeliaView::SwitchNoWireGhosts] && wireGhosts) return;
  animationghosts::RenderGhosts(mesh, [&](float alpha, const RGBAi& colour, int frame, CAnimStack*) {
    const std::deque<glm::mat4> stack = engine->GetModelViewMatrixDeque();
    const glm::mat4 projection = engine->GetProjectionMatrix();
    std::deque<glm::mat4> ghostStack = stack;
    // Only the front matrix is replaced, by the camera's view at the ghost's frame; the rest of
    // the stack stays as it was.
    if (!ghostStack.empty()) ghostStack.front() = camera->ComputeViewMatrix(false, frame);
    engine->SetModelViewMatrixDeque(ghostStack);
    engine->SetProjectionMatrix(camera->ComputeProjMatrix(false, frame));
    // The mesh is posed at the ghost's frame before it is skinned and drawn.
    mesh.ComputeTransform(frame);
    mesh.RenderSkinnedOrNot(mesh.GetBlendshapeInfluenceArray(), alpha, nullptr, &colour);
    engine->SetModelViewMatrixDeque(stack);
    engine->SetProjectionMatrix(projection);
  });
}

namespace {

// Meshes are the objects that draw ghosts in the views.
void RenderObjectGhosts(CObject3D* object, CCameraBase* camera) {
  if (object && object->IsKindOf(CMesh::ClassReg())) RenderMeshGhosts(*static_cast<CMesh*>(object), camera);
}

// The comma expression stores the hook and then yields true, so initialising this constant is what
// installs the function.
const bool installed = (ViewDrawHooks().renderObjectGhosts = &RenderObjectGhosts, true);

}  // namespace
