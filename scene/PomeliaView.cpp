/*
 * Draws one view of a scene and runs the identifier walk used for picking. Render turns the
 * camera's flags into a list of steps, and each object pass walks the scene tree with
 * HierarchyRender; ViewPick walks the same tree with HierarchyRenderPick. Both call SetupCamera
 * before walking, because it sets the viewport and the projection. Pass number and switches travel
 * through fields of the render manager singleton, so they must be written before the walk they
 * apply to. Objects of on-top classes get a separate, later walk.
 */
#include "scene/PomeliaView.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectRegBase.h"
#include "render/DrawingContext.h"
#include "render/JointDrawer.h"
#include "render/ProgramUniform.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/RenderManager.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/ViewDrawHooks.h"

#include <memory>

// Static, so all views share one value.
CObject3D* CPomeliaView::m_manipulatedObject = nullptr;

namespace {

// The camera of the view being drawn: meshes see their ghosts through it.
CCameraBase* gDrawingCamera = nullptr;

unsigned ClassFlags(const CDataObject* object) {
  return object->DataObjectRegVirtual()->GetFlags();
}

// The object's drawing matrix on the world matrix for the object's drawing (nothing without an
// engine: the walks also run without GL, for the identifiers alone).
class WorldMatrixScope {
 public:
  explicit WorldMatrixScope(const CObject3D* object) : _engine(CRenderEngine::GetOrNot()) {
    if (!_engine) return;
    _engine->PushWorldMatrix();
    _engine->MultModelViewMatrix(object->GetRenderGTM());
  }
  // Pops only if the constructor pushed, because both test the same stored engine pointer.
  ~WorldMatrixScope() {
    if (_engine) _engine->PopWorldMatrix();
  }
  // A copy would pop the world matrix a second time.
  WorldMatrixScope(const WorldMatrixScope&) = delete;
  WorldMatrixScope& operator=(const WorldMatrixScope&) = delete;

 private:
  CRenderEngine* _engine;
};

// Overwrites all six slots, so no switch carries over from the previous pass: switches 5 sets
// slots 0 and 2 and clears 1, 3, 4 and 5. The unlit slot is written last because it comes from the
// camera, not from the pass.
void SetPassSwitches(CRenderManager* manager, unsigned switches, bool unlit) {
  for (int i = 0; i < 6; ++i) manager->_passFlags[i] = (switches & (1u << i)) != 0;
  manager->_passFlags[CPomeliaView::SwitchUnlit] = unlit;
}

}  // namespace

// Maps pixels with the origin at the top left to clip space, with y flipped. For 800 by 600, pixel
// (0, 0) gives (-1, 1), (400, 300) gives (0, 0) and (800, 600) gives (1, -1). Both sizes must be
// nonzero because they are divisors.
glm::mat4 CPomeliaView::PixelMatrix(int w, int h) {
  glm::mat4 m(1.f);
  m[0][0] = 2.f / static_cast<float>(w);
  m[1][1] = -2.f / static_cast<float>(h);
  m[2][2] = 2.f;
  m[3] = glm::vec4(-1.f, 1.f, 1.f, 1.f);
  return m;
}

CPomeliaView::CPomeliaView(unsigned viewIndex, const QRectangle& rect, CScene* scene, int cameraIndex)
    : m_viewIndex(viewIndex), m_rect(rect), m_scene(scene) {
  if (cameraIndex != -1) ChangeCamera(cameraIndex);
}

CPomeliaView::~CPomeliaView() = default;

void CPomeliaView::ChangeCamera(int index) {
  // Cleared first, so a missing scene or an index out of range leaves the view without a camera,
  // which SetupCamera then reports as false.
  m_camera = nullptr;
  if (!m_scene || index < 0) return;
  const CReferenceArray<CCameraBase>& cameras = m_scene->GetCameraList();
  if (static_cast<size_t>(index) < cameras.GetCount()) m_camera = cameras[static_cast<size_t>(index)];
}

