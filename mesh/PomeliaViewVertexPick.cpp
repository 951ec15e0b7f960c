// The views' vertex picks: rectangle, click and lasso at a quarter of the view's resolution, and
// edge rings at full resolution, over the meshes' deformed positions as the processor computes
// them. Polygons seen in the view come from a picking pass of the meshes, read back once per pick.

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "mesh/VertexPick.h"
#include "mesh/VertexPickBlocks.h"
#include "mesh/VertexSelectionActions.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/ViewRenderer.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/ViewHitTest.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace {

constexpr uint32_t NoIndex = 0xFFFFFFFFu;
constexpr int TextNoVertexLoop = 1501;

class CMeshPredicate : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return object && object->IsKindOf(CMesh::ClassReg());
  }
};

// The identifiers of a meshes-only picking pass, one per pixel of a `width` x `height` grid whose
// pixel (x, y) (origin top left) is entry x + width * (height - 1 - y), with the pass's pick list.
struct IdBuffer {
  PickList picks;
  std::vector<unsigned> ids;
  int width = 0;
  int height = 0;

  unsigned At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return ids[size_t(x) + size_t(width) * size_t(height - 1 - y)];
  }
  // The element of `mesh` under pixel (x, y), or NoIndex.
  uint32_t ElementOf(const CMesh* mesh, int x, int y) const {
    std::pair<CObject3D*, unsigned> picked{nullptr, 0};
    const unsigned id = At(x, y);
    if (!id || !viewhit::DecodePickId(picks, id, picked) || picked.first != mesh) return NoIndex;
    return picked.second;
  }
};

// Draws the meshes seen in `view` with their polygon identifiers into the window-sized pick
// target and reads them back, every `factor`-th pixel (the centre of each factor x factor block),
// so that factor 4 gives the identifiers at a quarter of the window's resolution.
bool RenderMeshIds(CPomeliaView& view, int factor, IdBuffer& buffer) {
  const CRenderHostInfo host = GetRenderHostInfo();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!host.exists || !engine || !view.m_scene) return false;
  const QRectangle window(0, 0, host.width - 1, host.height - 1);
  if (window.IsEmpty() || !CViewRenderer::BeginPick(window)) return false;
  const int w = window.Width(), h = window.Height();
  CPomeliaView::ComputeRenderGTTs(view.m_scene, Transform(), false, false);
  unsigned nextId = 1;
  const CMeshPredicate meshes;
  buffer.picks.clear();
  view.ViewPick(buffer.picks, nextId, false, &meshes, nullptr);
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  CViewRenderer::ReadPick(0, 0, w, h, pixels.data());
  CViewRenderer::EndPick();
  buffer.width = w / factor;
  buffer.height = h / factor;
  buffer.ids.assign(size_t(buffer.width) * size_t(buffer.height), 0);
  for (int y = 0; y < buffer.height; ++y)
    for (int x = 0; x < buffer.width; ++x) {
      const int fx = std::min(x * factor + factor / 2, w - 1);
      const int fy = std::min(y * factor + factor / 2, h - 1);
      const uint8_t* rgba = &pixels[(size_t(fx) + size_t(w) * size_t(h - 1 - fy)) * 4];
      buffer.ids[size_t(x) + size_t(buffer.width) * size_t(buffer.height - 1 - y)] =
          viewhit::IdFromPixel(rgba);
    }
  return true;
}

// The polygon a pick element of `mesh` stands for (through the shown-polygon table while the mesh
// hides vertices), or NoIndex.
uint32_t PolygonOfElement(CMesh* mesh, uint32_t element) {
  if (mesh->HasHiddenVertices()) {
    const std::vector<uint32_t>& shown = mesh->GetVisiblePolygonIndices();
    return element < shown.size() ? shown[element] : NoIndex;
  }
  return element < mesh->GetPolygonArray().size() ? element : NoIndex;
}

// Whether `vertex` is a corner of `polygon`.
bool HasCorner(const CMesh* mesh, uint32_t polygon, uint32_t vertex) {
  const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
  for (uint32_t corner : mesh->GetPolygonArray()[polygon].IndexArray)
    if (corner < corners.size() && corners[corner] == vertex) return true;
  return false;
}

