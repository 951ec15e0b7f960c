/*
 * Turns plain polygon lists into a mesh's indexed arrays, writes them through the member accessors
 * and ends the step with Finalize, and gathers the meshes found below a scene.
 */
#include "mesh/tests/MeshTestSupport.h"

#include "objectmodel/AccessorBase.h"

namespace meshtest {

CMesh* MeshFixture::NewMesh(const char* name, uint32_t vertexCount,
                            const std::vector<std::vector<uint32_t>>& polygons, CDataObject* parent) {
  CMesh* mesh = Make<CMesh>(name, parent ? parent : _scene);
  std::vector<Vec4f> vertices(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) vertices[v] = Vec4f(float(v), float(v % 3), 0.f, 1.f);
  std::vector<CPolygon> records;
  std::vector<uint32_t> corners;
  for (const std::vector<uint32_t>& polygon : polygons) {
    CPolygon record;
    for (uint32_t vertex : polygon) {
      // A record indexes the corner list, not the vertices: polygons {0, 1, 2} and {2, 1, 3} give
      // corners 0, 1, 2, 2, 1, 3 and records {0, 1, 2} and {3, 4, 5}, so a shared vertex has one
      // corner per polygon.
      record.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(vertex);
    }
    records.push_back(record);
  }
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, records);
  Finalize("Build mesh");
  return mesh;
}

std::vector<CMesh*> MeshFixture::MeshesOf(const CScene* scene) {
  std::vector<CMesh*> meshes;
  if (scene) scene->GetChildrenOfKindRec(meshes);
  return meshes;
}

}  // namespace meshtest
