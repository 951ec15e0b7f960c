/*
 * Turns a mesh into flat arrays for drawing, picking, skinning and blendshapes, and keeps them
 * until the mesh changes. The builders in meshdraw fill plain vectors without touching the device.
 * The accessors of CMeshDrawCaches ask Stale whether a counter on the mesh has moved, rerun the
 * matching builder if it has, and in several cases upload the result. Skinning takes its vertex
 * streams from Render and Selection, and uploads with the vertex array that Render creates, so
 * those two run first. A new device context makes the caches forget their buffer names and rebuild
 * on next use.
 */
#include "mesh/MeshDrawCaches.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "render/MeshDevice.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace meshdraw {

namespace {

// Stands for "no index". As the largest uint32_t it fails the range test in At, so a missing link
// in a chain of lookups ends in the fallback of the outermost one.
const uint32_t kNone = 0xFFFFFFFFu;

// Bounds-checked read that returns a copy. Calls are nested, as in At(uvs, At(uvIndices, c,
// kNone), zero): a corner without an index yields kNone, which in turn yields zero.
template <class T>
T At(const std::vector<T>& values, uint32_t index, const T& fallback) {
  return index < values.size() ? values[index] : fallback;
}

// Looks at direct children only; the first CSelection in child order wins, and the result is null
// when there is none.
CSelection* FirstSelection(const CDataObject* object) {
  for (CDataObject* child : object->GetChildren())
    if (auto* selection = dynamic_cast<CSelection*>(child)) return selection;
  return nullptr;
}

}  // namespace

// Splits each polygon into triangles around its first corner and appends to what corners already
// holds. A polygon with corners 4, 5, 6, 7 gives 4, 5, 6 and 4, 6, 7; n corners give n - 2
// triangles, and fewer than three give none. The values are corner numbers, not vertex numbers.
void AppendFanCorners(const std::vector<CPolygon>& polygons, std::vector<uint32_t>& corners) {
  for (const CPolygon& polygon : polygons) {
    const std::vector<uint32_t>& c = polygon.IndexArray;
    for (size_t k = 2; k < c.size(); ++k) {
      corners.push_back(c[0]);
      corners.push_back(c[k - 1]);
      corners.push_back(c[k]);
    }
  }
}

