#pragma once

#include "Kestrune/fbxsdk/FbxAMatrix.h"

// Pure transform arithmetic of FBX nodes: Euler rotations in the six orders, the local transform
// formula with offsets, pivots and pre/post rotations, and the three ways a child inherits its
// parent's transform.
namespace fbxsdk {

// Euler orders of the RotationOrder property. For order ABC the rotation turns about A first,
// then B, then C, about fixed axes: R = Rc * Rb * Ra. The spheric order is treated as XYZ.
enum EFbxRotationOrder { eEulerXYZ, eEulerXZY, eEulerYZX, eEulerYXZ, eEulerZXY, eEulerZYX, eSphericXYZ };

class FbxTransform {
 public:
  // How a node inherits its parent's transform: RrSs applies the parent's scaling along the
  // child's own axes, RSrs is the plain product parentGlobal * local, Rrs cancels the parent's own
  // local scaling for the child's orientation and size (the scaling of everything above the
  // parent, and the parent's scaling of the child's position, still apply).
  enum EInheritType { eInheritRrSs, eInheritRSrs, eInheritRrs };
};

// Rotation matrix of Euler angles in degrees.
FbxAMatrix ComposeEulerRotation(const FbxVector4& degrees, EFbxRotationOrder order);
// Euler angles in degrees (each in -180..180, the middle one in -90..90) of the rotation part of
// `rotation`, which must be free of scaling. In gimbal lock the last angle is set to 0.
FbxVector4 DecomposeEulerRotation(const FbxAMatrix& rotation, EFbxRotationOrder order);
// The rotation part of a transform with its scaling (and any shear) removed.
FbxAMatrix ExtractRotation(const FbxAMatrix& transform);

// Everything that makes up a node's local transform. Vectors use x, y, z; angles are degrees.
struct FbxLocalTransformInput {
  FbxVector4 translation{0, 0, 0};
  FbxVector4 rotation{0, 0, 0};
  FbxVector4 scaling{1, 1, 1};
  FbxVector4 rotationOffset{0, 0, 0};
  FbxVector4 rotationPivot{0, 0, 0};
  FbxVector4 scalingOffset{0, 0, 0};
  FbxVector4 scalingPivot{0, 0, 0};
  FbxVector4 preRotation{0, 0, 0};
  FbxVector4 postRotation{0, 0, 0};
  EFbxRotationOrder rotationOrder = eEulerXYZ;
  // When false the rotation order and the pre and post rotations are ignored (XYZ, none).
  bool rotationActive = true;
};

// Local = T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1, where the pre and
// post rotations always use the XYZ order and R uses the node's order.
FbxAMatrix ComputeLocalTransform(const FbxLocalTransformInput& in);
// The same with Rpre and Rpost^-1 given (the matrices of in.preRotation and the inverse of
// in.postRotation, as ComposeEulerRotation in XYZ order and Inverse make them), for a caller that
// evaluates one node at many times: the result is identical.
FbxAMatrix ComputeLocalTransform(const FbxLocalTransformInput& in, const FbxAMatrix& pre,
                                 const FbxAMatrix& postInverse);
// A node's local transform at many times, when only its translation, rotation and scaling change:
// the offsets, pivots, rotation order and the pre and post rotation matrices are taken once. Each
// result is bit for bit the product ComputeLocalTransform forms, but factors that change nothing
// (zero offsets and pivots, identity pre and post rotations, unit scaling) are left out and the
// rotation is composed on its 3 x 3 part; inputs or results that are not finite, and pre or post
// matrices that are not pure rotations, take the whole product.
class FbxLocalTransformComposer {
 public:
  // `fixed` gives everything but the translation, rotation and scaling; `pre` and `postInverse` as
  // for ComputeLocalTransform below.
  FbxLocalTransformComposer(const FbxLocalTransformInput& fixed, const FbxAMatrix& pre,
                            const FbxAMatrix& postInverse);

  FbxAMatrix Compose(const FbxVector4& translation, const FbxVector4& rotation,
                     const FbxVector4& scaling) const;

 private:
  FbxLocalTransformInput mFixed;
  FbxAMatrix mPre, mPostInverse;
  double mPre3[3][3], mPost3[3][3];
  bool mShortcut = false;  // false: always the whole product
  bool mPreIdentity = false, mPostIdentity = false;
  bool mRotationOffset = false, mRotationPivot = false, mScalingOffset = false, mScalingPivot = false;
};

// Rpre * R * Rpost^-1: the pure rotation of the local transform.
FbxAMatrix ComputeLocalRotation(const FbxLocalTransformInput& in);
FbxAMatrix ComputeLocalRotation(const FbxLocalTransformInput& in, const FbxAMatrix& pre,
                                const FbxAMatrix& postInverse);
// Global transform of a node from its parent's global transform, the parent's own local scaling
// (its Lcl Scaling vector, used by Rrs only) and the node's local components. Rrs gives
//   parentGlobal * T * inverse(S_parentLocal) * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S *
//   Sp^-1;
// a zero component of the parent's scaling is cancelled by 0 rather than by infinity.
FbxAMatrix ComputeGlobalTransform(const FbxAMatrix& parentGlobal, const FbxVector4& parentLocalScaling,
                                  const FbxLocalTransformInput& local, FbxTransform::EInheritType inherit);
// The same with the parent's local scaling taken as the scaling of `parentGlobal`, which is exact
// when nothing above the parent scales.
FbxAMatrix ComputeGlobalTransform(const FbxAMatrix& parentGlobal, const FbxLocalTransformInput& local,
                                  FbxTransform::EInheritType inherit);
// Translation * rotation (XYZ) * scaling of a node's geometric offset.
FbxAMatrix ComputeGeometricTransform(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s);

}  // namespace fbxsdk
