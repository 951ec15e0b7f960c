#pragma once

#include "objectmodel/Atom.h"
#include "objectmodel/Colors.h"
#include "objectmodel/DataObjectBase.h"
#include "objectmodel/RegistrationDeclare.h"

#include <QString>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class CChildNameIndex;
class CChunk;
class CFileObject;
class CRefTarget;
class CSerializerStaticBase;

// Tells which objects RemoveObjectsInHierarchy erases.
class CObjectPredicate {
 public:
  virtual ~CObjectPredicate() = default;
  virtual bool operator()(const CDataObject* object) const = 0;
};

// The children of a data object, in order, for range-for loops. Iteration stays valid when the
// current child is detached only if the loop moved on before (take the next child first).
class CDataObjectChildren {
 public:
  class iterator {
   public:
    explicit iterator(CDataObject* object) : _object(object) {}
    CDataObject* operator*() const { return _object; }
    iterator& operator++();
    bool operator!=(const iterator& other) const { return _object != other._object; }
    bool operator==(const iterator& other) const { return _object == other._object; }

   private:
    CDataObject* _object;
  };
  explicit CDataObjectChildren(CDataObject* first) : _first(first) {}
  iterator begin() const { return iterator(_first); }
  iterator end() const { return iterator(nullptr); }

 private:
  CDataObject* _first;
};

// The base class of every persistent and editable thing: a named node of a document tree (one
// parent, ordered children) whose members are registered and changed only through member
// accessors, which feed undo and change notification.
//
// Objects of registered classes are created through their class registration (C::Create_()) in
// pooled storage and destroyed only through Erase (undoable removal from a document) or Destroy
// (teardown). The destructor frees the object's own tables only: children are destroyed by Destroy.
//
// Data objects are changed by one thread at a time and take no lock.
class CDataObject : public CDataObjectBase {
 public:
  static constexpr bool IsSmartStructClass = false;
  static CDataObjectOrSmartStructRegAtom<CDataObject> _id;
  static CDataObjectContentReg* _dataObjectContentReg;
  static CDataObjectReg<CDataObject>* _dataObjectReg;
  static CObjectIcon _classIcon;
  static CDataObjectContentReg* DataObjectContentReg();
  static CDataObjectContentReg* DataObjectOrSmartStructReg() { return DataObjectContentReg(); }
  static CDataObjectRegBase* ClassReg();
  static CDataObject* Create_();

  // Member "Name" (flags 0).
  static CMemberStructAtom<CAtom> __Name;

  // Object flags.
  enum : uint32_t {
    // Added within the undo step still open (set and cleared by the undo manager): member changes
    // need no undo record.
    ObjectFlagAddedInOpenStep = 0x1,
    // Being destroyed (set by OnBeforeDestruction): accessors record nothing, Erase does nothing.
    ObjectFlagBeingDestroyed = 0x2,
    // Kept (with its subtree) out of the document when it is written.
    ObjectFlagNotStored = 0x10,
    // Document-root state, kept by the document root (CFileObject) on itself: its document is
    // being loaded (no recording, no change reports), and its changes are kept out of undo while it
    // is built or torn down.
    ObjectFlagDocumentLoading = 0x40000000,
    ObjectFlagUndoSuspended = 0x80000000,
  };

  // Named "Default name" through an accessor; outside any tree, empty masks.
  CDataObject();
  ~CDataObject() override;
  CDataObject(const CDataObject&) = delete;
  CDataObject& operator=(const CDataObject&) = delete;

  using CRefOwner::OnHierarchyChanged;

  // Class registration and layout of the object's class.
  virtual CDataObjectRegBase* DataObjectRegVirtual() const;
  CDataObjectContentReg* DataObjectContentRegVirtual() const override;