// Whether no pixel of the 11 x 11 square round (x, y) shows `element` of `mesh`.
bool VertexIsHidden(const IdBuffer& buffer, int x, int y, const CMesh* mesh, uint32_t element) {
  for (int dy = -5; dy <= 5; ++dy)
    for (int dx = -5; dx <= 5; ++dx)
      if (buffer.ElementOf(mesh, x + dx, y + dy) == element) return false;
  return true;
}

// Brings the mesh's hidden-vertex data, transform and blendshape influences up to date.
void PrepareDeformation(CMesh* mesh) {
  mesh->UpdateHiddenVerticesData();
  mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  mesh->ComputeBlendshapeInfluenceArray();
}

// The mesh's deformed positions projected by `matrix` (see vertexpick::ScreenMatrix).
std::vector<glm::vec4> ScreenPositions(CMesh* mesh, const glm::mat4& screen, int left, int top) {
  PrepareDeformation(mesh);
  std::vector<Vec4f> deformed;
  mesh->ComputeSkinnedVertexArray(deformed);
  std::vector<glm::vec4> projected(deformed.size());
  for (size_t v = 0; v < deformed.size(); ++v)
    projected[v] = vertexpick::ComputeScreenPosition(deformed[v], screen, left, top);
  return projected;
}

void RunSelectVertices(CMesh* mesh, const std::vector<bool>& bits, unsigned mode) {
  CUserActionManager::Get()->ExecuteAction(CActionSelectVertices::ActionInfo,
                                           CParamList(3, new CParameterDirect<CObject3D*>(mesh),
                                                      new CParameterDirect<CVertexFlags>(CVertexFlags(bits)),
                                                      new CParameterDirect<unsigned>(mode)),
                                           nullptr);
}

// The state of one ring selection, kept between its picks.
struct RingState {
  CMesh* mesh = nullptr;
  std::set<uint32_t> taken;
  std::vector<std::set<uint32_t>> groups;
  bool warned = false;
};

RingState& Ring() {
  static RingState state;
  return state;
}

}  // namespace

bool CPomeliaView::IsIn(const QPoint& point, const std::vector<QPoint>& lasso) {
  return vertexpick::IsIn(point, lasso);
}

void CPomeliaView::ResetVertexRing() {
  Ring() = RingState();
}

