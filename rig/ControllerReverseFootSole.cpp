// Fitting a reverse foot's sole to the character's skinned foot, and following the rig-pose edits of
// its leg.
#include "rig/ControllerReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Geo3D.h"
#include "rig/ReverseFootLocator_VK.h"
#include "rig/ReverseFootSoleMath.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace ReverseFootSole {

// Drops the height of the direction and normalises what is left. When it returns false, out keeps
// its old value, so callers can chain a second candidate with && and then fall back to a fixed
// axis.
bool HorizontalDirection(const Vec3f& direction, Vec3f& out) {
  const Vec3f flat(direction.x, 0.f, direction.z);
  const float length = glm::length(flat);
  // The negated comparison also turns away a NaN length, which a plain length < 1e-5f would let
  // through.
  if (!(length >= 1e-5f)) return false;
  out = flat / length;
  return true;
}

// Measures the points along the foot's forward direction f and lateral direction l, as seen from
// the ankle, and puts the four pivots at the ends of those two ranges. Without points it returns
// false and leaves the four outputs as they were.
bool SolePivotsFromPoints(const Vec4f& toeTip, const Vec4f& ball, const Vec4f& ankle,
                          const std::vector<Vec4f>& points, const Vec3f& fallbackForward, Vec4f& heel,
                          Vec4f& left, Vec4f& right, Vec4f& toes) {
  if (points.empty()) return false;
  // A toe tip straight above or below the ball has no forward direction of its own.
  Vec3f f;
  if (!HorizontalDirection(Vec3f(toeTip) - Vec3f(ball), f) && !HorizontalDirection(fallbackForward, f))
    f = Vec3f(0.f, 0.f, 1.f);
  // l is f turned a quarter about the vertical: f = (0, 0, 1) gives l = (1, 0, 0). It has unit
  // length because f has, so the dot products below are plain distances.
  const Vec3f l(f.z, 0.f, -f.x);
  // The ankle is dropped to height 0. As o, f and l have no y part, the four points built from
  // them lie at height 0 whatever the height of the mesh points.
  const Vec3f o(ankle.x, 0.f, ankle.z);
  float minS = 0.f, maxS = 0.f, minT = 0.f, maxT = 0.f;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3f r = Vec3f(points[i]) - o;
    const float s = glm::dot(r, l);
    const float t = glm::dot(r, f);
    // The first point seeds both ranges. Starting from 0 instead would count the ankle itself as a
    // sole point and stretch the sole to it when the points all lie on one side.
    if (i == 0) {
      minS = maxS = s;
      minT = maxT = t;
      continue;
    }
    minS = std::min(minS, s);
    maxS = std::max(maxS, s);
    minT = std::min(minT, t);
    maxT = std::max(maxT, t);
  }
  // The side pivots sit halfway between heel and toes: minT = -5 and maxT = 15 give mid = 5.
  const float mid = minT + std::abs(maxT - minT) / 2.f;
  Geo3D::Plane ground{0.f, 1.f, 0.f, 0.f};
  ground.ProjectVertex(heel, Vec4f(o + f * minT, 1.f));
  ground.ProjectVertex(toes, Vec4f(o + f * maxT, 1.f));
  // The +l side counts as left, so the left pivot takes maxS and the right one minS.
  ground.ProjectVertex(left, Vec4f(o + l * maxS + f * mid, 1.f));
  ground.ProjectVertex(right, Vec4f(o + l * minS + f * mid, 1.f));
  return true;
}

}  // namespace ReverseFootSole

// ---- The controller's sole fitting ----

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// A weight inside (-1e-5, 1e-5) counts as none.
constexpr float kNoWeight = 1e-5f;

Vec4f TranslationOf(const Mat4f& m) {
  return m[3];
}

// `m` with its translation replaced by `point` (w 1).
Mat4f WithTranslation(Mat4f m, const Vec4f& point) {
  m[3] = Vec4f(Vec3f(point), 1.f);
  return m;
}

// The pose the rigging tools edit: the character's current pose, else its bind pose, else its
// reference pose.
CCharacterPose* EditedPose(const CCharacter* character) {
  if (CCharacterPose* pose = character->GetCurrentPose()) return pose;
  if (CCharacterPose* pose = character->FindBindPose()) return pose;
  // This last fallback may be null, so SetSoleFromMesh tests the result before it edits.
  return character->FindRefPose();
}