void BuildRenderArrays(CMesh& mesh, RenderArrays& out) {
  out = RenderArrays();
  // The visible arrays read below are derived data, so they are refreshed before any of them is
  // used.
  mesh.UpdateHiddenVerticesData();
  const bool hidden = mesh.HasHiddenVertices();
  const std::vector<CPolygon>& polygons = hidden ? mesh.GetVisiblePolygonArray() : mesh.GetPolygonArray();
  // While vertices hide, this maps a corner to its place in the shortened visible vertex array.
  // The corner numbers themselves stay those of the full mesh, which is why normals, tangents,
  // binormals and UVs can still be looked up through the full index arrays.
  const std::vector<uint32_t>& cornerVertex = hidden ? mesh.GetVisibleVertexIArray() : mesh.GetVertexIArray();
  const std::vector<Vec4f>& vertices = hidden ? mesh.GetVisibleVertexArray() : mesh.GetVertexArray();
  const std::vector<Vec4f>& normals = mesh.GetNormalArray();
  const std::vector<uint32_t>& normalIndex = mesh.GetNormalIArray();
  const std::vector<Vec4f>& tangents = mesh.GetTangentArray();
  const std::vector<Vec4f>& binormals = mesh.GetBinormalArray();
  const std::vector<Vec2f>& uvs = mesh.GetUVArray();
  // At least one material slot exists, so that a mesh without materials still gets runs for
  // polygons whose MatIndex is 0.
  const size_t materials = std::max<size_t>(1, mesh.GetMaterialArray().GetCount());

  // Drawn triangles: their polygon's material and their corners.
  std::vector<uint32_t> corners;
  std::vector<uint32_t> triangleMaterial;
  // Each polygon is fanned on its own so that the growth of corners tells how many triangles it
  // gave: a quad adds six corners, hence two entries. While vertices hide, p counts visible
  // polygons, not those of the full mesh.
  for (uint32_t p = 0; p < polygons.size(); ++p) {
    const CPolygon& polygon = polygons[p];
    const size_t before = corners.size();
    AppendFanCorners({polygon}, corners);
    triangleMaterial.insert(triangleMaterial.end(), (corners.size() - before) / 3, polygon.MatIndex);
    out.TrianglePolygons.insert(out.TrianglePolygons.end(), (corners.size() - before) / 3, p);
  }
  const size_t count = corners.size();
  out.CornerVertexIndices.resize(count);
  out.Positions.resize(count);
  out.Normals.resize(count);
  out.Tangents.resize(count);
  out.Binormals.resize(count);
  out.UVs.resize(count);
  // Both normal maps stay empty when the mesh has no normals. Otherwise corners without a valid
  // normal keep index 0, and so do normals that no drawn corner uses.
  if (!normals.empty()) {
    out.CornerNormalIndices.assign(count, 0);
    out.NormalVertexIndices.assign(normals.size(), 0);
  }
  for (size_t r = 0; r < count; ++r) {
    const uint32_t c = corners[r];
    const uint32_t v = At(cornerVertex, c, kNone);
    out.CornerVertexIndices[r] = v;
    out.Positions[r] = At(vertices, v, Vec4f(0.f, 0.f, 0.f, 1.f));
    if (!normals.empty()) {
      const uint32_t n = At(normalIndex, c, kNone);
      if (n < normals.size()) {
        out.Normals[r] = normals[n];
        out.CornerNormalIndices[r] = n;
        // Several corners may share a normal; the last one in stream order decides which vertex it
        // is tied to.
        out.NormalVertexIndices[n] = v;
      }
    }
    if (!tangents.empty())
      out.Tangents[r] = Vec3f(At(tangents, At(mesh.GetTangentIArray(), c, kNone), Vec4f(0.f)));
    if (!binormals.empty())
      out.Binormals[r] = Vec3f(At(binormals, At(mesh.GetBinormalIArray(), c, kNone), Vec4f(0.f)));
    if (!uvs.empty()) out.UVs[r] = At(uvs, At(mesh.GetUVIArray(), c, kNone), Vec2f(0.f));
  }

  // The shared stream: the vertices themselves, and one at the origin for corners naming none (as
  // their render vertices are), so that no index runs past the stream.
  const uint32_t shared = static_cast<uint32_t>(vertices.size());
  // Elements index the shared stream. With 5 vertices, a corner whose vertex is missing gets
  // element 5, and the extra entry appended below makes that index valid.
  out.TriangleElements.resize(count);
  bool outside = false;
  for (size_t r = 0; r < count; ++r) {
    const uint32_t v = out.CornerVertexIndices[r];
    outside = outside || v >= shared;
    out.TriangleElements[r] = v < shared ? v : shared;
  }
  out.SharedPositions = vertices;
  out.SharedVertexIndices.resize(shared);
  out.SharedElementFloats.resize(shared);
  out.SharedFullVertexFloats.resize(shared);
  // The remap goes from full vertex numbers to visible ones, and is inverted here: if it sends
  // full vertex 2 to visible vertex 1, SharedFullVertexFloats[1] becomes 2. Entries outside the
  // visible range belong to no drawn vertex and are passed over.
  const std::vector<uint32_t>& remap = mesh.GetVisibleVertexRemap();
  for (uint32_t v = 0; v < shared; ++v) {
    out.SharedVertexIndices[v] = v;
    out.SharedElementFloats[v] = static_cast<float>(v);
    out.SharedFullVertexFloats[v] = static_cast<float>(v);
  }
  if (hidden)
    for (uint32_t full = 0; full < remap.size(); ++full)
      if (remap[full] < shared) out.SharedFullVertexFloats[remap[full]] = static_cast<float>(full);
  // All four shared arrays grow together to keep their lengths equal. The kNone vertex index makes
  // BuildSkinningArrays leave this entry without influences.
  if (outside) {
    out.SharedPositions.emplace_back(0.f, 0.f, 0.f, 1.f);
    out.SharedVertexIndices.push_back(kNone);
    out.SharedElementFloats.push_back(static_cast<float>(shared));
    out.SharedFullVertexFloats.push_back(0.f);
  }

  // The full stream: every polygon, hidden ones included.
  const std::vector<uint32_t>& fullVertex = mesh.GetVertexIArray();
  // Gives each corner its rank when polygons are walked in order. Polygons {0, 1, 2} and {5, 3, 4}
  // give corner 5 rank 3, corner 3 rank 4 and corner 4 rank 5. A corner outside the array still
  // uses up a rank, so the ranks after it do not shift.
  std::vector<uint32_t> ordinals(fullVertex.size(), 0);
  uint32_t ordinal = 0;
  for (const CPolygon& polygon : mesh.GetPolygonArray())
    for (uint32_t c : polygon.IndexArray)
      if (c < ordinals.size())
        ordinals[c] = ordinal++;
      else
        ++ordinal;
  std::vector<uint32_t> fullCorners;
  AppendFanCorners(mesh.GetPolygonArray(), fullCorners);
  out.TriangleVertexIndexFloats.reserve(fullCorners.size());
  out.TriangleCornerIndexFloats.reserve(fullCorners.size());
  // These two streams run in fan order over the full mesh, so while vertices hide they do not line
  // up with Positions. BuildInteractiveFaceValues writes one value per corner in the same order.
  for (uint32_t c : fullCorners) {
    out.TriangleVertexIndexFloats.push_back(static_cast<float>(At(fullVertex, c, 0u)));
    out.TriangleCornerIndexFloats.push_back(static_cast<float>(At(ordinals, c, 0u)));
  }

  // Drawn edges: those of the visible polygons while vertices hide.
  const std::vector<CEdge> drawnEdges =
      hidden ? ComputeSortedEdges(polygons, cornerVertex) : mesh.GetEdgeArray();
  for (const CEdge& edge : drawnEdges)
    for (uint32_t v : {edge.Vertex1, edge.Vertex2}) {
      // Numbers the visible vertices while some hide, as Skinning needs to pick weights from the
      // visible arrays. The loop below it stores the ends of all edges in full numbering instead.
      out.EdgeVertexIndices.push_back(v);
      out.EdgePositions.push_back(At(vertices, v, Vec4f(0.f, 0.f, 0.f, 1.f)));
    }
  out.EdgeVertexCount = static_cast<uint32_t>(out.EdgePositions.size());
  for (const CEdge& edge : mesh.GetEdgeArray()) {
    out.EdgeVertexIndexFloats.push_back(static_cast<float>(edge.Vertex1));
    out.EdgeVertexIndexFloats.push_back(static_cast<float>(edge.Vertex2));
  }

  // Material runs.
  out.MaterialRunCounts.assign(materials, {});
  out.MaterialRunStarts.assign(materials, {});
  // Runs are counted in corners, three to a triangle. Triangle materials 0, 0, 1, 0 give material
  // 0 the starts 0 and 9 with counts 6 and 3, and material 1 the start 6 with count 3.
  uint32_t start = 0, previous = kNone;
  for (uint32_t m : triangleMaterial) {
    // A polygon naming no material of the mesh keeps its place in the stream (picking counts it)
    // but belongs to no run: it is not drawn.
    if (m >= materials) {
      start += 3;
      // Forces the next drawn triangle to open a new run. Without this, the same material on both
      // sides of the gap would extend the old run, whose corners would then cover the undrawn
      // triangle.
      previous = kNone;
      continue;
    }
    if (m != previous) {
      out.MaterialRunCounts[m].push_back(0);
      out.MaterialRunStarts[m].push_back(start);
    }
    out.MaterialRunCounts[m].back() += 3;
    start += 3;
    previous = m;
  }
}

