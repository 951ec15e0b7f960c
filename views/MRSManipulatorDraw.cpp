// The gizmo's drawing in a view and its handles in the views' pick buffer: the meshes of the
// interface resource scene under the gizmo frame, scaled so that the gizmo keeps its size on screen,
// the rings turned toward the camera's side by a table lookup on the camera's octant.
#include "views/MRSManipulator.h"

#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "mesh/Mesh.h"
#include "render/InterfaceDrawEngine.h"
#include "render/MeshDevice.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "views/Interface3DResource.h"
#include "views/ManipulatorFrames.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace {

using namespace manipulatorframes;
using R = CInterface3DResource;

const RGBAi kOrange{255, 167, 38, 255};
const RGBAi kDimOrange{121, 84, 31, 255};
const RGBAi kYellow{255, 255, 0, 255};
const RGBAi kTranslucentYellow{255, 255, 0, 38};
const RGBAi kParallelLoopYellow{255, 255, 0, 120};
// The "Flags" bit of the Spinner preferences that shows the axis lines across the view.
constexpr uint32_t kShowAxisHints = 0x2;

bool IsRotation(int mode) {
  return mode == CSpinnerDialog::ModeRotate || mode == CSpinnerDialog::ModeRotateKeepChildren;
}
bool IsScale(int mode) {
  return mode == CSpinnerDialog::ModeScale || mode == CSpinnerDialog::ModeScaleCompensated;
}

CMesh* Mesh(int mesh) {
  return CInterface3DResource::Get()->GetMesh(mesh);
}

void Draw(int mesh, const RGBAi& colour, int program = CShaderManager::MRS) {
  if (CMesh* m = Mesh(mesh)) m->FastRender(program, colour);
}

void Pick(int mesh, unsigned id) {
  if (CMesh* m = Mesh(mesh)) m->FastRenderPick(id);
}

// `m` on the world matrix while it lives.
class Placed {
 public:
  // The push and the pop in the destructor bracket a scope, so nested Placed objects must end in
  // reverse order, which block scope gives. A scale applied inside such a scope acts on top of m.
  Placed(CRenderEngine* engine, const Mat4f& m) : _engine(engine) {
    _engine->PushWorldMatrix();
    _engine->MultModelViewMatrix(m);
  }
  ~Placed() { _engine->PopWorldMatrix(); }
  // A copy would pop the matrix stack a second time for a single push.
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

 private:
  CRenderEngine* _engine;
};

void SetDepthGreater(bool greater) {
  if (CMeshDevice* device = CMeshDevice::Get()) device->SetDepthGreater(greater);
}

RGBAi WithAlpha(RGBAi colour, unsigned char alpha) {
  colour.a = alpha;
  return colour;
}

// Null when there are no preferences at all. Render and RenderPick then fall back to local
// orientation and no option flags.
const CSpinnerPreferences* Spinner() {
  return CPreferences::GetOrNot() ? CSpinnerPreferences::Find() : nullptr;
}

// The lines of the three axes across the whole view, in the channel colours at half opacity.
void DrawAxisHints(CRenderEngine* engine, const Mat4f& screenAxes, const Mat4f& inverseViewProjection) {
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(CShaderManager::DefaultShaderColor) : nullptr;
  if (!program) return;
  engine->EnableDepthWrite(false);
  engine->EnableDepthTest(false);
  // Takes a point in normalized device coordinates, at depth 0, back through the inverse
  // view-projection. The divide by w undoes the perspective; it is skipped when w is 0.
  auto unproject = [&](float x, float y) {
    const Vec4f p = inverseViewProjection * Vec4f(x, y, 0.f, 1.f);
    return p.w != 0.f ? Vec3f(p) / p.w : Vec3f(p);
  };
  // Column 3 of screenAxes is the gizmo origin on screen and columns 0 to 2 are the axis
  // directions there, in the same -1 to 1 coordinates that unproject takes.
  const Vec4f o = screenAxes[3];
  program->Activate();
  engine->UploadModelViewProjection();
  for (int i = 0; i < 3; ++i) {
    const Vec4f d = screenAxes[i];
    engine->SetColor(
        WithAlpha(CInterfaceDrawEngine::GetColorChannel(unsigned(i), CInterfaceDrawEngine::Bright), 128));
    // A line that is vertical on screen has no finite slope d.y / d.x, so it runs from the bottom
    // edge to the top edge at the origin's x.
    if (std::fabs(d.x) < 1e-5f) {
      engine->AddVertexAndColor(unproject(o.x, -1.f));
      engine->AddVertexAndColor(unproject(o.x, 1.f));
    } else if (std::fabs(d.y) >= 1e-5f) {
      // The line through o along d is cut at the left and right edges of the view. With o = (0.5,
      // 0) and d = (1, 0.5) it runs from (-1, -0.75) to (1, 0.25).
      engine->AddVertexAndColor(unproject(-1.f, o.y + d.y * (-1.f - o.x) / d.x));
      engine->AddVertexAndColor(unproject(1.f, o.y + d.y * (1.f - o.x) / d.x));
    }
  }
  engine->Draw(EPrimitive::Lines);
  program->Deactivate();
  // Only depth writing is turned back on here. The depth test stays off until Render enables it
  // right after this call.
  engine->EnableDepthWrite(true);
}

}  // namespace

