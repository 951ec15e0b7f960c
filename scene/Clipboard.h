#pragma once

// The application's clipboard of animation keys and skin weights: one instance for the process,
// never saved and separate from the system clipboard. Keys are copied from the selected
// controllers and pasted onto the selected controllers of the same or another character; weights
// are copied from the last selected vertex and pasted onto the selected vertices of skinned
// meshes. Records name the objects they came from; they hold no reference to them, so the
// contents survive document changes.
//
// The record types are declared here so that the object and track interfaces can name them;
// animation/ClipboardData.h defines the record. The operations read the dialog manager's current
// scene and stack and are defined with the animation editors (animeditors/KeyClipboard.cpp).
// GUI thread or action worker, inside the command that calls them.

#include "objectmodel/Atom.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class CAnimTrackBase;
class CObject3D;
template <class T>
class CReferenceArray;

// The order in which key copy, paste and mirror visit objects: objects that are not controllers
// (CController3D) first, controllers after them, each group by address.
struct RFCmpStruct {
  bool operator()(const CObject3D* a, const CObject3D* b) const;
};

class CClipboard {
 public:
  class ObjectKeyData;
  // The time gaps of the copied keys, in frames, one per copied key in key order: the distance to
  // the key just before it in the layer (10 for key 0). Empty when no key was selected: each
  // object then copies its value at the current frame.
  class KeyData {
   public:
    std::vector<uint32_t> gaps;
  };
  using WeightPair = std::pair<CAtom, float>;

  // The instance, created on first use with nothing copied.
  static CClipboard* Get();
  static CClipboard* GetOrNot() { return _Instance; }
  // Destroys the instance and forgets it.
  static void Release();

  CClipboard(const CClipboard&) = delete;
  CClipboard& operator=(const CClipboard&) = delete;

  // ---- Keys ----
  // Replaces the gaps and records by the selected keys of the current layer (or, without one, the
  // current local transforms) of the selected controllers, on the Transform window's channels.
  void CopyKeyData();
  // Pastes the records onto the selected keys of the selected controllers: by name when the
  // selected controllers carry the copied names one to one, else by visiting order (one record
  // goes onto every object).
  void PasteKeyData() const;
  // Inserts one new key per copied gap after the last selected key (the following keys shift by
  // the sum of the gaps), pastes the records onto them and moves the time bar to the first.
  void PasteKeyDataAfter() const;
  // Deletes every record with its elements.
  void DeleteKeyDataInternalPointers();

  // The selected controllers of `controllers` that have a track in `tracks` (indexed by controller
  // index), each replaced by the objects it stands for in a copy, into `out`.
  void GetObjectsToCopy(std::set<CObject3D*, RFCmpStruct>& out, const std::vector<CAnimTrackBase*>& tracks,
                        const CReferenceArray<CObject3D>& controllers) const;
  // Whether the objects to visit among `controllers` (in the current layer) pair one to one with
  // the records by name. `objects` receives the objects in visiting order and `indices` one entry
  // per record: the position in `objects` of the object carrying its name.
  bool ComputeSourceToTargetControllerIndicesIfNamesAreMatching(const CReferenceArray<CObject3D>& controllers,
                                                                std::vector<CObject3D*>& objects,
                                                                std::vector<unsigned>& indices) const;
  // Writes `record` onto `object` as its current local value, on the record's channels, through
  // the object's editable matrix of the current transform mode (nothing when it offers none).
  void PasteKey_NoCurrentStack(const ObjectKeyData& record, CObject3D* object) const;

  const KeyData& GetKeyData() const { return _keyData; }
  size_t GetRecordCount() const { return _records.size(); }
  // Record `index` (< GetRecordCount()).
  const ObjectKeyData& GetRecord(size_t index) const { return *_records[index]; }
  bool HasObjectKeyData() const { return !_records.empty(); }

  // ---- Weights ----
  // Replaces the weights by the influences of the last selected vertex of a skinned mesh (joint
  // name and weight, in stored order). Nothing changes when there is no such vertex.
  void CopyWeightData();
  // Writes the copied weights onto every selected vertex of each skinned mesh whose character has
  // every copied joint name; a mesh lacking one keeps its weights.
  void PasteWeightData() const;
  const std::vector<WeightPair>& GetWeights() const { return _weights; }

 private:
  CClipboard();
  ~CClipboard();

  KeyData _keyData;
  std::vector<std::unique_ptr<ObjectKeyData>> _records;
  std::vector<WeightPair> _weights;

  static CClipboard* _Instance;
};
