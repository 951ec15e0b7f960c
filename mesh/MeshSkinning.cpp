// Deformation of a mesh on the processor (skinning matrices, blendshape weights, skinned vertices)
// and the geometric questions tools ask of one polygon.
#include "mesh/Mesh.h"

#include "mesh/BlendshapeWeights.h"
#include "mesh/internal/SkinPoint.h"

#include "animation/AnimCacheInfo.h"
#include "animation/AnimCacheManager.h"
#include "animation/Animation.h"
#include "animation/LayerMixFn.h"
#include "animation/LayerMixReaders.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Geo3D.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <xmmintrin.h>

#include <cmath>

// Deforms the mesh's vertices and answers which joint, face controller or surface point lies under
// a ray on one polygon. Joint matrices and blendshape weights are computed first and kept in the
// mesh, and the per-vertex methods only read them, so both must be refreshed before deformed
// positions are asked for. A vertex is moved by its blendshapes first and by its joints
// afterwards. The polygon questions switch to the visible-only tables while vertices are hidden,
// so their polygon number then counts shown polygons.
void CMesh::ComputeTransform(int frame) {
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character || !_skinned) return;
  const Mat4f meshGlobal = GetNoPoseGTT().matrix;
  const Mat4f meshInverse = glm::inverse(meshGlobal);
  CCharacterPose* bindPose = _bindPose.Get();
  const std::vector<Mat4f>* inverseBinds = bindPose ? &bindPose->GetJointsInvBindPoseGTM() : nullptr;
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  const size_t count = joints.GetCount();
  // Slot j belongs to joint j, the number that the vertex weights hold as BoneIndex. A null joint
  // therefore keeps a slot, filled from an identity global matrix, so later joints do not shift.
  _jointTransfoMat4Array.resize(count);
  _jointTransfoArray.resize(count);
  _normalTransfoArray.resize(count);
  // For the drawn frame, or when the character has no current animation, this stays null and the
  // joints' render matrices are used instead of the cache.
  CAnimation* animation = frame != CurrentDrawnFrame ? character->GetCurrentAnim() : nullptr;
  // One look-up of the whole frame in the character's cache of mixed transforms (per controller
  // index); it stays valid while no other frame is asked of the cache.
  const FrameCacheInfo* mixed =
      animation ? &CAnimCacheManager::Get(character)->GetOrUpdateCachedFrame(animation, frame) : nullptr;
  for (size_t j = 0; j < count; ++j) {
    CJoint* joint = joints[j];
    Mat4f jointGlobal(1.f);
    if (joint && mixed) {
      const int32_t index = joint->GetControllerIndex();
      if (index >= 0 && static_cast<size_t>(index) < mixed->transforms.size())
        jointGlobal = mixed->transforms[static_cast<size_t>(index)].matrix;
    } else if (joint) {
      jointGlobal = joint->GetRenderGTM();
    }
    const Mat4f inverseBind = inverseBinds && j < inverseBinds->size() ? (*inverseBinds)[j] : Mat4f(1.f);
    // Read from right to left: mesh space to global, into the joint's bind space, out to where the
    // joint is now, and back to mesh space. A joint still in its bind pose gives the identity, so
    // its vertices stay put.
    Mat4f skinning = meshInverse * jointGlobal * inverseBind * meshGlobal;
    // The first index is the column, so this resets the bottom row to 0 0 0 1 and rounding from
    // the inverse cannot disturb a point's w.
    for (int column = 0; column < 4; ++column) skinning[column][3] = column == 3 ? 1.f : 0.f;
    _jointTransfoMat4Array[j] = skinning;
    _jointTransfoArray[j] = glm::mat4x3(skinning);
    // A mirrored joint (negative determinant) keeps its normals turned right only with the inverse
    // transpose; a matrix that flattens space has no inverse and keeps its own transpose.
    const float determinant = glm::determinant(skinning);
    // Stretching x by 2 has determinant 2 and multiplies a normal's x by 0.5, which keeps it
    // perpendicular to the stretched surface.
    const Mat4f normal =
        std::abs(determinant) > 1e-5f ? glm::transpose(glm::inverse(skinning)) : glm::transpose(skinning);
    // The inverse transpose carries the translation in its fourth row, which the 4x3 form drops,
    // so normals are turned but not shifted.
    _normalTransfoArray[j] = glm::mat4x3(normal);
  }
}

