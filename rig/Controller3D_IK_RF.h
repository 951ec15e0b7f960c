#pragma once

#include "scene/Controller3D.h"
#include "scene/MRSKey.h"

#include <map>
#include <utility>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CAnimTrackMRS;
class ObjectKeyDataElementBase;

// The base of the chain controllers (IK chain, reverse foot, look-at): converts key values between
// the controller's own key space, its parent space and the space of its chain root for copy, paste
// and mirroring, feeds the Mixer's merge and extract commands and takes part in the import of
// animation exchange files.
class CController3D_IK_RF : public CController3D {
  POM_DATA_OBJECT(CController3D_IK_RF)

 public:
  // Per (controller, merged key): the copied elements of each source layer with its opacity.
  using MixerElements = std::vector<std::pair<ObjectKeyDataElementBase*, float>>;
  using MixerElementMap = std::map<std::pair<CController3D_IK_RF*, unsigned>, MixerElements>;

  CController3D_IK_RF();
  ~CController3D_IK_RF() override;

  // ---- Key information ----
  // Target-related: the controller's key composed onto its useful local key (its value in the
  // parent space), and back.
  virtual CMRSKey ComputeKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(
      const CMRSKey& key) const;
  virtual CMRSKey DeduceKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(
      const CMRSKey& value) const;
  // Chain-related: the controller's transform relative to its chain root at key `keyIndex` of
  // `stack` (or at an interpolated frame), and back into the controller's key. False, leaving the
  // key untouched, without a chain root.
  bool ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(
      CMRSKey& key, CAnimStack* stack, unsigned keyIndex) override;
  bool DeduceKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(
      CMRSKey& key, CAnimStack* stack, unsigned keyIndex) override;
  virtual bool ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain_Interpol(
      CMRSKey& key, CAnimStack* stack, int frame);
  virtual bool DeduceKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain_Interpol(
      CMRSKey& key, CAnimStack* stack, int frame);

  // ---- Animation exchange import ----
  // Gives every object of functional group 0 without a track in `newTrack`'s stack a track there.
  // True.
  virtual bool POAN_CreateSetupFunctionalGroupTracksAndKeys(CAnimTrackBase* newTrack,
                                                            CAnimTrackBase* sourceTrack);
  // Records, in `newTrack` when it is a chain controller's track, which keys of the source track
  // held equal values per channel, so that the first solve restores the equalities.
  virtual void POAN_ImportNotification(CAnimTrackBase* newTrack, CObject3D* sourceObject,
                                       CAnimTrackBase* sourceTrack);
  virtual bool IsPOANImportPostHandled() const { return true; }

  // The tangent types of the editors plus the IK tangent (0x10).
  uint32_t GetAllowedTangentTypeMask() const override { return 0x3F; }

  // ---- Chain controllers' own operations ----
  virtual void InvalidateAll(CAnimStack* /*stack*/) {}
  // The offset from the chain's leaf to the controller's base; the identity here.
  virtual Mat4f GetLeafToControllerBaseOffset() const { return Mat4f(1.f); }
  // Mixer merge: appends (the controller's copied element at `key` of `stack`, the layer's
  // opacity) to the entry (this, mergedKey) of `elements`. The controller has a track in `stack`.
  virtual void ComputeObjectKeyDataElementBaseAndOpacity_MixerDialog(MixerElementMap& elements,
                                                                     CAnimStack* stack, int key,
                                                                     int mergedKey);
  // Mixer extract: re-expresses every key of `track` (in `newStack`) so that the controller keeps
  // the place it had over `stack`'s reference object.
  virtual void ComputeCorrectAnimTrackRenders_MixerDialog(const std::vector<CAnimTrackBase*>& tracks,
                                                          CAnimTrackMRS* track, CAnimStack* stack,
                                                          CAnimStack* newStack);
  // The merged element of the copied elements `elements` (weighted); nothing here.
  virtual void Mixer_ExtraInfo(const MixerElements& /*elements*/, ObjectKeyDataElementBase*& /*out*/) {}
  virtual void SimulateFKOnChainRoot_MixerDialog(CAnimStack* /*stack*/) {}
};