// Lists the selected vertices twice: by full number, hidden ones included, and as points to draw,
// hidden ones left out. Without a selection child everything stays empty.
void BuildSelectionArrays(CMesh& mesh, SelectionArrays& out) {
  out = SelectionArrays();
  const bool hidden = mesh.HasHiddenVertices();
  if (hidden) mesh.UpdateHiddenVerticesData();
  const std::vector<Vec4f>& vertices = hidden ? mesh.GetVisibleVertexArray() : mesh.GetVertexArray();
  const std::vector<uint32_t>& remap = mesh.GetVisibleVertexRemap();
  CSelection* selection = FirstSelection(&mesh);
  if (!selection) return;
  selection->DoUpdateMemberValue(CSelection::__SelectionArray);
  const std::vector<uint32_t>& values = selection->GetSelectionArray();
  CScene* scene = scenedocument::SceneOf(&mesh);
  // A selection entry is 0 for an unselected vertex; the one equal to the scene's highest element
  // index is taken as the last selected. With values 0, 3, 0, 5 and a highest index of 5, the
  // points are vertices 1 and 3 and LastSelectedPoint becomes 1.
  const uint32_t last = scene ? CSelectionManager::Get(scene)->GetMaxElementIndex() : kNone;
  uint32_t lastPoint = kNone;
  for (uint32_t i = 0; i < values.size(); ++i) {
    if (values[i] == 0) continue;
    // Comes before the test for hidden vertices, so this list may be longer than
    // PointVertexIndices.
    out.SelectedVertexIndexFloats.push_back(static_cast<float>(i));
    const uint32_t p = hidden ? At(remap, i, kNone) : i;
    if (p == kNone) continue;
    if (values[i] == last) lastPoint = p;
    out.PointVertexIndices.push_back(p);
    out.PointPositions.push_back(At(vertices, p, Vec4f(0.f, 0.f, 0.f, 1.f)));
  }
  // Turns the vertex number into a position in the point list. When no last point was found,
  // lastPoint is still kNone, which the loop above never stores, so LastSelectedPoint keeps its
  // default.
  for (uint32_t k = 0; k < out.PointVertexIndices.size(); ++k)
    if (out.PointVertexIndices[k] == lastPoint) out.LastSelectedPoint = k;
}

