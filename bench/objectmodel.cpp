// The object model's hot paths.
//
// - Writing a float member: a plain store, against a write through a member accessor on an object
//   outside any document (the accessor's own cost), in a document (undoable member: the access
//   dispatch and the undo hook), and in a document for a member that undo does not record (the
//   accessor serializes and compares the old and new values). The ratio of each to the plain store
//   is the accessor's overhead.
// - Creating then erasing 1,000,000 small data objects: bare creation and destruction through the
//   class registration, and a document tree of 100 groups of 100 folders of 100 objects, built with
//   the undoable reparent (unique names, creation hooks) and erased group by group.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"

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

// mode 0: outside any document; 1: in a document, undoable member; 2: in a document, member with
// flag 0x10.
void BM_FloatWrite_Accessor(benchmark::State& state) {
  CDataObjectContentRegManager::FinalizeAll();
  CBenchDocument* document = CBenchDocument::Create_();
  CBenchNode* node = CBenchNode::Create_();
  if (state.range(0) > 0) node->SetParent(document);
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