// Rebuilds one weight per target for the document's current frame, whatever frame ComputeTransform
// was given. The array is zeroed before the early returns, so a mesh without character, document
// or animation ends with zero weights rather than old ones.
void CMesh::ComputeBlendshapeInfluenceArray() {
  DoUpdateMemberValue(__BlendshapeTargetArray);
  const size_t targets = _blendshapeTargetArray.GetCount();
  // Without targets the weights of removed ones must not outlive them.
  _blendshapeInfluenceArray.assign(targets, 0.f);
  if (targets == 0) return;
  CCharacter* character = CCharacter::FindCharacter(this);
  const CFileObject* document = GetFileRoot();
  if (!character || !document) return;
  const int frame = document->GetCurrentFrame();
  const CScene* scene = scenedocument::SceneOf(this);
  CAnimation* animation = nullptr;
  // Interface context 1 reads the current animation; in other contexts only transform mode 5
  // supplies one, the rig's. Otherwise the weights stay zero.
  if (scene && scene->GetInterfaceContextIndex() == 1)
    animation = character->GetCurrentAnim();
  else if (character->GetCurrentTransformMode(false) == 5)
    animation = character->GetRigPseudoAnim();
  if (!animation) return;
  std::vector<const CAnimStack*> stacks;
  animation->GetMRSStackList(stacks);

  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t c = 0; c < controllers.GetCount(); ++c) {
    auto* controller = dynamic_cast<CBlendshapeController*>(controllers[c]);
    if (!controller || controller->GetMesh().Get() != this) continue;
    const BlendshapeAxisValues key =
        CLayerMixFn::ComputeMixedBlendshapeKey(controller, animation, stacks, frame);
    // Each axis has its own key value and feeds the channels carrying its index; a channel with an
    // index above 1 adds nothing.
    for (uint32_t axis = 0; axis < 2; ++axis)
      for (CDataObject* child : controller->GetChildren()) {
        auto* channel = dynamic_cast<CBlendshapeChannel*>(child);
        if (!channel || channel->GetChannelIndex() != axis) continue;
        std::vector<blendshapeweights::Placement> placements;
        const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
        for (size_t i = 0; i < infos.GetCount(); ++i) {
          const CBlendshapeInfoBlendshape* info = infos[i];
          const CBlendshape* target = info ? info->GetBlendshape().Get() : nullptr;
          if (target) placements.push_back({info->GetPosition(), target->GetIndexInMesh()});
        }
        // Attenuation scales the key before the look-up, so it moves the point along the channel
        // instead of scaling the resulting weights. Results are added, so a target used by several
        // channels gets their sum.
        blendshapeweights::AddChannelWeights(key.values[axis] * channel->GetAttenuation(), placements,
                                             _blendshapeInfluenceArray);
      }
  }
}

