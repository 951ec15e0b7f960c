#pragma once
// The first- and second-generation reverse-foot controllers of older documents and their shoe
// locators. Documents older than 1.2.0.0 hold first-generation controllers (driven by three IK
// controllers); their upgrade turns each into a second-generation one, and documents older than
// 19.3.1.0 turn every second-generation controller into a current CControllerReverseFoot. After a
// load none of these remain. Their class names are part of the document format: their display
// names are shared with current classes.

#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Controller3D.h"

#include <QString>

#include <cstdint>

class CIKControllerForRF;
class CJoint;
class CReverseFootController;
class CReverseFootController2;
class CReverseFootTrackInfo;

// One of the seven shoe locators of an older reverse-foot controller.
class CReverseFootLocator : public CObject3D {
  POM_DATA_OBJECT(CReverseFootLocator)

 public:
  static CMemberStructAtom<uint32_t> __Type;
  static CMemberStructAtom<uint32_t> __Category;
  static CMemberStructAtom<uint32_t> __Index;
  static CMemberRefStructAtom<CReference<CReverseFootController>> __ReverseFootController;
  static CMemberRefStructAtom<CReference<CReverseFootController2>> __ReverseFootController2;

  CReverseFootLocator();
  ~CReverseFootLocator() override;

  uint32_t GetType() const { return _type; }
  uint32_t GetCategory() const { return _category; }
  uint32_t GetIndex() const { return _index; }

 private:
  uint32_t _type = 0;
  uint32_t _category = 0;
  uint32_t _index = 0;
  CReference<CReverseFootController> _reverseFootController;
  CReference<CReverseFootController2> _reverseFootController2;
};

// The first-generation reverse-foot controller: a leg of joints, seven shoe locators and the three
// IK controllers of the rig. Deleting anything it references removes it.
class CReverseFootController : public CObject3D {
  POM_DATA_OBJECT(CReverseFootController)

 public:
  static CMemberRefArrayStructAtom<CReverseFootLocator> __DummyLeg;
  static CMemberRefArrayStructAtom<CJoint> __LegSkeleton;
  static CMemberRefArrayStructAtom<CReverseFootLocator> __Shoe;
  static CMemberRefArrayStructAtom<CIKControllerForRF> __IKs;
  static CMemberStructAtom<uint8_t> __DecoratorAxis;
  static CMemberStructAtom<Vec4f> __RollAxisToes;
  static CMemberStructAtom<Vec4f> __RollAxisPlant;

  CReverseFootController();
  ~CReverseFootController() override;

  const CReferenceArray<CJoint>& GetLegSkeleton() const { return _legSkeleton; }
  const CReferenceArray<CReverseFootLocator>& GetShoe() const { return _shoe; }
  const CReferenceArray<CIKControllerForRF>& GetIKs() const { return _iks; }
  uint8_t GetDecoratorAxis() const { return _decoratorAxis; }
  const Vec4f& GetRollAxisToes() const { return _rollAxisToes; }
  const Vec4f& GetRollAxisPlant() const { return _rollAxisPlant; }

  // Documents older than 1.0.1.0 recompute the roll axes.
  void OnFileLoaded() override;
  // The roll axes from the sole toes, skeleton plant and skeleton ankle locators: the horizontal
  // axis across the ankle-to-plant direction, in the frames of the toes and of the plant. Left as
  // they are, with a warning naming the controller, when "Shoe" lacks those locators or the
  // ankle stands above the plant.
  void SetRollAxes();
  // A deleted watcher leaves the watchers; any other deleted object erases the controller.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // The object of the first "DummyLeg" entry goes with the controller.
  void OnBeforeDestruction() override;

 private:
  CReferenceArray<CReverseFootLocator> _dummyLeg{this};
  CReferenceArray<CJoint> _legSkeleton{this};
  CReferenceArray<CReverseFootLocator> _shoe{this};
  CReferenceArray<CIKControllerForRF> _iks{this};
  uint8_t _decoratorAxis = 0;
  Vec4f _rollAxisToes{0.f, 0.f, 0.f, 0.f};
  Vec4f _rollAxisPlant{0.f, 0.f, 0.f, 0.f};
};

// The second-generation reverse-foot controller: the leg's joints from the top down (the last two
// the ankle and the plant), the joint ancestors of the leg and seven shoe locators.
class CReverseFootController2 : public CController3D {
  POM_DATA_OBJECT(CReverseFootController2)