  // The document root (the CFileObject at the top of the document; a root points to itself), or
  // null while the object is in no document. Callers that use the result include FileObject.h.
  template <class F = CFileObject>
  F* GetFileRoot() const {
    return static_cast<F*>(_fileRoot);
  }
  CDataObject* GetFileRootObject() const { return _fileRoot; }
  // The scene that the document root holds (CFileObject::GetScene), or null outside any document.
  // Callers that use the result include FileObject.h.
  template <class F = CFileObject>
  auto GetScene() const {
    F* root = GetFileRoot<F>();
    return root ? root->GetScene() : nullptr;
  }
  bool IsInDocument() const { return _fileRoot != nullptr; }
  bool IsDocumentRoot() const { return _fileRoot == this; }
  // State of the object's document root: loading, undo suspended. False outside any document.
  bool IsDocumentLoading() const {
    return _fileRoot && (_fileRoot->_objectFlags & ObjectFlagDocumentLoading);
  }
  bool IsDocumentUndoSuspended() const {
    return _fileRoot && (_fileRoot->_objectFlags & ObjectFlagUndoSuspended);
  }

  // Rebinding of references that a class keeps outside its registered members.
  virtual void ReplaceRefsVirtual(const CDataObjectMap& map);

  // Array-member notifications, sent by array accessors: the object's own hook (OnAdd, ...), then
  // every dependant registered under `name`, in order of registration (OnDepAdd, ...).
  virtual void NotifyOnAdd(const CAtom& name, uint32_t index, uint32_t count);
  virtual void NotifyOnRemove(const CAtom& name, uint32_t index, uint32_t count);
  virtual void NotifyOnReorder(const CAtom& name, const std::vector<uint32_t>& order);
  virtual void NotifyOnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources);

  // Member `name` changed; `oldValue` holds its serialized value before the change, or is null.
  virtual void OnMemberChanged(const CAtom& name, CChunk* oldValue);
  // A stored member the class no longer has but whose stored type is known: by default its value is
  // skipped with `serializer`. `storedMember` is the (member name, stored type name) pair.
  virtual void ReadObsoleteMember(const std::pair<CAtom, CAtom>& storedMember,
                                  CSerializerStaticBase* serializer, CStream& stream);
  // Recomputes a computed member; nothing by default.
  virtual void UpdateMemberValue(const CMemberAtomBase& member);
  // Makes a computed member current: when it is stale and either not undone (flag 0x10) or marked
  // pending by the undo step, clears the pending bit and recomputes it; otherwise nothing.
  virtual void DoUpdateMemberValue(const CMemberAtomBase& member);
  // The object that stands for this one in HierarchyCompare; this object by default.
  virtual const CDataObject* GetVicariousCompare() const;
  // False exactly when `other`'s representative is a strict ancestor of this object's.
  virtual bool HierarchyCompare(const CDataObject* other) const;

  // Removes the object and its subtree from its document with undo record and notifications, then
  // destroys it. Nothing when the object is already being destroyed. The object must be in a
  // document.
  virtual void Erase();
  virtual CObjectIcon* GetIcon() const;
  // `name` made unique among the object's siblings: a trailing "_" with digits is cut off, and on
  // a collision "_" and the next free number (two digits at least, from 02) go before the
  // extension of the base ("Bone_02", "Hand_02.L"). A free name is returned unchanged. The result
  // never equals a sibling's name.
  virtual CAtom GenerateUniqueName(const CAtom& name) const;
  // GenerateUniqueName reads the siblings' names from an index the parent keeps, which follows
  // children added, removed and renamed through accessors. Whoever writes names or links children
  // another way (undo and redo restoring values, a document being read) calls this: every index is
  // then rebuilt from the children on its next use.
  static void InvalidateChildNameIndexes();
  // Tells the parent's index of names that the object's name was written.
  void OnNameWritten();
  virtual QString GetClassDisplayName() const;
  // Colour of the object in the copy-skin matching dialog.
  virtual RGBAi GetColorInSloughToTargetDialog() const;
  // Destroys the subtree without undo record or deletion notices (teardown).
  virtual void Destroy();
  // Class to save the object as in an animation exchange file; its own class by default.
  virtual CDataObjectRegBase* GetPOANSaveClassReg() const;
  virtual bool IsSelected() const;

  // Tree hooks; nothing by default (OnBeforeDestruction sets ObjectFlagBeingDestroyed).
  virtual void OnParentChanged(CDataObject* oldParent);
  virtual void OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent);
  virtual void OnAncestorModified(CDataObject* oldParent, CDataObject* newParent);
  virtual void OnAncestorChangedNotificationFromSnapshotCompress();
  virtual void OnHierarchyChanged();
  virtual void OnCreation();
  virtual void OnDeletion();
  virtual void OnAfterConstruction();
  virtual void OnBeforeDestruction();
  // `source` is the object this one was copied from.
  virtual void OnAfterCopy(const CDataObject* source);
  // Post-load step over a freshly read subtree: OnAfterConstruction, the children, the unsaved
  // computed members (UpdateUnsavedMemberValues), then OnFileLoaded.
  virtual void NotifyFileLoaded();

  // Array hooks of the object's own array members and of arrays it depends on; nothing by default.
  virtual void OnAdd(const CAtom& name, uint32_t index, uint32_t count);
  virtual void OnRemove(const CAtom& name, uint32_t index, uint32_t count);
  virtual void OnReorder(const CAtom& name, const std::vector<uint32_t>& order);
  virtual void OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources);
  virtual void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count);
  virtual void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count);
  virtual void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order);
  virtual void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources);

  virtual bool CanSelect() const;
  virtual bool CanDelete() const;
  // Interface text 930 with the object's name for %1.
  virtual QString GetCantDeleteMessage() const;
  virtual void InitParametersForOrientationPreservationInAnimationModeForFabrikSolve();
  virtual void ClearParametersUsedForOrientationPreservationInAnimationModeForFabrikSolve();
  // True for every 3D object class.
  virtual bool IsObject3D() const;
  // Called by undo for every restored member, the first for all members before the second; the
  // second reports MemberChange by default.
  virtual void OnUndoMemberChangeFirst(const CAtom& name, CChunk* oldValue);
  virtual void OnUndoMemberChange(const CAtom& name, CChunk* oldValue);
  // Document reader hooks: after the object is read and attached; after its children are read;
  // after the whole document is read. Undo step: after each member change it reports.
  virtual void OnObjectLoaded();
  virtual void OnChildrenLoaded();
  virtual void OnFileLoaded();
  virtual void OnMemberModified(const CAtom& name);

  // Naming and paths.
  // The current name ("Name" made current first).
  const CAtom& GetName() const;
  // Writes "Name" through an accessor; under a parent the name is made unique first.
  void SetName(const CAtom& name);
  // The names from the first level below the document root down to this object, joined by "/".
  QString GetFullName() const;

  // Class tests and queries.
  bool IsClassOf(const CDataObjectRegBase* registration) const;
  bool IsKindOf(const CDataObjectRegBase* registration) const;
  // The object or one of its ancestors is of that kind.
  bool HasAncestorOf(const CDataObjectRegBase* registration) const;
  // The first child, in order, of that kind, or null.
  CDataObject* GetChild(const CDataObjectRegBase* registration) const;
  // True when this object is `object` or an ancestor of it.
  bool IsAncestor(const CDataObject* object) const;
  // Appends to `result` the objects of `list` in the depth-first pre-order of this subtree.
  void GetHierarchyOrder(const std::vector<CDataObject*>& list, std::vector<CDataObject*>& result) const;
  // Empties `ancestors` and fills it with this object and all its ancestors.
  void GetAscendingHierarchy(std::set<CDataObject*>& ancestors);
  bool IsLastSelected() const;
  // Appends every descendant of class T (or derived), depth first, parents before children.
  template <class T>
  void GetChildrenOfKindRec(std::vector<T*>& result) const {
    for (CDataObject* child : GetChildren()) {
      if (child->IsKindOf(T::ClassReg())) result.push_back(static_cast<T*>(child));
      child->GetChildrenOfKindRec(result);
    }
  }
  // Less-than for sorted lists: names compared case-sensitively code unit by code unit, equal
  // names by address.
  struct DataObjectComp {
    bool operator()(const CDataObject* a, const CDataObject* b) const;
  };

  // The tree.
  CDataObject* GetParent() const { return _parent; }
  CDataObjectChildren GetChildren() const { return CDataObjectChildren(_firstChild); }
  CDataObject* GetFirstChild() const { return _firstChild; }
  CDataObject* GetLastChild() const { return _lastChild; }
  CDataObject* GetNextSibling() const { return _nextSibling; }
  CDataObject* GetPreviousSibling() const { return _previousSibling; }
  uint32_t GetChildCount() const { return _childCount; }
  bool HasChildren() const { return _firstChild != nullptr; }
  // The child at `index` (walks the list), or null past the end.
  CDataObject* GetChildAt(uint32_t index) const;
  // Position of `child` among the children, or -1.
  int64_t GetChildIndex(const CDataObject* child) const;

  // The undoable reparent: detaches and appends, notifies ancestors, hierarchy subscriptors and
  // undo, runs OnAfterConstruction and OnCreation on a first parent, makes names unique over the
  // moved subtree, then OnParentChanged and OnAncestorChanged. Nothing when the parent is the
  // current one, and when the new parent is the object itself or one of its descendants. The new
  // parent should belong to a document.
  void SetParent(CDataObject* newParent);
  // Reparent without undo record, subscriptors or name uniqueness (document reader, undo); refused
  // like SetParent.
  void ChangeParent(CDataObject* newParent);
  // ChangeParent that puts the object right after `previousSibling` among the new parent's children,
  // or first when it is null (undo puts objects back where they were). A `previousSibling` that is
  // not a child of the new parent leaves the object last.
  void ChangeParentAfter(CDataObject* newParent, CDataObject* previousSibling);
  // Relinks the children in the order of `children`, which must list every child exactly once
  // (undo restores the order its step began with). Nothing is recorded or notified.
  void SetChildOrder(const std::vector<CDataObject*>& children);
  // Sets the parent field alone; the parent's children are not touched.
  void SetParentWithoutAnyOtherChange(CDataObject* parent) { _parent = parent; }
  // From this object up to the top: each reference target hears NotifyHierarchyChanged(object) and
  // each object runs OnHierarchyChanged().
  void NotifyHierarchyChanged(CDataObject* object);
  // Subtree walks of SetParent, parents before children.
  void NotifyAncestorModified(CDataObject* oldParent, CDataObject* newParent);
  void NotifyAncestorChanged(CDataObject* oldParent, CDataObject* newParent);
  void NotifyAncestorChangedInSnapshotCompress();
  // Sets "LTM" of this object and of every 3D descendant to the bind-pose or build-pose matrix.
  void UpdateChildLTMAccordingToBindOrDefaultPoseRec();
  // The same for the subtree, then for every 3D ancestor walking up.
  void UpdateChildAndAncestorLTMAccordingToBindOrDefaultPose();

  // Deletion.
  // Reference owners of this object and each descendant hear OnPreRefDeleted, parents first.
  void NotifyPreDeletion();
  // Reference owners hear OnRefDeleted, parents before children; with `withHooks`, OnDeletion runs
  // for children before their parent and the document's hierarchy subscriptors hear of the removal.
  void NotifyDeletion(bool withHooks);
  void NotifyPreDeletionThenDeletion(bool withHooks);
  // Erases every object of the subtree for which `predicate` holds (an object with its subtree);
  // children are visited from the last to the first.
  void RemoveObjectsInHierarchy(const CObjectPredicate& predicate);
  template <class F>
  void RemoveObjectsInHierarchyIf(F&& predicate) {
    struct Adapter : CObjectPredicate {
      F& f;
      explicit Adapter(F& fn) : f(fn) {}
      bool operator()(const CDataObject* object) const override { return f(object); }
    } adapter(predicate);
    RemoveObjectsInHierarchy(adapter);
  }
  // ClearAllRefs on every descendant (children first), then on this object.
  void RecClearAllRefs();

  // Deep copy of the subtree under `newParent`: references into the copied subtree are rebound to
  // the copies, references outside it stay. Returns the copy of this object, or null when its class
  // is not copied.
  CDataObject* CopyHierarchy(CDataObject* newParent) const;

  // Array dependants: objects told of insertions, removals and reorders of an array member.
  void RegisterArrayDep(const CAtom& name, CDataObject* dependant);
  void UnregisterArrayDep(const CAtom& name, CDataObject* dependant);
  bool HasArrayDep(const CAtom& name, const CDataObject* dependant) const;

  // Member change reporting. MemberChange: nothing outside a document or while it loads;
  // otherwise OnMemberChanged, then the document's member and class subscriptors, then the
  // reference owners (OnRefValueChanged). MemberAccessed: the subscriptors' OnValueAccessed and
  // the reference owners' OnRefValueAccessed. MemberModified: OnMemberModified alone.
  void MemberChange(const CAtom& name, CChunk* oldValue);
  void MemberAccessed(const CAtom& name);
  void MemberModified(const CAtom& name);

  // Computed members.
  // Marks the member stale (once) and tells the undo manager.
  void InvalidateMember(const CMemberAtomBase& member);
  bool IsMemberInvalid(const CMemberAtomBase& member) const {
    return (_invalidMask & member.GetValidMask()) != 0;
  }
  bool IsInvalid() const { return _invalidMask != 0; }
  uint32_t GetInvalidMask() const { return _invalidMask; }
  void SetInvalidBits(uint32_t bits) { _invalidMask |= bits; }
  void ClearInvalidBits(uint32_t bits) { _invalidMask &= ~bits; }
  uint32_t GetPendingUpdateMask() const { return _pendingUpdateMask; }
  void SetPendingUpdateBits(uint32_t bits) { _pendingUpdateMask |= bits; }
  void ClearPendingUpdateBits(uint32_t bits) { _pendingUpdateMask &= ~bits; }

  // Object flags (see the enumeration).
  uint32_t GetObjectFlags() const { return _objectFlags; }
  void AddObjectFlags(uint32_t flags) { _objectFlags |= flags; }
  void RemoveObjectFlags(uint32_t flags) { _objectFlags &= ~flags; }

  // The object's reference target, or null when nothing ever referred to it.
  CRefTarget* GetRefTarget() const { return _refTarget; }
  // The reference target, built on first need.
  CRefTarget* GetOrBuildRefTarget();

 protected:
  // Makes this object the root of its own document (the document root's constructor calls it).
  void MakeDocumentRoot() { _fileRoot = this; }

 private:
  friend class CRefTarget;
  friend class CDataObjectChildren::iterator;

  struct CopyState;
  struct ArrayDependant {
    CAtom name;
    CDataObject* dependant;
  };

  bool CanTakeParent(const CDataObject* newParent) const;
  // Unlinks from the parent's children and clears the parent field (no notification).
  void Unlink();
  // Appends to `parent`'s children and sets the parent field (no notification).
  void LinkLast(CDataObject* parent);
  // Moves the object right after `previousSibling` (first when null) among its parent's children
  // (no notification).
  void MoveAfterSibling(CDataObject* previousSibling);
  // SetParent step 2: detach, attach, document root, hierarchy notices up the tree.
  void DetachAndAttach(CDataObject* newParent);
  // Erase step 6: detach with notices, OnParentChanged and NotifyAncestorChanged.
  void DetachWithNotices();
  void NotifyOnBeforeDestructionRec();
  void CopyRec(CDataObject* newParent, const CDataObject* copyRoot, CopyState& state) const;
  void WriteName(const CAtom& name);
  // The index of the children's names (DataObjectNaming.cpp): made or rebuilt when stale, told of
  // a child linked or unlinked, deleted with the object.
  CChildNameIndex& ChildNames() const;
  void NoteChildLinked(const CDataObject* child);
  void NoteChildUnlinked(const CDataObject* child);
  static void DeleteChildNameIndex(CChildNameIndex* index);

  // What a walk over siblings reads (name, its validity, the next sibling) comes first, together.
  CAtom _name;
  uint32_t _invalidMask = 0;
  CDataObject* _nextSibling = nullptr;
  CDataObject* _parent = nullptr;
  CDataObject* _fileRoot = nullptr;
  uint32_t _objectFlags = 0;
  uint32_t _pendingUpdateMask = 0;
  CDataObject* _firstChild = nullptr;
  CDataObject* _lastChild = nullptr;
  CDataObject* _previousSibling = nullptr;
  uint32_t _childCount = 0;
  // Rarely used: allocated with the first dependant.
  std::vector<ArrayDependant>* _arrayDependants = nullptr;
  CRefTarget* _refTarget = nullptr;
  // The children's names, made by the first GenerateUniqueName of a child (DataObjectNaming.cpp).
  mutable CChildNameIndex* _childNames = nullptr;
};

inline CDataObjectChildren::iterator& CDataObjectChildren::iterator::operator++() {
  _object = _object->_nextSibling;
  return *this;
}
