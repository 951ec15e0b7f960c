// The object model's hot paths.
//
// - Writing a float member: a plain store, against a write through a member accessor on an object
//   outside any document (the accessor's own cost), in a document (undoable member written again
//   in a step that already holds its old value: the access dispatch and the step's lookup), and in
//   a document for a member that undo does not record (the accessor serializes and compares the
//   old and new values). The ratio of each to the plain store is the accessor's overhead.
// - The first write of an undoable member in a step, the path every edit takes: the step keeps
//   the member's old value. Measured in documents of 1,000 and 100,000 objects; the cost must not
//   depend on the document's size.
// - Atoms: finding an existing name, allocating a new one, and reading an atom's name.
// - Creating then erasing 1,000,000 small data objects: bare creation and destruction through the
//   class registration, and a document tree of 100 groups of 100 folders of 100 objects, built with
//   the undoable reparent (unique names, creation hooks) and erased group by group.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class CBenchDocument : public CDataObject {
  POM_DATA_OBJECT(CBenchDocument)
 public:
  CBenchDocument() { MakeDocumentRoot(); }
};

class CBenchNode : public CDataObject {
  POM_DATA_OBJECT(CBenchNode)
 public:
  static CMemberStructAtom<float> __Weight;
  static CMemberStructAtom<float> __DisplayWeight;
  float _weight = 0.f;
  float _displayWeight = 0.f;
};

}  // namespace

POM_DATA_OBJECT_CLASS(CBenchDocument, CDataObject, "Bench Document", CDataObjectRegBase::FlagNoUndo, "");
POM_DATA_OBJECT_CLASS(CBenchNode, CDataObject, "Bench Node", 0, "");
POM_MEMBER(CBenchNode, Weight, _weight, 0);
POM_MEMBER(CBenchNode, DisplayWeight, _displayWeight, CMemberAtomBase::FlagNoUndo);

namespace {

struct PlainNode {
  float weight = 0.f;
};

void BM_FloatWrite_PlainStore(benchmark::State& state) {
  PlainNode node;
  float value = 0.f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&node);
    node.weight = value;
    benchmark::ClobberMemory();
    value += 1.f;
  }
}
BENCHMARK(BM_FloatWrite_PlainStore);

// mode 0: outside any document; 1: in a document, undoable member written again in the step that
// already keeps its old value (the first write is BM_UndoableFirstWrite); 2: in a document, member
// with flag 0x10.
void BM_FloatWrite_Accessor(benchmark::State& state) {
  CDataObjectContentRegManager::FinalizeAll();
  CBenchDocument* document = CBenchDocument::Create_();
  CBenchNode* node = CBenchNode::Create_();
  // Attached as a reader attaches (no undo record), so that the step does not treat the node as
  // added in it, which would skip the recording.
  if (state.range(0) > 0) node->ChangeParent(document);
  const CMemberStructAtom<float>& member =
      state.range(0) == 2 ? CBenchNode::__DisplayWeight : CBenchNode::__Weight;
  float value = 0.f;
  for (auto _ : state) {
    CAccessor accessor(node, member);
    accessor.Value() = value;
    value += 1.f;
  }
  benchmark::DoNotOptimize(node->_weight);
  node->Destroy();
  document->Destroy();
}
BENCHMARK(BM_FloatWrite_Accessor)->Arg(0)->Arg(1)->Arg(2);

// One iteration is the first write of the member of one node in the open step. Each step writes
// every node of the document once, in document order (an edit of the whole selection); closing
// the step is not timed.
void BM_UndoableFirstWrite(benchmark::State& state) {
  CDataObjectContentRegManager::FinalizeAll();
  const size_t count = static_cast<size_t>(state.range(0));
  CBenchDocument* document = CBenchDocument::Create_();
  std::vector<CBenchNode*> nodes(count);
  for (CBenchNode*& node : nodes) {
    node = CBenchNode::Create_();
    node->ChangeParent(document);
  }
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  // A history at its limit, as in a long session: closing a step trims the oldest one, so the
  // writes reuse the memory of trimmed steps instead of measuring the heap's growth.
  CUndoRedoManager::SetUndoStackMaxSizeSource([]() -> uint32_t { return 1; });
  const CAtom stepName("Bench first write");
  // Two untimed steps over the whole document first, so that the pools hold the memory of the
  // closed step and the open one: the timing then sees no growth of the heap.
  for (int warmUp = 0; warmUp < 2; ++warmUp) {
    for (CBenchNode* node : nodes) SetMemberValue(node, CBenchNode::__Weight, float(-1 - warmUp));
    manager->FinalizeAction(stepName, 0);
  }
  size_t next = 0;
  float value = 1.f;
  for (auto _ : state) {
    SetMemberValue(nodes[next], CBenchNode::__Weight, value);
    if (++next == count) {
      state.PauseTiming();
      manager->FinalizeAction(stepName, 0);
      next = 0;
      value += 1.f;
      state.ResumeTiming();
    }
  }
  manager->FinalizeAction(stepName, 0);
  CUndoRedoManager::SetUndoStackMaxSizeSource(nullptr);
  document->Destroy();
}
BENCHMARK(BM_UndoableFirstWrite)->Arg(1000)->Arg(100000)->Iterations(1000000);