 public:
  static constexpr int ShoeCount = 7;
  static CMemberRefArrayStructAtom<CJoint> __Parents;
  static CMemberRefArrayStructAtom<CJoint> __LegSkeleton;
  static CMemberRefArrayStructAtom<CReverseFootLocator> __Shoe;
  static CMemberStructAtom<uint8_t> __DecoratorAxis;
  static CMemberStructAtom<Vec4f> __RollAxisToes;
  static CMemberStructAtom<Vec4f> __RollAxisPlant;

  CReverseFootController2();
  ~CReverseFootController2() override;

  const CReferenceArray<CJoint>& GetParents() const { return _parents; }
  const CReferenceArray<CJoint>& GetLegSkeleton() const { return _legSkeleton; }
  const CReferenceArray<CReverseFootLocator>& GetShoe() const { return _shoe; }
  const Vec4f& GetRollAxisToes() const { return _rollAxisToes; }
  const Vec4f& GetRollAxisPlant() const { return _rollAxisPlant; }
  uint32_t GetNbJoints() const { return _nbJoints; }

  // The shoe item name of `item` ("ShoeSoleHeel" ... "ShoeSkeletonAnkle"; "ShoeGroupFailedNaming"
  // past them).
  static QString ItemName(int item);
  // All thirteen channels.
  void UpdateAvailableTrackMask(uint32_t& mask) const override;
  // A deleted leg joint, parent joint or locator removes the controller.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnAfterConstruction() override;
  void OnAfterConstructionPublic();

  // Unless "Shoe" holds seven entries: the seven locators, chained under the controller, named
  // after it; then "Parents" from the joints above the first leg joint, nearest first.
  void CreateLocatorsAndReferenceParents();
  // Names the controller after the plant, makes its locators, stands it on the ground under the
  // ankle facing the plant and places the locators around it in the edited pose (and in the
  // reference poses when the character has a reference and a bind pose), computes "RollAxisPlant"
  // and sizes the info of its legacy track in the rig layer. False, with a warning naming the
  // controller and nothing placed, when the leg has fewer than two joints or the ankle stands
  // above the plant.
  bool Init();
  // Takes over `old`'s pose matrices, legacy tracks, names (its own and its locators') and
  // decoration axis, and the per-key values of its reverse-foot tracks.
  void TranslateFromOldRFC_AC_V000_to_V1210(CReverseFootController* old);
  // Copies `from`'s pose matrices into `to` and the keys of every legacy track of `from` (in a
  // layer below the character) into a legacy track of `to` in the same layer, made when missing.
  void CopyMatricesAndTracksFrom_AC_V000_to_V1210(CObject3D* from, CObject3D* to);
  // Fills the info of this controller's legacy track beside `oldInfo`'s track from `oldInfo` and
  // from the IK infos of `old`'s first three IK controllers in the same layer. Skipped with a
  // warning naming the controller when those are missing.
  void CopyTrackInfoFrom(CReverseFootTrackInfo* oldInfo, CReverseFootController* old);
  // Builds the current CControllerReverseFoot on the same leg with this controller's name, axis,
  // matrices and roll axes, and moves the tracks of the controller and its locators to it.
  void TransferToVKController_AC_to_V2000() override;

 private:
  CReferenceArray<CJoint> _parents{this};
  CReferenceArray<CJoint> _legSkeleton{this};
  CReferenceArray<CReverseFootLocator> _shoe{this};
  uint8_t _decoratorAxis = 0;
  Vec4f _rollAxisToes{0.f, 0.f, 0.f, 0.f};
  Vec4f _rollAxisPlant{0.f, 0.f, 0.f, 0.f};
  // Not stored: the leg's joint count and the indices of its last three joints.
  uint32_t _nbJoints = 4;
  uint32_t _kneeIndex = 1, _ankleIndex = 2, _plantIndex = 3;
};

// The set-up of a second-generation controller for the first-generation `old` (documents older
// than 1.2.0.0): the new controller takes the four leg joints ending at old's fourth leg joint,
// is initialised and takes over old's matrices, names and tracks. Null, with a warning naming old,
// when old's leg is too short or the new controller cannot be placed.
CReverseFootController2* TranslateFirstGenerationReverseFoot(CReverseFootController& old);
