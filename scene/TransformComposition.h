#pragma once

#include "scene/Transform.h"
#include "objectmodel/ValueTypes.h"

class CMRSKey;

// The one rule that turns a parent's global transform and a child's local key into the child's
// global transform, and its inverse. Pure functions of their inputs: the 3D objects call them with
// their "Flags" scale-compensation bit.
namespace TransformComposition {

// Global transform of a child whose local key is `local` under a parent whose global transform is
// `parent`. Without compensation: parent matrix × local matrix. With compensation (the child keeps
// unit axes under a scaled parent): the parent matrix with its first three columns divided by the
// parent's scale orients the child, while the child's position still follows the full parent
// matrix. When the divided matrix is not finite (a zero parent scale) the parent's rotation alone
// orients the child. The result carries the local key's scale.
Transform ComposeGlobal(const Transform& parent, const CMRSKey& local, bool compensateScale);

// The matrix of ComposeGlobal for a parent given by its matrix and scale, the parent's rotation
// (for the zero-scale fallback) taken from its matrix as Transform does: for walks of whole
// hierarchies that need no rotation of their own.
Mat4f ComposeGlobalMatrix(const Mat4f& parentMatrix, const Vec3f& parentScale, const CMRSKey& local,
                          bool compensateScale);

// The matrix of ComposeGlobal alone, for callers that never ask the result's rotation.
Mat4f ComposeGlobalMatrix(const Transform& parent, const CMRSKey& local, bool compensateScale);

// The local key that ComposeGlobal turns into the global matrix `wanted` under `parent`. With
// compensation and a zero parent scale the identity key.
CMRSKey DecomposeLocal(const Transform& parent, const Mat4f& wanted, bool compensateScale);

// The inverses DecomposeLocal takes of a parent, for a parent that many decompositions share:
// `inverse` is the inverse of its matrix; with compensation `oriented` is the inverse of its matrix
// with the columns divided by its scale, and `finite` whether that divided matrix is finite.
struct ParentInverse {
  Mat4f inverse{1.f};
  Mat4f oriented{1.f};
  bool finite = true;
};
ParentInverse InvertParent(const Mat4f& parentMatrix, const Vec3f& parentScale, bool compensateScale);
// DecomposeLocal from the parent's inverses (the same key, bit for bit).
CMRSKey DecomposeLocal(const ParentInverse& parent, const Mat4f& wanted, bool compensateScale);

// `m` with its first three columns divided by the components of `scale`, translation unchanged.
Mat4f DivideColumnsByScale(const Mat4f& m, const Vec3f& scale);

// Whether every element of `m` is a finite number.
bool IsFinite(const Mat4f& m);

}  // namespace TransformComposition
