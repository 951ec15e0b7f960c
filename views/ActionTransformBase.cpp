#include "views/ActionTransformBase.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MatrixUtils.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/TransformComposition.h"
#include "scene/TransformMatrixAccess.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"
#include "views/SmartGTTCompute.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <memory>

std::set<CJoint*> CActionTransformBase::_jointArrayWithNonUniformScaleInAnimation;

namespace {

using Access = std::unique_ptr<TransformMatrixAccessBase>;
using KeyListAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// "The joint %1 has not been updated in animations because some of them contain keys with not
// uniform scale".
constexpr uint32_t kTextNonUniformScaleJoint = 1502;
// Scale channels closer than this count as equal.
constexpr float kUniformScaleEpsilon = 0.00001f;

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

bool IsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg());
}

// The reverse foot's locators live in the rig folder above this one: they are told by their class.
bool IsReverseFootLocator(const CDataObject* object) {
  static CDataObjectRegBase* const reg =
      CDataObjectRegBase::GetDataObjectReg(CAtom("CReverseFootLocator_VK"));
  return object && reg && object->IsKindOf(reg);
}

// An animated camera keeps its children where they are whatever the pivot flag.
bool RefusesPivotEdition(const CObject3D* object) {
  return object->IsKindOf(CCameraAnimated::ClassReg());
}

CObject3D* LastSelected3D(CScene* scene) {
  if (!scene) return nullptr;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// The 3D objects of the scene's selection, in selection order.
std::vector<CObject3D*> Selected3D(CScene* scene) {
  std::vector<CObject3D*> objects;
  if (!scene) return objects;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* object = selection->GetParent();
    if (object && object->IsObject3D()) objects.push_back(static_cast<CObject3D*>(object));
  }
  return objects;
}

CCharacter* CurrentCharacter() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

CScene* CurrentScene() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// The move-rotate-scale tracks of `joint` in every animation of its character, in the order of the
// animations (depth first) and of their stacks.
std::vector<CAnimTrackMRS*> JointTracks(CJoint* joint) {
  std::vector<CAnimTrackMRS*> tracks;
  CCharacter* character = joint->FindCharacter_Tmp();
  CDummy* folder = character ? character->GetAnimDummy() : nullptr;
  const int index = joint->GetControllerIndex();
  if (!folder || index < 0) return tracks;
  std::vector<CAnimation*> animations;
  folder->GetChildrenOfKindRec(animations);
  for (CAnimation* animation : animations)
    for (size_t s = 0; s < animation->GetStackList().GetCount(); ++s) {
      CAnimStack* stack = animation->GetStackList()[s];
      if (!stack) continue;
      const std::vector<CAnimTrackBase*>* list = stack->GetTrackList();
      if (!list || static_cast<size_t>(index) >= list->size()) continue;
      CAnimTrackBase* track = (*list)[index];
      if (track && track->IsKindOf(CAnimTrackMRS::ClassReg()))
        tracks.push_back(static_cast<CAnimTrackMRS*>(track));
    }
  return tracks;
}

// Writes `value` into key `k` of the accessor's list, marking it before and after the change.
void StoreKey(KeyListAccessor& keys, uint32_t k, const CMRSKey& value) {
  keys.MarkElement(k);
  CKeyBase* key = keys.Array()[k].Get();
  if (!key) return;
  static_cast<CKeyMRS*>(key)->SetMRS(value);
  keys.MarkElement(k);
}

const CKeyMRS* KeyAt(KeyListAccessor& keys, uint32_t k) {
  if (k >= keys.Array().size()) return nullptr;
  CKeyBase* key = keys.Array()[k].Get();
  return CAnimTrackMRS::IsKeyOfKind(key, CKeyMRS::SmartStructReg()) ? static_cast<const CKeyMRS*>(key)
                                                                    : nullptr;
}

}  // namespace

// ---- Free functions ----

