#pragma once

#include "animation/TangentInfoMRS.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "scene/MRSKey.h"

#include <cstdint>
#include <vector>

class CAnimTrackMRS;
class CObject3D;

// While one lives, the conversions of legacy tracks (TransferDataToNewTrack_AC_to_V2000) find the
// current tracks they replace through an index of each layer's current tracks by target, instead of
// walking the layer for every converted track. Built per layer on first use; a layer whose children
// changed otherwise than by the conversions themselves (tracks appended are taken in, anything else
// rebuilds the layer's entry) is read again, so the answers are those of the walk. Scopes do not
// nest: an inner one shares the outer index.
class CLegacyTrackReplacementScope {
 public:
  CLegacyTrackReplacementScope();
  ~CLegacyTrackReplacementScope();
  CLegacyTrackReplacementScope(const CLegacyTrackReplacementScope&) = delete;
  CLegacyTrackReplacementScope& operator=(const CLegacyTrackReplacementScope&) = delete;

 private:
  bool _owner = false;
};

// The move/rotate/scale track of documents older than 19.3.1.0, a child of its layer: the key
// values ("KeyList"), their nine tangent modes ("TangentInfoArray") and their incoming and outgoing
// tangents ("TInList", "TOutList"), entry i belonging to entry i of the layer's "TimeArray". It is
// read so that such documents load; their upgrade moves its keys into a current track
// (TransferDataToNewTrack_AC_to_V2000) and erases it.
class CAnimTrack : public CDataObject {
  POM_DATA_OBJECT(CAnimTrack)

 public:
  static CMemberRefStructAtom<CReference<CObject3D>> __Target;
  static CMemberStructAtom<uint32_t> __ChannelMask;
  static CMemberArrayStructAtom<CMRSKey> __KeyList;
  static CMemberArrayStructAtom<CMRSTangentInfo> __TangentInfoArray;
  static CMemberArrayStructAtom<CMRSKey> __TInList;
  static CMemberArrayStructAtom<CMRSKey> __TOutList;

  CAnimTrack();
  ~CAnimTrack() override;

  CObject3D* GetTarget() const;
  uint32_t GetChannelMask() const { return _channelMask; }
  const std::vector<CMRSKey>& GetKeyList() const { return _keyList; }
  const std::vector<CMRSTangentInfo>& GetTangentInfoArray() const { return _tangentInfoArray; }
  const std::vector<CMRSKey>& GetTInList() const { return _tInList; }
  const std::vector<CMRSKey>& GetTOutList() const { return _tOutList; }

  // Moves this track's keys into a current track of its layer. `newTrack` names a current track to
  // fill, or is null: a CAnimTrackMRS is then made in the layer for `object` (null: this track's
  // target) and returned through it. Current move/rotate/scale tracks of the layer for the same
  // target, other than `newTrack`, are erased first. Key i takes value, tangents and the nine
  // tangent modes of entry i (entries either side lacks are left out); the channel mask is copied.
  // Outside a layer nothing is made or moved. Every change joins the open undo step.
  virtual void TransferDataToNewTrack_AC_to_V2000(CAnimTrackMRS*& newTrack, CObject3D* object);
  // Readies a new track for `object`: its channel mask (all nine channels narrowed by the object),
  // its target, then `parent` as parent.
  virtual void SetupAdditionalInfo(CDataObject* parent, CObject3D* object);

  // Gives this track `source`'s key count in its four key arrays (defaults appended at the end, or
  // entries removed from that count on), then copies every key's value, tangents and nine tangent
  // modes. Undoable; the channel mask and target stay.
  void CopyKeysFrom(const CAnimTrack& source);

  // The deletion of the target erases the track (in a document): a track whose target is gone has
  // nothing left to convert.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  CReference<CObject3D> _target{this};
  uint32_t _channelMask = 0;
  std::vector<CMRSKey> _keyList;
  std::vector<CMRSTangentInfo> _tangentInfoArray;
  std::vector<CMRSKey> _tInList;
  std::vector<CMRSKey> _tOutList;
};