bool CMRSManipulator::IsDimmed() const {
  // While a paint tool is on the brush has the views' attention: the gizmo steps back until one
  // of its handles is grabbed or hovered.
  const CSkinWorkshopPreferences* skin = CSkinWorkshopPreferences::Find();
  // Without skin workshop settings the gizmo is never dim.
  return skin && skin->GetPaintTool() != 0 && m_activeHandle == NoHandle && m_hoveredHandle == NoHandle &&
         !m_spinnerHover;
}

bool CMRSManipulator::IsHighlighted(unsigned handle) const {
  // Expects a real handle index: NoHandle would match an idle m_activeHandle. During a drag the
  // grabbed handle stays lit whatever is hovered.
  return m_activeHandle == handle || (m_hoveredHandle == handle && !IsDimmed());
}

RGBAi CMRSManipulator::HandleColour(unsigned handle, unsigned channel) const {
  // The highlight replaces the channel colour, so Dark and Bright matter only for handles that are
  // neither grabbed nor hovered.
  if (IsHighlighted(handle)) return CInterfaceDrawEngine::colorHighlight;
  return CInterfaceDrawEngine::GetColorChannel(
      channel, IsDimmed() ? CInterfaceDrawEngine::Dark : CInterfaceDrawEngine::Bright);
}

bool CMRSManipulator::GizmoFacingCameraWorldMatrix(Mat4f& out, const Mat4f& refMatrix) const {
  CScene* scene = Scene();
  CCameraBase* camera = scene ? scene->GetRenderCamera() : nullptr;
  Vec4f v(0.f);
  if (!camera || !camera->GetGizmoToCamVector(refMatrix, v)) return false;
  // This vector is perpendicular to v for any v: the dot product is v.x * v.y * v.z * (1 - 1/2 -
  // 1/2) = 0. It vanishes when two components of v are zero, that is when the camera lies along a
  // frame axis. A fixed axis perpendicular to v is then used: v = (0, 0, 1) gives X, and v = (1,
  // 0, 0) gives Y.
  Vec3f z(v.y * v.z, -v.x * v.z / 2.f, -v.x * v.y / 2.f);
  if (glm::length(z) < 1e-5f)
    z = std::fabs(v.x) < 1e-5f ? Vec3f(1.f, 0.f, 0.f) : Vec3f(0.f, 1.f, 0.f);
  else
    z = glm::normalize(z);
  const Vec3f y(v);
  // The Y column points from the gizmo to the camera, and only the origin comes from refMatrix.
  // Nothing is written to out before this point, which keeps it unchanged on failure.
  out[0] = Vec4f(glm::cross(z, y), 0.f);
  out[1] = Vec4f(y, 0.f);
  out[2] = Vec4f(z, 0.f);
  out[3] = refMatrix[3];
  return true;
}

void CMRSManipulator::DrawOrientedAxis(unsigned char alpha) {
  const bool light = !IsDimmed() && (m_activeHandle == 3 || m_longClickState == LongClickBallInUse);
  Draw(R::Rxyz, light ? RGBAi{200, 200, 200, alpha} : RGBAi{20, 20, 20, alpha});
}