void CPomeliaView::HierarchyRectangleOrLassoVertexPick(unsigned mode, const QPoint& start, const QPoint& end,
                                                       const std::vector<CMesh*>& meshes,
                                                       const std::vector<QPoint>& lasso, bool frontAndBack) {
  if (!m_camera || m_rect.IsEmpty() || meshes.empty()) return;
  // A quarter of the resolution, in rectangle, points and pixel matrix alike.
  const QRectangle rect(m_rect.left / 4, m_rect.top / 4, m_rect.left / 4 + m_rect.Width() / 4 - 1,
                        m_rect.top / 4 + m_rect.Height() / 4 - 1);
  const QPoint quarterStart(start.x() / 4, start.y() / 4);
  const QPoint quarterEnd(end.x() / 4, end.y() / 4);
  std::vector<QPoint> quarterLasso;
  quarterLasso.reserve(lasso.size());
  for (const QPoint& point : lasso) quarterLasso.emplace_back(point.x() / 4, point.y() / 4);
  const vertexpick::Region region =
      vertexpick::MakeRegion(quarterStart, quarterEnd, quarterLasso, QApplication::startDragDistance());
  std::unique_ptr<vertexpick::CLassoRows> rows;
  if (!quarterLasso.empty()) rows = std::make_unique<vertexpick::CLassoRows>(quarterLasso);

  IdBuffer buffer;
  if (!frontAndBack && !RenderMeshIds(*this, 4, buffer)) return;
  // Objects changed since the last frame are picked where they are now (the pass above did it).
  if (frontAndBack && m_scene) ComputeRenderGTTs(m_scene, Transform(), false, false);
  m_camera->UpdateViewMatrix();
  const glm::mat4 view = m_camera->GetViewMatrix();
  float nearest = std::numeric_limits<float>::infinity();
  for (CMesh* mesh : meshes) {
    const glm::mat4 screen =
        vertexpick::ScreenMatrix(rect.Width(), rect.Height(), m_projMatrix, view, mesh->GetRenderGTM());
    std::vector<bool> bits;
    bool any = false;
    if (frontAndBack) {
      PrepareDeformation(mesh);
      any = vertexpick::PickMeshFrontAndBack(*mesh, screen, rect.left, rect.top, region, rows.get(), nearest, bits);
    } else {
      const std::vector<glm::vec4> positions = ScreenPositions(mesh, screen, rect.left, rect.top);
      bits.assign(positions.size(), false);
      // The polygons of this mesh seen in the region (for a click, the 2 x 2 pixels before start).
      std::set<uint32_t> elements;
      const int x0 = region.click ? quarterStart.x() - 1 : region.left;
      const int x1 = region.click ? quarterStart.x() : region.right - 1;
      const int y0 = region.click ? quarterStart.y() - 1 : region.top;
      const int y1 = region.click ? quarterStart.y() : region.bottom - 1;
      for (int y = std::max(y0, 0); y <= std::min(y1, buffer.height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, buffer.width - 1); ++x) {
          const uint32_t element = buffer.ElementOf(mesh, x, y);
          if (element == NoIndex || (rows && !rows->IsIn(QPoint(x, y)))) continue;
          elements.insert(element);
        }
      size_t chosen = positions.size();
      const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
      for (uint32_t element : elements) {
        const uint32_t polygon = PolygonOfElement(mesh, element);
        if (polygon == NoIndex) continue;
        for (uint32_t corner : mesh->GetPolygonArray()[polygon].IndexArray) {
          const uint32_t v = corner < corners.size() ? corners[corner] : NoIndex;
          if (v >= positions.size()) continue;
          const glm::vec4& p = positions[v];
          if (!region.Contains(p.x, p.y) || !(p.z <= 1.f)) continue;
          const QPoint pixel(int(p.x), int(p.y));
          if (rows && !rows->IsIn(pixel)) continue;
          if (VertexIsHidden(buffer, pixel.x(), pixel.y(), mesh, element)) continue;
          if (region.click) {
            const float d =
                std::hypot(p.x - float(region.clickPoint.x()), p.y - float(region.clickPoint.y()));
            if (d < nearest) {
              nearest = d;
              chosen = v;
            }
            continue;
          }
          bits[v] = any = true;
        }
      }
      if (chosen < positions.size()) bits[chosen] = any = true;
    }
    if (any) RunSelectVertices(mesh, bits, mode);
  }
}