// Writes up to eight influences per stream element, as two blocks of four floats per element: the
// four greatest fill the first half of each array, the rest the second half. An element whose
// vertex has no weight entry, such as kNone, stays all zero.
void BuildSkinningArrays(const std::vector<CVertexWeightArray>& weights, const std::vector<uint32_t>& stream,
                         SkinningArrays& out) {
  const size_t n = stream.size();
  out.Weights.assign(8 * n, 0.f);
  out.Joints.assign(8 * n, 0.f);
  for (size_t e = 0; e < n; ++e) {
    const uint32_t v = stream[e];
    if (v >= weights.size()) continue;
    // The eight greatest influences; equal weights keep their list order.
    CVertexWeight chosen[8];
    size_t used = 0;
    // Insertion into a short list kept in falling order. Weights 0.2, 0.5, 0.3 end as 0.5, 0.3,
    // 0.2; once eight are held, a smaller or equal newcomer is dropped and a greater one pushes
    // out the last.
    for (const CVertexWeight& influence : weights[v].WeightArray) {
      size_t at = 0;
      while (at < used && chosen[at].Weight >= influence.Weight) ++at;
      if (at >= 8) continue;
      // Shifts from the back so that nothing is overwritten before it is moved. With a full list
      // it starts at slot 7, which discards the smallest influence.
      for (size_t k = std::min<size_t>(used, 7); k > at; --k) chosen[k] = chosen[k - 1];
      chosen[at] = influence;
      used = std::min<size_t>(used + 1, 8);
    }
    float sum = 0.f;
    for (size_t k = 0; k < used; ++k) sum += chosen[k].Weight;
    // Weights summing to nothing cannot be renormalised: the element keeps no influence.
    if (std::abs(sum) < 1e-5f) continue;
    for (size_t k = 0; k < used; ++k) {
      // With n = 10, element 3 has its influence 1 at slot 13 and its influence 5 at 40 + 12 + 5 -
      // 4 = 53. Skinning uploads the two halves separately and depends on this split.
      const size_t slot = k < 4 ? 4 * e + k : 4 * n + 4 * e + k - 4;
      // Dividing by the sum of the kept weights makes them add up to one even after some were
      // dropped: 0.6 and 0.2 become 0.75 and 0.25.
      out.Weights[slot] = chosen[k].Weight / sum;
      out.Joints[slot] = static_cast<float>(chosen[k].BoneIndex);
    }
  }
}