bool ComputeNewTMs(const CObject3D* object, const Mat4f& matrix, const Transform& spaceGTT,
                   const Transform& gtt, const Mat4f& frame, const std::map<CObject3D*, Transform>& changed,
                   Mat4f& outLTM, Transform& outGTT, bool pivot) {
  const Transform* g = &gtt;
  const Transform* s = &spaceGTT;
  if (pivot) {
    auto own = changed.find(const_cast<CObject3D*>(object));
    if (own != changed.end()) g = &own->second;
    if (CObject3D* parent = Parent3D(object)) {
      auto space = changed.find(parent);
      if (space != changed.end()) s = &space->second;
    }
  }
  const Mat4f d = frame * matrix * glm::inverse(frame) * g->matrix;
  if (!TransformComposition::IsFinite(d)) return false;
  CMRSKey key;
  object->ComputeLTKfromGTTs_GTT(key, *s, Transform(d, Vec3f(1.f)));
  outGTT = Transform(d, key.GetScale());
  outLTM = key.Compose();
  return TransformComposition::IsFinite(outLTM);
}

void CompensateChildLocalMatrixFromGTT(Mat4f& outLTM, Transform& outGTT, const CObject3D* child,
                                       CObject3D* parent, const CMRSKey& childKey,
                                       const std::map<CObject3D*, Transform>& changed,
                                       const Transform& parentOldGTT) {
  auto found = changed.find(parent);
  const Transform& newParent = found != changed.end() ? found->second : parentOldGTT;
  Transform childGTT;
  child->ComputeGTTfromGTTs_LTK(childGTT, parentOldGTT, childKey);
  CMRSKey key;
  child->ComputeLTKfromGTTs_GTT(key, newParent, childGTT);
  outLTM = key.Compose();
  outGTT = childGTT;
}

// ---- Filling the maps ----

void CActionTransformBase::AddNodeInfoRig(CObject3D* object, std::map<CObject3D*, NodeInfo>& nodes,
                                          SmartGTTComputeRig& rig) {
  NodeInfo info;
  info.m_refPoseGtt = rig.GetGTT_RefPose(object);
  info.m_parentRefPoseGtt = rig.GetGTTp_RefPose(object);
  info.m_refPoseOldGtt = rig.GetGTT_RefPoseOld(object);
  info.m_parentRefPoseOldGtt = rig.GetGTTp_RefPoseOld(object);
  info.m_spaceGtts = {rig.GetGTTp_Current(object)};
  info.m_gtts = {rig.GetGTT_Current(object)};
  info.m_frames = {rig.GetSpinnerMatFrame(object)};
  nodes[object] = std::move(info);
}

void CActionTransformBase::AddNodeInfoAnim(CObject3D* object, std::map<CObject3D*, NodeInfo>& nodes,
                                           SmartGTTComputeAnim& anim,
                                           const std::vector<CAnimTrackBase*>& tracks) {
  const int index = object->GetControllerIndex();
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return;
  CAnimTrackBase* track = tracks[index];
  if (!track || track->GetTarget() != object || !track->IsKindOf(CAnimTrackMRS::ClassReg())) return;
  NodeInfo info;
  info.m_spaceGtts = anim.GetSpaceGTTs(object);
  info.m_gtts = anim.GetGTTs(object);
  info.m_frames = anim.GetSpinnerMatFrame(object);
  info.m_track = track;
  nodes[object] = std::move(info);
}

