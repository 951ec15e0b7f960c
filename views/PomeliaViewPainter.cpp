/*
 * Turns a cursor position into brush work on meshes: painting joint weights, changing a vertex
 * selection, giving faces to face controllers, or finding the vertex under the scanner. DoAt is
 * the hub: it finds the view, builds the matrix to pixels, chooses between zones and weights, and
 * calls either a walk over the whole mesh or one limited to the picking buffer. Both weight walks
 * end in DoMesh, which chooses the mode, and AddOrAimOrSmooth, which writes weights. Paint
 * targets, smoothing neighbours and the pick list stay in the one painter between calls.
 */
#include "views/PomeliaViewPainter.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/HeldModifiers.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexSelectionActions.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/ViewHitTest.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"
#include "views/ActionPaint.h"
#include "views/SkinWeightSharing.h"


#include <algorithm>
#include <cmath>
#include <iterator>

unsigned CPomeliaViewPainter::_sBrushResizeTexId = 0;
unsigned CPomeliaViewPainter::_sBrushAddActionTexId = 0;
unsigned CPomeliaViewPainter::_sBrushAimActionTexId = 0;
unsigned CPomeliaViewPainter::_sBrushSmoothActionTexId = 0;
unsigned CPomeliaViewPainter::_sBrushSelectActionTexId = 0;
unsigned CPomeliaViewPainter::_sBrushSelectAddActionTexId = 0;
unsigned CPomeliaViewPainter::_sBrushSelectRemoveActionTexId = 0;
unsigned CPomeliaViewPainter::_sBrushHardTexId = 0;
unsigned CPomeliaViewPainter::_sBrushDiffuseTexId = 0;
unsigned CPomeliaViewPainter::_sBrushCenter = 0;
unsigned CPomeliaViewPainter::_sBrushBorder = 0;
unsigned CPomeliaViewPainter::_sScanner = 0;
RGBAi CPomeliaViewPainter::_sBrushColorHard{0, 0, 0, 255};
RGBAi CPomeliaViewPainter::_sBrushColorDiffuse{0, 0, 0, 255};
QPoint CPomeliaViewPainter::_sBrushResizeTexOffset;
// Result of the last scan, valid as a pair with the index below; null and -1 mean that nothing was
// found.
CMesh* CPomeliaViewPainter::_sScannedMesh = nullptr;
int CPomeliaViewPainter::_sScannedMeshVertexIndex = -1;

