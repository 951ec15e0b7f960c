// The stored-pose queries of CCharacter: character-space transforms in a pose and the joints'
// closeness cache.

#include "scene/Character.h"

#include "animation/MRSKey.h"
#include "animation/Transform.h"
#include "objectmodel/Dummy.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"

#include <unordered_map>

void CCharacter::GatherPoses(std::vector<CCharacterPose*>& poses) const {
  if (const CDummy* folder = GetBindPosesDummy())
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(static_cast<CCharacterPose*>(child));
  if (CCharacterPose* pose = FindRefPose()) poses.push_back(pose);
  if (CCharacterPose* pose = FindRefPoseOld()) poses.push_back(pose);
}

Transform CCharacter::GetPoseCTT(const CCharacterPose* pose, const CObject3D* object) const {
  if (!object || object == this) return Transform();
  CDataObject* parent = object->GetParent();
  const CObject3D* parent3D =
      parent && parent->IsObject3D() ? static_cast<const CObject3D*>(parent) : nullptr;
  const CMRSKey key = CMRSKey::Decompose(pose ? pose->GetMatrixOrLTM(object) : object->GetLTM());
  // A chain that leaves the 3D hierarchy before reaching the character starts from the identity.
  if (!parent3D || parent3D == this) return Transform(key.Compose(), key.GetScale());
  Transform out;
  object->ComputeGTTfromGTTs_LTK(out, GetPoseCTT(pose, parent3D), key);
  return out;
}

Mat4f CCharacter::GetPoseCTM(const CCharacterPose* pose, const CObject3D* object) const {
  return GetPoseCTT(pose, object).matrix;
}

Mat4f CCharacter::GetRefPoseCTM(const CObject3D* object) const {
  return GetPoseCTM(GetRefPose(), object);
}

Transform CCharacter::GetNoPoseCTT() const {
  return Transform();
}

namespace {

// Every 3D descendant's character-space matrix in `pose` (as GetPoseCTT), each level once.
void CollectPoseCTMs(const CDataObject* object, const Transform& space, const CCharacterPose* pose,
                     bool belowCharacter, std::unordered_map<const CObject3D*, Mat4f>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (!child->IsObject3D()) continue;
    const auto* child3D = static_cast<const CObject3D*>(child);
    const CMRSKey key = CMRSKey::Decompose(pose ? pose->GetMatrixOrLTM(child3D) : child3D->GetLTM());
    Transform global;
    if (belowCharacter)
      child3D->ComputeGTTfromGTTs_LTK(global, space, key);
    else
      global = Transform(key.Compose(), key.GetScale());
    out[child3D] = global.matrix;
    CollectPoseCTMs(child3D, global, pose, true, out);
  }
}

}  // namespace

bool CCharacter::IsHighDensityJoint(uint32_t index, float distance) {
  const size_t count = _jointArray.GetCount();
  if (_isHighDensityArray.size() != count || _highDensityDistance != distance) {
    // Each joint's position once (one walk of the character in the bind pose, else the
    // reference pose), then every pair compared.
    const CCharacterPose* bind = FindBindPose();
    std::unordered_map<const CObject3D*, Mat4f> matrices;
    matrices.reserve(_controllers.GetCount());
    CollectPoseCTMs(this, Transform(), bind ? bind : GetRefPose(), false, matrices);
    std::vector<Vec4f> positions(count, Vec4f(0.f, 0.f, 0.f, 1.f));
    for (size_t j = 0; j < count; ++j) {
      auto found = matrices.find(_jointArray.GetAt(j));
      if (found != matrices.end()) positions[j] = found->second[3];
    }
    _isHighDensityArray.assign(count, false);
    _highDensityDistance = distance;
    for (size_t a = 0; a < count; ++a) {
      for (size_t b = 0; b < count; ++b) {
        if (a == b || !(distance > glm::distance(positions[a], positions[b]))) continue;
        _isHighDensityArray[a] = true;
        break;
      }
    }
  }
  return index < _isHighDensityArray.size() && _isHighDensityArray[index];
}
