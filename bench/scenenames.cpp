// Names of a character's controllers.
//
// - Importing a skeleton: N uniquely named joints put one after the other under one character of a
//   document, each with the undoable reparent, which makes its name unique among the character's
//   objects. Measured for 200 and 2,000 joints: with the character's name index the cost per joint
//   must not grow with the skeleton (2,000 within 12 times 200). BM_WalkEveryObjectPerName is the
//   same import that, in addition, walks every object of the character for each name, as a name
//   rule without an index does: it grows with the square of the skeleton (about 100 times).
// - Left/right counterparts: FindSymmetrical for each of 200 controllers, against mirroring each
//   name and looking the result up in a hash map of the controllers' names.
//
// At the end the program prints the cost of ten times the joints as the ratio of the medians of the
// repetitions.
#include "bench/support/MedianRatios.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"

#include <QHash>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Document {
  CFileObject* root = nullptr;
  CCharacter* character = nullptr;

  Document() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~Document() { root->Destroy(); }
};

// Joint i hangs under joint (i - 1) / 2, the first under the character: a skeleton of bounded depth.
void ImportSkeleton(CCharacter* character, const std::vector<CAtom>& names, bool walkPerName) {
  std::vector<CJoint*> joints;
  joints.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (walkPerName) {
      std::vector<CObject3D*> objects;
      character->GetChildrenOfKindRec(objects);
      bool clash = false;
      for (const CObject3D* object : objects) clash = clash || object->GetName() == names[i];
      benchmark::DoNotOptimize(clash);
    }
    CJoint* joint = CJoint::Create_();
    joint->SetName(names[i]);
    joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2]);
    joints.push_back(joint);
  }
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Import"), 0);
}

std::vector<CAtom> JointNames(int64_t count) {
  std::vector<CAtom> names;
  for (int64_t i = 0; i < count; ++i) names.emplace_back(QStringLiteral("Joint%1").arg(i));
  return names;
}

void RunImport(benchmark::State& state, bool walkPerName) {
  const std::vector<CAtom> names = JointNames(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* document = new Document;
    state.ResumeTiming();
    ImportSkeleton(document->character, names, walkPerName);
    state.PauseTiming();
    if (document->character->GetControllers().GetCount() != names.size()) state.SkipWithError("joints lost");
    delete document;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImportSkeleton(benchmark::State& state) {
  RunImport(state, false);
}
BENCHMARK(BM_ImportSkeleton)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WalkEveryObjectPerName(benchmark::State& state) {
  RunImport(state, true);
}
BENCHMARK(BM_WalkEveryObjectPerName)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

CMirrorMatch DefaultMirrorMatch() {
  return CMirrorPreferences::BuildMirrorMatch(
      CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
      CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
      CMirrorPreferences::DefaultPrefixListUpDown);
}

// 200 controllers: 100 left and right pairs.
std::vector<CJoint*> MakePairs(CCharacter* character) {
  std::vector<CJoint*> joints;
  for (int i = 0; i < 100; ++i)
    for (const char* side : {"Left", "Right"}) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("%1Finger%2").arg(QLatin1String(side)).arg(i)));
      joint->SetParent(character);
      joints.push_back(joint);
    }
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Pairs"), 0);
  return joints;
}

void BM_FindSymmetrical(benchmark::State& state) {
  Document document;
  const std::vector<CJoint*> joints = MakePairs(document.character);
  const CMirrorMatch match = DefaultMirrorMatch();
  for (auto _ : state)
    for (const CJoint* joint : joints)
      benchmark::DoNotOptimize(document.character->FindSymmetrical(joint, match));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(joints.size()));
}
BENCHMARK(BM_FindSymmetrical);

void BM_MirroredNameInHashMap(benchmark::State& state) {
  Document document;
  const std::vector<CJoint*> joints = MakePairs(document.character);
  const CMirrorMatch match = DefaultMirrorMatch();
  QHash<QString, CJoint*> byName;
  for (CJoint* joint : joints) byName.insert(joint->GetName().GetName(), joint);
  for (auto _ : state)
    for (const CJoint* joint : joints) {
      QString name = joint->GetName().GetName();
      CJoint* found = match.GetSymmetricalName(name, nullptr) ? byName.value(name) : nullptr;
      benchmark::DoNotOptimize(found);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(joints.size()));
}
BENCHMARK(BM_MirroredNameInHashMap);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"import, ten times the joints", "BM_ImportSkeleton/2000", "BM_ImportSkeleton/200"},
       {"import walking every object per name, ten times the joints", "BM_WalkEveryObjectPerName/2000",
        "BM_WalkEveryObjectPerName/200"}});
}
