#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CAnimSelection;
class QStringList;
class CAnimStackSelection;
class CAnimTrackSelection;
class CMesh;
class CScene;
class CSelection;

// The selection registry of one scene: a run-time child of the scene (never written to files, its
// changes never undone) that keeps weak references to every selection of the scene, so that tools
// list, count and clear them without walking the scene. It hands out the running order numbers of
// object selections and of selected elements, tells which selection was made last, and posts
// "Selection Changed".
//
// The selection itself lives in the scene: CSelection objects under the selected objects (and
// bound to a mesh's vertex array for vertices), CAnimSelection under selected animations, and the
// key selections of the animation editors, which register themselves here.
//
// No lock: used by the thread running the current action and by the GUI thread's painting.
class CSelectionManager : public CDataObject {
  POM_DATA_OBJECT(CSelectionManager)

 public:
  // The notification posted when the selection changed.
  static const CAtom SelectionChangedNotifier;

  // Order counters (flags 0x1D: no modification, not stored, computed, not undone): the next order
  // number, recomputed from the registered selections after an invalidation, stepped by each
  // selection made in between.
  static CMemberStructAtom<uint32_t> ___maxIndex;
  static CMemberStructAtom<uint32_t> ___maxElementIndex;

  // Named "SelectionManager"; both counters at 1.
  CSelectionManager();
  ~CSelectionManager() override;

  // The manager of `scene`: its first child of this class, made and attached when it has none.
  // `scene` must not be null.
  static CSelectionManager* Get(CScene* scene);
  // The same for the scene object a document root holds (CFileObject::GetScene), reached through a
  // document or a command parameter rather than as a CScene.
  static CSelectionManager* GetOfDocumentScene(CDataObject* scene);
  // Appends the names of the animations selected in `scene` (a document root's scene object, may
  // be null), in selection order: the parents of its animation selections. Makes no manager: none
  // when `scene` has none.
  static void GetSelectedAnimationNames(const CDataObject* scene, QStringList& names);

  // Registration of the selection objects (each registers itself when it is attached).
  // A selection enters the selection list once; the counters are recomputed and "Selection
  // Changed" is posted.
  void RegisterSelection(CSelection* selection);
  // The key selection of an animation stack (a CAnimStackSelection); replaces the previous one.
  void RegisterStackSelection(CAnimStackSelection* stackSelection);
  // A key selection of an animation track (a CAnimTrackSelection).
  void RegisterTrackSelection(CAnimTrackSelection* trackSelection);
  void RegisterAnimSelection(CAnimSelection* animSelection);

  // Highest order number of the object selections (of the selected elements), 0 when there is none.
  uint32_t GetMaxIndex();
  uint32_t GetMaxElementIndex();
  // The object (element) selection holding the highest order number, the first registered of equal
  // ones; null when none holds a number above 0.
  CSelection* GetLastSelection();
  CSelection* GetLastElementSelection();
  // Appends, in registration order, the selections whose target member is exactly `member` (null:
  // the object selections). `selections` is not cleared first.
  void GetSelectionList(std::vector<CSelection*>& selections, const CMemberAtomBase* member) const;

  // Order counter steps of the selections: answer the stored counter and store it plus one. The
  // counters are stepped in place, neither recomputed first nor written through an accessor: a step
  // is no undo record and sends no change report.
  uint32_t TakeObjectIndex() { return _maxIndex++; }
  uint32_t TakeElementIndex() { return _maxElementIndex++; }

  // Erasing families (undoable erasures of the selection objects).
  // Every object selection.
  void DeselectAllControllers();
  // Every element selection.
  void DeselectAllGeometry();
  // Every element selection made by the skin-copy tools ("ForCopySkin"), or every other one.
  void DeselectAll_ForCopySkin_Geometry();
  void DeselectAll_NotForCopySkin_Geometry();
  // The skin-copy element selections, unless an ordinary element selection exists.
  void DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection();
  // Clears the key flags of every track selection (through accessors); they stay registered.
  void DeselectAllTracks();
  // Erases every animation selection.
  void DeselectAllAnims();

  // Appends the positions of the selected keys of the stack selection, in increasing order; without
  // a stack selection, the single position 0.
  void GetSelectedKeys(std::vector<uint32_t>& keys) const;
  // Appends the meshes whose selection the views must draw again (the parents of selections that
  // are meshes with bit 0 of "Flags" set, once per selection); true when a skin-copy selection
  // exists and `meshes` is not empty.
  bool ComputeMeshesToRedraw(std::vector<CMesh*>& meshes);
  // Erases the selected objects of the subtree of `object` (a selected object with its subtree).
  void RemoveSelectedDescendants(CDataObject* object);

  size_t GetSelectionCount() const { return _selections.GetCount(); }
  size_t GetTrackSelectionCount() const { return _trackSelections.GetCount(); }
  size_t GetAnimSelectionCount() const { return _animSelections.GetCount(); }
  // The animation selections, in registration order.
  const CReferenceArray<CAnimSelection>& GetAnimSelections() const { return _animSelections; }
  // The registered key selection of a layer, or null.
  CAnimStackSelection* GetStackSelection() const;
  // The registered key selections of tracks, in registration order.
  const CReferenceArray<CAnimTrackSelection>& GetTrackSelections() const { return _trackSelections; }

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;

 private:
  // The registered selections, from the last to the first, that `erase` selects are erased.
  template <class Predicate>
  void EraseSelections(Predicate erase);
  void InvalidateCounters();

  uint32_t _maxIndex = 1;
  uint32_t _maxElementIndex = 1;
  CReferenceArray<CSelection> _selections{this};
  CReference<CAnimStackSelection> _stackSelection{this};
  CReferenceArray<CAnimTrackSelection> _trackSelections{this};
  CReferenceArray<CAnimSelection> _animSelections{this};
  // Set when the counters are recomputed.
  CSelection* _lastSelection = nullptr;
  CSelection* _lastElementSelection = nullptr;
};
