#pragma once

#include "scene/Object3D.h"

#include <QString>

#include <vector>

class CCharacterPose;
class CElementPredicate;
class CMesh;

// A skeleton joint: a character controller listed in its character's "JointArray", by whose index
// mesh skin weights name it. Joints compensate their parent's scale.
class CJoint : public CObject3D {
  POM_DATA_OBJECT(CJoint)

 public:
  // Smoothing class of the joint for the smooth skin binding: 0, 1 or 2.
  static CMemberStructAtom<int32_t> __SmoothMethod;
  // Computed, never stored: whether another joint of the character lies closer than three times
  // the scene's "JointRenderSize" (in the bind pose, else the reference pose).
  static CMemberStructAtom<bool> __IsHighDensity;

  // "SmoothMethod" 0 and "Flags" bit 0x2 set and 0x4 cleared, through accessors.
  CJoint();
  ~CJoint() override;

  int32_t GetSmoothMethod() const { return _smoothMethod; }
  // "IsHighDensity" brought up to date first.
  bool IsHighDensity();

  // Offset of the joint's aim child, kept by the joint alignment service around an action: fourth
  // component 1 with an aim child, all zeros without; (0, 0, 0, -1) until first written.
  Vec4f& AimChildVector() { return _aimChildVector; }

  // ---- Influenced geometry ----
  // Appends every skinned mesh below the joint's character that the joint influences (a weight
  // not strictly between -0.00001 and 0.00001) and, beside it, the influenced vertex indices in
  // ascending order. Whether `meshes` is non-empty afterwards; false, appending nothing, outside a
  // character.
  bool GetAssociatedGeometry(std::vector<CMesh*>& meshes, std::vector<std::vector<unsigned>>& vertexLists);
  // Whether a descendant joint (depth first, pre-order) or, last, the joint itself influences a
  // locked skinned mesh; `meshName` then receives the first such mesh's name, else is unchanged.
  bool HasDescendantWithLockedMesh(QString& meshName);

  // ---- Reorientation and axis alignment ----
  // The rotation (no translation) turning +Z of `transform`'s frame toward the father's render
  // position; the identity without a father or when both stand at the same place.
  static Mat4f GetReorientToFatherMatrix(const Transform& transform, const CJoint* father);
  // The same toward `direction` (four components); the child is not used.
  static Mat4f GetReorientToChildMatrix(const Transform& transform, const CJoint* child,
                                        const Vec4f& direction);
  // The local rotation that points axis `aimAxis` of the joint at its aim child (the first joint
  // of "Controllers" whose parent is this joint) and lays axis `upAxis` in the plane of the bone
  // leading to the joint, in `pose`, into `matrix` (its column 3 kept). An axis of -1 takes the
  // skeleton preference. False, `matrix` untouched, without a 3D parent, a character, an aim
  // child farther than 0.00001, or two distinct axes among 0..2.
  bool ComputeAlignedRef(const CCharacterPose* pose, Mat4f& matrix, int upAxis, int aimAxis);
  // Turns the joint into its aligned rotation through the transform core as a pivot rotation:
  // children kept in place, in the bind pose the reference poses and the animations follow.
  // Nothing when ComputeAlignedRef fails or when the Spinner could not transform the joint.
  void AlignAxes(const CCharacterPose* pose, int upAxis, int aimAxis);

  // ---- Drawing and picking ----
  // Draws the joint and its bones toward its child joints in the style of "JointDisplayMode"
  // (0 Light, 1 Classic), as the scene's render camera shows them ("RenderFlags" 0x1 joints, 0x2
  // hidden bones, 0x4 pivots); only in render passes 0 and 3. The world stack holds the joint's
  // render matrix; joints are drawn without its scale.
  void Render() override;
  // The same shapes in pick colours: one number for the joint, one per bone (the predicate is not
  // used); the joint takes its number even when nothing of it is shown.
  void RenderPick(unsigned& pickNumber, const CElementPredicate* predicate) override;
  // The Light-style joint and bones in the current colour, or with pick numbers when `picking`;
  // with `drawNothing` only the render states change.
  void RenderPickingOrNot(bool picking, unsigned& pickNumber, bool drawNothing);
  // Whether the bone from the parent joint to this joint is drawn.
  virtual bool DrawsBone() const { return true; }
  // One triangle strip in the current frame: an open cylinder of radius size/8 from z 0 to
  // `height`, or with `cone` a cone of radius size/2 at z 0 narrowing to size/8.
  static void DrawCylinder(float size, float height, bool cone);
  // The filled disc of `radius` in the local XY plane, as one triangle fan.
  static void DrawCircle(float radius);
  // The rotation that turns directions of the render camera's eye space into `transform`'s local
  // space.
  Mat4f GetEyeToObjectDirection(const Transform& transform) const;
  // Multiplies the model-view matrix by inverse(a), then by b.
  static void SwitchModelViewMatrixFromAToB(const Mat4f& a, const Mat4f& b);

  bool IsCharacterController() const override { return true; }
  bool HasStickyAim() const override { return true; }
  bool TakesPartInRefPoseRecomputation() const override { return true; }
  bool TakesPartInMirrorSkin() const override { return true; }
  void UpdateMemberValue(const CMemberAtomBase& member) override;

 private:
  int32_t _smoothMethod = 0;
  bool _isHighDensity = false;
  Vec4f _aimChildVector{0.f, 0.f, 0.f, -1.f};
};