// Blends linearly between the two placements nearest to v on either side. With targets at 0.5 and
// 1, v = 0.75 gives each 0.5; v = 0.25 lies between neutral and the first, which gets 0.5.
void blendshapeweights::AddChannelWeights(float v, const std::vector<Placement>& placements,
                                          std::vector<float>& influences) {
  struct Candidate {
    float position;
    int target;  // -1 for the neutral entry
  };
  std::vector<Candidate> candidates;
  for (const Placement& placement : placements)
    candidates.push_back({placement.position, static_cast<int>(placement.target)});
  // The neutral entry takes its share of the blend but writes to no target. Being last, it wins
  // ties, so a target placed at 0 gets no weight. The list must be complete before the pointers
  // below are taken, since growth could move its elements.
  candidates.push_back({0.f, -1});
  const Candidate* lower = nullptr;
  const Candidate* upper = nullptr;
  for (const Candidate& candidate : candidates) {
    if (candidate.position <= v && (!lower || candidate.position >= lower->position)) lower = &candidate;
    if (candidate.position >= v && (!upper || candidate.position <= upper->position)) upper = &candidate;
  }
  float wLower = 0.f, wUpper = 0.f;
  // When v falls exactly on a placement, both sides name it. It gets the full weight once, and the
  // division by a zero span is avoided.
  if (lower && upper && lower->position == upper->position) {
    wLower = 1.f;
  } else {
    // Placements outside -1 to 1 do not take part. If only one side remains, it gets the full
    // weight, so v = 1.2 above a last target at 1 holds that target at 1.
    const bool hasLower = lower && std::abs(lower->position) <= 1.f;
    const bool hasUpper = upper && std::abs(upper->position) <= 1.f;
    if (hasLower && hasUpper) {
      const float span = upper->position - lower->position;
      wLower = (upper->position - v) / span;
      wUpper = (v - lower->position) / span;
    } else if (hasLower) {
      wLower = 1.f;
    } else if (hasUpper) {
      wUpper = 1.f;
    }
  }
  auto add = [&](const Candidate* candidate, float weight) {
    if (candidate && candidate->target >= 0 && static_cast<size_t>(candidate->target) < influences.size())
      influences[static_cast<size_t>(candidate->target)] += weight;
  };
  add(lower, wLower);
  add(upper, wUpper);
}

void CMesh::ComputeVertexBlendshape(uint32_t vertex, Vec4f& position) const {
  // The weights date from the last ComputeBlendshapeInfluenceArray and the target list may have
  // changed length since, so only indices present in both are used.
  const size_t targets = std::min(_blendshapeInfluenceArray.size(), _blendshapeTargetArray.GetCount());
  for (size_t b = 0; b < targets; ++b) {
    const float weight = _blendshapeInfluenceArray[b];
    if (weight == 0.f) continue;  // a NaN weight is not 0 and is applied
    const CBlendshape* target = _blendshapeTargetArray[b];
    if (!target || vertex >= target->GetVertexArray().size()) continue;
    // Target entries are added as offsets from the base shape, without subtracting the base
    // position.
    position += weight * target->GetVertexArray()[vertex];
  }
}


using meshskin::SkinPoint;

void CMesh::ComputeVertexSkinning(const CVertexWeightArray& influences, Vec4f& position) const {
  if (!_skinned) return;
  // The position is both input and output; it is loaded into a register before SkinPoint receives
  // the address to write to.
  SkinPoint(_jointTransfoMat4Array.data(), _jointTransfoMat4Array.size(), influences.WeightArray.data(),
            influences.WeightArray.size(), _mm_loadu_ps(&position.x), &position.x);
}

void CMesh::ComputeSkinnedVertexArray(std::vector<Vec4f>& out) const {
  const std::vector<CVertexWeightArray>& weights = IsStartMode() ? _rigidSkinWeightArray : _skinWeightArray;
  const size_t count = _vertexArray.size();
  out.resize(count);
  const bool blend = !_blendshapeInfluenceArray.empty();
  const bool skin = _skinned && !_jointTransfoMat4Array.empty();
  const Mat4f* matrices = _jointTransfoMat4Array.data();
  const size_t joints = _jointTransfoMat4Array.size();
  // Vertices beyond the end of the weight table are not skinned and keep their blendshaped
  // position.
  const size_t weighted = skin ? std::min(count, weights.size()) : 0;
  for (size_t i = 0; i < count; ++i) {
    float* into = &out[i].x;
    __m128 point = _mm_loadu_ps(&_vertexArray[i].x);
    if (blend) {
      Vec4f position = _vertexArray[i];
      ComputeVertexBlendshape(static_cast<uint32_t>(i), position);
      point = _mm_loadu_ps(&position.x);
    }
    bool skinnedHere = false;
    if (i < weighted) {
      const std::vector<CVertexWeight>& list = weights[i].WeightArray;
      skinnedHere = SkinPoint(matrices, joints, list.data(), list.size(), point, into);
    }
    // Covers unskinned meshes, vertices without a weight entry and those for which SkinPoint
    // reports false, so every output element is written.
    if (!skinnedHere) _mm_storeu_ps(into, point);
  }
}