void CMRSManipulator::DrawRotateAureoleOnTheGoodAxis(float scale) {
  // The aureole appears only once a drag has moved. A zero scale must leave here because the end
  // of the method divides by it to undo the scaling.
  if (m_dragMoveCount <= 0 || scale == 0.f) return;
  CRenderEngine* engine = CRenderEngine::Get();
  engine->ScaleModelViewMatrix(Vec3f(scale));
  const RGBAi highlight = CInterfaceDrawEngine::colorHighlight;
  // One loop mesh serves the three axis rings: as it is for X, a quarter turn about Z for Y, and a
  // quarter turn about Y for Z. The braces around the turned cases end each Placed before the
  // scale is undone. The rotate ball (4) and NoHandle draw nothing.
  switch (m_activeHandle) {
    case 0:
      Draw(R::RLoop, highlight, CShaderManager::MRSAureole);
      break;
    case 1: {
      Placed turned(engine, glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 0.f, 1.f)));
      Draw(R::RLoop, highlight, CShaderManager::MRSAureole);
      break;
    }
    case 2: {
      Placed turned(engine, glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 1.f, 0.f)));
      Draw(R::RLoop, highlight, CShaderManager::MRSAureole);
      break;
    }
    case 3:
      Draw(R::RSS, highlight);
      break;
    default:
      break;
  }
  engine->ScaleModelViewMatrix(Vec3f(1.f / scale));
}

void CMRSManipulator::DrawRotateAureoleInScreenSpaceMode() {
  // Unlike the aureole for the other orientations, this one does no scaling: the caller has to
  // apply the gizmo's scale first.
  if (m_dragMoveCount <= 0) return;
  const RGBAi highlight = CInterfaceDrawEngine::colorHighlight;
  if (m_activeHandle == 0) Draw(R::RSS_Perp_V_Loop, highlight);
  if (m_activeHandle == 1) Draw(R::RSS_Perp_H_Loop, highlight);
  // The parallel loop accompanies a drag of any of the three rings: highlighted when it is the
  // dragged one, translucent yellow beside the other two.
  if (m_activeHandle <= 2) Draw(R::RSS_Para_Loop, m_activeHandle == 2 ? highlight : kParallelLoopYellow);
}

void CMRSManipulator::DrawTranslateAxisAndScreenFrameRound(int mode, unsigned orientation,
                                                           unsigned char alpha, const Mat4f& screenFrame,
                                                           const Mat4f& refMatrix, bool secondPass) {
  // The view-angle filter counts only in local orientation. An index past the end of m_allowedAxes
  // is refused, so a short list hides handles instead of being read out of bounds.
  auto allowed = [&](unsigned i) {
    return orientation != CSpinnerPreferences::OrientationLocal ||
           (i < m_allowedAxes.size() && m_allowedAxes[i]);
  };
  const RGBAi highlight = CInterfaceDrawEngine::colorHighlight;
  if (IsScale(mode)) {
    const int axes[3] = {R::Sx, R::Sy, R::Sz};
    for (unsigned i = 0; i < 3; ++i)
      if (allowed(i)) Draw(axes[i], HandleColour(i, i));
    if (allowed(3)) Draw(R::Sxyz, IsHighlighted(3) ? highlight : IsDimmed() ? kDimOrange : kOrange);
    return;
  }
  if (orientation == CSpinnerPreferences::OrientationScreen) {
    const int handles[4] = {R::MSS_Master_x, R::MSS_Master_y, R::MSS_Master_z, R::MSS_Master_xy};
    for (unsigned i = 0; i < 4; ++i) Draw(handles[i], IsHighlighted(i) ? highlight : kYellow);
    return;
  }
  const int axes[3] = {R::Mx, R::My, R::Mz};
  for (unsigned i = 0; i < 3; ++i)
    if (allowed(i)) Draw(axes[i], HandleColour(i, i));
  const int planes[3] = {R::Myz, R::Mxz, R::Mxy};
  // Planes 3 to 5 use the colour channels of the same number. A highlighted plane is always
  // opaque; the others take the caller's alpha.
  for (unsigned i = 3; i < 6; ++i)
    if (allowed(i)) Draw(planes[i - 3], WithAlpha(HandleColour(i, i), IsHighlighted(i) ? 255 : alpha));
  // The screen plane handle belongs to the second pass alone. It is translucent and drawn without
  // a depth test, so drawing it in both passes would blend it twice.
  if (secondPass) {
    CRenderEngine* engine = CRenderEngine::Get();
    engine->EnableDepthTest(false);
    {
      // The caller already has refMatrix on the stack. Multiplying by its inverse cancels that
      // frame and leaves the handle in screenFrame, still under the caller's scale.
      Placed facing(engine, glm::inverse(refMatrix) * screenFrame);
      Draw(R::MSS_xy, IsHighlighted(6) ? highlight : kTranslucentYellow);
    }
    engine->EnableDepthTest(true);
  }
}