bool CPomeliaView::IsTwoViewsLayoutLargeView() const {
  return m_scene && m_scene->GetLayoutIndex() == 1 && m_viewIndex == 0;
}

// Layout 0 counts for any view index, layout 1 only for view 0.
bool CPomeliaView::IsFullscreen() const {
  if (!m_scene) return false;
  const int layout = m_scene->GetLayoutIndex();
  return layout == 0 || (layout == 1 && m_viewIndex == 0);
}

// Chooses by flags among two short lists, an empty one and a long one. The long list serves
// wireframe without shading, and also legacy views with wireframe and shading, or with neither.
std::vector<CPomeliaView::PassStep> CPomeliaView::ComputePassSteps(unsigned flags) {
  const unsigned shading = flags & (RenderTextured | RenderUntextured);
  const bool wire = (flags & RenderWireframe) != 0;
  const bool legacy = (flags & RenderLegacy) != 0;
  // Textured wins when both shading bits are set.
  const int s = (flags & RenderTextured) ? 0 : 1;
  auto bit = [](EPassSwitch sw) { return 1u << sw; };
  auto pass = [](int p, unsigned switches) { return PassStep{PassStep::ObjectPass, p, switches}; };
  auto op = [](PassStep::EKind kind) { return PassStep{kind, 0, 0}; };
  const unsigned ghostsOnly = bit(SwitchGhostsOnly) | bit(SwitchLayerFilterSet);

  if (!wire && shading)
    return {pass(s, bit(SwitchNoGhosts)), pass(4, bit(SwitchNoWireGhosts) | bit(SwitchLayerFilterSet)),
            pass(s, ghostsOnly)};
  if (!legacy && wire && shading)
    return {pass(s, bit(SwitchNoWireGhosts) | bit(SwitchNoGhosts)), pass(7, bit(SwitchNoWireGhosts)),
            pass(s, ghostsOnly)};
  // With an empty list, Render still draws the grid and the on-top objects.
  if (!legacy && !wire && !shading) return {};

  // Wireframe only: the filtered layers' wireframe, the grid, then the rest drawn against a depth
  // buffer holding only the grid and the snap plane.
  std::vector<PassStep> steps;
  const unsigned filtered = bit(SwitchLayerFilterSet) | bit(SwitchNoWireGhosts);
  for (int p : {3, 4, 6, 3, 7}) steps.push_back(pass(p, filtered));
  steps.push_back(op(PassStep::Grid));
  // Order matters here: depth is cleared after the first passes, then the color mask goes to zero
  // before the grid is drawn again, so that second drawing leaves depth but no color. Color must
  // come back before the object passes that follow.
  steps.push_back(op(PassStep::ClearDepth));
  steps.push_back(op(PassStep::MaskNone));
  steps.push_back(op(PassStep::GridDepthOnly));
  steps.push_back(op(PassStep::MaskColor));
  steps.push_back(pass(5, filtered));
  steps.push_back(pass(3, bit(SwitchLayerFilterSet)));
  const unsigned cleared = bit(SwitchLayerFilterClear) | bit(SwitchNoWireGhosts);
  for (int p : {3, 4, 6, 3, 7}) steps.push_back(pass(p, cleared));
  return steps;
}

// Returns false when there is nothing to draw, but the viewport has been set by then. Picking
// passes false for rendering, which leaves the drawing camera used for ghosts unchanged.
bool CPomeliaView::SetupCamera(bool rendering) {
  CRenderManager::CFrameRect viewport;
  viewport.x = m_rect.left;
  viewport.y = m_rect.top;
  viewport.width = m_rect.Width();
  viewport.height = m_rect.Height();
  CRenderManager::Get()->SetViewport(viewport);
  // Views the margins leave no room for have inverted rectangles: nothing to set up or draw.
  if (!m_camera || m_rect.IsEmpty()) return false;
  CRenderManager::Get()->_cameraRenderFlags = m_camera->GetRenderFlags();
  if (rendering) gDrawingCamera = m_camera;
  m_camera->Setup(rendering);
  m_camera->UpdateProjMatrix();
  // Read after UpdateProjMatrix, otherwise the view would keep the projection from before the
  // update.
  m_projMatrix = m_camera->GetProjMatrix();
  return true;
}