// Inverts the polygon table through the corner table, so each vertex lists its polygons in
// ascending order. A polygon that uses a vertex at two corners appears twice in that vertex's
// list.
void CMesh::GetVertex2PrimArray(std::vector<std::vector<uint32_t>>& out) const {
  out.clear();
  out.resize(_vertexArray.size());
  for (size_t p = 0; p < _polygonArray.size(); ++p)
    for (uint32_t corner : _polygonArray[p].IndexArray)
      if (corner < _vertexIArray.size() && _vertexIArray[corner] < out.size())
        out[_vertexIArray[corner]].push_back(static_cast<uint32_t>(p));
}

CBlendshapeFaceController* CMesh::FindInfluencingBlendshapeFaceController(uint32_t polygon,
                                                                          const Geo3D::Segment&,
                                                                          unsigned button) {
  if (!_visiblePolygonIndices.empty()) {
    if (polygon >= _visiblePolygonIndices.size()) return nullptr;
    polygon = _visiblePolygonIndices[polygon];
  }
  const CMemberArrayStructAtom<uint32_t>& member = button == 0 ? __BlendshapeInteractiveFacesArrayLeftClick
                                                   : button == 1
                                                       ? __BlendshapeInteractiveFacesArrayMiddleClick
                                                       : __BlendshapeInteractiveFacesArrayRightClick;
  const std::vector<uint32_t>& faces = GetInteractiveFaces(member);
  // 0xFFFFFFFF marks a face bound to no controller for this button.
  if (polygon >= faces.size() || faces[polygon] == 0xFFFFFFFFu) return nullptr;
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return nullptr;
  std::vector<CBlendshapeFaceController*> controllers;
  character->GetChildrenOfKindRec(controllers);
  // The stored number is a position in the list GetChildrenOfKindRec builds, so the bindings
  // depend on the order of that walk.
  return faces[polygon] < controllers.size() ? controllers[faces[polygon]] : nullptr;
}

CJoint* CMesh::FindMoreInfluencingJoint(uint32_t polygon, const Geo3D::Segment& ray) {
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return nullptr;
  const bool hidden = HasHiddenVertices();
  // The visible tables must be refreshed before the references below are bound to them.
  if (hidden) UpdateHiddenVerticesData();
  const std::vector<CPolygon>& polygons = hidden ? _visiblePolygonArray : _polygonArray;
  const std::vector<Vec4f>& vertices = hidden ? _visibleVertexArray : _vertexArray;
  const std::vector<uint32_t>& corners = hidden ? _visibleVertexIArray : _vertexIArray;
  const bool start = IsStartMode();
  const std::vector<CVertexWeightArray>& weights =
      hidden ? (start ? _visibleRigidSkinWeightArray : _visibleSkinWeightArray)
             : (start ? _rigidSkinWeightArray : _skinWeightArray);
  if (polygon >= polygons.size()) return nullptr;
  const Mat4f global = GetRenderGTM();
  const std::vector<uint32_t>& indices = polygons[polygon].IndexArray;
  std::vector<float> distances;
  std::vector<uint32_t> cornerVertices;
  float total = 0.f;
  for (uint32_t corner : indices) {
    const uint32_t v = corner < corners.size() ? corners[corner] : 0xFFFFFFFFu;
    if (v >= vertices.size()) continue;
    Vec4f position = vertices[v];
    // Skinning works in place, hence the copy above. Blendshape offsets are left out of this
    // distance.
    if (v < weights.size()) ComputeVertexSkinning(weights[v], position);
    const float d = ray.Distance(global * position);
    distances.push_back(d);
    cornerVertices.push_back(v);
    total += d;
  }
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  std::vector<float> scores(joints.GetCount(), 0.f);
  std::vector<bool> seen(joints.GetCount(), false);
  for (size_t c = 0; c < distances.size(); ++c) {
    // Corners nearer the ray count more: distances 1, 1 and 2 give 0.75, 0.75 and 0.5. A total
    // near zero skips the division.
    const float closeness = total > 1e-5f ? 1.f - distances[c] / total : 1.f - distances[c];
    if (cornerVertices[c] >= weights.size()) continue;
    for (const CVertexWeight& influence : weights[cornerVertices[c]].WeightArray)
      if (influence.BoneIndex < scores.size()) {
        scores[influence.BoneIndex] += closeness * influence.Weight;
        seen[influence.BoneIndex] = true;
      }
  }
  int best = -1;
  // The seen flags let a joint with a zero or negative score still win over joints that touch no
  // corner. On a tie the lower index stays.
  for (size_t j = 0; j < scores.size(); ++j)
    if (seen[j] && (best < 0 || scores[j] > scores[static_cast<size_t>(best)])) best = static_cast<int>(j);
  return best < 0 ? nullptr : joints[static_cast<size_t>(best)];
}

