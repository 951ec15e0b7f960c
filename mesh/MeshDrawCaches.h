#pragma once

#include "mesh/Edge.h"
#include "mesh/Polygon.h"
#include "mesh/VertexPickBlocks.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/ValueTypes.h"

#include <array>
#include <cstdint>
#include <vector>

class CMesh;

// What a mesh needs to be drawn by the graphics card, in two halves: arrays built from the mesh
// alone (no GL, testable headless) and the buffer names they are uploaded into, reused by later
// uploads. Triangles are the fan (c0, c[k-1], c[k]) of every polygon of three corners or more, one
// render vertex per triangle corner; the drawn stream covers the visible polygons, the full stream
// every polygon.
namespace meshdraw {

// The triangles, edges and index streams of a mesh.
struct RenderArrays {
  // Per material (at least one list): vertex counts and first render vertex of each run of
  // consecutive triangles of that material.
  std::vector<std::vector<uint32_t>> MaterialRunCounts;
  std::vector<std::vector<uint32_t>> MaterialRunStarts;
  // Per render vertex: its vertex (visible numbering while vertices hide) and its normal index.
  std::vector<uint32_t> CornerVertexIndices;
  std::vector<uint32_t> CornerNormalIndices;
  // Per "NormalArray" entry: the vertex of the last render vertex that used it.
  std::vector<uint32_t> NormalVertexIndices;
  std::vector<Vec4f> Positions;
  std::vector<Vec4f> Normals;
  std::vector<Vec3f> Tangents;
  std::vector<Vec3f> Binormals;
  std::vector<Vec2f> UVs;
  // The shared-vertex stream the pick draws by index: per vertex (visible numbering while vertices
  // hide, then one more at the origin when some corner names no vertex) its rest position, its
  // place as a float and its vertex in full numbering as a float; its vertex for skinning (visible
  // numbering, 0xFFFFFFFF for the extra one).
  std::vector<Vec4f> SharedPositions;
  std::vector<float> SharedElementFloats;
  std::vector<float> SharedFullVertexFloats;
  std::vector<uint32_t> SharedVertexIndices;
  // Per render vertex: its place in the shared stream (the element buffer of the pick).
  std::vector<uint32_t> TriangleElements;
  // Per drawn triangle: its polygon's position in the drawn polygon list (the visible polygons while
  // vertices hide). The pick render makes a triangle's identifier from it.
  std::vector<uint32_t> TrianglePolygons;
  // Two ends per drawn edge: vertices and positions.
  std::vector<uint32_t> EdgeVertexIndices;
  std::vector<Vec4f> EdgePositions;
  uint32_t EdgeVertexCount = 0;
  // Per full-stream triangle corner: its vertex (full numbering) and its corner ordinal.
  std::vector<float> TriangleVertexIndexFloats;
  std::vector<float> TriangleCornerIndexFloats;
  // Per end of every "EdgeArray" edge: its vertex.
  std::vector<float> EdgeVertexIndexFloats;
};

// The points of the selected vertices.
struct SelectionArrays {
  std::vector<uint32_t> PointVertexIndices;  // visible numbering while vertices hide
  std::vector<Vec4f> PointPositions;
  uint32_t LastSelectedPoint = 0xFFFFFFFFu;      // position in PointVertexIndices
  std::vector<float> SelectedVertexIndexFloats;  // every selected vertex, hidden ones included
};

// Eight influences per stream element in two halves of four: weights and joints of influences 1-4
// (4 floats per element), then of influences 5-8.
struct SkinningArrays {
  std::vector<float> Weights;
  std::vector<float> Joints;
};

// Blendshape targets and the index streams that find their entries.
struct BlendshapeArrays {
  std::vector<Vec4f> TargetVertices;  // target-major: target t, vertex v at t * vertexCount + v
  std::vector<Vec4f> TargetNormals;
  std::vector<float> TriangleCorners;  // per drawn triangle corner: its full-stream position
  std::vector<float> EdgeEnds;         // per drawn edge end: its position among all edge ends
  std::vector<float> Vertices;         // per vertex: its index
};

// Appends the fan triangulation's corners of `polygons` (corner indices, three per triangle).
void AppendFanCorners(const std::vector<CPolygon>& polygons, std::vector<uint32_t>& corners);

// The render arrays of `mesh` (its hidden-vertex copies brought up to date first). A polygon whose
// material index is not below max(1, material count) keeps its triangles in the stream but is left
// out of the runs: it is not drawn.
void BuildRenderArrays(CMesh& mesh, RenderArrays& out);
void BuildSelectionArrays(CMesh& mesh, SelectionArrays& out);
// The eight strongest influences of the vertex of each element of `stream` (0xFFFFFFFF: none),
// renormalised to sum 1; slots past the influences, and elements whose chosen weights sum below
// 1e-5, stay zero.
void BuildSkinningArrays(const std::vector<CVertexWeightArray>& weights, const std::vector<uint32_t>& stream,
                         SkinningArrays& out);
void BuildBlendshapeArrays(CMesh& mesh, BlendshapeArrays& out);
// One value per full-stream triangle corner: 1 when its polygon is an interactive face of a
// selected face controller of the mesh.
void BuildInteractiveFaceValues(CMesh& mesh, std::vector<float>& out);

// Per drawn triangle of `render`: 1 when its rest corners, through `modelViewProjection` and
// `viewport` (x, y, width, height in pixels), fall within one pixel of the pixel rectangle `region`
// (x, y, width, height; rows from the bottom), so that it may cover one of its pixels; 0 when it
// cannot. A triangle with a corner at or behind the eye, or not a number, is marked: only its
// clipped drawing would tell where it falls.
void MarkTrianglesNearRegion(const RenderArrays& render, const Mat4f& modelViewProjection,
                             const int viewport[4], const int region[4], std::vector<uint8_t>& marks);

}  // namespace meshdraw

