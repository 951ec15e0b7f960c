// Undo and redo of one large step.
//
// A document of N objects, each with one undoable float member; one action writes the member of
// every object, so its step holds N member changes.
// - UndoRedo: one undo and one redo of that step per iteration (each applies N member changes and
//   calls the undo hooks of every object).
// - CloseStep: one action (N first writes, each recording the old value) closed by FinalizeAction,
//   which notifies, compares and keeps N changes; the step is undone again outside the timing.
// - FirstWrites/InOrder, FirstWrites/Shuffled: the first undoable write of the member of every
//   object in one action, in creation order and in a fixed shuffled order, for 1,000 to 100,000
//   objects; the time per write should stay flat in both orders. The action is closed and undone
//   outside the timing.
// - SuspendedWrites/Shuffled: the same shuffled writes while the document records nothing, for
//   what reaching objects in that order costs without any history.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

class CUndoBenchNode : public CDataObject {
  POM_DATA_OBJECT(CUndoBenchNode)
 public:
  static CMemberStructAtom<float> __Weight;
  float _weight = 0.f;
};

}  // namespace

POM_DATA_OBJECT_CLASS(CUndoBenchNode, CDataObject, "Undo Bench Node", 0, "");
POM_MEMBER(CUndoBenchNode, Weight, _weight, 0);

namespace {

// A document of `count` nodes, attached as a document reader does (no undo record, no unique
// names: that is not what is measured).
CFileObject* MakeDocument(int count, std::vector<CUndoBenchNode*>& nodes) {
  CDataObjectContentRegManager::FinalizeAll();
  CFileObject* document = CFileObject::Create_();
  for (int i = 0; i < count; ++i) {
    CUndoBenchNode* node = CUndoBenchNode::Create_();
    node->ChangeParent(document);
    nodes.push_back(node);
  }
  return document;
}

void WriteAll(const std::vector<CUndoBenchNode*>& nodes, float value) {
  for (CUndoBenchNode* node : nodes) SetMemberValue(node, CUndoBenchNode::__Weight, value);
}

void BM_UndoRedo(benchmark::State& state) {
  std::vector<CUndoBenchNode*> nodes;
  CFileObject* document = MakeDocument(static_cast<int>(state.range(0)), nodes);
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  WriteAll(nodes, 1.f);
  manager->FinalizeAction(CAtom("Write all"), 0);
  for (auto _ : state) {
    manager->Undo(document);
    manager->Redo(document);
  }
  benchmark::DoNotOptimize(nodes.back()->_weight);
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
  document->Destroy();
}
BENCHMARK(BM_UndoRedo)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CloseStep(benchmark::State& state) {
  std::vector<CUndoBenchNode*> nodes;
  CFileObject* document = MakeDocument(static_cast<int>(state.range(0)), nodes);
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  for (auto _ : state) {
    WriteAll(nodes, 2.f);
    manager->FinalizeAction(CAtom("Write all"), 0);
    state.PauseTiming();
    manager->Undo(document);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  document->Destroy();
}
BENCHMARK(BM_CloseStep)->Arg(100000)->Unit(benchmark::kMillisecond);

void FirstWrites(benchmark::State& state, bool shuffled) {
  std::vector<CUndoBenchNode*> nodes;
  CFileObject* document = MakeDocument(static_cast<int>(state.range(0)), nodes);
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  // Every object gets its reference target in creation order first, as a document whose objects
  // were all edited once has them.
  WriteAll(nodes, 1.f);
  manager->FinalizeAction(CAtom("Write all"), 0);
  if (shuffled) std::shuffle(nodes.begin(), nodes.end(), std::mt19937(42));
  float value = 2.f;
  for (auto _ : state) {
    WriteAll(nodes, value);
    state.PauseTiming();
    manager->FinalizeAction(CAtom("Write all"), 0);
    manager->Undo(document);
    value += 1.f;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  document->Destroy();
}

void BM_FirstWrites_InOrder(benchmark::State& state) {
  FirstWrites(state, false);
}
void BM_FirstWrites_Shuffled(benchmark::State& state) {
  FirstWrites(state, true);
}
BENCHMARK(BM_FirstWrites_InOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
void BM_SuspendedWrites_Shuffled(benchmark::State& state) {
  std::vector<CUndoBenchNode*> nodes;
  CFileObject* document = MakeDocument(static_cast<int>(state.range(0)), nodes);
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  WriteAll(nodes, 1.f);
  manager->FinalizeAction(CAtom("Write all"), 0);
  std::shuffle(nodes.begin(), nodes.end(), std::mt19937(42));
  document->SetUndoSuspended(true);
  float value = 2.f;
  for (auto _ : state) {
    WriteAll(nodes, value);
    value += 1.f;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  document->SetUndoSuspended(false);
  document->Destroy();
}
BENCHMARK(BM_SuspendedWrites_Shuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstWrites_Shuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