bool CMesh::GetPosNormal(uint32_t polygon, const Geo3D::Segment& ray, Vec4f& position, Vec4f& normal) {
  const bool hidden = HasHiddenVertices();
  if (hidden) UpdateHiddenVerticesData();
  const std::vector<CPolygon>& polygons = hidden ? _visiblePolygonArray : _polygonArray;
  const std::vector<Vec4f>& vertices = hidden ? _visibleVertexArray : _vertexArray;
  const std::vector<uint32_t>& corners = hidden ? _visibleVertexIArray : _vertexIArray;
  normal = Vec4f(0.f);
  if (polygon >= polygons.size()) return false;
  const std::vector<uint32_t>& indices = polygons[polygon].IndexArray;
  const size_t n = indices.size();
  // Wraps round the polygon, so callers add n - 1 to step back without going below zero. An empty
  // polygon never gets here, which keeps the modulo from dividing by zero.
  auto at = [&](size_t k) {
    const uint32_t corner = indices[k % n];
    const uint32_t v = corner < corners.size() ? corners[corner] : 0xFFFFFFFFu;
    return v < vertices.size() ? vertices[v] : Vec4f(0.f, 0.f, 0.f, 1.f);
  };
  Vec4f centroid(0.f);
  for (size_t i = 0; i < n; ++i) {
    const Vec4f prev = at(i + n - 1), cur = at(i), next = at(i + 1);
    // Summing over all corners lets the larger turns outweigh a reflex corner, whose product
    // points the other way. A unit square wound counter-clockwise in xy sums to (0, 0, 4).
    const Vec3f c = glm::cross(Vec3f(next - cur), Vec3f(prev - cur));
    if (glm::length(c) > 1e-5f) normal += Vec4f(c, 0.f);
    centroid += prev;
  }
  if (glm::length(normal) < 1e-5f) return false;
  const Mat4f global = GetCurrentGTT().matrix;
  Vec4f worldNormal = global * normal;
  worldNormal /= glm::length(worldNormal);
  // The summed w counts the corners when each has w = 1: the unit square's (2, 2, 0, 4) becomes
  // (0.5, 0.5, 0, 1).
  const Vec4f worldCentroid = global * (centroid / centroid.w);
  normal = worldNormal;
  Geo3D::Plane plane{worldNormal.x, worldNormal.y, worldNormal.z,
                     glm::dot(Vec3f(worldNormal), Vec3f(worldCentroid))};
  // The ray is tested against the polygon's whole plane, not its outline. The normal is already
  // set even if this returns false.
  return plane.IntersectRay(ray, position);
}
