#pragma once

#include "animation/KeyMRS.h"
#include "objectmodel/Reference.h"
#include "rig/IKBaseRefInfo.h"

#include <cstdint>
#include <vector>

class CControllerIK;

// The key of an IK track: the controller's own move/rotate/scale value plus what the chain solver
// needs to rebuild the chain at that key: one reference record per chain object ("RefArray", root
// first), the pole angle, the pole angle the records were taken at, the lock flag and the
// controller's transform relative to the chain end, used while the controller is drawn.
class CKeyIK : public CKeyMRS {
  POM_SMART_STRUCT(CKeyIK)

 public:
  // "Flags" bits.
  enum : uint32_t {
    FlagLocked = 0x1,
    // One-shot request to keep the end object's own rotation at the next solve.
    FlagKeepEndRotation = 0x1000,
  };

  static CMemberArrayStructAtom<IKBaseRefInfo> __RefArray;
  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<float> __PoleAngle;
  static CMemberStructAtom<float> __RefPoleAngle;
  static CMemberStructAtom<CMRSKey> __RenderKey;
  static CMemberRefStructAtom<CReference<CControllerIK>> __TargetControllerIK;

  CKeyIK();
  // Copies the id, the move/rotate/scale value and the IK part, and re-targets
  // "TargetControllerIK"; the space and track references stay empty, as CKeyMRS's copy leaves them.
  CKeyIK(const CKeyIK& other);
  CKeyIK& operator=(const CKeyIK& other);
  ~CKeyIK() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  // The render key while the target controller computes its drawn transform, else the key's value.
  const CMRSKey& GetMRS() const override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // Channel 9 (pole angle): writes or reads "PoleAngle" and answers true; other channels: false,
  // nothing written.
  virtual bool SetAngle(unsigned channel, float value);
  virtual bool GetAngle(unsigned channel, float& value) const;
  // Grows "RefArray" to the chain's length and fills the first chain-length records with the chain
  // objects' rig local keys. Needs "TargetControllerIK".
  virtual void SetRefArrayDefaultValues();
  // Fills record i from keys[i] (at most the chain's length), first the defaults when the array is
  // shorter than `keys`.
  virtual void SetRefArrayCurrentValues(const std::vector<CMRSKey>& keys);

  CControllerIK* GetTargetControllerIK() const;
  void SetTargetControllerIK(CControllerIK* controller);

  bool IsLocked() const { return (Flags & FlagLocked) != 0; }

  std::vector<IKBaseRefInfo> RefArray;
  uint32_t Flags = 0;
  float PoleAngle = 0.f;
  float RefPoleAngle = 0.f;
  CMRSKey RenderKey;

 private:
  CReference<CControllerIK> _targetControllerIK;
};