void CActionTransformBase::InitNodeInfoMap(CScene* scene, CObject3D* object,
                                           const std::vector<unsigned>* keyIndices, unsigned orientation,
                                           CAnimStack* stack, const std::set<CObject3D*>* excluded) {
  if (!m_nodeInfos.empty()) return;
  if (!stack) {
    CDialogManager* manager = CDialogManager::GetOrNot();
    CDataObject* current = manager ? manager->GetCurrentStack() : nullptr;
    if (current && current->IsKindOf(CAnimStack::ClassReg())) stack = static_cast<CAnimStack*>(current);
  }
  if (object) {
    m_transformMode = object->GetCurrentTransformMode(false);
  } else {
    CObject3D* last = LastSelected3D(scene);
    m_transformMode = last ? CSpinnerDialog::CanTransformObject(last, scene, 3, -1) : 0;
  }
  const auto isExcluded = [excluded](CObject3D* o) { return excluded && excluded->count(o); };

  if ((m_transformMode >= 1 && m_transformMode <= 4) || m_transformMode == 7) {
    SmartGTTComputeRig rig(orientation, scene);
    if (object) {
      AddNodeInfoRig(object, m_nodeInfos, rig);
      return;
    }
    for (CObject3D* selected : Selected3D(scene))
      if (selected->CanEditPivot() && !isExcluded(selected)) AddNodeInfoRig(selected, m_nodeInfos, rig);
    return;
  }

  // The animation path: without a stack there is nothing to key, and nothing is collected.
  if (!stack) return;
  const std::vector<CAnimTrackBase*>* trackList = stack->GetTrackList();
  if (!trackList) return;
  const std::vector<CAnimTrackBase*> tracks = *trackList;
  m_keyIndices.clear();
  if (keyIndices) {
    m_keyIndices = *keyIndices;
  } else {
    const CAnimStackSelection* selection = nullptr;
    for (CDataObject* child : stack->GetChildren())
      if (child->IsKindOf(CAnimStackSelection::ClassReg())) {
        selection = static_cast<const CAnimStackSelection*>(child);
        break;
      }
    if (selection) {
      const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
      for (unsigned k = 0; k < bytes.size(); ++k)
        if (bytes[k]) m_keyIndices.push_back(k);
    } else {
      m_keyIndices.push_back(0);
    }
  }
  // Keys past the stack's times cannot be edited.
  const unsigned keyCount = stack->GetTimeArraySize();
  m_keyIndices.erase(std::remove_if(m_keyIndices.begin(), m_keyIndices.end(),
                                    [keyCount](unsigned k) { return k >= keyCount; }),
                     m_keyIndices.end());

  SmartGTTComputeAnim anim(stack, m_keyIndices, orientation, scene);
  const auto addWithChildren = [&](CObject3D* o) {
    AddNodeInfoAnim(o, m_nodeInfos, anim, tracks);
    for (CDataObject* child : o->GetChildren())
      if (child->IsObject3D() && !child->IsSelected())
        AddNodeInfoAnim(static_cast<CObject3D*>(child), m_childNodeInfos, anim, tracks);
  };
  if (object) {
    addWithChildren(object);
    return;
  }
  for (CObject3D* selected : Selected3D(scene))
    if (!isExcluded(selected)) addWithChildren(selected);
}

// ---- Transforming ----

void CActionTransformBase::ComputeTransform(const CObject3D* object, const Mat4f& matrix,
                                            const Transform& spaceGTT, const Transform& gtt,
                                            const Mat4f& frame, Mat4f& outCompensation, CMRSKey& outKey,
                                            Transform& outGTT) {
  outGTT = Transform(frame * matrix * glm::inverse(frame) * gtt.matrix, Vec3f(1.f));
  object->ComputeLTKfromGTTs_GTT(outKey, spaceGTT, outGTT);
  CMRSKey old;
  object->ComputeLTKfromGTTs_GTT(old, spaceGTT, gtt);
  const Quatf q = glm::inverse(outKey.rotation) * old.rotation;
  outCompensation = glm::mat4_cast(q);
}