void CPomeliaView::Render() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // The long step list ends with mask 7, so the full mask is set again at the start of each view.
  CRenderEngine::ColorMask all;
  all.mask = 15;
  engine->SetColorMask(all);
  engine->SetProjectionMatrix(glm::mat4(1.f));
  if (!m_rect.IsEmpty()) engine->SetViewMatrix(PixelMatrix(m_rect.Width(), m_rect.Height()));
  const unsigned flags = m_camera ? m_camera->GetRenderFlags() : 0;
  if (!(flags & RenderLegacy)) {
    // The light of the shaded meshes: a soft ambient, a white diffuse and a half specular.
    static const float ambient[4] = {0.15f, 0.15f, 0.15f, 1.f};
    static const float diffuse[4] = {1.f, 1.f, 1.f, 1.f};
    static const float specular[4] = {0.5f, 0.5f, 0.5f, 1.f};
    SetProgramUniform4(QStringLiteral("GPUSkinning"), QStringLiteral("lightAmbiant"), ambient);
    SetProgramUniform4(QStringLiteral("GPUSkinning"), QStringLiteral("lightDiffuse"), diffuse);
    SetProgramUniform4(QStringLiteral("GPUSkinning"), QStringLiteral("lightSpecular"), specular);
  }
  if (SetupCamera(true)) {
    CRenderManager* manager = CRenderManager::Get();
    const bool unlit = (flags & RenderUnlit) != 0;
    engine->EnableDepthWrite(true);
    engine->EnableDepthTest(true);
    engine->EnableBlend(true);
    engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    // Legacy views get their grid only from the Grid steps of the list.
    if (!(flags & RenderLegacy)) DrawGrid();
    DrawYZSnapPlane();
    engine->EnableCull(true);
    if (m_scene) {
      for (const PassStep& step : ComputePassSteps(flags)) {
        CRenderEngine::ColorMask mask;
        switch (step.kind) {
          case PassStep::ObjectPass:
            manager->_renderPass = step.pass;
            SetPassSwitches(manager, step.switches, unlit);
            {
              // The joints of a pass are drawn together when it ends.
              CJointDrawer::Pass joints;
              HierarchyRender(m_scene, false);
            }
            break;
          case PassStep::ClearDepth:
            engine->Clear();
            break;
          case PassStep::MaskNone:
            mask.mask = 0;
            engine->SetColorMask(mask);
            break;
          case PassStep::MaskColor:
            mask.mask = 7;
            engine->SetColorMask(mask);
            break;
          case PassStep::Grid:
            DrawGrid();
            break;
          case PassStep::GridDepthOnly:
            DrawGrid();
            DrawYZSnapPlane();
            break;
        }
      }
      // Drops the last pass's filters, which would otherwise still apply to the overlay and the
      // on-top walk.
      SetPassSwitches(manager, 0, unlit);
      if (!(flags & RenderLegacy)) RenderMeshSelectionOverlay(m_scene);
      // Objects drawn on top of everything (manipulators) see a fresh depth buffer.
      engine->Clear();
      manager->_renderPass = 3;
      // Lives until the end of the scene block, so these joints are drawn while the depth test is
      // still on.
      CJointDrawer::Pass joints;
      HierarchyRender(m_scene, true);
    }
    // Without the depth test, the tripod cannot be hidden by the scene drawn before it.
    engine->EnableDepthTest(false);
    engine->EnableCull(false);
    if (ShowsTripod(flags)) DrawAxisTripod();
  }
  const CRenderHostInfo host = GetRenderHostInfo();
  // Gives the viewport back to the whole host after this view's own rectangle. The far edges are
  // inclusive: an 800 by 600 host gives (0, 0, 799, 599).
  if (host.exists) engine->SetViewport(QRectangle(0, 0, host.width - 1, host.height - 1), true);
}

