#pragma once

#include "animation/LayerMixReaders.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Controller3D.h"

#include <cstdint>
#include <vector>

class CAnimTrackBlendshape;
class CBlendshapeChannel;
class CBlendshapeInfoBlendshape;
class CMirrorMatch;

// A blendshape controller of a character, a child of the character's "__BlendshapeControllers"
// folder: it drives the shapes of one mesh ("Mesh", the mesh as a 3D object) through its channels
// (CBlendshapeChannel children, listed in display order in "BlendshapeChannelArray"). It is animated
// like any controller: per layer one CAnimTrackBlendshape whose keys hold a horizontal and a vertical
// value, each limited to the range the channels admit on its axis (GetAxisRange). Never made
// directly: its face and simple kinds are.
class CBlendshapeController : public CController3D, public BlendshapeAxisLimits {
  POM_DATA_OBJECT(CBlendshapeController)

 public:
  static CMemberRefArrayStructAtom<CBlendshapeChannel> __BlendshapeChannelArray;
  static CMemberStructAtom<bool> __Opened;
  static CMemberRefStructAtom<CReference<CObject3D>> __Mesh;
  static CMemberStructAtom<bool> __IsUp;

  CBlendshapeController();
  ~CBlendshapeController() override;

  const CReferenceArray<CBlendshapeChannel>& GetBlendshapeChannelArray() const {
    return _blendshapeChannelArray;
  }
  bool IsOpened() const { return _opened; }
  const CReference<CObject3D>& GetMesh() const { return _mesh; }
  bool IsUp() const { return _isUp; }

  // The range that key values on axis `index` (0 horizontal, 1 vertical) may take: starting from
  // [0, 0], a placement with a shape in a channel of that axis opens the upper bound to 1 (direction
  // up or right) or the lower bound to -1 (down or left). Placements without shape do not count.
  void GetAxisRange(unsigned index, float& lower, float& upper) const;
  // Every shape placement below the controller, depth first.
  std::vector<CBlendshapeInfoBlendshape*> GetBlendshapeInfos() const;
  // The controller's track in `stack` when it is a blendshape track, else null.
  CAnimTrackBlendshape* GetBlendshapeTrack(const CAnimStack* stack) const;

  enum class EPositionSide { Left, Right, Middle };
  // The side of the face the controller's name puts it on, as its position image shows it: the
  // left rules of `match` are tested first, then the right ones.
  EPositionSide GetPositionSide(const CMirrorMatch& match) const;
  // Whether the controller still needs a painted pick area before it can be driven; false here.
  virtual bool NeedsPickArea() const { return false; }

  // ---- BlendshapeAxisLimits ----
  float LimitAxisValue(unsigned axis, float value) const override;

  // ---- CObject3D ----
  // A deleted channel leaves "BlendshapeChannelArray"; the deletion of the driven mesh erases the
  // controller.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  RGBAi GetColorInSloughToTargetDialog() const override;
  bool CanDelete() const override { return true; }
  // A blendshape controller has no place in space: it takes no move, rotate or scale.
  bool CanBeTransformed() const override { return false; }
  bool POAN_IsMatchable() const override { return false; }
  // Keeps the two blendshape channels of `channelMask`.
  void UpdateAvailableTrackMask(uint32_t& channelMask) const override { channelMask &= 0x6000u; }
  CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack) override;
  // Without requested keys one element with the track's value at `frame`; otherwise one element per
  // flagged entry of `selection` but the last, each a copy of that key.
  void CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                            const std::vector<uint8_t>& selection, CAnimTrackBase* track, CAnimStack* stack,
                            int frame) override;
  // Fills the last entry of `infos` (kind 4) with the values of the keys `keyIndices` of `track`,
  // the horizontal value negated when `mirror` is set.
  void CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack* stack, CAnimTrackBase* track,
                         std::vector<Controller3DInfo>& controllerInfos,
                         const std::vector<unsigned>& keyIndices, const CMRSKey& parentReference,
                         const CMRSKey& inverseOwnReference, const CCharacter* character,
                         const CMirrorMatch& match, bool mirror) override;
  // Writes the values carried by `info` into keys `keyIndices` of `targetTrack` (this controller's),
  // on the axes of `channelMask`, limited by this controller.
  void ApplyMirrorSelectedKeysToSymmetricalObject(
      const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
      const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
      unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
      const CMRSKey& inverseTargetParentReference, CObject3D* source) override;
  // One mixed key per frame of `frames` (CLayerMixFn::ComputeMixedBlendshapeKey), into a
  // NodeMergeInfoBlendshape.
  void Mixer_ComputeRelativeMixedKeys(NodeMergeInfo*& info, const std::set<int>& frames,
                                      CAnimation* animation,
                                      const std::vector<const CAnimStack*>& stacks) override;
  // Creates the controller's track in `target` and writes the merged keys into it. Deletes `info`.
  bool Mixer_Merge(NodeMergeInfo* info, const std::set<int>& frames, CAnimStack* target) override;
  // Copies the integer and values of every key of `imported` into the key of the same index of
  // `track`, without limiting them. Keys `track` lacks are skipped.
  void POAN_ImportNotification(CAnimTrackBase* track, CObject3D* source, CAnimTrackBase* imported);

 private:
  CReferenceArray<CBlendshapeChannel> _blendshapeChannelArray;
  bool _opened = false;
  CReference<CObject3D> _mesh;
  bool _isUp = true;
};