// Writes `matrix` at `object`'s slot of `pose` through the pose's accessor, its cached matrices then
// recomputed; nothing without a slot. Not an edit of the rig pose: nobody is told of it.
void WriteSlot(CCharacterPose* pose, const CObject3D* object, const Mat4f& matrix) {
  if (pose && object) pose->SetMatrix(object->GetControllerIndex(), matrix);
}

// The Frobenius distance of two matrices.
float Distance(const Mat4f& a, const Mat4f& b) {
  // All sixteen elements count, so a turn and a shift both show up in the one number.
  float sum = 0.f;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) sum += (a[c][r] - b[c][r]) * (a[c][r] - b[c][r]);
  return std::sqrt(sum);
}

// The rotation part of `m` with each column normalised (no translation).
glm::mat3 NormalisedRotation(const Mat4f& m) {
  glm::mat3 r(m);
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(r[c]);
    // A column of zero length stays zero instead of turning into NaN.
    if (length > 0.f) r[c] /= length;
  }
  return r;
}

}  // namespace

// Collects the foot's skin: the meshes that pass the skinning tests and hold vertices weighted to
// the ankle or ball joint, with the indices of those vertices. Both vectors are appended to, not
// emptied, and grow in step so that meshes[k] belongs to vertices[k]. False means that nothing was
// added.
bool CControllerReverseFoot::AssociatedGeometry(std::vector<CMesh*>& meshes,
                                                std::vector<std::vector<unsigned>>& vertices) const {
  const CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return false;
  uint32_t ankle = 0, ball = 0;
  character->GetJointIndex(dynamic_cast<const CJoint*>(GetAnkleJoint()), ankle);
  character->GetJointIndex(dynamic_cast<const CJoint*>(GetBallJoint()), ball);
  std::vector<CMesh*> all;
  character->GetChildrenOfKindRec(all);
  bool added = false;
  for (CMesh* mesh : all) {
    if (!mesh->IsSkinned()) continue;
    if (mesh->IsSkinnedWithPomelia() && !mesh->IsSmoothSkinningProcessed()) continue;
    // The position in this array serves as the vertex index; GeometryToLocators later looks up the
    // skinned vertices with it. A weight on either joint is enough, and its sign does not matter.
    const std::vector<CVertexWeightArray>& weights = mesh->GetSkinWeightArray();
    std::vector<unsigned> foot;
    for (size_t i = 0; i < weights.size(); ++i)
      if (std::abs(weights[i].GetWeight(ankle)) >= kNoWeight ||
          std::abs(weights[i].GetWeight(ball)) >= kNoWeight)
        foot.push_back(static_cast<unsigned>(i));
    if (foot.empty()) continue;
    meshes.push_back(mesh);
    vertices.push_back(std::move(foot));
    added = true;
  }
  return added;
}

