/*
 * Implements the stored key of a legacy space-switching track and the value used for one frame of
 * its expanded list. The key registers its two references as members for the serializer, while the
 * frame value registers none and holds a plain pointer. Copies of a key share the targets but not
 * the references.
 */
#include "legacy/KeySpaceSwitching.h"

#include "legacy/AnimTrackSpaceSwitching.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "scene/Object3D.h"

POM_SMART_STRUCT_CLASS(CKeySpaceSwitchingAnim, CKeyBase);
POM_MEMBER(CKeySpaceSwitchingAnim, Space, _space, 0);
POM_MEMBER(CKeySpaceSwitchingAnim, TrackSpaceSwitching, _trackSpaceSwitching, 0);

POM_SMART_STRUCT_CLASS(CKeySpaceSwitchingFrame, CKeyBase);

CKeySpaceSwitchingAnim::CKeySpaceSwitchingAnim() : _space(this), _trackSpaceSwitching(this) {}

// Each reference is built with the new key as its owner; only the target is taken from `other`.
CKeySpaceSwitchingAnim::CKeySpaceSwitchingAnim(const CKeySpaceSwitchingAnim& other)
    : CKeyBase(other), _space(this), _trackSpaceSwitching(this) {
  _space.AssignTarget(other._space.GetTarget());
  _trackSpaceSwitching.AssignTarget(other._trackSpaceSwitching.GetTarget());
}

CKeySpaceSwitchingAnim& CKeySpaceSwitchingAnim::operator=(const CKeySpaceSwitchingAnim& other) {
  if (this == &other) return *this;
  CKeyBase::operator=(other);
  // AssignTarget leaves a reference alone when its target does not change.
  _space.AssignTarget(other._space.GetTarget());
  _trackSpaceSwitching.AssignTarget(other._trackSpaceSwitching.GetTarget());
  return *this;
}

CKeySpaceSwitchingAnim::~CKeySpaceSwitchingAnim() = default;

// CAnimTrackSpaceSwitching::GetKeySpaceSwitching compares this result for equality before its
// cast, so a subclass returning its own registration would read as null there.
CSmartStructRegBase* CKeySpaceSwitchingAnim::SmartStructRegVirtual() const {
  return SmartStructReg();
}

CObject3D* CKeySpaceSwitchingAnim::GetSpace() const {
  return _space.Get();
}

void CKeySpaceSwitchingAnim::SetSpace(CObject3D* space) {
  _space.Assign(space);
}

CAnimTrackSpaceSwitching* CKeySpaceSwitchingAnim::GetTrackSpaceSwitching() const {
  return _trackSpaceSwitching.Get();
}

void CKeySpaceSwitchingAnim::SetTrackSpaceSwitching(CAnimTrackSpaceSwitching* track) {
  _trackSpaceSwitching.Assign(track);
}

CKeySpaceSwitchingFrame::~CKeySpaceSwitchingFrame() = default;

CSmartStructRegBase* CKeySpaceSwitchingFrame::SmartStructRegVirtual() const {
  return SmartStructReg();
}