void BuildBlendshapeArrays(CMesh& mesh, BlendshapeArrays& out) {
  out = BlendshapeArrays();
  mesh.UpdateHiddenVerticesData();
  const bool hidden = mesh.HasHiddenVertices();
  mesh.DoUpdateMemberValue(CMesh::__BlendshapeTargetArray);
  const CReferenceArray<CBlendshape>& targets = mesh.GetBlendshapeTargetArray();
  // Targets are laid end to end in array order; null references take no room.
  for (size_t t = 0; t < targets.GetCount(); ++t)
    if (const CBlendshape* target = targets[t]) {
      out.TargetVertices.insert(out.TargetVertices.end(), target->GetVertexArray().begin(),
                                target->GetVertexArray().end());
      out.TargetNormals.insert(out.TargetNormals.end(), target->GetNormalArray().begin(),
                               target->GetNormalArray().end());
    }
  // Numbers the triangle corners of the full mesh. Hidden polygons advance the number but store
  // nothing: a triangle, a hidden quad and a triangle give 0, 1, 2, 9, 10, 11.
  float f = 0.f;
  const std::vector<CPolygon>& visible = mesh.GetVisiblePolygonArray();
  size_t next = 0;
  for (const CPolygon& polygon : mesh.GetPolygonArray()) {
    const size_t n = polygon.IndexArray.size();
    const size_t t = n >= 3 ? 3 * (n - 2) : 0;
    // Walks both polygon lists in step and takes a polygon as drawn when its corner list equals
    // that of the next visible one. This relies on the visible list keeping the mesh's polygon
    // order and corner numbers.
    const bool drawn = !hidden || (next < visible.size() && visible[next].IndexArray == polygon.IndexArray);
    if (hidden && drawn) ++next;
    for (size_t k = 0; k < t; ++k, f += 1.f)
      if (drawn) out.TriangleCorners.push_back(f);
  }
  const std::vector<CEdge>& edges = mesh.GetEdgeArray();
  if (!hidden) {
    out.EdgeEnds.resize(2 * edges.size());
    for (size_t k = 0; k < out.EdgeEnds.size(); ++k) out.EdgeEnds[k] = static_cast<float>(k);
  } else {
    // The drawn edges are those of the visible polygons (an edge between two visible vertices may
    // belong to hidden polygons only): each drawn end is found among the ends of all edges.
    const std::vector<uint32_t>& remap = mesh.GetVisibleVertexRemap();
    // The remap inverted, from visible to full vertex numbers, because the edges searched below
    // are stored in full numbering.
    std::vector<uint32_t> full(mesh.GetVisibleVertexArray().size(), kNone);
    for (uint32_t v = 0; v < remap.size(); ++v)
      if (remap[v] < full.size()) full[remap[v]] = v;
    for (const CEdge& drawn : ComputeSortedEdges(visible, mesh.GetVisibleVertexIArray())) {
      const CEdge edge(At(full, drawn.Vertex1, kNone), At(full, drawn.Vertex2, kNone));
      // The binary search relies on the mesh's edge array being sorted by the ordering of CEdge.
      // An edge found at index 7 has its ends at 14 and 15.
      const auto found = std::lower_bound(edges.begin(), edges.end(), edge);
      const float at = 2.f * static_cast<float>(found - edges.begin());
      out.EdgeEnds.push_back(at);
      out.EdgeEnds.push_back(at + 1.f);
    }
  }
  out.Vertices.resize(mesh.GetVertexArray().size());
  for (size_t v = 0; v < out.Vertices.size(); ++v) out.Vertices[v] = static_cast<float>(v);
}

// Gives one float per triangle corner of the full mesh, 1 for the interactive faces of selected
// controllers and 0 elsewhere. A marked quad adds six ones; a polygon with fewer than three
// corners adds nothing. Without a scene all values are 0.
void BuildInteractiveFaceValues(CMesh& mesh, std::vector<float>& out) {
  out.clear();
  const std::vector<CPolygon>& polygons = mesh.GetPolygonArray();
  std::vector<bool> marked(polygons.size(), false);
  CScene* scene = scenedocument::SceneOf(&mesh);
  if (scene) {
    std::vector<CBlendshapeFaceController*> controllers;
    std::vector<CSelection*> selections;
    CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
    for (CSelection* selection : selections) {
      CDataObject* selected = selection->GetParent();
      if (auto* face = dynamic_cast<CBlendshapeFaceController*>(selected)) {
        controllers.push_back(face);
      } else if (dynamic_cast<CBlendshapeInfoBlendshape*>(selected)) {
        // A placement belongs to a channel of its controller.
        CDataObject* channel = selected->GetParent();
        if (auto* face = dynamic_cast<CBlendshapeFaceController*>(channel ? channel->GetParent() : nullptr))
          controllers.push_back(face);
      }
    }
    // The selection spans the scene, so controllers of other meshes are filtered out here. A
    // controller gathered twice does no harm, as marking a face again changes nothing, and face
    // numbers past the polygon array are ignored.
    for (const CBlendshapeFaceController* controller : controllers)
      if (controller->GetMesh().Get() == &mesh)
        for (uint32_t p : controller->GetInteractiveFaces())
          if (p < marked.size()) marked[p] = true;
  }
  for (size_t p = 0; p < polygons.size(); ++p) {
    const size_t n = polygons[p].IndexArray.size();
    if (n >= 3) out.insert(out.end(), 3 * (n - 2), marked[p] ? 1.f : 0.f);
  }
}

