#pragma once
// The first-generation IK controllers of documents older than 19.3.1.0. Read so that such
// documents load; their upgrade builds a current IK controller in their place and erases them
// (documents at most -1.3.6.4 lose them with a warning: their IK keys cannot be read).

#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Controller3D.h"

#include <cstdint>

class CReverseFootController;

// A chain ("String", root first, end last) driven by one controller, with the chain's reference
// parents and the decoration axis.
class CIKController : public CController3D {
  POM_DATA_OBJECT(CIKController)

 public:
  static CMemberRefArrayStructAtom<CObject3D> __String;
  static CMemberRefArrayStructAtom<CObject3D> __Parents;
  static CMemberStructAtom<uint8_t> __DecoratorAxis;

  CIKController();
  ~CIKController() override;

  const CReferenceArray<CObject3D>& GetString() const { return _string; }
  uint8_t GetDecoratorAxis() const { return _decoratorAxis; }

  // Translation, rotation and the pole angle (0x23F): no scale.
  void UpdateAvailableTrackMask(uint32_t& mask) const override;
  // Builds a CControllerIK beside this controller on the same chain end points, with this
  // controller's name, decoration axis, local matrix and pose matrices, and moves this
  // controller's tracks to it. A controller whose "String" names no object has no chain to build:
  // it is passed over with a warning naming it (its animation is lost with it).
  void TransferToVKController_AC_to_V2000() override;

 private:
  CReferenceArray<CObject3D> _string;
  CReferenceArray<CObject3D> _parents;
  uint8_t _decoratorAxis = 0;
};

// One of the three IK controllers of a first-generation reverse-foot rig.
class CIKControllerForRF : public CIKController {
  POM_DATA_OBJECT(CIKControllerForRF)

 public:
  static CMemberRefStructAtom<CReference<CReverseFootController>> __ReverseFootController;
  static CMemberStructAtom<uint32_t> __Index;

  CIKControllerForRF();
  ~CIKControllerForRF() override;

 private:
  CReference<CReverseFootController> _reverseFootController;
  uint32_t _index = 0;
};