void CMRSManipulator::DrawRotateAxisAndScreenFrameCircle(unsigned orientation, int octant,
                                                         const Mat4f& refMatrix, const Mat4f& screenFrame,
                                                         bool secondPass) {
  const RGBAi highlight = CInterfaceDrawEngine::colorHighlight;
  if (orientation == CSpinnerPreferences::OrientationScreen) {
    const int rings[3] = {R::RSS_Master_Perp_V, R::RSS_Master_Perp_H, R::RSS_Master_Para};
    for (unsigned i = 0; i < 3; ++i) Draw(rings[i], IsHighlighted(i) ? highlight : kYellow);
    return;
  }
  CRenderEngine* engine = CRenderEngine::Get();
  const int rings[3] = {R::Rx, R::Ry, R::Rz};
  for (unsigned i = 0; i < 3; ++i) {
    // Screen orientation has returned above, so this shows every ring in world orientation and
    // only the allowed ones in local.
    const bool shown = orientation == CSpinnerPreferences::OrientationWorld ||
                       (i < m_allowedAxes.size() && m_allowedAxes[i]);
    if (!shown) continue;
    // The table holds three entries per octant: octant 5 and ring 1 use entry 16, and octant 7 and
    // ring 2 use entry 23, the last one.
    Placed turned(engine,
                  _sXYZAxisRotationValuesForEachEighthOfSphere[static_cast<size_t>(3 * octant + int(i))]);
    Draw(rings[i], HandleColour(i, i));
  }
  if (secondPass) {
    Placed facing(engine, glm::inverse(refMatrix) * screenFrame);
    Draw(R::RSS, IsHighlighted(3) ? highlight : kTranslucentYellow);
  }
}