// Skins the given meshes with the rig pose's first keys set to the identity, fits the sole to the
// chosen vertices, then puts back the pose and the keys, except those of the foot's own objects
// and the chain root's ancestors. refMode selects reference-pose matrices throughout instead of
// the current ones.
void CControllerReverseFoot::GeometryToLocators(Vec4f& heel, Vec4f& left, Vec4f& right, Vec4f& toes,
                                                const std::vector<CMesh*>& meshes,
                                                const std::vector<std::vector<unsigned>>& vertices,
                                                bool refMode) {
  CCharacter* character = CCharacter::FindCharacter(this);
  CObject3D* toeTip = GetLocator(LocatorSkeletonToes);
  CObject3D* plant = GetLocator(LocatorSkeletonPlant);
  CObject3D* ankle = GetLocator(LocatorSkeletonAnkle);
  if (!character || !toeTip || !plant || !ankle) return;
  const auto globalOf = [refMode](CObject3D* object) {
    return refMode ? object->GetRefPoseGTM() : object->GetCurrentGTT().matrix;
  };
  // Read before any key is set to the identity, since these matrices must describe the foot as it
  // stood on entry.
  const Mat4f g4 = globalOf(toeTip), g5 = globalOf(plant), g6 = globalOf(ankle);
  // Without a forward direction of its own the foot keeps the controller's.
  const Vec3f fallbackForward = Vec3f(globalOf(this)[2]);

  CCharacterPose* previousPose = character->GetCurrentPose();
  // The swap must not outlive this call; previousPose is put back once the points are gathered.
  if (refMode) SetMemberValue(character, CCharacter::__CurrentPose, character->FindRefPose());

  // The skin is evaluated in the reference pose: the first key of every move/rotate/scale track of
  // the rig pose's current layer becomes the identity meanwhile.
  CAnimation* rig = character->GetRigPseudoAnim();
  CAnimStack* stack = rig ? rig->GetCurrentStack() : nullptr;
  std::vector<CAnimTrackBase*> tracks;
  if (stack && stack->GetTrackList()) tracks = *stack->GetTrackList();
  std::vector<std::pair<CAnimTrackMRS*, CMRSKey>> saved;
  for (CAnimTrackBase* track : tracks) {
    auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
    CKeyMRS* first = mrs ? mrs->GetKeyMRS(0) : nullptr;
    if (!first) continue;
    // The key is saved by value before it is overwritten, because the restoring loop has no other
    // source for it.
    saved.emplace_back(mrs, first->GetMRS());
    KeyElementsAccessor keys(mrs, CAnimTrackBase::__KeyList);
    keys.MarkElement(0);
    first->SetMRS(CMRSKey());
  }
  if (CScene* scene = scenedocument::SceneOf(this))
    CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, false);

  std::vector<Vec4f> points;
  std::vector<Vec4f> skinned;
  for (size_t k = 0; k < meshes.size() && k < vertices.size(); ++k) {
    CMesh* mesh = meshes[k];
    mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
    mesh->ComputeSkinnedVertexArray(skinned);
    // This matrix carries the skinned vertices from the mesh's own space into the space of the
    // locator matrices read above, so they can be measured against the ankle.
    const Mat4f matrix = refMode ? mesh->GetRefPoseGTM() : mesh->GetCurrentGTT().matrix;
    for (unsigned v : vertices[k])
      if (v < skinned.size()) points.push_back(matrix * Vec4f(Vec3f(skinned[v]), 1.f));
  }
  ReverseFootSole::SolePivotsFromPoints(g4[3], g5[3], g6[3], points, fallbackForward, heel, left, right,
                                        toes);

  // The reverse foot's own objects and the chain root with its ancestors keep the identity key.
  std::set<int32_t> kept;
  std::vector<CObject3D*> group;
  GetFunctionalObjectsGroup(0, group);
  for (CObject3D* object : group) kept.insert(object->GetControllerIndex());
  // The walk stops before the character itself, so a track that targets the character gets its key
  // back.
  for (CDataObject* object = GetChainRootObject(); object && object != character;
       object = object->GetParent())
    if (object->IsObject3D()) kept.insert(static_cast<CObject3D*>(object)->GetControllerIndex());

  // The pose goes back before the matrices are recomputed at the end; otherwise they would be
  // built on the reference pose.
  if (character->GetCurrentPose() != previousPose)
    SetMemberValue(character, CCharacter::__CurrentPose, previousPose);
  for (const auto& [track, key] : saved) {
    const CObject3D* target = track->GetTarget();
    // A kept target is skipped here, so its first key stays the identity set above.
    // SetSoleFromMesh then writes the foot's placement into the pose itself.
    if (target && kept.count(target->GetControllerIndex())) continue;
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(0);
    track->GetKeyMRS(0)->SetMRS(key);
  }
  if (CScene* scene = scenedocument::SceneOf(this))
    CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, false);
}

// Of the four joint matrices just the ankle's is used: it gives the ground point straight below
// the ankle. With no foot geometry it returns false and sets none of the outputs.
bool CControllerReverseFoot::DirectionComputation(const Mat4f& /*hip*/, const Mat4f& /*knee*/,
                                                  const Mat4f& ankle, const Mat4f& /*ball*/, Vec4f& ground,
                                                  Vec4f& heel, Vec4f& left, Vec4f& right, Vec4f& toes,
                                                  bool refMode) {
  std::vector<CMesh*> meshes;
  std::vector<std::vector<unsigned>> vertices;
  if (!AssociatedGeometry(meshes, vertices)) return false;
  GeometryToLocators(heel, left, right, toes, meshes, vertices, refMode);
  ground = TranslationOf(ankle);
  ground.y = 0.f;
  return true;
}