void CActionTransformBase::TransformFromTransMat(CScene* scene, int kind, unsigned orientation,
                                                 unsigned char flags, const Mat4f& matrix,
                                                 unsigned channelMask, CObject3D* object,
                                                 const std::vector<unsigned>* keyIndices,
                                                 bool showNonUniformScaleMessage, CAnimStack* stack,
                                                 bool orthonormalize, const std::set<CObject3D*>* excluded,
                                                 bool checkTransformable) {
  InitNodeInfoMap(scene, object, keyIndices, orientation, stack, excluded);
  if (m_nodeInfos.empty()) return;

  const bool sticky = AreStickyAimModesAvailable();
  const bool aim = (flags & FlagStickyAim) && sticky;
  const bool second = (flags & FlagStickySecondAxis) && sticky;
  const bool keepDirection = (flags & FlagKeepSecondAxisDirection) && sticky;
  const unsigned keyMask = channelMask | RotateXYZ;
  std::map<CObject3D*, Transform> changed, changedRef, changedRefOld;
  std::vector<Mat4f> compensation(m_keyIndices.size(), Mat4f(1.f));
  const bool rigPath = m_nodeInfos.begin()->second.m_track == nullptr;
  CObject3D* const last = LastSelected3D(scene);
  const bool snapping = kind == KindMove && scene && scene->GetInterfaceContextIndex() == 0;

  for (auto& [o, info] : m_nodeInfos) {
    if (checkTransformable && CSpinnerDialog::CanTransformObject(o, scene, 3, -1) == 0) continue;
    const bool pivot = (flags & FlagPivotEdition) && !RefusesPivotEdition(o);

    if (rigPath) {
      Access access(o->GetEditMatrixAccess());
      if (!access) continue;
      Mat4f newLTM;
      Transform newGTT;
      if (!ComputeNewTMs(o, matrix, info.m_spaceGtts[0], info.m_gtts[0], info.m_frames[0], changed, newLTM,
                         newGTT, pivot))
        continue;
      const int mode = o->GetCurrentTransformMode(true);
      const CCharacter* character = o->FindCharacter_Tmp();
      const bool hasRef = character && character->GetRefPose();

      // With a bind pose current, the reference poses take the same edit in their own frames.
      Access refAccess, refOldAccess;
      Mat4f refLTM(1.f), refOldLTM(1.f);
      Transform refGTT, refOldGTT;
      bool refValid = false, refOldValid = false;
      if (mode == 2) {
        const auto poseFrame = [&](const Transform& pose) {
          Mat4f f = pose.matrix * glm::inverse(info.m_gtts[0].matrix) * info.m_frames[0];
          f[3] = pose.matrix[3];
          return f;
        };
        if (hasRef) {
          refAccess.reset(o->GetRefPoseEditMatrixAccess());
          refValid =
              refAccess && ComputeNewTMs(o, matrix, info.m_parentRefPoseGtt, info.m_refPoseGtt,
                                         poseFrame(info.m_refPoseGtt), changedRef, refLTM, refGTT, pivot);
        }
        refOldAccess.reset(o->GetRefPoseOldEditMatrixAccess());
        refOldValid = refOldAccess && ComputeNewTMs(o, matrix, info.m_parentRefPoseOldGtt,
                                                    info.m_refPoseOldGtt, poseFrame(info.m_refPoseOldGtt),
                                                    changedRefOld, refOldLTM, refOldGTT, pivot);
      }

      // A move of the last selected object in the rig snaps its position onto the world axes and
      // the plane x = 0 as the Spinner's rules accept; the views repaint when the snapping state
      // changes, to show it.
      if (snapping && o == last) {
        Mat4f g = newGTT.matrix;
        const Mat4f parent = newGTT.matrix * glm::inverse(newLTM);
        Vec4f position = g[3];
        unsigned state = CSpinnerDialog::_snappingToAxis;
        CSpinnerDialog::SnapPlaneOrigin(position, CSpinnerDialog::SnapAxisX);
        if (CSpinnerDialog::_snappingToAxis != state) InvalidateRenderingHost();
        state = CSpinnerDialog::_snappingToAxis;
        CSpinnerDialog::SnapPlaneXWithCameraFacingCriteria(position);
        if (CSpinnerDialog::_snappingToAxis != state) InvalidateRenderingHost();
        g[3] = position;
        const Mat4f snappedLTM = glm::inverse(parent) * g;
        if (TransformComposition::IsFinite(snappedLTM)) {
          newGTT = Transform(g, newGTT.scale);
          newLTM = snappedLTM;
        }
      }

      if (orthonormalize) {
        glm::OrthonormalizeMatrix(newLTM);
        Mat4f g = newGTT.matrix;
        glm::OrthonormalizeMatrix(g);
        newGTT = Transform(g, newGTT.scale);
      }
      access->SetMatrix(newLTM);
      changed[o] = newGTT;
      access.reset();

      if (mode == 2) {
        if (refValid) refAccess->SetMatrix(refLTM);
        if (refOldValid) refOldAccess->SetMatrix(refOldLTM);
        changedRef[o] = refGTT;
        changedRefOld[o] = refOldGTT;
        refAccess.reset();
        refOldAccess.reset();
        if (IsJoint(o) && kind == KindRotate && pivot) {
          CJoint* joint = static_cast<CJoint*>(o);
          if (HasAnimationNonUniformScale(joint)) {
            _jointArrayWithNonUniformScaleInAnimation.insert(joint);
            if (showNonUniformScaleMessage)
              DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale();
          } else {
            const Mat4f l = glm::inverse(info.m_gtts[0].matrix) * info.m_frames[0];
            RecomputeAnimationAfterPivotReorientation(joint, l * matrix * glm::inverse(l), true);
          }
        }
      }

      // Pivot edition: the children keep their global transforms, in every pose the edit changed.
      if (pivot) {
        for (CDataObject* node : o->GetChildren()) {
          if (!node->IsObject3D()) continue;
          auto* x = static_cast<CObject3D*>(node);
          Access accX(x->GetEditMatrixAccess());
          if (!accX) continue;
          Access accXr, accXo;
          if (mode == 2) {
            if (hasRef) accXr.reset(x->GetRefPoseEditMatrixAccess());
            accXo.reset(x->GetRefPoseOldEditMatrixAccess());
            if ((hasRef && !accXr) || !accXo) continue;
          }
          Mat4f ltmX;
          Transform gttX;
          CompensateChildLocalMatrixFromGTT(ltmX, gttX, x, o, CMRSKey::Decompose(accX->GetMatrix()), changed,
                                            info.m_gtts[0]);
          Mat4f ltmXr(1.f), ltmXo(1.f);
          Transform gttXr, gttXo;
          if (accXr)
            CompensateChildLocalMatrixFromGTT(ltmXr, gttXr, x, o, CMRSKey::Decompose(accXr->GetMatrix()),
                                              changedRef, info.m_refPoseGtt);
          if (accXo)
            CompensateChildLocalMatrixFromGTT(ltmXo, gttXo, x, o, CMRSKey::Decompose(accXo->GetMatrix()),
                                              changedRefOld, info.m_refPoseOldGtt);
          accX->SetMatrix(ltmX);
          changed.emplace(x, gttX);
          if (accXr) {
            accXr->SetMatrix(ltmXr);
            changedRef.emplace(x, gttXr);
          }
          if (accXo) {
            accXo->SetMatrix(ltmXo);
            changedRefOld.emplace(x, gttXo);
          }
        }
      }

      if (IsJoint(o) && kind == KindMove && m_nodeInfos.size() == 1 && aim) {
        if (second)
          ComputeStickySecondAxis(o, info, keepDirection);
        else
          ComputeStickyAim(o, info);
      }
      continue;
    }

    // The animation path: the selected keys of the object's track.
    auto* track = static_cast<CAnimTrackMRS*>(info.m_track);
    CAnimStack* trackStack = track->GetAnimStack();
    if (!trackStack) continue;
    KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
    const CMRSKey base = o->GetUsefulLTK();
    const unsigned trackMask = track->GetChannelMask();
    for (size_t i = 0; i < m_keyIndices.size() && i < info.m_gtts.size(); ++i) {
      const unsigned k = m_keyIndices[i];
      const CKeyMRS* current = KeyAt(keys, k);
      if (!current) continue;
      CMRSKey key;
      Transform newGTT;
      ComputeTransform(o, matrix, info.m_spaceGtts[i], info.m_gtts[i], info.m_frames[i], compensation[i], key,
                       newGTT);
      CMRSKey relative = key;
      CMRSKey::ComputeKey(relative, key, base, trackMask);
      const CMRSKey resolved = track->ResolveStackMRS(relative, newGTT, trackStack->Time(k));
      CMRSKey value = current->GetMRS();
      value.Copy(resolved, keyMask);
      StoreKey(keys, k, value);
    }
  }

  // Rotating with the children kept in place: the unselected children take the opposite turn.
  if (kind == KindRotateKeepChildren && !rigPath) {
    const unsigned childMask = channelMask;
    for (auto& [x, info] : m_childNodeInfos) {
      if (IsReverseFootLocator(x)) continue;
      auto* track = static_cast<CAnimTrackMRS*>(info.m_track);
      CAnimStack* trackStack = track->GetAnimStack();
      CController3D* constraint = x->GetConstraint();
      const CMRSKey base = x->GetUsefulLTK();
      const unsigned trackMask = track->GetChannelMask();
      KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
      for (size_t i = 0; i < m_keyIndices.size(); ++i) {
        const unsigned k = m_keyIndices[i];
        if (constraint && constraint->ConstraintAllowsSpinnerTransform(x, trackStack, k, RotateXYZ) != 1)
          continue;
        const CKeyMRS* current = KeyAt(keys, k);
        if (!current) continue;
        CMRSKey value = current->GetMRS();
        const Mat4f w = compensation[i] * value.ComputeValueMatrix(base, childMask);
        CMRSKey nk = value;
        CMRSKey::ComputeKey(nk, w, base, trackMask);
        value.Copy(nk, childMask);
        StoreKey(keys, k, value);
      }
    }
  }
}