void CPomeliaView::HierarchyRingVertexPick(unsigned mode, QPoint mouse, const std::vector<CMesh*>& meshes) {
  if (!m_camera || m_rect.IsEmpty() || meshes.empty()) return;
  RingState& ring = Ring();
  IdBuffer buffer;
  if (!RenderMeshIds(*this, 1, buffer)) return;
  m_camera->UpdateViewMatrix();
  const glm::mat4 view = m_camera->GetViewMatrix();
  const float reach = float(CRenderEngine::LassoAndRingDetectionDistance);
  // Front: inside the view (a pixel of slack right and below), not past the far plane, and on a
  // shown polygon of the mesh that has the vertex as a corner.
  auto isFront = [&](CMesh* mesh, uint32_t v, const glm::vec4& p) {
    // Written so that a position without a pixel (not finite) is never front.
    if (!(p.x >= float(m_rect.left) && p.y >= float(m_rect.top) && p.x <= float(m_rect.right + 1) &&
          p.y <= float(m_rect.bottom + 1) && p.z <= 1.f))
      return false;
    const uint32_t element = buffer.ElementOf(mesh, int(p.x), int(p.y));
    if (element == NoIndex) return false;
    const uint32_t polygon = PolygonOfElement(mesh, element);
    return polygon != NoIndex && HasCorner(mesh, polygon, v);
  };
  auto positionsOf = [&](CMesh* mesh) {
    const glm::mat4 screen =
        vertexpick::ScreenMatrix(m_rect.Width(), m_rect.Height(), m_projMatrix, view, mesh->GetRenderGTM());
    return ScreenPositions(mesh, screen, m_rect.left, m_rect.top);
  };
  std::vector<std::vector<uint32_t>> neighbours;

  if (ring.groups.empty()) {
    // The edge under the cursor: the nearest within reach, the earlier on a tie.
    CMesh* bestMesh = nullptr;
    CEdge bestEdge;
    float best = reach;
    std::vector<glm::vec4> bestPositions;
    for (CMesh* mesh : meshes) {
      const std::vector<glm::vec4> positions = positionsOf(mesh);
      bool found = false;
      for (const CEdge& edge : mesh->GetEdgeArray()) {
        if (edge.Vertex1 >= positions.size() || edge.Vertex2 >= positions.size()) continue;
        const glm::vec4& a = positions[edge.Vertex1];
        const glm::vec4& b = positions[edge.Vertex2];
        if (!isFront(mesh, edge.Vertex1, a) || !isFront(mesh, edge.Vertex2, b)) continue;
        const float d = vertexpick::EdgeDistance(mouse, a, b);
        if (d < best) {
          best = d;
          bestMesh = mesh;
          bestEdge = edge;
          found = true;
        }
      }
      if (found) bestPositions = positions;
    }
    if (!bestMesh) return;
    bestMesh->GetVertexNeighbourConnexions(neighbours);
    std::vector<Vec4f> deformed(bestPositions.size());
    bestMesh->ComputeSkinnedVertexArray(deformed);
    std::vector<uint32_t> loop{bestEdge.Vertex1};
    if (!CMeshFn::GetRing(bestEdge.Vertex1, bestEdge.Vertex2, bestEdge.Vertex1, deformed, neighbours, loop) ||
        loop.empty()) {
      if (!ring.warned) {
        ring.warned = true;
        CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(TextNoVertexLoop)),
                                                   CLogProgressManager::LogWarning, false);
      }
      return;
    }
    std::vector<bool> bits(deformed.size(), false);
    for (uint32_t v : loop) bits[v] = true;
    RunSelectVertices(bestMesh, bits, mode);
    const std::set<uint32_t> taken(loop.begin(), loop.end());
    ring.taken.insert(taken.begin(), taken.end());
    ring.groups.clear();
    CMeshFn::GetVerticesNeighbourGroup(taken, neighbours, ring.groups, ring.taken);
    ring.mesh = bestMesh;
    return;
  }

  // Later picks: the groups beside the rings taken that the cursor passes over.
  CMesh* mesh = ring.mesh;
  if (!mesh || std::find(meshes.begin(), meshes.end(), mesh) == meshes.end()) return;
  const std::vector<glm::vec4> positions = positionsOf(mesh);
  mesh->GetVertexNeighbourConnexions(neighbours);
  std::vector<bool> bits(positions.size(), false);
  for (size_t g = 0; g < ring.groups.size();) {
    const std::set<uint32_t>& group = ring.groups[g];
    bool hit = false;
    for (uint32_t m : group) {
      if (m >= positions.size() || !isFront(mesh, m, positions[m])) continue;
      for (uint32_t n : neighbours[m]) {
        if (n == m || !group.count(n) || n >= positions.size() || !isFront(mesh, n, positions[n])) continue;
        if (vertexpick::EdgeDistance(mouse, positions[m], positions[n]) < reach) {
          hit = true;
          break;
        }
      }
      if (hit) break;
    }
    if (!hit) {
      ++g;
      continue;
    }
    const std::set<uint32_t> taken = group;
    for (uint32_t v : taken)
      if (v < bits.size()) bits[v] = true;
    RunSelectVertices(mesh, bits, mode);
    ring.taken.insert(taken.begin(), taken.end());
    ring.groups.erase(ring.groups.begin() + std::ptrdiff_t(g));
    CMeshFn::GetVerticesNeighbourGroup(taken, neighbours, ring.groups, ring.taken);
  }
}
