/*
 * Builds a two-joint skinned cylinder for tests to pose, animate and compare. SetUp makes the
 * joints first, because the mesh hangs under their character and the bind pose is taken from it.
 * Vertices, quads and weights all number ring by ring, vertex r * Segments + s, so the loops must
 * keep that order. The pose and animation helpers then act on the joints SetUp stored.
 */
#include "mesh/tests/SkinnedCylinder.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace meshtest {

std::vector<std::pair<float, float>> SkinnedCylinderFixture::RingWeights() {
  const std::pair<float, float> ring[Rings] = {
      {1.f, 0.f}, {1.f, 0.f}, {0.3f, 0.3f}, {0.2f, 0.7f}, {0.f, 1.f}};
  std::vector<std::pair<float, float>> weights;
  for (int r = 0; r < Rings; ++r)
    for (int s = 0; s < Segments; ++s) weights.push_back(ring[r]);
  return weights;
}

void SkinnedCylinderFixture::SetUp() {
  MeshFixture::SetUp();
  _character = NewCharacter("Rig");
  _joints.push_back(Joint("J0", _character, Vec3f(0.f)));
  _joints.push_back(Joint("J1", _joints[0], Vec3f(0.f, 2.f, 0.f)));
  std::vector<std::vector<uint32_t>> quads;
  for (uint32_t r = 0; r + 1 < Rings; ++r)
    for (uint32_t s = 0; s < Segments; ++s) {
      // The last segment wraps to the first, closing the tube: r = 0, s = 7 gives n = 0 and the
      // quad 7, 0, 8, 15.
      const uint32_t n = (s + 1) % Segments;
      quads.push_back({r * Segments + s, r * Segments + n, (r + 1) * Segments + n, (r + 1) * Segments + s});
    }
  _mesh = NewMesh("Skin", Rings * Segments, quads, _character);
  std::vector<Vec4f> vertices;
  for (int r = 0; r < Rings; ++r)
    for (int s = 0; s < Segments; ++s) {
      const float angle = 2.f * 3.14159265f * static_cast<float>(s) / Segments;
      vertices.emplace_back(0.5f * std::cos(angle), static_cast<float>(r), 0.5f * std::sin(angle), 1.f);
    }
  // Replaces the placeholder positions NewMesh filled in; the count stays 40, so the quads'
  // indices remain valid.
  _mesh->SetVertexArray(vertices);
  _mesh->SetSkinned(true);
  std::vector<CVertexWeightArray> weights;
  for (auto [w0, w1] : RingWeights()) {
    CVertexWeightArray list;
    // Zero weights are left out, so ring 0 lists joint 0 only, while ring 2 lists both at 0.3 and
    // is not normalized.
    if (w0 > 0.f) list.WeightArray.emplace_back(0, w0);
    if (w1 > 0.f) list.WeightArray.emplace_back(1, w1);
    weights.push_back(list);
  }
  SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
  SetMemberValue(_mesh, CMesh::__RigidSkinWeightArray, weights);
  SetMemberValue(_mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
  Finalize("Skin the cylinder");
  _joints[0]->SetRenderGTM(Mat4f(1.f));
  _joints[1]->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)));
}

void SkinnedCylinderFixture::Pose45() {
  // The rotation applies first, then the translation, so J1's head stays at height 2: local (0, 1,
  // 0) lands near (-0.707, 2.707, 0).
  _joints[1]->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)) *
                           glm::rotate(Mat4f(1.f), glm::radians(45.f), Vec3f(0.f, 0.f, 1.f)));
}

CAnimation* SkinnedCylinderFixture::AnimateUpperJoint() {
  CAnimation* walk = Make<CAnimation>("Walk", _character->GetAnimDummy());
  CAnimStack* layer = NewKeyedLayer(walk, {0, 10, 20}, {_joints[1]});
  CAnimTrackMRS* track = TrackIn(layer, _joints[1]);
  track->SetValue(0, TrackTypeMRS::TranslateX, 0.f);
  // The first argument counts keys, not times: 1 is the key at 10.
  track->SetValue(1, TrackTypeMRS::TranslateX, 3.f);
  _character->SetCurrentAnim(walk);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  Finalize("Animate");
  return walk;
}

QString SkinnedCylinderFixture::Flat(const Mat4f& m) {
  QStringList values;
  // glm indexes the column first, so m[3][0] to m[3][2], the translation, come out as values 12 to
  // 14.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) values << QString::number(static_cast<double>(m[c][r]), 'g', 9);
  return QStringLiteral("[%1]").arg(values.join(QStringLiteral(", ")));
}

}  // namespace meshtest