// A coarse filter: a mark of 0 means the triangle lies wholly beyond one side of the region, while
// 1 only means it may touch it. Viewport and region are both given as x, y, width, height in the
// same window coordinates.
void MarkTrianglesNearRegion(const RenderArrays& render, const Mat4f& modelViewProjection,
                             const int viewport[4], const int region[4], std::vector<uint8_t>& marks) {
  // Window positions of the shared vertices; x is NaN for a corner at or behind the eye.
  const size_t shared = render.SharedPositions.size();
  std::vector<Vec2f> window(shared);
  const float halfWidth = 0.5f * static_cast<float>(viewport[2]);
  const float halfHeight = 0.5f * static_cast<float>(viewport[3]);
  const float centreX = static_cast<float>(viewport[0]) + halfWidth;
  const float centreY = static_cast<float>(viewport[1]) + halfHeight;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (size_t v = 0; v < shared; ++v) {
    const Vec4f& p = render.SharedPositions[v];
    const Vec4f clip = modelViewProjection * Vec4f(p.x, p.y, p.z, 1.f);
    // Written as a negated comparison so that a NaN w is caught as well as a small or negative
    // one. Dividing by such a w would give a meaningless window position.
    if (!(clip.w > 1e-6f)) {
      window[v] = Vec2f(nan, nan);
      continue;
    }
    // With a viewport of 0, 0, 800, 600, a clip position of x 0.5, y 0 and w 1 lands at 600, 300.
    window[v] = Vec2f(centreX + halfWidth * clip.x / clip.w, centreY + halfHeight * clip.y / clip.w);
  }
  // A triangle covers the pixels whose centres it holds: none outside its bounds. One pixel of
  // margin takes up the rounding between this product and the card's.
  const float left = static_cast<float>(region[0]) - 1.f;
  // The margin widens every side: a region starting at 100 with a size of 10 is tested as 99 to
  // 111.
  const float bottom = static_cast<float>(region[1]) - 1.f;
  const float right = static_cast<float>(region[0] + region[2]) + 1.f;
  const float top = static_cast<float>(region[1] + region[3]) + 1.f;
  const size_t triangles = render.TriangleElements.size() / 3;
  marks.assign(triangles, 1);
  for (size_t t = 0; t < triangles; ++t) {
    // Read without a range check, which holds because BuildRenderArrays keeps every element inside
    // the shared stream.
    const Vec2f& a = window[render.TriangleElements[3 * t]];
    const Vec2f& b = window[render.TriangleElements[3 * t + 1]];
    const Vec2f& c = window[render.TriangleElements[3 * t + 2]];
    // Comparisons with NaN are false: such a triangle stays marked.
    if ((a.x < left && b.x < left && c.x < left) || (a.x > right && b.x > right && c.x > right) ||
        (a.y < bottom && b.y < bottom && c.y < bottom) || (a.y > top && b.y > top && c.y > top))
      marks[t] = 0;
  }
}

}  // namespace meshdraw

namespace {

// Shared by all caches, so a generation number is not handed out twice, even to different meshes.
// The first one given is 1.
std::atomic<uint64_t> sBlendshapeGenerations{0};
std::atomic<uint64_t> sRenderGenerations{0};

template <class T>
void Upload(CMeshDevice* device, unsigned buffer, const std::vector<T>& values) {
  device->UploadBuffer(buffer, values.data(), values.size() * sizeof(T));
}

}  // namespace

CMeshDrawCaches::~CMeshDrawCaches() {
  // Names of a context that is gone went with it.
  if (_context != CMeshDevice::ContextGeneration()) return;
  std::vector<unsigned> buffers;
  // One push per name: GCC 12 misreads a range insert into the empty vector as an overflow.
  if (_renderNames.PositionBuffer)
    for (const unsigned name :
         {_renderNames.PositionBuffer, _renderNames.NormalBuffer, _renderNames.TangentBuffer,
          _renderNames.BinormalBuffer, _renderNames.UVBuffer, _renderNames.EdgePositionBuffer,
          _renderNames.SharedPositionBuffer, _renderNames.SharedElementBuffer,
          _renderNames.TriangleElementBuffer})
      buffers.push_back(name);
  // The names of a group are created together, so testing the first tells whether the whole group
  // exists.
  if (_pointBuffer) buffers.push_back(_pointBuffer);
  if (_skinningNames[0]) buffers.insert(buffers.end(), _skinningNames.begin(), _skinningNames.end());
  if (_blendshapeNames[0]) buffers.insert(buffers.end(), _blendshapeNames.begin(), _blendshapeNames.end());
  CMeshDevice::QueueBuffersToDelete(buffers);
  // The render engine's queue takes buffer names only: the vertex array has its own.
  if (_renderNames.VertexArrayObject)
    if (CMeshDevice* device = CMeshDevice::Get())
      device->QueueVertexArrayToDelete(_renderNames.VertexArrayObject);
}