void CMRSManipulator::Render() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CScene* scene = Scene();
  // The X axis mesh stands for the whole resource scene: if it is not there, nothing is drawn.
  // RenderPick makes the same test, so the two agree.
  if (!engine || !scene || !ManipIsAllowed() || !CInterface3DResource::Get()->GetMesh(R::Mx)) return;
  const int mode = CSpinnerDialog::GetMRSMode();
  const CSpinnerPreferences* spinner = Spinner();
  const uint32_t spinnerFlags = spinner ? spinner->GetFlags() : 0;
  const uint32_t options = spinner && mode >= 0 && mode < CSpinnerPreferences::ModeCount
                               ? spinner->GetOptionsArray()[static_cast<size_t>(mode)].Flags
                               : 0;
  const unsigned orientation =
      spinner ? spinner->GetOrientation(mode) : CSpinnerPreferences::OrientationLocal;
  const bool screen = orientation == CSpinnerPreferences::OrientationScreen;
  Mat4f ref(1.f), screenFrame(1.f), inverseViewProjection(1.f), screenAxes(0.f);
  float s = 0.f;
  bool sides[3] = {false, false, false};
  const bool hints = (spinnerFlags & kShowAxisHints) != 0;
  // Supplies the gizmo frame, its scale s for a constant size on screen, the screen-facing frame
  // and the camera's side bits. A zero scale ends the drawing, since 1 / s is needed below. Both
  // early returns come before any engine state is changed.
  if (!GetRefMatrix(scene, ref, options, s, WorkingViewDrawn, screenFrame, hints ? &screenAxes : nullptr,
                    &inverseViewProjection, nullptr, sides, 0) ||
      s == 0.f)
    return;
  // The hint lines go first, with the depth test off, so that the handles are drawn over them.
  if (hints) DrawAxisHints(engine, screenAxes, inverseViewProjection);
  engine->EnableDepthTest(true);
  // m_allowedAxes is shared by all views, so it is rebuilt for this camera before any handle is
  // drawn. Between calls it holds the result for whichever view was handled last.
  CheckAnglesAllowedAxes(ref, mode);
  // For example, side bits false, true, false give 4 + 0 + 1 = 5.
  const int octant = Octant(sides);
  const Vec3f up(s), down(1.f / s);

  if (IsRotation(mode)) {
    // In these two states the sphere replaces rings and aureoles alike. It is nearly transparent
    // (alpha 36), so depth writing is off while it is drawn.
    if (m_longClickState == LongClickReached || m_longClickState == LongClickBallInUse) {
      Mat4f facing(1.f);
      if (GizmoFacingCameraWorldMatrix(facing, ref)) {
        Placed placed(engine, facing);
        engine->EnableCull(false);
        engine->ScaleModelViewMatrix(up);
        engine->EnableDepthWrite(false);
        DrawOrientedAxis(36);
        engine->EnableDepthWrite(true);
        engine->ScaleModelViewMatrix(down);
      }
    } else {
      // In local and world orientation handle 3 is the screen ring, so once it is dragged its
      // aureole is placed in the screen-facing frame instead of the gizmo's.
      const bool followsScreen = m_activeHandle == 3 && m_dragMoveCount > 0 && !screen;
      Placed placed(engine, followsScreen ? screenFrame : ref);
      engine->EnableCull(false);
      if (!screen) {
        DrawRotateAureoleOnTheGoodAxis(s);
      } else if (m_activeHandle < 3) {
        engine->ScaleModelViewMatrix(up);
        DrawRotateAureoleInScreenSpaceMode();
        engine->ScaleModelViewMatrix(down);
      }
      // Once a ring drag has moved, the aureole stands in for the rings; a press that has not
      // moved yet keeps them. The ball hides them too when it is handle 4, but in screen
      // orientation the ball is handle 3 and the rings stay.
      const bool ringDragged = (m_activeHandle <= 2 && m_dragMoveCount > 0) ||
                               (m_activeHandle == 3 && m_dragMoveCount > 0 && !screen);
      if (!ringDragged && m_activeHandle != 4) {
        engine->ScaleModelViewMatrix(up);
        // Two passes over the same handles: the first with the depth comparison reversed, for
        // parts behind other geometry, the second with the normal one. Together they keep the
        // gizmo visible through objects. The second pass also adds the screen-facing handle, where
        // the orientation has one.
        SetDepthGreater(true);
        DrawRotateAxisAndScreenFrameCircle(orientation, octant, ref, screenFrame, false);
        SetDepthGreater(false);
        DrawRotateAxisAndScreenFrameCircle(orientation, octant, ref, screenFrame, true);
        engine->ScaleModelViewMatrix(down);
      }
    }
  } else {
    Placed placed(engine, ref);
    engine->EnableCull(false);
    engine->ScaleModelViewMatrix(up);
    SetDepthGreater(true);
    DrawTranslateAxisAndScreenFrameRound(mode, orientation, 255, screenFrame, ref, false);
    SetDepthGreater(false);
    DrawTranslateAxisAndScreenFrameRound(mode, orientation, 255, screenFrame, ref, true);
    engine->ScaleModelViewMatrix(down);
  }
  // The depth comparison and culling outlive this call, so both are set back for whatever is drawn
  // next.
  SetDepthGreater(false);
  engine->EnableCull(true);
}