// Measures the sole twice, in the current and in the reference pose, and then rebuilds the chain
// of controller, four pivots and toe tip in the matching poses. Everything needed from the old
// placement is read first, because the measuring itself leaves identity keys on the foot's
// objects.
void CControllerReverseFoot::SetSoleFromMesh() {
  CCharacter* character = CCharacter::FindCharacter(this);
  CObject3D* ankleMarker = GetLocator(LocatorSkeletonAnkle);
  CObject3D* toeTip = GetLocator(LocatorSkeletonToes);
  if (!character || !ankleMarker || !toeTip) return;
  CCharacterPose* edited = EditedPose(character);
  CCharacterPose* reference = character->FindRefPose();
  CCharacterPose* referenceOld = character->FindRefPoseOld();
  // Without a bind pose, EditedPose can return the reference pose itself. The separate reference
  // write is then left out, so it cannot overwrite what the first block placed.
  const bool refMode = reference && character->FindBindPose();

  // The toe-tip marker keeps its place: its global matrices before anything moves.
  const Mat4f toeTipBefore = toeTip->GetCurrentGTT().matrix;
  const Mat4f toeTipRefBefore = toeTip->GetRefPoseGTM();
  const Mat4f forwardBefore = GetCurrentGTT().matrix;

  Vec4f ground, heel, left, right, toes;
  const Mat4f none(1.f);
  const bool current = DirectionComputation(none, none, ankleMarker->GetCurrentGTT().matrix, none, ground,
                                            heel, left, right, toes, false);
  Vec4f groundRef, heelRef, leftRef, rightRef, toesRef;
  const bool ref = DirectionComputation(none, none, ankleMarker->GetRefPoseGTM(), none, groundRef, heelRef,
                                        leftRef, rightRef, toesRef, true);
  // One successful measurement is enough; each block below tests its own result.
  if (!current && !ref) return;

  // The order heel, left, right, toes is the parent-to-child order of the chain and must match the
  // points arrays below, which are indexed alongside.
  const CObject3D* pivots[4] = {GetLocator(LocatorSoleHeel), GetLocator(LocatorSoleLeft),
                                GetLocator(LocatorSoleRight), GetLocator(LocatorSoleToes)};
  if (current && edited) {
    // The controller faces from the heel to the toes, on the ground under the ankle.
    Vec3f f;
    if (!ReverseFootSole::HorizontalDirection(Vec3f(toes / toes.w - heel / heel.w), f) &&
        !ReverseFootSole::HorizontalDirection(Vec3f(forwardBefore[2]), f))
      f = Vec3f(0.f, 0.f, 1.f);
    // The columns are lateral, up and forward: f = (1, 0, 0) gives (0, 0, -1), (0, 1, 0) and (1,
    // 0, 0), a right-handed frame without tilt or scale.
    Mat4f m(1.f);
    m[0] = Vec4f(f.z, 0.f, -f.x, 0.f);
    m[1] = Vec4f(0.f, 1.f, 0.f, 0.f);
    m[2] = Vec4f(f, 0.f);
    m[3] = Vec4f(Vec3f(ground), 1.f);
    edited->EditMatrix(this, glm::inverse(character->GetNoPoseGTT().matrix) * m);
    const Vec4f points[4] = {heel, left, right, toes};
    Mat4f previous = m;
    for (int i = 0; i < 4; ++i) {
      // All pivots share the controller's rotation, so each local matrix is a pure shift from the
      // one before. With the controller at (2, 0, 0) facing +z, a heel at (2, 0, -4) gets (0, 0,
      // -4), and a left pivot at (5, 0, 3) then gets (3, 0, 7).
      const Mat4f frame = WithTranslation(m, points[i]);
      if (pivots[i]) edited->EditMatrix(pivots[i], glm::inverse(previous) * frame);
      previous = frame;
    }
    // Multiplying by the inverse of the last pivot cancels the chain's new placement, so the toe
    // tip keeps its former global matrix.
    edited->EditMatrix(toeTip, glm::inverse(previous) * toeTipBefore);
  }
  if (ref && refMode) {
    const CDataObject* parent = GetParent();
    const Mat4f parentRef =
        parent && parent->IsObject3D() ? static_cast<const CObject3D*>(parent)->GetRefPoseGTM() : Mat4f(1.f);
    // In the reference pose the controller and pivots are aligned with the world axes; the foot's
    // facing enters through the pivot positions alone.
    const Mat4f mRef = WithTranslation(Mat4f(1.f), groundRef);
    const auto writeBoth = [&](const CObject3D* object, const Mat4f& matrix) {
      reference->EditMatrix(object, matrix);
      if (referenceOld) referenceOld->EditMatrix(object, matrix);
    };
    writeBoth(this, glm::inverse(parentRef) * mRef);
    const Vec4f points[4] = {heelRef, leftRef, rightRef, toesRef};
    Mat4f previous = mRef;
    for (int i = 0; i < 4; ++i) {
      const Mat4f frame = WithTranslation(Mat4f(1.f), points[i]);
      if (pivots[i]) writeBoth(pivots[i], glm::inverse(previous) * frame);
      previous = frame;
    }
    // The same cancelling as for the edited pose, here with the toe tip's reference matrix.
    writeBoth(toeTip, glm::inverse(previous) * toeTipRefBefore);
  }
}