void CMeshDrawCaches::FollowContext() {
  const unsigned now = CMeshDevice::ContextGeneration();
  if (_context == now) return;
  _context = now;
  // The names are dropped, not queued for deletion, because they belong to the former context and
  // could denote other objects in the new one.
  _renderNames = RenderBuffers();
  _pointBuffer = 0;
  _skinningNames = {};
  _blendshapeNames = {};
  // Sets the counters to a value that differs from an ordinary count, so the next Stale call
  // reports a change and the buffers are made again. The two pick counters are left alone, since
  // PickBlocks creates no buffers.
  _renderBuilt = _selectionBuilt = _skinningBuilt = _blendshapesBuilt = _facesBuilt = ~0u;
}

// Brings the mesh's counter up to date and compares it with the one last built. The new value is
// recorded at once, so a caller that gets true must rebuild: asking again returns false. The
// member must point to a CMemberStructAtom<uint32_t>, as the cast is unchecked.
bool CMeshDrawCaches::Stale(const void* member, uint32_t& built) {
  FollowContext();
  const auto& atom = *static_cast<const CMemberStructAtom<uint32_t>*>(member);
  _mesh.DoUpdateMemberValue(atom);
  const uint32_t now = atom.Value(&_mesh);
  if (now == built) return false;
  built = now;
  return true;
}

const meshdraw::RenderArrays& CMeshDrawCaches::Render() {
  if (!Stale(&CMesh::___optimizedRenderInfo, _renderBuilt)) return _render;
  meshdraw::BuildRenderArrays(_mesh, _render);
  // Raised on every rebuild, even without a device, so that users of the arrays can tell a new set
  // from an old one.
  _renderGeneration = ++sRenderGenerations;
  CMeshDevice* device = CMeshDevice::Get();
  if (!device) return _render;
  RenderBuffers& b = _renderNames;
  if (!b.VertexArrayObject) {
    b.VertexArrayObject = device->CreateVertexArray();
    device->BindVertexArray(b.VertexArrayObject);
    for (unsigned* name :
         {&b.PositionBuffer, &b.NormalBuffer, &b.TangentBuffer, &b.BinormalBuffer, &b.UVBuffer,
          &b.EdgePositionBuffer, &b.SharedPositionBuffer, &b.SharedElementBuffer, &b.TriangleElementBuffer})
      *name = device->CreateBuffer();
  } else {
    device->BindVertexArray(b.VertexArrayObject);
  }
  Upload(device, b.PositionBuffer, _render.Positions);
  Upload(device, b.NormalBuffer, _render.Normals);
  Upload(device, b.TangentBuffer, _render.Tangents);
  Upload(device, b.BinormalBuffer, _render.Binormals);
  Upload(device, b.UVBuffer, _render.UVs);
  Upload(device, b.EdgePositionBuffer, _render.EdgePositions);
  Upload(device, b.SharedPositionBuffer, _render.SharedPositions);
  Upload(device, b.SharedElementBuffer, _render.SharedElementFloats);
  Upload(device, b.TriangleElementBuffer, _render.TriangleElements);
  device->BindVertexArray(0);
  return _render;
}

const meshdraw::SelectionArrays& CMeshDrawCaches::Selection() {
  if (!Stale(&CMesh::___optimizedRenderSelectionInfo, _selectionBuilt)) return _selection;
  meshdraw::BuildSelectionArrays(_mesh, _selection);
  CMeshDevice* device = CMeshDevice::Get();
  if (!device) return _selection;
  if (!_pointBuffer) _pointBuffer = device->CreateBuffer();
  // Must come before the binding: it creates the vertex array if needed, and when it rebuilds it
  // ends by binding 0.
  Render();
  device->BindVertexArray(_renderNames.VertexArrayObject);
  Upload(device, _pointBuffer, _selection.PointPositions);
  device->BindVertexArray(0);
  return _selection;
}

