/*
 * Computes global transforms on demand and remembers them per object for one transform operation.
 * The rig provider keeps one map per pose, and its parent getters redirect to the parent's entry
 * in those same maps, so siblings share one computation. The animation provider evaluates a list
 * of transforms, one per edited key. Both build their spinner frames from the cached transforms
 * through the base class. Nothing refreshes an entry, so a value stays as it was at its first
 * request.
 */
#include "views/SmartGTTCompute.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/QuatMath.h"
#include "views/ManipulatorFrames.h"

#include <glm/gtc/quaternion.hpp>

namespace {

// Null for a null object, a root, or a parent that is not a 3D object; the rig's maps then use
// null as the key of the default transform.
CObject3D* Parent3D(CObject3D* object) {
  CDataObject* parent = object ? object->GetParent() : nullptr;
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// The cached value of `object`, computed by `compute` on the first request.
template <class Map, class Compute>
const typename Map::mapped_type& Cached(Map& map, CObject3D* object, Compute compute) {
  auto found = map.find(object);
  if (found != map.end()) return found->second;
  auto value = compute();
  // std::map does not move its nodes on insertion, so references handed out earlier stay valid.
  return map.emplace(object, std::move(value)).first->second;
}

}  // namespace

Mat4f SmartGTTComputeBase::ComputeOrthonormalFrame(const Transform& gtt) const {
  const Mat4f frame = manipulatorframes::ComputeSpinnerMatFrameCommon(m_orientation, gtt, m_scene);
  // A quaternion holds rotation only, which removes scale and shear; the cast leaves the position
  // at zero, so the next line copies it back.
  Mat4f result = glm::mat4_cast(GetQuatFromMatrix(frame));
  result[3] = frame[3];
  return result;
}

// ---- Rig ----

const Transform& SmartGTTComputeRig::GetGTT_Current(CObject3D* object) {
  return Cached(m_currentGtts, object, [object] { return object ? object->GetCurrentGTT() : Transform(); });
}

const Transform& SmartGTTComputeRig::GetGTT_RefPose(CObject3D* object) {
  return Cached(m_refPoseGtts, object, [object] { return object ? object->GetRefPoseGTT() : Transform(); });
}

const Transform& SmartGTTComputeRig::GetGTT_RefPoseOld(CObject3D* object) {
  return Cached(m_refPoseOldGtts, object,
                [object] { return object ? object->GetRefPoseOldGTT() : Transform(); });
}

const Transform& SmartGTTComputeRig::GetGTTp_Current(CObject3D* object) {
  return GetGTT_Current(Parent3D(object));
}

const Transform& SmartGTTComputeRig::GetGTTp_RefPose(CObject3D* object) {
  return GetGTT_RefPose(Parent3D(object));
}

const Transform& SmartGTTComputeRig::GetGTTp_RefPoseOld(CObject3D* object) {
  return GetGTT_RefPoseOld(Parent3D(object));
}

const Mat4f& SmartGTTComputeRig::GetSpinnerMatFrame(CObject3D* object) {
  // Goes through GetGTT_Current, so the object's transform is cached along with its frame.
  return Cached(m_spinnerFrames, object,
                [this, object] { return ComputeOrthonormalFrame(GetGTT_Current(object)); });
}

// ---- Animation ----

SmartGTTComputeAnim::SmartGTTComputeAnim(CAnimStack* stack, const std::vector<unsigned>& keyIndices,
                                         unsigned orientation, CScene* scene)
    : SmartGTTComputeBase(orientation, scene), m_stack(stack), m_keyIndices(keyIndices) {}

// Calls `getter` once per edited key and moves each result from the character's space to the
// global one. A null object or stack gives an empty list, not one entry per key.
template <class Getter>
std::vector<Transform> SmartGTTComputeAnim::Evaluate(CObject3D* object, Getter getter) {
  std::vector<Transform> values;
  if (!object || !m_stack) return values;
  CAnimation* animation = m_stack->GetAnimation();
  // The character is drawn at its render placement; the object's transforms are in its space.
  const CCharacter* character = object->FindCharacter_Tmp();
  // The character itself, or an object without one, is not placed inside a character, so its
  // transforms are taken as they are.
  const Mat4f placement = character && character != object ? character->GetRenderGTM() : Mat4f(1.f);
  values.reserve(m_keyIndices.size());
  for (unsigned k : m_keyIndices) {
    // An index past the time array is read at time 0 instead of being skipped, which keeps entry i
    // of the result paired with key i.
    const int time = k < m_stack->GetTimeArraySize() ? m_stack->Time(k) : 0;
    const Transform local = getter(animation, time);
    // The placement multiplies the matrix only; the separate scale is carried over unchanged.
    values.emplace_back(placement * local.matrix, local.scale);
  }
  return values;
}

const std::vector<Transform>& SmartGTTComputeAnim::GetGTTs(CObject3D* object) {
  return Cached(m_gtts, object, [this, object] {
    return Evaluate(object, [object](CAnimation* a, int t) { return object->GetAnimTransformRender(a, t); });
  });
}

const std::vector<Transform>& SmartGTTComputeAnim::GetSpaceGTTs(CObject3D* object) {
  return Cached(m_spaceGtts, object, [this, object] {
    return Evaluate(object,
                    [object](CAnimation* a, int t) { return object->GetSpaceAnimTransformRender(a, t); });
  });
}

const std::vector<Mat4f>& SmartGTTComputeAnim::GetSpinnerMatFrame(CObject3D* object) {
  return Cached(m_spinnerFrames, object, [this, object] {
    // Derived from GetGTTs, so frame i belongs to the same key as transform i, and a null object
    // gives no frames.
    const std::vector<Transform>& gtts = GetGTTs(object);
    std::vector<Mat4f> frames;
    frames.reserve(gtts.size());
    for (const Transform& gtt : gtts) frames.push_back(ComputeOrthonormalFrame(gtt));
    return frames;
  });
}
