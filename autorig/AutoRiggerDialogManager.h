#pragma once
// The auto-rigger's state while it is open: one object of this class under the scene holds the hot
// points placed so far, the meshes to rig, the character that receives the skeleton, the joint
// naming type and the numbers of spine joints, fingers and joints per finger. Its existence opens
// the auto-rigger dialog in the rigging context; erasing it closes the dialog and erases the hot
// points still placed. Every change is an undoable member write saved with the document.

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>

class CCharacter;
class CHotPoint;
class CMesh;

class CAutoRiggerDialogManager : public CDataObject {
  POM_DATA_OBJECT(CAutoRiggerDialogManager)

 public:
  static CMemberRefArrayStructAtom<CHotPoint> __HotPointArray;
  static CMemberRefArrayStructAtom<CMesh> __MeshToAutoRigArray;
  static CMemberRefStructAtom<CReference<CCharacter>> __CharacterToAutoRig;
  static CMemberStructAtom<uint32_t> __SkeletonType;
  static CMemberStructAtom<uint32_t> __SpineNumber;
  static CMemberStructAtom<uint32_t> __PhalanxNumber;
  static CMemberStructAtom<uint32_t> __FingerNumber;

  // "MeshWarningText" when a mesh of the state is deleted, "CharacterWarningText" for its character.
  enum : unsigned { CharacterWarningText = 955, MeshWarningText = 956 };

  // Skeleton type 0, three spine joints, three joints per finger, fingers "Auto" (1).
  CAutoRiggerDialogManager();
  ~CAutoRiggerDialogManager() override;

  // The first direct child of the dialog manager's current scene of this class, or null.
  static CAutoRiggerDialogManager* Get();

  const CReferenceArray<CHotPoint>& GetHotPointArray() const { return _hotPointArray; }
  const CReferenceArray<CMesh>& GetMeshToAutoRigArray() const { return _meshToAutoRigArray; }
  CCharacter* GetCharacterToAutoRig() const { return _characterToAutoRig.Get(); }
  uint32_t GetSkeletonType() const { return _skeletonType; }
  uint32_t GetSpineNumber() const { return _spineNumber; }
  uint32_t GetPhalanxNumber() const { return _phalanxNumber; }
  uint32_t GetFingerNumber() const { return _fingerNumber; }

  // Erases the hot points still placed (in array order) with the state, and has the dialog
  // manager look at the interface context's dialogs again, which closes the auto-rigger dialog.
  // Undone with the erasure.
  void Erase() override;
  // A deleted mesh of "MeshToAutoRigArray" or the deleted character posts its warning (with its
  // name between double quotes) and closes the auto-rigger; a deleted hot point changes nothing.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // Records the scene's interface context in the current undo step, so that the step's end, its
  // undo and its redo make the dialog manager open or close the auto-rigger dialog.
  void OnAfterConstruction() override;

  // Arriving in or leaving a scene (the opening, the closing, and their undo and redo) has the
  // dialog manager look at the interface context's dialogs again.
  void OnParentChanged(CDataObject* oldParent) override;

  // Records the scene's "InterfaceContextIndex" in the current undo step without changing it.
  static void TouchInterfaceContext(CDataObject* scene);

 private:
  CReferenceArray<CHotPoint> _hotPointArray;
  CReferenceArray<CMesh> _meshToAutoRigArray;
  CReference<CCharacter> _characterToAutoRig;
  uint32_t _skeletonType = 0;
  uint32_t _spineNumber = 3;
  uint32_t _phalanxNumber = 3;
  uint32_t _fingerNumber = 1;
};
