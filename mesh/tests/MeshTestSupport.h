#pragma once

#include "mesh/Mesh.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <vector>

namespace meshtest {

// A scene fixture with helpers that build meshes from plain polygon lists.
class MeshFixture : public scenetest::SceneFixture {
 protected:
  // A mesh named `name` under `parent` (the scene when null) with `vertexCount` vertices, one
  // polygon per entry of `polygons` (vertex indices, one corner each) and the step completed as an action
  // would complete it.
  CMesh* NewMesh(const char* name, uint32_t vertexCount, const std::vector<std::vector<uint32_t>>& polygons,
                 CDataObject* parent = nullptr);
  // The meshes of `scene`, depth first.
  static std::vector<CMesh*> MeshesOf(const CScene* scene);
};

}  // namespace meshtest
