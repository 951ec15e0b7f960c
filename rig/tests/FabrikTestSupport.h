#pragma once

// Chains for the solver tests: reference records from plain values, and the character-space joint
// positions and rotations that solved keys put the chain at.

#include "objectmodel/ValueTypes.h"
#include "rig/IKBaseRefInfo.h"
#include "scene/MRSKey.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fabriktest {

inline IKBaseRefInfo Ref(const Vec3f& translation, const Quatf& rotation = Quatf(1.f, 0.f, 0.f, 0.f),
                         const Vec3f& scale = Vec3f(1.f)) {
  IKBaseRefInfo ref;
  ref.Translation = Vec4f(translation, 1.f);
  ref.Rotation = rotation;
  ref.Scale = scale;
  return ref;
}

inline Quatf AngleAxis(float degrees, const Vec3f& axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

// Where the keys put each joint, walking the hierarchy from the base: a joint's translation is
// scaled by the scale its parent passes on (its accumulated scale, or its own scale alone when the
// parent does not inherit), then turned by the parent's character-space rotation.
struct Posed {
  std::vector<Vec3f> positions;
  std::vector<Quatf> rotations;  // character-space rotation of each joint
};

inline Posed Pose(const CMRSKey& base, const std::vector<CMRSKey>& keys,
                  const std::vector<bool>& inheritsScale) {
  Posed posed;
  Quatf rotation = base.rotation;
  Vec3f position = base.GetTranslation();
  Vec3f scale = base.GetScale();
  for (size_t i = 0; i < keys.size(); ++i) {
    position += rotation * (keys[i].GetTranslation() * scale);
    rotation = rotation * keys[i].rotation;
    posed.positions.push_back(position);
    posed.rotations.push_back(rotation);
    const bool inherits = i >= inheritsScale.size() || inheritsScale[i];
    scale = inherits ? scale * keys[i].GetScale() : keys[i].GetScale();
  }
  return posed;
}

// The same walk over reference records.
inline Posed Pose(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs,
                  const std::vector<bool>& inheritsScale) {
  std::vector<CMRSKey> keys;
  for (const IKBaseRefInfo& ref : refs) keys.emplace_back(Vec3f(ref.Translation), ref.Rotation, ref.Scale);
  return Pose(base, keys, inheritsScale);
}

// Rotations compared as rotations: q and -q are the same.
inline bool SameRotation(const Quatf& a, const Quatf& b, float tolerance) {
  const Vec4f u(a.x, a.y, a.z, a.w);
  const Vec4f v(b.x, b.y, b.z, b.w);
  return std::min(glm::length(u - v), glm::length(u + v)) <= tolerance;
}

}  // namespace fabriktest
