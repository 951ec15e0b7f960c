#pragma once
// The first-generation IK and reverse-foot tracks of documents older than 19.3.1.0 and the info
// children that hold their per-key IK and reverse-foot values. Read so that such documents load;
// their upgrade moves the keys into current IK and reverse-foot tracks and erases them. The class
// names are part of the document format: several display names are shared with current classes.

#include "animation/AnimTrackExtraInfo.h"
#include "legacy/AnimTrack.h"
#include "legacyrig/LegacyTrackKeys.h"

#include <vector>

class CReverseFootController2;

// The IK values of each key of a CAnimTrackIK: key i's IK part and the incoming and outgoing
// tangents of its pole and reference pole angles.
class CIKTrackInfo : public CAnimTrackExtraInfo {
  POM_DATA_OBJECT(CIKTrackInfo)

 public:
  static CMemberArrayStructAtom<IKTrackKey> __InfoList;
  static CMemberArrayStructAtom<float> __PoleAngleTInList;
  static CMemberArrayStructAtom<float> __PoleAngleTOutList;
  static CMemberArrayStructAtom<float> __RefPoleAngleTInList;
  static CMemberArrayStructAtom<float> __RefPoleAngleTOutList;

  CIKTrackInfo();
  ~CIKTrackInfo() override;

  std::vector<IKTrackKey> InfoList;
  std::vector<float> PoleAngleTInList, PoleAngleTOutList, RefPoleAngleTInList, RefPoleAngleTOutList;
};

// The values of each key of a first-generation reverse-foot track, with the ankle-to-controller
// local matrix of each key (not carried over by any conversion).
class CReverseFootTrackInfo : public CAnimTrackExtraInfo {
  POM_DATA_OBJECT(CReverseFootTrackInfo)

 public:
  static CMemberArrayStructAtom<ReverseFootTrackKey> __InfoList;
  static CMemberArrayStructAtom<float> __PoleAngleTInList;
  static CMemberArrayStructAtom<float> __PoleAngleTOutList;
  static CMemberArrayStructAtom<float> __RollAngleTInList;
  static CMemberArrayStructAtom<float> __RollAngleTOutList;
  static CMemberArrayStructAtom<float> __TwistAngleTInList;
  static CMemberArrayStructAtom<float> __TwistAngleTOutList;
  static CMemberArrayStructAtom<float> __BankAngleTInList;
  static CMemberArrayStructAtom<float> __BankAngleTOutList;
  static CMemberArrayStructAtom<Mat4f> __AnkleToControllerLTMs;

  CReverseFootTrackInfo();
  ~CReverseFootTrackInfo() override;

  std::vector<ReverseFootTrackKey> InfoList;
  std::vector<float> PoleAngleTInList, PoleAngleTOutList, RollAngleTInList, RollAngleTOutList,
      TwistAngleTInList, TwistAngleTOutList, BankAngleTInList, BankAngleTOutList;
  std::vector<Mat4f> AnkleToControllerLTMs;
};

// The values of each key of a second-generation reverse-foot track.
class CReverseFootTrackInfo2 : public CAnimTrackExtraInfo {
  POM_DATA_OBJECT(CReverseFootTrackInfo2)

 public:
  static CMemberArrayStructAtom<ReverseFootTrackKey2> __InfoList;
  static CMemberArrayStructAtom<float> __PoleAngleTInList;
  static CMemberArrayStructAtom<float> __PoleAngleTOutList;
  static CMemberArrayStructAtom<float> __RollAngleTInList;
  static CMemberArrayStructAtom<float> __RollAngleTOutList;
  static CMemberArrayStructAtom<float> __TwistAngleTInList;
  static CMemberArrayStructAtom<float> __TwistAngleTOutList;
  static CMemberArrayStructAtom<float> __BankAngleTInList;
  static CMemberArrayStructAtom<float> __BankAngleTOutList;

  CReverseFootTrackInfo2();
  ~CReverseFootTrackInfo2() override;

  // Sizes "InfoList" to `count` keys (defaults appended at the end, or entries cut from `count`
  // on) and brings every key's reference array to exactly five records (defaults appended, extra
  // records cut). The controller is not used. Undoable.
  void Init(CReverseFootController2* controller, unsigned count);

  std::vector<ReverseFootTrackKey2> InfoList;
  std::vector<float> PoleAngleTInList, PoleAngleTOutList, RollAngleTInList, RollAngleTOutList,
      TwistAngleTInList, TwistAngleTOutList, BankAngleTInList, BankAngleTOutList;
};

// The first-generation IK track: its keys' move/rotate/scale part as in CAnimTrack, the IK part in
// its CIKTrackInfo child.
class CAnimTrackIK : public CAnimTrack {
  POM_DATA_OBJECT(CAnimTrackIK)

 public:
  CAnimTrackIK();
  ~CAnimTrackIK() override;

  // As CAnimTrack's, making a current IK track (CAnimTrackIK_VK) when none is given, then copying
  // each key's IK part (flags, reference records, pole angles, the pole angle's tangent mode and
  // tangents) from the info child. Keys the info or the new track lack are left out; a track
  // without its info moves only the move/rotate/scale part.
  void TransferDataToNewTrack_AC_to_V2000(CAnimTrackMRS*& newTrack, CObject3D* object) override;
};

// The first-generation reverse-foot track; its per-key values live in a CReverseFootTrackInfo2
// (second generation) or CReverseFootTrackInfo (first) child.
class CAnimTrackReverseFoot : public CAnimTrack {
  POM_DATA_OBJECT(CAnimTrackReverseFoot)

 public:
  CAnimTrackReverseFoot();
  ~CAnimTrackReverseFoot() override;

  // As the IK conversion, making a current reverse-foot track (CAnimTrackReverseFoot_VK) and
  // copying the roll, twist and bank angles and the foot's IK part from a CReverseFootTrackInfo2.
  void TransferDataToNewTrack_AC_to_V2000(CAnimTrackMRS*& newTrack, CObject3D* object) override;
  // The base set-up, then all thirteen channels narrowed by the object, then a new info child: a
  // CReverseFootTrackInfo2 for a CReverseFootController2, a CReverseFootTrackInfo otherwise.
  void SetupAdditionalInfo(CDataObject* parent, CObject3D* object) override;
};

// The first child of `track` that is a T, or null.
template <class T>
T* FirstInfoOf(const CDataObject& track) {
  return static_cast<T*>(track.GetChild(T::ClassReg()));
}