void CMRSManipulator::RenderPick(unsigned& id, const CElementPredicate* /*elements*/) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CScene* scene = Scene();
  if (!engine || !scene || !ManipIsAllowed() || !CInterface3DResource::Get()->GetMesh(R::Mx)) return;
  const int mode = CSpinnerDialog::GetMRSMode();
  const CSpinnerPreferences* spinner = Spinner();
  const uint32_t options = spinner && mode >= 0 && mode < CSpinnerPreferences::ModeCount
                               ? spinner->GetOptionsArray()[static_cast<size_t>(mode)].Flags
                               : 0;
  const unsigned orientation =
      spinner ? spinner->GetOrientation(mode) : CSpinnerPreferences::OrientationLocal;
  const bool screen = orientation == CSpinnerPreferences::OrientationScreen;
  Mat4f ref(1.f), screenFrame(1.f), inverseViewProjection(1.f);
  float s = 0.f;
  bool sides[3] = {false, false, false};
  if (!GetRefMatrix(scene, ref, options, s, WorkingViewUnderCursor, screenFrame, nullptr,
                    &inverseViewProjection, nullptr, sides, 0) ||
      s == 0.f)
    return;
  // The gizmo wins over the objects drawn before it.
  engine->Clear();
  if (screen) ref = ComputeScreenSpaceFrame(ref, inverseViewProjection);
  CheckAnglesAllowedAxes(ref, mode);
  const int octant = Octant(sides);
  // The same filter as in drawing, so that a handle hidden for its angle cannot be picked either.
  auto passes = [&](unsigned i) {
    return orientation != CSpinnerPreferences::OrientationLocal ||
           (i < m_allowedAxes.size() && m_allowedAxes[i]);
  };
  // Each handle's pick id is first plus its element index. At the end id moves on by the full
  // handle count of the mode, even when some were filtered out, so the indices never shift. With
  // first = 100 in local rotation, the Y ring is 101, the ball 104 and the next free id 105.
  const unsigned first = id;

  if (IsRotation(mode)) {
    Placed placed(engine, ref);
    engine->EnableCull(false);
    engine->ScaleModelViewMatrix(Vec3f(s));
    // The ball takes the index after the last ring: 3 in screen orientation, which has three
    // rings, and 4 otherwise, where 3 is the screen ring.
    if (screen) {
      Pick(R::RSS_Master_xyz_Pick, first + 3);
    } else {
      Placed turned(engine, _sRotateBallValuesForEachEighthOfSphere[static_cast<size_t>(octant)]);
      Pick(R::Rxyz_Pick, first + 4);
    }
  }
  // The ball covers the area inside the rings. Clearing again after it lets the rings win where
  // they overlap it, just as the gizmo wins over the scene.
  engine->Clear();
  {
    Placed placed(engine, ref);
    engine->EnableCull(false);
    engine->ScaleModelViewMatrix(Vec3f(s));
    if (IsRotation(mode) && screen) {
      const int rings[3] = {R::RSS_Master_Perp_V, R::RSS_Master_Perp_H, R::RSS_Master_Para};
      for (unsigned i = 0; i < 3; ++i)
        if (passes(i)) Pick(rings[i], first + i);
      id = first + 4;
    } else if (IsRotation(mode)) {
      const int rings[3] = {R::Rx, R::Ry, R::Rz};
      for (unsigned i = 0; i < 3; ++i) {
        if (!passes(i)) continue;
        Placed turned(engine,
                      _sXYZAxisRotationValuesForEachEighthOfSphere[static_cast<size_t>(3 * octant + int(i))]);
        Pick(rings[i], first + i);
      }
      {
        Placed facing(engine, glm::inverse(ref) * screenFrame);
        Pick(R::RSS_Picking, first + 3);
      }
      id = first + 5;
    } else if (IsScale(mode)) {
      const int handles[4] = {R::Sx, R::Sy, R::Sz, R::Sxyz};
      for (unsigned i = 0; i < 4; ++i)
        if (passes(i)) Pick(handles[i], first + i);
      id = first + 4;
    } else if (screen) {
      const int handles[4] = {R::MSS_Master_x, R::MSS_Master_y, R::MSS_Master_z, R::MSS_Master_xy};
      for (unsigned i = 0; i < 4; ++i) Pick(handles[i], first + i);
      id = first + 4;
    } else {
      const int handles[6] = {R::Mx, R::My, R::Mz, R::Myz, R::Mxz, R::Mxy};
      for (unsigned i = 0; i < 6; ++i)
        if (passes(i)) Pick(handles[i], first + i);
      // The screen plane handle is picked last and without a depth test, so it wins over the axes
      // and planes it overlaps, matching the way it is drawn on top.
      engine->EnableDepthTest(false);
      {
        Placed facing(engine, glm::inverse(ref) * screenFrame);
        Pick(R::MSS_xy, first + 6);
      }
      engine->EnableDepthTest(true);
      id = first + 7;
    }
  }
  engine->EnableCull(true);
}