// ---- Pivot reorientation of animations ----

void CActionTransformBase::RecomputeAnimationAfterPivotReorientation(CJoint* joint, const Mat4f& r,
                                                                     bool isPivotJoint) {
  for (CAnimTrackMRS* track : JointTracks(joint)) {
    KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < keys.Array().size(); ++k) {
      const CKeyMRS* current = KeyAt(keys, k);
      if (!current) continue;
      CMRSKey value = current->GetMRS();
      if (isPivotJoint) {
        const Vec4f q(value.rotation.x, value.rotation.y, value.rotation.z, value.rotation.w);
        const Vec4f turned = q * r;  // row vector times R
        value.rotation = Quatf(turned.w, turned.x, turned.y, turned.z);
      } else {
        const Vec3f moved = value.GetTranslation() * glm::mat3(r);  // row vector times R's 3x3
        value.translationX = moved.x;
        value.translationY = moved.y;
        value.translationZ = moved.z;
      }
      StoreKey(keys, k, value);
    }
  }
  if (isPivotJoint)
    for (CDataObject* child : joint->GetChildren())
      if (IsJoint(child)) RecomputeAnimationAfterPivotReorientation(static_cast<CJoint*>(child), r, false);
  std::set<CController3D*> constraints;
  if (joint->HasConstrainedDescendants(constraints))
    for (CController3D* controller : constraints) controller->OnReorient();
}