// Finding a name that exists, as loading a file and a command's text parameter do.
void BM_Atom_FindExisting(benchmark::State& state) {
  std::vector<QString> names;
  for (int i = 0; i < 1000; ++i) names.push_back(QStringLiteral("BenchAtom_Existing_%1").arg(i));
  for (const QString& name : names) CAtom{name};
  size_t i = 0;
  for (auto _ : state) {
    CAtom atom(names[i]);
    benchmark::DoNotOptimize(atom);
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_Atom_FindExisting);

// Allocating names never seen (the table only grows: each run adds its names for good).
void BM_Atom_AllocateNew(benchmark::State& state) {
  static int run = 0;
  ++run;
  std::vector<QString> names;
  names.reserve(200000);
  for (int i = 0; i < 200000; ++i) names.push_back(QStringLiteral("BenchAtom_New_%1_%2").arg(run).arg(i));
  size_t i = 0;
  for (auto _ : state) {
    if (i == names.size()) {
      state.SkipWithError("ran out of fresh names");
      break;
    }
    CAtom atom(names[i++]);
    benchmark::DoNotOptimize(atom);
  }
}
BENCHMARK(BM_Atom_AllocateNew)->Iterations(200000);

void BM_Atom_GetName(benchmark::State& state) {
  std::vector<CAtom> atoms;
  for (int i = 0; i < 1000; ++i) atoms.emplace_back(QStringLiteral("BenchAtom_Existing_%1").arg(i));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(atoms[i].GetName().size());
    if (++i == atoms.size()) i = 0;
  }
}
BENCHMARK(BM_Atom_GetName);

constexpr int kObjects = 1000000;

void BM_CreateDestroy_Bare(benchmark::State& state) {
  CDataObjectContentRegManager::FinalizeAll();
  std::vector<CDataObject*> objects(kObjects);
  for (auto _ : state) {
    for (CDataObject*& object : objects) object = CBenchNode::Create_();
    for (CDataObject* object : objects) object->Destroy();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CreateDestroy_Bare)->Unit(benchmark::kMillisecond);

void BM_CreateErase_DocumentTree(benchmark::State& state) {
  CDataObjectContentRegManager::FinalizeAll();
  constexpr int kFanOut = 100;  // 100 groups of 100 folders of 100 objects
  std::vector<CAtom> names;
  for (int i = 0; i < kFanOut; ++i) names.emplace_back(QStringLiteral("Node%1").arg(i));
  auto insert = [&](CDataObject* object, int index, CDataObject* parent) {
    object->SetName(names[index]);
    object->SetParent(parent);
    return object;
  };
  for (auto _ : state) {
    CBenchDocument* document = CBenchDocument::Create_();
    for (int g = 0; g < kFanOut; ++g) {
      CDataObject* group = insert(CDummy::Create_(), g, document);
      for (int f = 0; f < kFanOut; ++f) {
        CDataObject* folder = insert(CDummy::Create_(), f, group);
        for (int i = 0; i < kFanOut; ++i) insert(CBenchNode::Create_(), i, folder);
      }
    }
    while (CDataObject* group = document->GetFirstChild()) group->Erase();
    document->Destroy();
  }
  state.SetItemsProcessed(state.iterations() * (kObjects + kObjects / kFanOut + kFanOut));
}
BENCHMARK(BM_CreateErase_DocumentTree)->Unit(benchmark::kMillisecond);

}  // namespace
