#pragma once
// Turning sculpted copies of a mesh into target shapes of that mesh: the copy's positions and
// per-corner normals become differences from the base mesh, and the copy leaves the scene.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class CMesh;

// What a target shape stores of a sculpted copy B of a base mesh A.
struct FaceShapeDifferences {
  // One entry per vertex of B: B's position minus A's, all four components.
  std::vector<Vec4f> vertices;
  // One entry per entry of B's normal index array: B's normal of that corner minus A's.
  std::vector<Vec4f> normals;
  // The largest length of a vertex difference with its z component left out (sqrt(dx² + dy² + dw²)),
  // over the vertices that a corner of A uses; differences whose full length is at most 1e-5 do not
  // count. 0 when none counts.
  float maxLength = 0.f;
};

// The differences of B from A. The arrays are those of two meshes that passed the compatibility
// test; an index outside its array (a damaged mesh) gives a zero difference instead of a read
// past the end.
void ComputeFaceShapeDifferences(const std::vector<Vec4f>& baseVertices,
                                 const std::vector<uint32_t>& baseVertexIndices,
                                 const std::vector<Vec4f>& baseNormals,
                                 const std::vector<uint32_t>& baseNormalIndices,
                                 const std::vector<Vec4f>& shapeVertices,
                                 const std::vector<Vec4f>& shapeNormals,
                                 const std::vector<uint32_t>& shapeNormalIndices, FaceShapeDifferences& out);

// Registered as "SetMeshAsFaceShape", flags 0, no parameter. The last selected mesh of the current
// scene is the base; every other selected mesh that has the base's topology becomes a shape of
// the base named like it, is selected as a shape and leaves the scene (unless the base lies below
// it). A mesh of another topology
// is reported as a warning and left as it is.
class CActionSetMeshAsFaceShape : public CUserAction {
  POM_USER_ACTION(CActionSetMeshAsFaceShape)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The base (the scene's last selected object) and the other selected meshes, in selection
  // order. False, with both outputs cleared, without a current scene, when a selected object is
  // not a mesh, or without a base and at least one other mesh.
  static bool GetSelectedMeshWithAndWithoutBlendshape(CMesh*& base, std::vector<CMesh*>& others);
  // Empty when mesh B (named `name`) can become a shape of mesh A, else the warning to post: the
  // vertex or normal counts differ, the index arrays differ in length, or in an element.
  static QString CheckTheyAreCompatible(uint32_t vertexCountA, uint32_t normalCountA,
                                        const std::vector<uint32_t>& vertexIndicesA,
                                        const std::vector<uint32_t>& normalIndicesA, uint32_t vertexCountB,
                                        uint32_t normalCountB, const std::vector<uint32_t>& vertexIndicesB,
                                        const std::vector<uint32_t>& normalIndicesB, const QString& name);
};
