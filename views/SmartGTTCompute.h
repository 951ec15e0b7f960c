#pragma once

#include "objectmodel/ValueTypes.h"
#include "scene/Transform.h"

#include <map>
#include <vector>

class CAnimStack;
class CObject3D;
class CScene;

// Snapshots of the global transforms that one move, rotation or scale needs, computed on the first
// request for an object and kept unchanged for the rest of the operation: a parent that is also the
// space of several children, or an object asked for both as itself and through its frame, is
// computed once. A provider lives on the stack of one transform operation and must not outlive an
// edit of what it caches. References returned stay valid for the provider's lifetime.
class SmartGTTComputeBase {
 public:
  // `orientation`: 0 the object's own axes, 1 the world axes at the object, 2 the focused camera's
  // axes; any other value gives identity frames. `scene` is the scene whose camera gives the screen
  // axes (null: the current document's).
  explicit SmartGTTComputeBase(unsigned orientation, CScene* scene = nullptr)
      : m_orientation(orientation), m_scene(scene) {}

  // The frame of `gtt` in this provider's orientation, its rotation made orthonormal through
  // GetQuatFromMatrix (scale and shear dropped) and its position kept.
  Mat4f ComputeOrthonormalFrame(const Transform& gtt) const;

  unsigned m_orientation;
  CScene* m_scene;
};

// The rig's values: one transform per object, in the current pose, the reference pose and the old
// reference pose. A null object is a valid key and stands for the identity (the space of a root).
class SmartGTTComputeRig : public SmartGTTComputeBase {
 public:
  explicit SmartGTTComputeRig(unsigned orientation, CScene* scene = nullptr)
      : SmartGTTComputeBase(orientation, scene) {}

  const Transform& GetGTT_Current(CObject3D* object);
  const Transform& GetGTT_RefPose(CObject3D* object);
  const Transform& GetGTT_RefPoseOld(CObject3D* object);
  // The same for the object's parent when it is a 3D object, else for the null object (identity).
  const Transform& GetGTTp_Current(CObject3D* object);
  const Transform& GetGTTp_RefPose(CObject3D* object);
  const Transform& GetGTTp_RefPoseOld(CObject3D* object);
  // The orthonormal transform frame of the object in the current pose.
  const Mat4f& GetSpinnerMatFrame(CObject3D* object);

 private:
  std::map<CObject3D*, Transform> m_currentGtts;
  std::map<CObject3D*, Transform> m_refPoseGtts;
  std::map<CObject3D*, Transform> m_refPoseOldGtts;
  std::map<CObject3D*, Mat4f> m_spinnerFrames;
};

// The animation's values: one entry per edited key of one stack, in the order of `keyIndices`
// (positions in the stack's "TimeArray"), evaluated in the stack's animation at each key's time.
// `keyIndices` is held by reference and must outlive the provider.
class SmartGTTComputeAnim : public SmartGTTComputeBase {
 public:
  SmartGTTComputeAnim(CAnimStack* stack, const std::vector<unsigned>& keyIndices, unsigned orientation,
                      CScene* scene = nullptr);

  // The object's global transform at each edited key (the character's drawing placement times the
  // object's character-space transform).
  const std::vector<Transform>& GetGTTs(CObject3D* object);
  // The global transform of the object's space at each edited key.
  const std::vector<Transform>& GetSpaceGTTs(CObject3D* object);
  // The orthonormal transform frame at each edited key.
  const std::vector<Mat4f>& GetSpinnerMatFrame(CObject3D* object);

 private:
  template <class Getter>
  std::vector<Transform> Evaluate(CObject3D* object, Getter getter);

  CAnimStack* m_stack;
  const std::vector<unsigned>& m_keyIndices;
  std::map<CObject3D*, std::vector<Transform>> m_gtts;
  std::map<CObject3D*, std::vector<Transform>> m_spaceGtts;
  std::map<CObject3D*, std::vector<Mat4f>> m_spinnerFrames;
};