// The drawing caches of one mesh: the arrays of the last build and the graphics names they were
// uploaded into. Each cache is rebuilt when the mesh's matching computed member changed since.
// Names are made on the first upload and reused; the destructor queues every name made (the vertex
// array object too) for deletion.
class CMeshDrawCaches {
 public:
  explicit CMeshDrawCaches(CMesh& mesh) : _mesh(mesh) {}
  ~CMeshDrawCaches();
  CMeshDrawCaches(const CMeshDrawCaches&) = delete;
  CMeshDrawCaches& operator=(const CMeshDrawCaches&) = delete;

  struct RenderBuffers {
    unsigned VertexArrayObject = 0;
    unsigned PositionBuffer = 0, NormalBuffer = 0, TangentBuffer = 0, BinormalBuffer = 0, UVBuffer = 0;
    unsigned EdgePositionBuffer = 0;
    // The pick's shared-vertex stream: positions, places, and the triangles' element buffer.
    unsigned SharedPositionBuffer = 0, SharedElementBuffer = 0, TriangleElementBuffer = 0;
  };

  // Each brings its cache up to date (arrays, then upload when a mesh device exists) and answers it.
  const meshdraw::RenderArrays& Render();
  const RenderBuffers& RenderNames() const { return _renderNames; }
  const meshdraw::SelectionArrays& Selection();
  unsigned PointBuffer() const { return _pointBuffer; }
  // Four groups of four names (triangles, edges, points, the pick's shared vertices): weights 1-4,
  // joints 1-4, weights 5-8, joints 5-8. Not rebuilt while the mesh is not skinned.
  const std::array<unsigned, 16>& Skinning();
  const meshdraw::BlendshapeArrays& Blendshapes();
  // TriangleCornerBuffer, EdgeEndBuffer, VertexBuffer.
  const std::array<unsigned, 3>& BlendshapeNames() const { return _blendshapeNames; }
  const std::vector<float>& InteractiveFaces();
  // The vertex blocks of the picking prefilter, rebuilt when the vertices, the weights or the
  // start mode changed.
  const vertexpick::VertexBlocks& PickBlocks();

  // Set by each blendshape rebuild; cleared by the drawing once the card has the new data.
  bool BlendshapesChanged = false;
  // Changes at every blendshape rebuild and is unique among all meshes of the process: the key of
  // the target offsets a texture buffer holds.
  uint64_t BlendshapeGeneration() const { return _blendshapeGeneration; }
  // Changes at every rebuild of the render arrays, unique among all meshes of the process: the key
  // of the pick's triangle table a texture buffer holds.
  uint64_t RenderGeneration() const { return _renderGeneration; }

 private:
  bool Stale(const void* member, uint32_t& built);
  // Forgets every name (and so rebuilds every cache) when the device's names changed context.
  void FollowContext();

  CMesh& _mesh;
  meshdraw::RenderArrays _render;
  RenderBuffers _renderNames;
  meshdraw::SelectionArrays _selection;
  unsigned _pointBuffer = 0;
  std::array<unsigned, 16> _skinningNames{};
  meshdraw::BlendshapeArrays _blendshapes;
  std::array<unsigned, 3> _blendshapeNames{};
  std::vector<float> _interactiveFaces;
  uint64_t _blendshapeGeneration = 0;
  uint64_t _renderGeneration = 0;
  unsigned _context = 0;
  // The rebuild count of the mesh's computed member at the last build; ~0 before the first.
  uint32_t _renderBuilt = ~0u, _selectionBuilt = ~0u, _skinningBuilt = ~0u, _blendshapesBuilt = ~0u,
           _facesBuilt = ~0u;
  vertexpick::VertexBlocks _pickBlocks;
  uint32_t _pickVerticesBuilt = ~0u, _pickWeightsBuilt = ~0u;
  int _pickStartMode = -1;
};
