#pragma once

#include "animation/AnimTrackMRS.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CObject3D;

// The base of the chain controllers' tracks: restricts what a key paste writes, converts pasted
// values into the controller's key space, and after an animation exchange import restores the
// equalities between key values that the imported file had.
class CAnimTrackController3D_IK_RF : public CAnimTrackMRS {
  POM_DATA_OBJECT(CAnimTrackController3D_IK_RF)

 public:
  // Per channel index, the lists of key indices whose values were equal in an imported file.
  using EqualValueGroups = std::map<uint32_t, std::set<std::vector<uint32_t>>>;

  CAnimTrackController3D_IK_RF();
  ~CAnimTrackController3D_IK_RF() override;

  // Pastes `element` onto key `key` with `channelMask` narrowed to the angle channels for the chain
  // copies (kinds 2, 4, 5 and 6), the value taken as a parent-space value.
  void PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element, unsigned channelMask,
                         unsigned kind) override;
  // A missing element pastes the identity; with `deduce` the value is first converted from the
  // controller's parent space into its key space.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool deduce) override;

  // The angle channel values of key `key`, from channel 9 on; nothing here.
  virtual void GetAnglesValues(int /*key*/, std::vector<float>& /*values*/) const {}
  // Writes angle channel `channel` of key `key`; nothing here.
  virtual bool SetAngleValue(unsigned /*channel*/, int /*key*/, float /*value*/) { return false; }

  // Resets to the bind value every key with a non-zero flag in `keyFlags` of `object`'s track in
  // `tracks` (found at the object's controller index).
  void ResetConcernedObject(const CObject3D& object, const std::vector<CAnimTrackBase*>& tracks,
                            unsigned unused, const std::vector<unsigned char>& keyFlags);
  // Gives the keys of each recorded equal-value group their mean value, then forgets the groups.
  // Nothing when none is recorded.
  void HandlePOANImportIfNeeded();

  const EqualValueGroups& GetPOANEqualValueGroups() const { return _poanEqualValueGroups; }
  void SetPOANEqualValueGroups(EqualValueGroups groups) { _poanEqualValueGroups = std::move(groups); }

 private:
  // Not stored, not undone: lives from an import to the first solve of its keys.
  EqualValueGroups _poanEqualValueGroups;
};
