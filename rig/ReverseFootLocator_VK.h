#pragma once

#include "objectmodel/Reference.h"
#include "scene/Object3D.h"

#include <cstdint>
#include <map>

class CCharacter;
class CControllerReverseFoot;
class CMirrorMatch;

// One of the seven locators of a reverse-foot controller: the four pivots of the sole (heel, left
// edge, right edge, toe tip), which the animator selects and moves, and three markers that sit on
// the skeleton (toe tip, ball, ankle), which can be picked but never selected. A sole pivot is drawn
// as a small T whose stub points toward the inside of the sole; every locator is picked as a disk
// facing the view. Created, named and kept by its controller ("Shoe"), which it names in
// "Controller".
class CReverseFootLocator_VK : public CObject3D {
  POM_DATA_OBJECT(CReverseFootLocator_VK)

 public:
  // "Type" values: the kind of mark.
  enum : uint32_t {
    TypeNone = 0,      // not drawn, not picked
    TypeSkeleton = 1,  // a skeleton marker: picked, never drawn
    TypeHeel = 2,      // bar along X, stub toward -Z
    TypeLeft = 3,      // bar along Z, stub toward +X
    TypeRight = 4,     // bar along Z, stub toward -X
    TypeToes = 5,      // bar along X, stub toward +Z
  };

  static CMemberStructAtom<uint32_t> __Type;
  static CMemberStructAtom<uint32_t> __Category;
  static CMemberStructAtom<uint32_t> __Index;
  static CMemberRefStructAtom<CReference<CControllerReverseFoot>> __Controller;

  CReverseFootLocator_VK();
  ~CReverseFootLocator_VK() override;

  uint32_t GetType() const { return _type; }
  uint32_t GetCategory() const { return _category; }
  // The locator's place in its controller's "Shoe" (0 to 6).
  uint32_t GetIndex() const { return _index; }
  CControllerReverseFoot* GetController() const;
  // Each through an accessor (undoable).
  void SetType(uint32_t type);
  void SetCategory(uint32_t category);
  void SetIndex(uint32_t index);
  void SetController(CControllerReverseFoot* controller);

  // A locator has its own track in every layer that animates its controller.
  bool IsCharacterController() const override { return true; }
  // Only the four sole pivots (Index below 4) can be selected.
  bool CanSelect() const override;
  // Always: the controller constrains its locators, yet their pivots stay editable.
  bool CanEditPivot() const override;
  // The size the marks and the pick disk are drawn at: the scene's "TargetRenderSize" x 0.25 (1 x
  // 0.25 outside a scene).
  float GetRenderSize() const;

  // Whether the locator is drawn and picked now: the rigging interface context, a transform mode
  // other than 3 and 5, and, when the editors show another context, a current layer whose track at
  // the controller's index targets this locator.
  bool IsShownInContext() const;
  // The T of a sole pivot, in the passes 0, 1 and 3; nothing for the skeleton markers.
  void Render() override;
  // A disk of radius GetRenderSize() facing the view, in the pick colour of `pickId` (incremented).
  void RenderPick(unsigned& pickId, const CElementPredicate* predicate) override;

  // Asked by the key-mirroring command: true when the controller has a symmetrical partner in
  // `character` under `match` (the controller's own mirroring then carries the foot), false when
  // the locator is to be matched by name as any object.
  bool SelfHandleSymetrical(const CCharacter& character, const CMirrorMatch& match) const;
  // A locator is paired through its controller (TryMatchPOAN): it is neither matched by itself nor
  // listed for matching.
  bool POAN_IsMatchable() const override { return false; }
  // The locator of the same index of the object `matches` associates with the controller; null
  // when the controller has no match or the match is not a reverse foot.
  CObject3D* TryMatchPOAN(const std::map<CObject3D*, CObject3D*>& matches) override;

 private:
  uint32_t _type = TypeNone;
  uint32_t _category = 0;
  uint32_t _index = 0;
  CReference<CControllerReverseFoot> _controller;
};
