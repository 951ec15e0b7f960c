#pragma once

#include "mesh/tests/MeshTestSupport.h"

#include <vector>

class CAnimation;
class CCharacter;
class CJoint;

namespace meshtest {

// A character "Rig" with joints J0 at the origin and J1 two units up (a child of J0), and a skinned
// cylinder "Skin" under it: five rings of eight vertices at heights 0 to 4 (radius 0.5) joined by
// quads, bound in the reference pose. Weights per ring: J0 alone at heights 0 and 1, J0 0.3 and J1
// 0.3 at height 2 (a sum of 0.6), J0 0.2 and J1 0.7 at height 3, J1 alone at height 4. The joints'
// drawing transforms are their rest transforms.
class SkinnedCylinderFixture : public MeshFixture {
 protected:
  static constexpr int Rings = 5;
  static constexpr int Segments = 8;
  static constexpr float Height = 4.f;

  void SetUp() override;
  // J1 turned 45 degrees about +Z round its head, as drawn.
  void Pose45();
  // A current animation "Walk" with a layer keyed at 0 and 10 (closing 20) moving J1 along x from
  // 0 to 3; the scene shows the animation context.
  CAnimation* AnimateUpperJoint();
  // Per vertex: (J0 weight, J1 weight).
  static std::vector<std::pair<float, float>> RingWeights();
  // The 16 floats of a matrix as a Python list, column after column.
  static QString Flat(const Mat4f& m);

  CCharacter* _character = nullptr;
  std::vector<CJoint*> _joints;
  CMesh* _mesh = nullptr;
};

}  // namespace meshtest
