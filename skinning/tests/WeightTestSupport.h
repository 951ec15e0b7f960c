#pragma once
// A small skinned figure for the weight editing tests, its weights set directly.

#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class CCharacter;
class CJoint;
class CParamListBase;
class CUserActionInfoBase;
class CSelection;
class CUserActionManager;

namespace weighttest {

using Weights = std::map<std::string, float>;

// A character "Body" in the rigging context with joints Hips (origin), Spine (y 1), Arm_L (x 1,
// y 1) and Hand_L (x 2, y 1), and helpers to build skinned meshes under it, read and write weights
// by joint name, select vertices and run commands as one closed step.
class FigureFixture : public meshtest::MeshFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A skinned mesh under the character with the given positions and polygons, every vertex weighted
  // `weights` (smooth and rigid), bound to a pose built from the reference pose.
  CMesh* SkinnedMesh(const char* name, const std::vector<Vec4f>& positions,
                     const std::vector<std::vector<uint32_t>>& polygons, const std::vector<Weights>& weights);
  // A grid of cols x rows quads in the plane z = 0 from (x0, y0), unit spacing; vertex r*(cols+1)+c.
  static std::vector<Vec4f> GridPositions(uint32_t cols, uint32_t rows, float x0, float y0);
  static std::vector<std::vector<uint32_t>> GridQuads(uint32_t cols, uint32_t rows);

  CJoint* JointNamed(const std::string& name) const;
  uint32_t IndexOf(const std::string& name) const;
  CVertexWeightArray ListOf(const Weights& weights) const;
  Weights WeightsOf(const CVertexWeightArray& list) const;
  Weights SmoothOf(const CMesh* mesh, uint32_t v) const { return WeightsOf(mesh->GetSkinWeightArray()[v]); }
  Weights RigidOf(const CMesh* mesh, uint32_t v) const {
    return WeightsOf(mesh->GetRigidSkinWeightArray()[v]);
  }
  void SetSmooth(CMesh* mesh, uint32_t v, const Weights& weights);
  // Selects exactly `vertices` of the mesh (its vertex selection made when missing).
  CSelection* SelectVertices(CMesh* mesh, const std::vector<uint32_t>& vertices);
  // Runs the action and closes its step; the name of the last undo step afterwards.
  QString Run(const CUserActionInfoBase& info, const CParamListBase& params);
  QString LastUndoName() const;
  static CUserActionManager* Manager();

  CCharacter* _character = nullptr;
};

// Weights compared entry by entry within `tolerance`; missing joints count as absent.
::testing::AssertionResult SameWeights(const Weights& actual, const Weights& expected,
                                       float tolerance = 1e-4f);

}  // namespace weighttest
