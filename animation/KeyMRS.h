#pragma once

#include "animation/KeyBase.h"
#include "scene/MRSKey.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"

class CAnimTrackMRS;
class CObject3D;

// The key of a move/rotate/scale track: the object's local translation, rotation and scale at one
// time-array entry ("Key"), the object in whose space that value is expressed ("Space"; empty
// means the animated object's own parent) and the track that owns the key ("TrackMRS"). The key
// owns both references, so it hears of the deletion of its space.
//
// Copy construction copies only the key id (the value is the identity, the references empty):
// keys live behind CSmartPointer and are copied with CreateCopy() or assignment, never by value in
// containers. Assignment copies id, value and both references.
class CKeyMRS : public CKeyBase {
  POM_SMART_STRUCT(CKeyMRS)
  // The undo records' compact form of a key's value (KeyMRS.cpp) reads and restores the members.
  friend class CKeyMRSCompactForm;

 public:
  static CMemberStructAtom<CMRSKey> __Key;
  static CMemberRefStructAtom<CReference<CObject3D>> __Space;
  static CMemberRefStructAtom<CReference<CAnimTrackMRS>> __TrackMRS;

  CKeyMRS();
  CKeyMRS(const CKeyMRS& other);
  // Re-targets each reference (and tells its proxies) only when its target differs.
  CKeyMRS& operator=(const CKeyMRS& other);
  ~CKeyMRS() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  // The value. None of these opens an accessor: callers that need undo open one on the track's
  // "KeyList" first.
  virtual const CMRSKey& GetMRS() const { return _key; }
  // Copies translation, rotation and scale of `value`.
  virtual void SetMRS(const CMRSKey& value);
  CMRSKey& MRS() { return _key; }

  // The key's explicit space, or null (the animated object's parent).
  CObject3D* GetSpace() const;
  CAnimTrackMRS* GetTrackMRS() const;
  const CReference<CObject3D>& GetSpaceReference() const { return _space; }
  void SetTrackMRS(CAnimTrackMRS* track);
  // Stores `space` as the key's space, except that the track target's own parent (and null)
  // leaves "Space" empty: a key in its parent's space never names it. The key must have its track.
  void SetSpace(CObject3D* space);

  // Deletion of the space object (CRefOwner). Before it: nothing yet (re-expressing the value in
  // the parent's space belongs to the evaluation of spaces). After it, for a key of a live track
  // in a document that is not loading: under an accessor on the track's "KeyList" that marks the
  // key, "Space" is cleared and the track's caches are dropped.
  void OnPreRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  // The track when the deletion handlers may act on the key (see OnRefDeleted), else null.
  CAnimTrackMRS* LiveTrackFor(const CReferenceBase* reference) const;

  CMRSKey _key;
  CReference<CObject3D> _space;
  CReference<CAnimTrackMRS> _trackMRS;
};