// Visits parents before children and tests each object on its own: an invisible parent, or one
// belonging to the other walk, is not drawn but its children are still visited.
void CPomeliaView::HierarchyRender(CDataObject* object, bool onTop) {
  if (object->IsObject3D()) {
    auto* object3D = static_cast<CObject3D*>(object);
    const bool classOnTop = (ClassFlags(object) & ClassOnTop) != 0;
    if ((object3D->GetFlags() & CObject3D::FlagVisible) && classOnTop == onTop) {
      // The scope closes before the children are walked, so a parent's matrix is not on the stack
      // for them; GetRenderGTM has to give the full matrix by itself.
      WorldMatrixScope scope(object3D);
      object3D->Render();
      if (auto ghosts = ViewDrawHooks().renderObjectGhosts) ghosts(object3D, gDrawingCamera);
    }
  }
  for (CDataObject* child : object->GetChildren()) HierarchyRender(child, onTop);
}

void CPomeliaView::ViewPick(PickList& picks, unsigned& pickId, bool flagClassOnly,
                            const CObjectPredicate* objects, const CElementPredicate* elements) {
  // Edges are inclusive, so top 10 with bottom 9 has no rows. Leaving here keeps picks and pickId
  // as they were.
  if (m_rect.bottom + 1 == m_rect.top || m_rect.IsEmpty()) return;
  if (!SetupCamera(false) || !m_scene) return;
  // The joints of each walk are drawn together when it ends.
  for (bool onTop : {false, true}) {
    // pickId is not reset between the two walks, so identifiers of on-top objects continue after
    // the others.
    CJointDrawer::Pass joints;
    HierarchyRenderPick(picks, m_scene, pickId, flagClassOnly, objects, elements, onTop);
  }
}

void CPomeliaView::HierarchyRenderPick(PickList& picks, CDataObject* object, unsigned& pickId,
                                       bool flagClassOnly, const CObjectPredicate* objects,
                                       const CElementPredicate* elements, bool onTop) {
  if (object->IsObject3D()) {
    auto* object3D = static_cast<CObject3D*>(object);
    const uint32_t flags = object3D->GetFlags();
    const unsigned classFlags = ClassFlags(object);
    // A null predicate accepts every object. Being skipped concerns the object alone, and its
    // children are still walked unless the background character test below returns.
    const bool skipped = (flags & CObject3D::FlagBackground) || (objects && !(*objects)(object));
    const bool pickable = flagClassOnly ? (classFlags & ClassFlagPickable) != 0 : object3D->CanSelect();
    if (!skipped && (flags & CObject3D::FlagVisible) && ((classFlags & ClassOnTop) != 0) == onTop &&
        pickable) {
      WorldMatrixScope scope(object3D);
      const unsigned before = pickId;
      object3D->RenderPick(pickId, elements);
      // Stores the counter's value after the object has drawn, so consecutive entries bound each
      // object's range: if one object moves it from 0 to 3 and the next from 3 to 5, the entries
      // hold 3 and 5. An object that used no identifier gets no entry.
      if (pickId != before) picks.emplace_back(object3D, pickId);
    }
    // A background character hides its whole subtree from picking.
    if ((flags & CObject3D::FlagBackground) && object->IsKindOf(CCharacter::ClassReg())) return;
  }
  for (CDataObject* child : object->GetChildren())
    HierarchyRenderPick(picks, child, pickId, flagClassOnly, objects, elements, onTop);
}

void CPomeliaView::DrawFrame(const RGBAi& color) const {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // The drawer is owned here and is deleted on return.
  std::unique_ptr<CLineDrawer> drawer(engine->GetLineDrawer());
  if (!drawer) return;
  drawer->SetWidth(1.f);
  drawer->Begin();
  drawer->DrawLineRect(m_rect, color);
  drawer->End();
}