// Returns sixteen names in four groups: triangle corners, edge ends, selected points and shared
// vertices. Each group holds the first four weights, their joints, the last four weights and their
// joints, so the points use names 8 to 11.
const std::array<unsigned, 16>& CMeshDrawCaches::Skinning() {
  if (!_mesh.IsSkinned()) return _skinningNames;
  if (!Stale(&CMesh::___compiledSkinning, _skinningBuilt)) return _skinningNames;
  const meshdraw::RenderArrays& render = Render();
  const meshdraw::SelectionArrays& selection = Selection();
  CMeshDevice* device = CMeshDevice::Get();
  if (!device) return _skinningNames;
  if (!_skinningNames[0])
    for (unsigned& name : _skinningNames) name = device->CreateBuffer();
  const bool hidden = _mesh.HasHiddenVertices();
  const bool start = _mesh.IsStartMode();
  // The streams number visible vertices while some hide, so the weights must come from the
  // matching visible arrays. Start mode swaps in the rigid weights.
  const std::vector<CVertexWeightArray>& weights =
      hidden ? (start ? _mesh.GetVisibleRigidSkinWeightArray() : _mesh.GetVisibleSkinWeightArray())
             : (start ? _mesh.GetRigidSkinWeightArray() : _mesh.GetSkinWeightArray());
  device->BindVertexArray(_renderNames.VertexArrayObject);
  const std::vector<uint32_t>* streams[4] = {&render.CornerVertexIndices, &render.EdgeVertexIndices,
                                             &selection.PointVertexIndices, &render.SharedVertexIndices};
  for (int group = 0; group < 4; ++group) {
    meshdraw::SkinningArrays arrays;
    meshdraw::BuildSkinningArrays(weights, *streams[group], arrays);
    // The first half holds influences 0 to 3 of all elements, the second half influences 4 to 7.
    const size_t half = arrays.Weights.size() / 2;
    unsigned* names = &_skinningNames[static_cast<size_t>(group) * 4];
    device->UploadBuffer(names[0], arrays.Weights.data(), half * sizeof(float));
    device->UploadBuffer(names[1], arrays.Joints.data(), half * sizeof(float));
    device->UploadBuffer(names[2], arrays.Weights.data() + half, half * sizeof(float));
    device->UploadBuffer(names[3], arrays.Joints.data() + half, half * sizeof(float));
  }
  device->BindVertexArray(0);
  return _skinningNames;
}

const meshdraw::BlendshapeArrays& CMeshDrawCaches::Blendshapes() {
  if (!Stale(&CMesh::___compiledBlendshapes, _blendshapesBuilt)) return _blendshapes;
  meshdraw::BuildBlendshapeArrays(_mesh, _blendshapes);
  BlendshapesChanged = true;
  _blendshapeGeneration = ++sBlendshapeGenerations;
  CMeshDevice* device = CMeshDevice::Get();
  if (!device) return _blendshapes;
  if (!_blendshapeNames[0])
    for (unsigned& name : _blendshapeNames) name = device->CreateBuffer();
  // Only the three number streams are uploaded here; the target vertices and normals are left in
  // the returned arrays.
  Upload(device, _blendshapeNames[0], _blendshapes.TriangleCorners);
  Upload(device, _blendshapeNames[1], _blendshapes.EdgeEnds);
  Upload(device, _blendshapeNames[2], _blendshapes.Vertices);
  return _blendshapes;
}

// Kept as plain values with no buffer of its own; the returned reference shows new contents after
// a later rebuild.
const std::vector<float>& CMeshDrawCaches::InteractiveFaces() {
  if (Stale(&CMesh::___compiledBlendshapesInteractiveFaces, _facesBuilt))
    meshdraw::BuildInteractiveFaceValues(_mesh, _interactiveFaces);
  return _interactiveFaces;
}

const vertexpick::VertexBlocks& CMeshDrawCaches::PickBlocks() {
  // Both counters are brought up to date: no short circuit.
  const bool vertices = Stale(&CMesh::___optimizedRenderInfo, _pickVerticesBuilt);
  const bool weights = Stale(&CMesh::___compiledSkinning, _pickWeightsBuilt);
  // The mode decides which weights are used, so it is compared separately and a switch rebuilds
  // the blocks even when both counters stand still.
  const int start = _mesh.IsStartMode() ? 1 : 0;
  if (!vertices && !weights && start == _pickStartMode) return _pickBlocks;
  _pickStartMode = start;
  // Blocks are built over the full vertex array, so the full weights go with it, whether or not
  // vertices hide.
  const std::vector<CVertexWeightArray>& skin =
      start ? _mesh.GetRigidSkinWeightArray() : _mesh.GetSkinWeightArray();
  // Four blocks to a larger one: a block across the region's edge opens few smaller ones.
  _pickBlocks =
      vertexpick::BuildVertexBlocks(_mesh.GetVertexArray(), _mesh.IsSkinned() ? &skin : nullptr, 16, 4);
  return _pickBlocks;
}

// Created on first use; later calls return the same object, which keeps a reference to this mesh.
CMeshDrawCaches& CMesh::DrawCaches() {
  if (!_drawCaches) _drawCaches = new CMeshDrawCaches(*this);
  return *_drawCaches;
}