bool CActionTransformBase::HasAnimationNonUniformScale(CJoint* joint) {
  for (CAnimTrackMRS* track : JointTracks(joint))
    for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
      const CKeyMRS* key = track->GetKeyMRS(k);
      if (!key) continue;
      const Vec3f s = key->GetMRS().GetScale();
      const float xy = s.x - s.y;
      const float yz = s.y - s.z;
      if (!(xy > -kUniformScaleEpsilon && xy < kUniformScaleEpsilon) ||
          !(yz > -kUniformScaleEpsilon && yz < kUniformScaleEpsilon))
        return true;
    }
  return false;
}

void CActionTransformBase::DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale() {
  CLogProgressManager* log = CLogProgressManager::GetOrNot();
  for (CJoint* joint : _jointArrayWithNonUniformScaleInAnimation)
    if (log)
      log->PostLogMessage(QString(CLocalString(kTextNonUniformScaleJoint)).arg(joint->GetName().GetName()),
                          CLogProgressManager::LogWarning, true);
  _jointArrayWithNonUniformScaleInAnimation.clear();
}

// ---- Availability ----

bool CActionTransformBase::IsInBindOrBuildPose() {
  CCharacter* character = CurrentCharacter();
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  return mode == 2 || mode == 4;
}

bool CActionTransformBase::AreStickyAimModesAvailable() {
  if (!IsInBindOrBuildPose()) return false;
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  if (selections.empty()) return false;
  for (CSelection* selection : selections)
    if (!IsJoint(selection->GetParent())) return false;
  return true;
}

bool CActionTransformBase::IsPivotModeAvailable() {
  if (!IsInBindOrBuildPose()) return false;
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections)
    if (!IsReverseFootLocator(selection->GetParent())) return true;
  return false;
}