namespace {

// The soft brush's falloff from the centre (index 0) to the rim (index 40).
constexpr float kBrushFalloff[41] = {
    1.f,     1.f,     1.f,     1.f,     1.f,     0.99f,  0.98f,   0.9725f, 0.96f,   0.9475f, 0.93f,
    0.9075f, 0.885f,  0.8575f, 0.825f,  0.7875f, 0.74f,  0.6875f, 0.6275f, 0.5625f, 0.5f,    0.43f,
    0.365f,  0.305f,  0.25f,   0.2075f, 0.1975f, 0.135f, 0.1075f, 0.0825f, 0.065f,  0.05f,   0.04f,
    0.025f,  0.0175f, 0.0075f, 0.f,     0.f,     0.f,    0.f,     0.f};

// The interface's light grey, which the brush fills are drawn in.
constexpr RGBAi kBrushGrey{224, 224, 224, 255};

// A polygon counts as shown near a pixel when one of the pixels this far round it shows it.
constexpr int kVisibilityReach = 5;

// The host whose cursor and picking data the painter uses: the one the views are drawn in.
CCustomControlGL* PaintHost() {
  // May be null when neither host exists, so callers test it.
  return RenderingGLHost() ? RenderingGLHost() : MainGLHost();
}

// (x/w', y/w', z/w') of `position` under `matrix`.
Vec4f Project(const Mat4f& matrix, const Vec4f& position) {
  // The input's own fourth component is replaced by 1, so just x, y and z of a skinned position
  // count.
  const Vec4f clip = matrix * Vec4f(Vec3f(position), 1.f);
  return Vec4f(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.f);
}

// The view's rectangle at a quarter of the resolution (integer division toward zero).
QRectangle QuarterRect(const QRectangle& rect) {
  // Right and bottom are inclusive, hence the -1: a view with left 400 and width 800 becomes left
  // 100, right 299, which is 200 pixels wide.
  const int left = rect.left / 4;
  const int top = rect.top / 4;
  return QRectangle(left, top, left + rect.Width() / 4 - 1, top + rect.Height() / 4 - 1);
}

// The vertex selection of `mesh`: its first selection child bound to an element array, or null.
const CSelection* VertexSelectionOf(const CMesh* mesh) {
  for (CDataObject* child : mesh->GetChildren())
    if (auto* selection = dynamic_cast<const CSelection*>(child))
      if (selection->IsElementSelection()) return selection;
  return nullptr;
}

// Whether a vertex is shown: meshes that hide vertices keep a visible index for each shown one.
bool IsShownVertex(const CMesh* mesh, uint32_t vertex) {
  // Relies on the remap table being current, so SkinnedPositions has to run on the mesh first. A
  // vertex past the end of the table counts as hidden.
  if (!mesh->HasHiddenVertices()) return true;
  const std::vector<uint32_t>& remap = mesh->GetVisibleVertexRemap();
  return vertex < remap.size() && remap[vertex] != 0xFFFFFFFFu;
}

// The meshes of `character` that the brush paints: shown, skinned and of that character.
std::vector<CMesh*> PaintableMeshes(CCharacter* character) {
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec<CMesh>(meshes);
  meshes.erase(std::remove_if(meshes.begin(), meshes.end(),
                              [character](CMesh* mesh) {
                                // The search goes down the whole subtree and can meet meshes that
                                // belong to a nested character; the owner test drops them.
                                return !(mesh->GetFlags() & CObject3D::FlagVisible) || !mesh->IsSkinned() ||
                                       mesh->GetOwningCharacter() != character;
                              }),
               meshes.end());
  return meshes;
}

// The mesh's deformed positions as drawn; the tables of its shown vertices and polygons are
// brought up to date on the way.
void SkinnedPositions(CMesh* mesh, std::vector<Vec4f>& positions) {
  // The tables come first because callers read the visible polygons and the vertex remap right
  // after this call. Skinning comes last, after the transform and the blendshape influences have
  // been computed.
  if (mesh->HasHiddenVertices()) mesh->UpdateHiddenVerticesData();
  mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  mesh->ComputeBlendshapeInfluenceArray();
  mesh->ComputeSkinnedVertexArray(positions);
}

// The scene's last selected object, or null.
CDataObject* LastSelectedObject(CScene* scene) {
  CSelectionManager* selections = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* last = selections ? selections->GetLastSelection() : nullptr;
  // A selection is a child of the object it selects, so its parent is the selected object.
  return last ? last->GetParent() : nullptr;
}

// The face controller whose zones the brush paints: the last selected object of the scene when it
// lies under the current character and is a face controller, or a target placement of one.
CBlendshapeFaceController* PaintedFaceController(CScene* scene, CCharacter* character) {
  CDataObject* last = LastSelectedObject(scene);
  if (!character || !last || !character->IsAncestor(last)) return nullptr;
  // From a target placement the climb stops at the nearest face controller above. When there is
  // none, the last test answers null unless the object is itself a controller.
  if (last->IsKindOf(CBlendshapeInfoBlendshape::ClassReg()))
    for (CDataObject* up = last->GetParent(); up; up = up->GetParent())
      if (up->IsKindOf(CBlendshapeFaceController::ClassReg()))
        return static_cast<CBlendshapeFaceController*>(up);
  return last->IsKindOf(CBlendshapeFaceController::ClassReg()) ? static_cast<CBlendshapeFaceController*>(last)
                                                               : nullptr;
}

// The owners array of the faces for mouse button `click`.
const CMemberArrayStructAtom<uint32_t>& ClickArray(unsigned click) {
  if (click == 0) return CMesh::__BlendshapeInteractiveFacesArrayLeftClick;
  if (click == 1) return CMesh::__BlendshapeInteractiveFacesArrayMiddleClick;
  return CMesh::__BlendshapeInteractiveFacesArrayRightClick;
}

// Distance of point `p` to segment a-b, all four components counted.
float DistanceToSegment(const Vec4f& p, const Vec4f& a, const Vec4f& b) {
  const Vec4f ab = b - a;
  const float length2 = glm::dot(ab, ab);
  // Two corners on the same spot give a segment of no length; without this case the division below
  // would be by zero.
  if (length2 <= 0.f) return glm::length(p - a);
  // Clamping keeps the nearest point on the segment: a point lying beyond b gets t = 1 and is
  // measured to b itself.
  const float t = std::clamp(glm::dot(p - a, ab) / length2, 0.f, 1.f);
  return glm::length(p - (a + t * ab));
}

// Whether `point` lies inside the closed outline (even-odd rule, a ray toward +x).
bool InsideOutline(const QPoint& point, const std::vector<QPoint>& outline) {
  bool inside = false;
  const double px = point.x();
  const double py = point.y();
  // The index j trails i by one and starts at the last point, which closes the outline. An empty
  // outline never enters the loop.
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const double yi = outline[i].y(), yj = outline[j].y();
    // Skips edges that do not cross the point's height. Horizontal edges fall out here too, so yj
    // - yi is not zero below. In a square from 0 to 10 the point (5, 5) meets the sides x = 0 and
    // x = 10; just the second lies to its right, so one flip leaves it inside.
    if ((yi > py) == (yj > py)) continue;
    const double xi = outline[i].x(), xj = outline[j].x();
    if (px < xi + (py - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

}  // namespace

CPomeliaViewPainter::CPomeliaViewPainter()
    : CPomeliaView(static_cast<unsigned>(-1), QRectangle(0, 0, -1, -1), nullptr, -1) {
  // The statics start opaque black and get their grey and low alpha here, so they hold the drawing
  // colours once Get has been called.
  _sBrushColorHard = RGBAi{kBrushGrey.r, kBrushGrey.g, kBrushGrey.b, 26};
  _sBrushColorDiffuse = RGBAi{kBrushGrey.r, kBrushGrey.g, kBrushGrey.b, 32};
}

CPomeliaViewPainter* CPomeliaViewPainter::Get() {
  // Built at the first call and kept until the program ends, so whatever it caches outlives a
  // single stroke.
  static CPomeliaViewPainter painter;
  return &painter;
}

const CSkinWorkshopPreferences* CPomeliaViewPainter::Preferences() const {
  // Can answer null. DoAt tests this once, and the methods it calls use the result unchecked, so a
  // new way into them has to make the same test.
  return CSkinWorkshopPreferences::Find();
}

CCameraBase* CPomeliaViewPainter::UpdateCam(CCameraBase* camera) {
  ChangeCamera(camera);
  return camera;
}

bool CPomeliaViewPainter::UpdateView(const QPoint& point) {
  CPomeliaView* view = m_scene ? m_scene->GetViewUnderPos(point) : nullptr;
  // Outside the views the painter keeps the last view it was in.
  if (!view) return false;
  const int index = static_cast<int>(view->m_viewIndex);
  // The host's picking data was drawn for the previous view, so a change of view makes it stale.
  if (index != m_paintViewIndex) {
    m_paintViewIndex = index;
    InvalidateHostPicking();
  }
  // Resets the rectangle to full resolution on each call, which undoes the quartering DoAt may
  // have left from the last one.
  m_rect = view->m_rect;
  UpdateCam(view->m_camera);
  return true;
}

void CPomeliaViewPainter::InvalidateHostPicking() {
  if (CCustomControlGL* host = PaintHost()) host->GetInput()._pickDataValid = false;
}

int CPomeliaViewPainter::BrushRadius(bool scanning, bool frontAndBack, float factor, int clientHeight) {
  // The scanner has a fixed reach, independent of the brush size. Without painting through, the
  // radius is brought to the quarter scale: 30 becomes 7, and 3 would become 0, so it is held at 1
  // to keep a brush at all.
  int radius = scanning ? _sScannerPrecisionInPix : CActionPaint::ComputeBrushRadius(factor, clientHeight);
  if (!frontAndBack) radius = std::max(1, radius / 4);
  return radius;
}

bool CPomeliaViewPainter::Do(bool scanning) {
  QPoint cursor;
  if (!GLHostCursorPos(PaintHost(), &cursor)) return false;
  return DoAt(scanning, cursor);
}

// Runs one brush step at a window position and tells whether anything was hit. The steps depend on
// their order: UpdateView sets the rectangle, picking is prepared from the full one, and the
// matrix is built from the one that painting uses.
bool CPomeliaViewPainter::DoAt(bool scanning, QPoint point) {
  const CSkinWorkshopPreferences* preferences = Preferences();
  if (!preferences || !m_scene) return false;
  const bool frontAndBack = preferences->GetFrontBackPaint();
  CCustomControlGL* host = PaintHost();
  if (!UpdateView(point)) return false;
  const QRectangle viewRect = m_rect;
  if (!frontAndBack) {
    // Takes the point and rectangle at full resolution, so it has to come before the quartering.
    if (host) host->PreparePickingData(false, point, m_rect, false);
    m_rect = QuarterRect(viewRect);
  }
  Mat4f matrix;
  // The matrix scales to m_rect, which is already quartered here in front-only work, while the
  // point still has to be in window pixels because it is used to look up the view.
  const bool found = ComputeCamProjViewMatrix(matrix, point);
  if (!found) {
    m_rect = viewRect;
    return false;
  }
  CCharacter* character = m_scene->GetCurrentCharacter();
  CBlendshapeFaceController* controller = PaintedFaceController(m_scene, character);
  // Zones and weights keep separate brush sizes, so the controller has to be known before the
  // radius is computed.
  const float factor = controller ? preferences->GetBlendshapeRadiusFactor() : preferences->GetRadiusFactor();
  // Without a GL host (off-screen work) the view's own height stands for the window's.
  const int clientHeight = host ? host->height() : viewRect.Height();
  const int radius = BrushRadius(scanning, frontAndBack, factor, clientHeight);
  // Brings the point to the scale of the radius, the rectangle and the matrix; from here on the
  // four agree.
  if (!frontAndBack) point = QPoint(point.x() / 4, point.y() / 4);
  // A square of twice the radius with inclusive ends: x = 100 and radius 7 give 93 to 106, which
  // is 14 pixels.
  const QRectangle pickRect(point.x() - radius, point.y() - radius, point.x() + radius - 1,
                            point.y() + radius - 1);
  bool result = false;
  if (controller) {
    const unsigned click = controller->GetClick();
    result =
        frontAndBack
            ? DoBlendshapesFrontAndBack(scanning, point, radius, character, controller, click, matrix)
            : DoBlendshapesFrontOnly(scanning, point, radius, character, controller, click, matrix, pickRect);
  } else {
    CJoint* joint = nullptr;
    uint32_t jointIndex = 0;
    CCharacter* jointCharacter = nullptr;
    if (RetrieveObjectStuff(joint, jointIndex, jointCharacter)) {
      const int radius2 = radius * radius;
      // Scanning takes the walk over the vertices even when painting through is off. That works at
      // either scale, since point, radius and matrix were scaled together.
      if (scanning || frontAndBack)
        result = DoFrontAndBack(scanning, point, radius, radius2, jointCharacter, joint, jointIndex, matrix);
      else
        result = DoFrontOnly(scanning, point, radius, radius2, jointCharacter, joint, jointIndex, matrix,
                             pickRect);
    }
  }
  return result;
}

void CPomeliaViewPainter::ClearPaintTargetsMap() {
  // Forgets where each vertex was heading. The next touch computes a new target from the weight it
  // has then, so this is what lets another stroke add to an earlier one.
  m_paintTargets.clear();
}

void CPomeliaViewPainter::ComputeConnArraysMapForSmooth() {
  // Rebuilds the neighbour lists for the meshes of the whole scene, not just the painted one. They
  // are a snapshot of the polygons at this moment and stay as they are until the next call.
  m_smoothConnections.clear();
  if (!m_scene) return;
  std::vector<CMesh*> meshes;
  m_scene->GetChildrenOfKindRec<CMesh>(meshes);
  for (CMesh* mesh : meshes) {
    // Sets, because an edge shared by two polygons is met twice and must count once in the
    // average.
    std::vector<std::set<uint32_t>> neighbours(mesh->GetVertexArray().size());
    const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
    for (const CPolygon& polygon : mesh->GetPolygonArray()) {
      const size_t n = polygon.IndexArray.size();
      for (size_t i = 0; i < n; ++i) {
        const uint32_t a = polygon.IndexArray[i];
        // The modulo joins the last corner to the first. Neighbours are linked along edges, not
        // diagonals: in a quad 0, 1, 2, 3 vertex 0 gets 1 and 3.
        const uint32_t b = polygon.IndexArray[(i + 1) % n];
        if (a >= corners.size() || b >= corners.size()) continue;
        // Polygons hold corner numbers, and the corner array turns them into vertex numbers. Two
        // corners can name the same vertex, which is why va == vb is dropped below.
        const uint32_t va = corners[a];
        const uint32_t vb = corners[b];
        if (va == vb || va >= neighbours.size() || vb >= neighbours.size()) continue;
        neighbours[va].insert(vb);
        neighbours[vb].insert(va);
      }
    }
    std::vector<std::vector<uint32_t>>& lists = m_smoothConnections[mesh];
    // One list per vertex, empty for a vertex without edges; smoothing then leaves its weight
    // alone.
    lists.resize(neighbours.size());
    for (size_t v = 0; v < neighbours.size(); ++v)
      lists[v].assign(neighbours[v].begin(), neighbours[v].end());
  }
}

// Builds the matrix from world space to pixels of m_rect, measured from the view's own top left
// corner. The point serves to find the camera and has no part in the values. Without a view or
// camera there, out is left untouched.
bool CPomeliaViewPainter::ComputeCamProjViewMatrix(Mat4f& out, const QPoint& point) {
  CPomeliaView* view = m_scene ? m_scene->GetViewUnderPos(point) : nullptr;
  CCameraBase* camera = view ? view->m_camera : nullptr;
  if (!camera) return false;
  camera->UpdateProjMatrix();
  camera->UpdateViewMatrix();
  const float w = static_cast<float>(m_rect.Width());
  const float h = static_cast<float>(m_rect.Height());
  Mat4f pixels(1.f);
  // Maps -1..1 to 0..width, and y upside down because pixels count downward. In an 800 by 600 view
  // (0.5, 0.5) lands on x = 400 * 0.5 + 400 = 600 and y = -300 * 0.5 + 300 = 150. Depth passes
  // unchanged.
  pixels[0] = Vec4f(w / 2.f, 0.f, 0.f, 0.f);
  pixels[1] = Vec4f(0.f, -h / 2.f, 0.f, 0.f);
  pixels[2] = Vec4f(0.f, 0.f, 1.f, 0.f);
  pixels[3] = Vec4f(w / 2.f, h / 2.f, 0.f, 1.f);
  out = pixels * camera->GetProjMatrix() * camera->GetViewMatrix();
  return true;
}

// Finds the joint to paint, the character it belongs to and its index in that character, which is
// the number the weight lists use. The character comes from the joint, so it need not be the
// scene's current one.
bool CPomeliaViewPainter::RetrieveObjectStuff(CJoint*& joint, uint32_t& jointIndex, CCharacter*& character) {
  joint = nullptr;
  character = nullptr;
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(m_scene);
  if (!info) return false;
  // Only the listed joint the user selected last is painted; with none selected nothing is.
  for (CJoint* listed : info->GetJointList())
    if (listed && listed->IsLastSelected()) {
      joint = listed;
      break;
    }
  if (!joint) return false;
  character = CCharacter::FindCharacter(joint);
  if (!character || !character->GetJointIndex(joint, jointIndex)) return false;
  return true;
}

bool CPomeliaViewPainter::DoFrontAndBack(bool scanning, const QPoint& point, int radius, int radius2,
                                         CCharacter* character, CJoint* joint, uint32_t jointIndex,
                                         const Mat4f& matrix) {
  // The old result goes first, so a scan that finds nothing leaves none behind.
  if (scanning) {
    _sScannedMesh = nullptr;
    _sScannedMeshVertexIndex = -1;
  }
  // The matrix gives positions relative to the view, so the view's corner is taken off the cursor
  // position.
  const QPoint centre = point - QPoint(m_rect.left, m_rect.top);
  const float cx = static_cast<float>(centre.x());
  const float cy = static_cast<float>(centre.y());
  const float r2 = static_cast<float>(radius2);
  struct Walked {
    CMesh* mesh;
    std::vector<Vec4f> positions;
    std::vector<bool> bits;
    std::vector<float> factors;
    bool any;
  };
  // Hits are gathered for the whole character before the first mesh is changed, so painting one
  // mesh cannot affect what is found on the next.
  std::vector<Walked> walked;
  for (CMesh* mesh : PaintableMeshes(character)) {
    Walked entry{mesh, {}, {}, {}, false};
    SkinnedPositions(mesh, entry.positions);
    const Mat4f screen = matrix * mesh->GetRenderGTM();
    const size_t count = entry.positions.size();
    entry.bits.assign(count, false);
    entry.factors.assign(count, 0.f);
    for (uint32_t v = 0; v < count; ++v) {
      if (!IsShownVertex(mesh, v)) continue;
      const Vec4f clip = screen * Vec4f(Vec3f(entry.positions[v]), 1.f);
      const float depth = clip.z / clip.w;
      const float dx = clip.x / clip.w - cx;
      const float dy = clip.y / clip.w - cy;
      const float d2 = dx * dx + dy * dy;
      // Drops vertices beyond the far plane and those on or outside the circle. Written as
      // negations, the tests also reject a NaN from a division by a zero w.
      if (!(depth <= 1.f) || !(d2 < r2)) continue;
      if (scanning) {
        // The scan ends at the first vertex found in mesh and index order, which is not
        // necessarily the one nearest the cursor.
        _sScannedMesh = mesh;
        _sScannedMeshVertexIndex = static_cast<int>(v);
        return true;
      }
      entry.bits[v] = true;
      // Distance as a share of the radius, 0 at the centre and below 1 at the rim. With dx = 3, dy
      // = 4 and radius 10, d2 is 25 and the factor 0.5.
      entry.factors[v] = std::sqrt(d2) / static_cast<float>(radius);
      entry.any = true;
    }
    walked.push_back(std::move(entry));
  }
  if (scanning) return false;
  bool result = false;
  // The |= still calls DoMesh after an earlier mesh has answered true, where || would stop at the
  // first.
  for (Walked& entry : walked)
    result |= DoMesh(entry.any, entry.mesh, entry.positions, entry.bits, entry.factors, character, joint,
                     jointIndex);
  return result;
}

bool CPomeliaViewPainter::ReadPickingData(std::vector<unsigned>& ids, QRectangle& bufferRect) const {
  CCustomControlGL* host = PaintHost();
  if (!host) return false;
  host->GetPickingDataCache(ids);
  // The cache is a quarter of the host's width and height, matching QuarterRect.
  const int w = host->width() / 4;
  const int h = host->height() / 4;
  bufferRect = QRectangle(0, 0, w - 1, h - 1);
  // Refuses an empty window, or a cache smaller than the window calls for, such as one that has
  // not been filled.
  return w > 0 && h > 0 && ids.size() >= static_cast<size_t>(w) * static_cast<size_t>(h);
}

// Paints the vertices of polygons that show in the picking buffer under the brush. Starting from
// the visible polygons keeps the back of the mesh out, and each vertex is still tested by itself,
// since a polygon under the brush can reach far outside it or run behind something.
bool CPomeliaViewPainter::DoFrontOnly(bool scanning, const QPoint& point, int radius, int radius2,
                                      CCharacter* character, CJoint* joint, uint32_t jointIndex,
                                      const Mat4f& matrix, const QRectangle& pickRect) {
  if (scanning) {
    _sScannedMesh = nullptr;
    _sScannedMeshVertexIndex = -1;
  }
  std::vector<unsigned> ids;
  QRectangle bufferRect;
  if (!ReadPickingData(ids, bufferRect)) return false;
  std::map<CMesh*, std::set<uint32_t>> picked;
  // The null mesh means that polygons of whatever mesh lies under the brush are collected; those
  // the brush may not paint are dropped in the loop.
  ComputeMeshPickingData2PrimIndicesRectangle(pickRect, bufferRect, ids, m_pickList, picked, nullptr);
  if (picked.empty()) return false;
  const QPoint origin(m_rect.left, m_rect.top);
  const QPoint centre = point - origin;
  bool result = false;
  const std::vector<CMesh*> paintable = PaintableMeshes(character);
  for (auto& [mesh, polygons] : picked) {
    if (std::find(paintable.begin(), paintable.end(), mesh) == paintable.end()) continue;
    std::vector<Vec4f> positions;
    SkinnedPositions(mesh, positions);
    const Mat4f screen = matrix * mesh->GetRenderGTM();
    std::vector<bool> bits(positions.size(), false);
    std::vector<float> factors(positions.size(), 0.f);
    bool any = false;
    const bool hides = mesh->HasHiddenVertices();
    const std::vector<uint32_t>& visible = mesh->GetVisiblePolygonIndices();
    const std::vector<CPolygon>& allPolygons = mesh->GetPolygonArray();
    const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
    for (uint32_t picked : polygons) {
      // With hidden vertices the pick numbers count the drawn polygons, and this table gives the
      // real ones. A number past its end becomes 0xFFFFFFFF, which the size test below throws out.
      const uint32_t polygon = hides ? (picked < visible.size() ? visible[picked] : 0xFFFFFFFFu) : picked;
      if (polygon >= allPolygons.size()) continue;
      for (uint32_t corner : allPolygons[polygon].IndexArray) {
        if (corner >= corners.size()) continue;
        const uint32_t v = corners[corner];
        // Neighbouring polygons share vertices, so one already taken is not projected again.
        if (v >= positions.size() || bits[v]) continue;
        const Vec4f s = Project(screen, positions[v]);
        const float dx = s.x - static_cast<float>(centre.x());
        const float dy = s.y - static_cast<float>(centre.y());
        const float d2 = dx * dx + dy * dy;
        if (!(s.z <= 1.f) || !(d2 < static_cast<float>(radius2))) continue;
        // Back from view to buffer pixels, by adding the corner that was taken off the centre.
        const QPoint pixel(static_cast<int>(s.x) + origin.x(), static_cast<int>(s.y) + origin.y());
        // Asked with the drawn number, since that is what the buffer holds. A vertex refused here
        // is not marked, so another visible polygon that shares it can still bring it in.
        if (VertexIsHidden(pixel, bufferRect, mesh, picked, ids, m_pickList)) continue;
        if (scanning) {
          _sScannedMesh = mesh;
          _sScannedMeshVertexIndex = static_cast<int>(v);
          return true;
        }
        bits[v] = true;
        factors[v] = std::sqrt(d2) / static_cast<float>(radius);
        any = true;
      }
    }
    if (!scanning) result |= DoMesh(any, mesh, positions, bits, factors, character, joint, jointIndex);
  }
  return result;
}

namespace {

// Gives zone face `face` to `controller`, taking it from the controller of `controllers` that
// `owners` names as its owner, or takes it from `controller` when `remove` is set.
void AssignZoneFace(CBlendshapeFaceController* controller,
                    const std::vector<CBlendshapeFaceController*>& controllers,
                    const std::vector<uint32_t>& owners, uint32_t face, bool remove) {
  // Removing touches the painted controller alone; a face owned by another one stays there.
  if (remove) {
    controller->RemoveInteractiveFace(face);
    return;
  }
  // 0xFFFFFFFF stands for no owner, and a face beyond the end of the array is treated the same
  // way.
  const uint32_t owner = face < owners.size() ? owners[face] : 0xFFFFFFFFu;
  // The face leaves its old owner before it is added, so that two controllers do not hold it at
  // once. A face the controller already owns skips this.
  if (owner != 0xFFFFFFFFu && owner < controllers.size() && controllers[owner] != controller)
    controllers[owner]->RemoveInteractiveFace(face);
  controller->AddInteractiveFace(face);
}

}  // namespace

bool CPomeliaViewPainter::DoBlendshapesFrontAndBack(bool /*scanning*/, const QPoint& point, int radius,
                                                    CCharacter* character,
                                                    CBlendshapeFaceController* controller, unsigned click,
                                                    const Mat4f& matrix) {
  auto* mesh = dynamic_cast<CMesh*>(controller->GetMesh().Get());
  if (!mesh || !(mesh->GetFlags() & CObject3D::FlagVisible) || mesh->GetOwningCharacter() != character)
    return false;
  const bool remove = Preferences()->GetIsAltMode();
  std::vector<CBlendshapeFaceController*> controllers;
  // The owner numbers are used as indices into this list, so it has to be gathered in the same
  // order as the one they were made from.
  character->GetChildrenOfKindRec<CBlendshapeFaceController>(controllers);
  // A copy, so the owners read in the loop are those from before this brush step, even as faces
  // change hands.
  const std::vector<uint32_t> owners = mesh->GetInteractiveFaces(ClickArray(click));
  std::vector<Vec4f> positions;
  SkinnedPositions(mesh, positions);
  const Mat4f screen = matrix * mesh->GetRenderGTM();
  const QPoint centre = point - QPoint(m_rect.left, m_rect.top);
  const bool hides = mesh->HasHiddenVertices();
  const std::vector<uint32_t>& visible = mesh->GetVisiblePolygonIndices();
  // With hidden vertices just the drawn polygons are walked. From here i is the drawn number and
  // polygon the real one; they are equal when nothing is hidden.
  const size_t count = hides ? visible.size() : mesh->GetPolygonArray().size();
  bool touched = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t polygon = hides ? visible[i] : i;
    // Painting through asks nothing of the picking buffer, so its rectangle, origin and lists go
    // in empty.
    if (!IsBrushUnderPolygon(true, polygon, mesh->GetPolygonArray(), mesh->GetVertexIArray(), positions,
                             screen, radius, centre, mesh, QRectangle(), QPoint(), nullptr, nullptr, i))
      continue;
    AssignZoneFace(controller, controllers, owners, i, remove);
    touched = true;
  }
  return touched;
}

bool CPomeliaViewPainter::DoBlendshapesFrontOnly(bool /*scanning*/, const QPoint& point, int radius,
                                                 CCharacter* character, CBlendshapeFaceController* controller,
                                                 unsigned click, const Mat4f& matrix,
                                                 const QRectangle& pickRect) {
  auto* mesh = dynamic_cast<CMesh*>(controller->GetMesh().Get());
  if (!mesh || !(mesh->GetFlags() & CObject3D::FlagVisible) || mesh->GetOwningCharacter() != character)
    return false;
  std::vector<unsigned> ids;
  QRectangle bufferRect;
  if (!ReadPickingData(ids, bufferRect)) return false;
  std::map<CMesh*, std::set<uint32_t>> picked;
  // Restricted to the controller's mesh, so polygons of other meshes under the brush are not
  // collected.
  ComputeMeshPickingData2PrimIndicesRectangle(pickRect, bufferRect, ids, m_pickList, picked, mesh);
  const auto found = picked.find(mesh);
  if (found == picked.end()) return false;
  const bool remove = Preferences()->GetIsAltMode();
  std::vector<CBlendshapeFaceController*> controllers;
  character->GetChildrenOfKindRec<CBlendshapeFaceController>(controllers);
  const std::vector<uint32_t> owners = mesh->GetInteractiveFaces(ClickArray(click));
  std::vector<Vec4f> positions;
  SkinnedPositions(mesh, positions);
  const Mat4f screen = matrix * mesh->GetRenderGTM();
  const QPoint origin(m_rect.left, m_rect.top);
  const QPoint centre = point - origin;
  const bool hides = mesh->HasHiddenVertices();
  const std::vector<uint32_t>& visible = mesh->GetVisiblePolygonIndices();
  bool touched = false;
  for (uint32_t face : found->second) {
    const uint32_t polygon = hides ? (face < visible.size() ? visible[face] : 0xFFFFFFFFu) : face;
    if (polygon >= mesh->GetPolygonArray().size()) continue;
    // The real number selects the geometry, while the drawn one goes along for the look-up in the
    // picking buffer.
    if (!IsBrushUnderPolygon(false, polygon, mesh->GetPolygonArray(), mesh->GetVertexIArray(), positions,
                             screen, radius, centre, mesh, bufferRect, origin, &ids, &m_pickList, face))
      continue;
    AssignZoneFace(controller, controllers, owners, face, remove);
    touched = true;
  }
  return touched;
}

// Tells whether the brush circle touches a polygon on screen: by an edge closer to the centre than
// the radius, or by the centre lying inside the outline. Cheap rejections come first, because
// painting through calls this for each drawn polygon.
bool CPomeliaViewPainter::IsBrushUnderPolygon(
    bool frontAndBack, uint32_t polygon, const std::vector<CPolygon>& polygons,
    const std::vector<uint32_t>& vertexIndices, const std::vector<Vec4f>& positions, const Mat4f& matrix,
    int radius, const QPoint& centre, CMesh* mesh, const QRectangle& pickRect, const QPoint& origin,
    const std::vector<unsigned>* ids, const PickList* picks, uint32_t pickedPolygon) {
  if (polygon >= polygons.size()) return false;
  std::vector<Vec4f> projected;
  std::vector<QPoint> outline;
  for (uint32_t corner : polygons[polygon].IndexArray) {
    // One corner out of range rejects the whole polygon, since an outline with a missing point
    // would have a different shape.
    if (corner >= vertexIndices.size() || vertexIndices[corner] >= positions.size()) return false;
    const Vec4f s = Project(matrix, positions[vertexIndices[corner]]);
    projected.push_back(s);
    outline.emplace_back(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  if (outline.empty()) return false;
  int minX = outline[0].x(), maxX = minX, minY = outline[0].y(), maxY = minY;
  for (const QPoint& p : outline) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  // Compares bounding boxes: with the centre at x = 100 and radius 7, a polygon whose largest x is
  // 92 is left out without measuring an edge.
  if (maxX < centre.x() - radius || minX > centre.x() + radius || maxY < centre.y() - radius ||
      minY > centre.y() + radius)
    return false;
  const Vec4f c(static_cast<float>(centre.x()), static_cast<float>(centre.y()), 0.f, 0.f);
  for (size_t i = 0; i < projected.size(); ++i) {
    if (!(projected[i].z <= 1.f)) continue;
    // The edge ends at corner i and starts at the one before it; adding the size before the modulo
    // makes corner 0 pair with the last.
    const Vec4f& previous = projected[(i + projected.size() - 1) % projected.size()];
    if (!(DistanceToSegment(c, projected[i], previous) < static_cast<float>(radius))) continue;
    if (frontAndBack) return true;
    // Visibility is tested at corner i alone. When it is hidden the loop goes on, since another
    // edge may have a visible end.
    if (ids && picks && !VertexIsHidden(outline[i] + origin, pickRect, mesh, pickedPolygon, *ids, *picks))
      return true;
  }
  // Catches a polygon so large that the brush fits inside it without coming near an edge.
  return InsideOutline(centre, outline);
}

// Applies the current paint mode to one mesh whose vertices under the brush are already marked in
// bits. The answer tells that the mode was carried out, not that a weight changed: a step that
// meets no free joint still gives true.
bool CPomeliaViewPainter::DoMesh(bool anyUnderBrush, CMesh* mesh, const std::vector<Vec4f>& positions,
                                 const std::vector<bool>& bits, const std::vector<float>& distanceFactors,
                                 CCharacter* character, CJoint* joint, uint32_t jointIndex) {
  if (!anyUnderBrush) return false;
  if (mesh->IsSkinned() && mesh->IsSkinnedMeshLocked()) return false;
  const CSkinWorkshopPreferences* preferences = Preferences();
  // Start mode keeps its own paint mode, so leaving it brings the other one back unchanged.
  const int mode = character->IsStartMode() ? preferences->GetPaintModeRigid() : preferences->GetPaintMode();
  if (mode == PaintSelect) {
    // The select brush: the vertices under it join the selection, or leave it in the remove mode
    // or with Alt held.
    const bool remove =
        preferences->GetIsAltMode() || heldmodifiers::IsHeld(Qt::AltModifier);
    CUserActionManager::Get()->ExecuteAction(
        CActionSelectVertices::ActionInfo,
        CParamList(3, new CParameterDirect<CObject3D*>(mesh), new CParameterDirect<CVertexFlags>(CVertexFlags(bits)),
                   new CParameterDirect<unsigned>(remove ? 0x8000u : 0u)),
        nullptr);
    return true;
  }
  // Selecting has returned above, so this lets through the weight modes alone, and it relies on
  // their values being consecutive.
  if (mode < PaintAdd || mode > PaintSmooth) return false;
  AddOrAimOrSmooth(mode, preferences->GetIsAltMode(), mesh, positions, bits, distanceFactors, character,
                   joint, jointIndex);
  // New weights can move the drawn surface, so the picking data no longer matches it.
  InvalidateHostPicking();
  return true;
}

std::vector<CPomeliaViewPainter::PaintTarget>& CPomeliaViewPainter::RetrieveInsertPaintTargets(CMesh* mesh) {
  std::vector<PaintTarget>& targets = m_paintTargets[mesh];
  // Fits the list to the mesh, which also serves the first use, when the map has just made an
  // empty one. A changed vertex count discards the old targets, since their indices may mean other
  // vertices.
  if (targets.size() != mesh->GetVertexArray().size())
    targets.assign(mesh->GetVertexArray().size(), PaintTarget(false, 0.f));
  return targets;
}

// Averages the joint's weight over the vertex and its edge neighbours. Without neighbour data the
// answer is the vertex's own weight, which makes smoothing do nothing there.
float CPomeliaViewPainter::ComputeSmoothTarget(CMesh* mesh, uint32_t vertex, float weight,
                                               uint32_t jointIndex) {
  const auto found = m_smoothConnections.find(mesh);
  if (found == m_smoothConnections.end() || vertex >= found->second.size()) return weight;
  const std::vector<uint32_t>& neighbours = found->second[vertex];
  if (neighbours.empty()) return weight;
  // Neighbours are read from the rigid weights in start mode and from the skin weights otherwise.
  const std::vector<CVertexWeightArray>& weights =
      mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
  float sum = weight;
  for (uint32_t n : neighbours) sum += n < weights.size() ? weights[n].GetWeight(jointIndex) : 0.f;
  // The vertex counts as one of the values, hence the +1: a weight of 0.2 with neighbours 0.5 and
  // 0.2 gives 0.9 / 3 = 0.3.
  return sum / static_cast<float>(neighbours.size() + 1);
}

float CPomeliaViewPainter::GetDiffuseBrushFactor(float distanceFactor) {
  // Spreads the distance over the 40 steps of the table; the clamp keeps the index within it.
  const float a = 40.f * std::clamp(distanceFactor, 0.f, 1.f);
  const int i = static_cast<int>(a);
  // The rim is answered directly, because the blend below reads the entry after i and 40 is the
  // last.
  if (i >= 40) return kBrushFalloff[40];
  const float t = a - static_cast<float>(i);
  // Blends the two entries around the distance: 0.5125 gives a = 20.5, halfway between 0.5 and
  // 0.43, so 0.465.
  return (1.f - t) * kBrushFalloff[i] + t * kBrushFalloff[i + 1];
}

void CPomeliaViewPainter::AddOrAimOrSmooth(int mode, bool remove, CMesh* mesh,
                                           const std::vector<Vec4f>& positions, const std::vector<bool>& bits,
                                           const std::vector<float>& distanceFactors, CCharacter* character,
                                           CJoint* joint, uint32_t jointIndex) {
  const CSkinWorkshopPreferences* preferences = Preferences();
  const bool rig = character->IsStartMode();
  // On the rigid layer the brush works at full value and strength with no falloff, whatever the
  // sliders say.
  float value = rig ? 1.f : preferences->GetValue();
  // Removing turns the sign in add mode alone; aiming and smoothing take no notice of it.
  if (remove && mode == PaintAdd) value = -value;
  const bool hard = rig || preferences->GetBrushType() == 1;
  const float strength = rig ? 1.f : preferences->GetStrength();

  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(m_scene);
  std::vector<CJoint*> joints;
  const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
  for (size_t i = 0; i < jointArray.GetCount(); ++i) joints.push_back(jointArray[i]);
  std::vector<bool> locked(joints.size(), true);
  std::vector<uint32_t> free;
  for (uint32_t i = 0; i < joints.size(); ++i) {
    // Without workshop info, or for an empty slot in the joint array, the joint counts as locked,
    // so no weight is moved to it.
    locked[i] = !info || !joints[i] || info->IsLocked(joints[i]);
    if (i != jointIndex && !locked[i]) free.push_back(i);
  }
  // A change of the painted joint has to be balanced by other joints. With none unlocked there is
  // nothing to give to or take from, so the mesh stays as it is.
  if (free.empty()) return;
  // The joint being painted counts as unlocked for its own weight.
  if (jointIndex < locked.size()) locked[jointIndex] = false;

  // With a vertex selection only selected vertices are painted; a selection on another skinned
  // mesh keeps this one untouched.
  const CSelection* selection = VertexSelectionOf(mesh);
  // Looks through the scene, or just the character when there is no scene, for a vertex selection
  // on another skinned mesh.
  if (!selection) {
    std::vector<CMesh*> meshes;
    (m_scene ? static_cast<CDataObject*>(m_scene) : character)->GetChildrenOfKindRec<CMesh>(meshes);
    for (CMesh* other : meshes)
      if (other != mesh && other->IsSkinned() && VertexSelectionOf(other)) return;
  }
  const std::vector<uint32_t>* selected = selection ? &selection->GetSelectionArray() : nullptr;

  std::vector<PaintTarget>& targets = RetrieveInsertPaintTargets(mesh);
  // The lists are built at the first smoothing step on an unknown mesh and reused afterwards,
  // which spares the walk over the scene's polygons on each step.
  if (mode == PaintSmooth && m_smoothConnections.find(mesh) == m_smoothConnections.end())
    ComputeConnArraysMapForSmooth();

  const CSkinWeightSharingStuff::JointLocks locks{&joints, &locked};
  CArrayAccessor<CVertexWeightArray> accessor(mesh, mesh->GetActiveWeightsMember());
  std::vector<CVertexWeightArray>& weights = accessor.Array();
  // The three arrays come from different sources, so the shortest one sets the limit.
  const size_t count = std::min({bits.size(), weights.size(), targets.size()});
  for (uint32_t v = 0; v < count; ++v) {
    if (!bits[v]) continue;
    // A selection array shorter than the mesh leaves the remaining vertices unselected, hence
    // unpainted.
    if (selected && (v >= selected->size() || (*selected)[v] == 0)) continue;
    CVertexWeightArray& list = weights[v];
    const float w = list.GetWeight(jointIndex);
    // The weight that unlocked joints other than the painted one hold here. With 0.5 on the
    // painted joint, 0.3 on an unlocked one and 0.2 on a locked one, it is 0.3.
    float sumFree = 0.f;
    for (const CVertexWeight& influence : list.WeightArray)
      if (influence.BoneIndex != jointIndex && !locks.IsLocked(influence.BoneIndex))
        sumFree += influence.Weight;
    PaintTarget& target = targets[v];
    // The target is fixed at the first touch and kept while the brush passes again, so lingering
    // on a vertex approaches one value instead of adding without end. In add mode, weight 0.2,
    // value 0.5 and strength 0.4 give 0.4; aiming from 0.2 at 0.8 with strength 0.5 gives 0.5.
    if (!target.first) {
      target.first = true;
      if (mode == PaintAdd)
        target.second = w + value * strength;
      else if (mode == PaintAim)
        target.second = w + (value - w) * strength;
      else
        target.second = w + (ComputeSmoothTarget(mesh, v, w, jointIndex) - w) * strength;
    }
    const float f = hard ? 1.f : GetDiffuseBrushFactor(v < distanceFactors.size() ? distanceFactors[v] : 0.f);
    // The falloff sets how much of the remaining way this step covers. From 0.2 toward 0.4 with f
    // = 0.5 the result is 0.3, and a next step starting at 0.3 gives 0.35. A hard brush arrives at
    // once.
    float n = w + (target.second - w) * f;
    const bool passes = target.second >= w ? n > target.second : n < target.second;
    // The stored target may lie outside 0 to 1, and the clamp limits the weight instead: a target
    // of 1.3 under a hard brush yields 1, and -0.2 yields 0.
    n = passes ? target.second : std::clamp(n, 0.f, 1.f);
    const Vec4f position = v < positions.size() ? positions[v] : Vec4f(0.f, 0.f, 0.f, 1.f);
    // Receives both the old and the new weight, along with the free joints and what they hold, so
    // that the other influences can be adjusted to the change.
    CSkinWeightSharingStuff::CompensateWeight(v, jointIndex, w, n, sumFree, free, list, locks, position, mesh,
                                              joint);
  }
  // The compiled skinning is built from the weights, so it has to be made again after they change.
  mesh->InvalidateMember(CMesh::___compiledSkinning);
}

// Draws the meshes for picking at the quarter scale and refills m_pickList, which the identifiers
// in the buffer are decoded with. List and buffer therefore belong together; clearing one without
// redrawing the other would make identifiers point at nothing.
void CPomeliaViewPainter::DrawPick(unsigned& pickId) {
  // Only meshes are drawn: the brush reaches nothing else.
  struct MeshesOnly : CObjectPredicate {
    bool operator()(const CDataObject* object) const override { return object->IsKindOf(CMesh::ClassReg()); }
  };
  const MeshesOnly meshes;
  m_pickList.clear();
  const QRectangle full = m_rect;
  m_rect = QuarterRect(full);
  ViewPick(m_pickList, pickId, false, &meshes, nullptr);
  // The quarter rectangle is meant for this drawing alone, so the full one is put back.
  m_rect = full;
}

void CPomeliaViewPainter::ComputeMeshPickingData2PrimIndices(unsigned id, const PickList& picks,
                                                             std::map<CMesh*, std::set<uint32_t>>& polygons,
                                                             CMesh* mesh) {
  // Identifier 0 marks a pixel where nothing was drawn.
  if (id == 0) return;
  std::pair<CObject3D*, unsigned> picked;
  if (!viewhit::DecodePickId(picks, id, picked)) return;
  auto* owner = dynamic_cast<CMesh*>(picked.first);
  // A mesh's pick numbers its polygons from the first identifier of its range on.
  if (!owner || (mesh && owner != mesh)) return;
  // A polygon usually covers many pixels; the set keeps it once.
  polygons[owner].insert(picked.second);
}

void CPomeliaViewPainter::ComputeMeshPickingData2PrimIndicesRectangle(
    const QRectangle& rect, const QRectangle& bufferRect, const std::vector<unsigned>& ids,
    const PickList& picks, std::map<CMesh*, std::set<uint32_t>>& polygons, CMesh* mesh) {
  const int w = bufferRect.Width();
  const int h = bufferRect.Height();
  // Cut to the buffer, so a brush hanging over the window's border reads just the pixels that
  // exist.
  for (int y = std::max(rect.top, 0); y <= std::min(rect.bottom, h - 1); ++y)
    for (int x = std::max(rect.left, 0); x <= std::min(rect.right, w - 1); ++x) {
      // Buffer rows run from bottom to top while y counts downward. In a 200 by 150 buffer the
      // pixel (10, 0) is at 10 + 200 * 149 = 29810.
      const size_t index = static_cast<size_t>(x) + static_cast<size_t>(w) * static_cast<size_t>(h - 1 - y);
      if (index < ids.size()) ComputeMeshPickingData2PrimIndices(ids[index], picks, polygons, mesh);
    }
}

// Looks for the polygon in a square of 11 by 11 buffer pixels around the vertex. The reach is
// needed because a vertex sits on its polygon's border, where rounding or a neighbouring polygon
// can own the exact pixel.
bool CPomeliaViewPainter::VertexIsHidden(const QPoint& pixel, const QRectangle& bufferRect, const CMesh* mesh,
                                         uint32_t polygon, const std::vector<unsigned>& ids,
                                         const PickList& picks) {
  const int w = bufferRect.Width();
  const int h = bufferRect.Height();
  for (int y = std::max(pixel.y() - kVisibilityReach, 0); y <= std::min(pixel.y() + kVisibilityReach, h - 1);
       ++y)
    for (int x = std::max(pixel.x() - kVisibilityReach, 0);
         x <= std::min(pixel.x() + kVisibilityReach, w - 1); ++x) {
      const size_t index = static_cast<size_t>(x) + static_cast<size_t>(w) * static_cast<size_t>(h - 1 - y);
      if (index >= ids.size()) continue;
      std::pair<CObject3D*, unsigned> picked;
      // Both mesh and drawn polygon number have to match; another polygon of the same mesh does
      // not make the vertex visible.
      if (viewhit::DecodePickId(picks, ids[index], picked) && picked.first == mesh &&
          picked.second == polygon)
        return false;
    }
  // Also the answer when the square lies wholly outside the buffer, so vertices well off the
  // window are not painted.
  return true;
}
