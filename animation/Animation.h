#pragma once

#include "animation/CurveboardInfo.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/TimeBarInfo.h"

#include <cstdint>
#include <map>
#include <vector>

class CAnimStack;
class CAnimStackSpaceSwitching;
class CMRSKey;
class CObject3D;
struct Transform;

// One animation of a character: its layers (stacks) in a ranked list, entry 0 the top layer, the
// layer being edited and the selected layers. While the timeline is not unified it keeps its own
// current frame and time-bar range; it also keeps the curve editor's value range.
class CAnimation : public CDataObject {
  POM_DATA_OBJECT(CAnimation)

 public:
  static CMemberRefArrayStructAtom<CAnimStack> __StackList;
  static CMemberRefStructAtom<CReference<CAnimStack>> __CurrentStack;
  static CMemberRefArrayStructAtom<CAnimStack> __SelectedStackList;
  static CMemberStructAtom<int32_t> __CurrentTime;
  static CMemberStructAtom<CTimeBarInfo> __TimeBarInfo;
  static CMemberStructAtom<CCurveboardInfo> __CurveboardInfo;

  CAnimation();
  ~CAnimation() override;

  const CReferenceArray<CAnimStack>& GetStackList() const { return _stackList; }
  CAnimStack* GetCurrentStack() const;
  const CReferenceArray<CAnimStack>& GetSelectedStackList() const { return _selectedStackList; }
  int32_t GetCurrentTime() const { return _currentTime; }
  const CTimeBarInfo& GetTimeBarInfo() const { return _timeBarInfo; }
  const CCurveboardInfo& GetCurveboardInfo() const { return _curveboardInfo; }

  // Appends the keyed layers (class exactly CAnimStack), in list order.
  void GetMRSStackList(std::vector<const CAnimStack*>& stacks) const;
  void GetMRSStackList(std::vector<CAnimStack*>& stacks) const;
  // Appends the legacy space-switching layers, in list order.
  void GetSpaceSwitchingStackList(std::vector<const CAnimStackSpaceSwitching*>& stacks) const;
  // Makes `stack` the layer being edited and the only selected one; the previous layer's key
  // selection is erased. Nothing when it already is the current layer.
  void SetCurrentStack(CAnimStack* stack);
  // Empties "SelectedStackList" through an accessor (the removal of every entry is reported).
  void ClearSelectedStackList();
  // Whether a keyed layer other than `excluded` has a time-array entry at `frame`.
  bool IsThereAMRSKeyAtThisFrameInAnotherMRSStack(const CAnimStack* excluded, int frame) const;
  // For every frame at which a keyed layer has a switch key (CAnimStack::IsASwitchKey with no
  // object, closing entries left out), appends those layers in list order, each once.
  void FillFramesOfSwitchKeysWithTheirAssociatedMRSStacks(
      std::map<unsigned, std::vector<const CAnimStack*>>& frames) const;
  // Marks every layer's "WarningFrameList" out of date (a layer's entries or keys changed).
  void InvalidateWarningFrameLists();

  // Retimes every layer from `oldRate` to `newRate` frames per second (both > 0): each entry takes
  // the nearest frame at the new rate; an entry landing on a frame another entry already holds is
  // removed with its keys. Layers that are not resampled, and layers of two entries starting at 0,
  // stay as they are. Every edit reaches the tracks and joins the open undo step.
  void Resample(int newRate, int oldRate);
  // Numbers every key of the animation from 0: layers in list order, tracks by controller index,
  // keys in order.
  void SetAllKeyId();
  // Tells every track of a mixer change; with `recordAllKeys` every key joins the undo step.
  void HandleGlobalIKFromMixerModification(bool recordAllKeys);
  void ForceFKOnTargets();
  // The character's space keys changed, and every layer hears that the list or times changed.
  void OnStackDeletedOrStackTimeArrayChanged();
  // Tells the character's cache of mixed transforms that the animation changed.
  void AnimHasChanged();

  // ---- Keys across spaces (t: the time of `stack`'s entry `keyIndex`) ----
  // First half of moving a key to another space: `space` (null: the object's space at t over the
  // animation's move/rotate/scale stacks) without a character leaves `out` unwritten; otherwise
  // `out` receives, with `full`, the object's global transform at the key, else the space's global
  // transform. Every space is read at t in its own character's current animation.
  static void PreConvertKeyToNewSpace(Transform& out, CObject3D* object, CAnimStack* stack, int keyIndex,
                                      bool full, CObject3D* space);
  // Second half: with `full`, `key` becomes the key relative to the object's useful key that puts
  // the object at `saved` under `newSpace` (null: identity space); otherwise the object's stored key
  // with only its translation offset carried from `saved`'s space into `newSpace`.
  static void PostConvertKeyToNewSpace(CMRSKey& key, const Transform& saved, CObject3D* object,
                                       CObject3D* newSpace, CAnimStack* stack, int keyIndex, bool full);
  // Re-expresses the object's key `keyIndex` of `stack` (a value stored in `oldSpace`, null: the
  // object's space at t) in `newSpace` (null: the object's parent) so that the object keeps its
  // global transform at t; in an additive stack only the translation offset is carried over.
  static void ConvertKeyToNewSpace(CMRSKey& key, CObject3D* target, CAnimStack* stack, int keyIndex,
                                   CObject3D* newSpace, CObject3D* oldSpace);

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnMemberModified(const CAtom& name) override;
  // Documents older than 20.2.6.9 get their layers recoloured, the bottom layer with the grey.
  void OnFileLoaded() override;

 private:
  // Tracks are put under the stacks one by one: the layer lists hear no hierarchy notices.
  CReferenceArray<CAnimStack> _stackList{this, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  CReference<CAnimStack> _currentStack{this, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  CReferenceArray<CAnimStack> _selectedStackList{this, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  int32_t _currentTime = 0;
  CTimeBarInfo _timeBarInfo;
  CCurveboardInfo _curveboardInfo;
};