// Called with a pose in which the leg may have moved: puts the skeleton markers back on the joints
// if they have drifted, then places the controller so that its chain ends on the ball joint.
void CControllerReverseFoot::ReceivePoseModificationFromImpactingOtherObject(CCharacterPose* pose) {
  CCharacter* character = CCharacter::FindCharacter(this);
  CObject3D* ballJoint = GetBallJoint();
  CObject3D* ankleJoint = GetAnkleJoint();
  if (!pose || !character || !ballJoint || !ankleJoint) return;
  CReverseFootLocator_VK* locators[LocatorCount];
  // All locators must exist before the first write, so a partial foot is left unchanged.
  for (unsigned i = 0; i < LocatorCount; ++i)
    if (!(locators[i] = GetLocator(i))) return;
  const Mat4f b = character->GetPoseCTM(pose, ballJoint);
  const Mat4f a = character->GetPoseCTM(pose, ankleJoint);
  const Mat4f s5 = character->GetPoseCTM(pose, locators[LocatorSkeletonPlant]);
  const Mat4f s6 = character->GetPoseCTM(pose, locators[LocatorSkeletonAnkle]);
  const float e = Distance(s5, b) + Distance(s6, a);
  // The sum of distances is never negative, so the upper bound decides. The negated form makes a
  // NaN count as drift.
  if (!(e > -1e-5f && e < 1e-5f)) {
    // The skeleton markers go back on the joints, the toe tip half a foot beyond the ball.
    const Mat4f t3 = character->GetPoseCTM(pose, locators[LocatorSoleToes]);
    // The ball seen from the ankle; scaling it by 1.5 extends the line past the ball. A ball at
    // (0, -4, 10) puts the toe tip at (0, -6, 15) in ankle space.
    Vec4f t = (glm::inverse(a) * b)[3];
    if (t.w != 0.f) t /= t.w;
    Mat4f tip = b;
    tip[3] = a * Vec4f(1.5f * Vec3f(t), 1.f);
    // Three locals in chain order, each relative to the global matrix just given to its parent:
    // toe tip under the sole's toes, ball marker under the tip, ankle marker under the ball.
    WriteSlot(pose, locators[LocatorSkeletonToes], glm::inverse(t3) * tip);
    WriteSlot(pose, locators[LocatorSkeletonPlant], glm::inverse(tip) * b);
    WriteSlot(pose, locators[LocatorSkeletonAnkle], glm::inverse(b) * a);
    // The ball's roll axis: the foot's lateral direction in the ball's rotation frame. A ball
    // straight below the ankle has no direction: the previous axis stays.
    const Vec4f d = TranslationOf(b) - TranslationOf(a);
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat >= 1e-5f) {
      // For d = (0, -4, 10), flat is 10 and the lateral direction is (1, 0, 0).
      const Vec3f lateral = Vec3f(d.z, 0.f, -d.x) / flat;
      // The columns were normalised first so that a scaled joint does not bend the axis.
      const Vec3f axis = glm::inverse(NormalisedRotation(b)) * lateral;
      SetMemberValue(this, __RollAxisPlant, Vec4f(axis, 0.f));
    }
  }
  // The controller follows: its locator chain ends on the ball joint.
  Mat4f x = b;
  // The ball equals controller * L0 * ... * L5, so the controller is the ball times the inverses
  // from L5 back to L0. This must follow the writes above, since it reads the toe-tip and
  // ball-marker locals they changed.
  for (int k = LocatorSkeletonPlant; k >= 0; --k) {
    const Mat4f* local = pose->GetMatrix(locators[k]->GetControllerIndex());
    x = x * glm::inverse(local ? *local : locators[k]->GetLTM());
  }
  WriteSlot(pose, this, x);
}
