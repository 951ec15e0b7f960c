// Undo and redo: what one action leaves in the history, how undo and redo restore documents
// exactly (compared through their saved bytes), the saved and modified states, mouse drags and
// several documents.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

// A node with one member of each undo flag combination that matters here.
class CUndoProbe : public CDataObject {
  POM_DATA_OBJECT(CUndoProbe)

 public:
  static CMemberStructAtom<int> __Count;                        // 0
  static CMemberStructAtom<int> __Opened;                       // 0x05: view state, never stored
  static CMemberStructAtom<int> __Zoom;                         // 0x01: stored, not a modification
  static CMemberStructAtom<int> __Doubled;                      // 0x08: computed, undone
  static CMemberRefStructAtom<CReference<CDataObject>> __Link;  // 0

  int _count = 0;
  int _opened = 0;
  int _zoom = 0;
  int _doubled = 0;
  CReference<CDataObject> _link;
  // Undo hooks heard: "<member> <undo in progress>".
  std::vector<std::string> undoHooks;

  void UpdateMemberValue(const CMemberAtomBase& member) override {
    if (&member == &__Doubled) SetMemberValue(this, __Doubled, _count * 2);
  }
  void OnUndoMemberChange(const CAtom& name, CChunk* oldValue) override {
    undoHooks.push_back(name.GetName().toStdString() + " " +
                        (CUndoRedoManager::Get()->IsUndoInProgress() ? "during undo" : "outside undo"));
    CDataObject::OnUndoMemberChange(name, oldValue);
  }
};

POM_DATA_OBJECT_CLASS(CUndoProbe, CDataObject, "Undo Probe", 0, "");
POM_MEMBER(CUndoProbe, Count, _count, 0);
POM_MEMBER(CUndoProbe, Opened, _opened, 0x05);
POM_MEMBER(CUndoProbe, Zoom, _zoom, 0x01);
POM_MEMBER(CUndoProbe, Doubled, _doubled, 0x08);
POM_MEMBER(CUndoProbe, Link, _link, 0);

// Logs, into a shared list, each time it is told at the close of a step that its ancestors changed
// and each recomputation of its computed member.
class CAncestorProbe : public CDataObject {
  POM_DATA_OBJECT(CAncestorProbe)

 public:
  static CMemberStructAtom<int> __Level;  // 0x08: computed, undone
  static std::vector<std::string>* log;

  int _level = 0;

  void OnAncestorChangedNotificationFromSnapshotCompress() override {
    if (log) log->push_back("told " + GetName().GetName().toStdString());
  }
  void UpdateMemberValue(const CMemberAtomBase& member) override {
    if (&member != &__Level) return;
    if (log) log->push_back("level " + GetName().GetName().toStdString());
    const auto* parent = dynamic_cast<const CAncestorProbe*>(GetParent());
    SetMemberValue(this, __Level, parent ? parent->_level + 1 : 0);
  }
};

POM_DATA_OBJECT_CLASS(CAncestorProbe, CDataObject, "Ancestor Probe", 0, "");
POM_MEMBER(CAncestorProbe, Level, _level, 0x08);
std::vector<std::string>* CAncestorProbe::log = nullptr;

namespace {

CUndoRedoManager* Manager() {
  return CUndoRedoManager::Get();
}

uint32_t g_maxSize = CUndoRedoManager::DefaultUndoStackMaxSize;
uint32_t MaxSize() {
  return g_maxSize;
}

class UndoRedo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  void SetUp() override { _doc = NewDocument(); }
  void TearDown() override {
    for (CFileObject* document : _documents) document->Destroy();
    CUndoRedoManager::SetUndoStackMaxSizeSource(nullptr);
    g_maxSize = CUndoRedoManager::DefaultUndoStackMaxSize;
  }

  CFileObject* NewDocument() {
    _documents.push_back(persisttest::NewDocument());
    return _documents.back();
  }
  // Closes the action: true when a document kept a step.
  static bool Finalize(const char* name = "Edit", uint32_t flags = 0) {
    return Manager()->FinalizeAction(CAtom(name), flags);
  }
  QByteArray Bytes(CFileObject* document = nullptr) {
    return persisttest::SaveToBytes(document ? document : _doc, _folder + "state.pom");
  }
  // A new object of class C named `name` under `parent` (the document when null), recorded as
  // added in the open step.
  template <class C>
  C* Add(const char* name, CDataObject* parent = nullptr) {
    C* object = C::Create_();
    object->SetName(CAtom(name));
    object->SetParent(parent ? parent : _doc);
    return object;
  }
  // The same, while the document is being built: nothing is recorded.
  template <class C>
  C* Build(const char* name, CDataObject* parent = nullptr) {
    _doc->SetUndoSuspended(true);
    C* object = Add<C>(name, parent);
    _doc->SetUndoSuspended(false);
    return object;
  }
  static std::string ChildNames(const CDataObject* parent) {
    std::string names;
    for (const CDataObject* child : parent->GetChildren())
      names += (names.empty() ? "" : " ") + child->GetName().GetName().toStdString();
    return names;
  }
  CUndoRedoStack* Stack(CFileObject* document = nullptr) {
    return Manager()->GetStack(document ? document : _doc);
  }

  CFileObject* _doc = nullptr;
  std::vector<CFileObject*> _documents;
  QString _folder = pomtest::MakeTempFolder("undo");
};

// ---- what an action leaves ----

TEST_F(UndoRedo, WritingTheOldValueBackLeavesNoStep) {
  CPersistNode* node = Build<CPersistNode>("Node");
  CPersistNode* other = Build<CPersistNode>("Other");
  _doc->SetUndoSuspended(true);
  SetMemberValue(node, CPersistNode::__Label, QString::fromUtf8("Épaule"));
  SetMemberValue(node, CPersistNode::__Samples, std::vector<float>{1.f, 2.f});
  SetMemberValue(node, CPersistNode::__Target, other);
  _doc->SetUndoSuspended(false);

  struct Case {
    const char* member;
    std::function<void()> change;
    std::function<void()> restore;
  };
  const std::vector<Case> cases = {
      {"int", [&] { SetMemberValue(node, CPersistNode::__Count, 7); },
       [&] { SetMemberValue(node, CPersistNode::__Count, 0); }},
      {"text", [&] { SetMemberValue(node, CPersistNode::__Label, QStringLiteral("Hand")); },
       [&] { SetMemberValue(node, CPersistNode::__Label, QString::fromUtf8("Épaule")); }},
      {"array element",
       [&] {
         CArrayAccessor<float> samples(node, CPersistNode::__Samples);
         samples.Insert(1, 3);
       },
       [&] {
         CArrayAccessor<float> samples(node, CPersistNode::__Samples);
         samples.Remove(1, 3);
       }},
      {"reference", [&] { SetMemberValue(node, CPersistNode::__Target, nullptr); },
       [&] { SetMemberValue(node, CPersistNode::__Target, other); }},
      {"reference array",
       [&] {
         CRefArrayAccessor<CPersistNode> links(node, CPersistNode::__Links);
         links.Insert(0, other);
       },
       [&] {
         CRefArrayAccessor<CPersistNode> links(node, CPersistNode::__Links);
         links.Remove(other);
       }},
  };
  const QByteArray before = Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    c.change();
    c.restore();
    EXPECT_FALSE(Finalize());
    EXPECT_FALSE(Manager()->CanUndo(_doc));
    EXPECT_FALSE(Manager()->IsModified(_doc));
  }
  EXPECT_EQ(Bytes(), before);
  // A real change of the same members is kept.
  cases[1].change();
  EXPECT_TRUE(Finalize());
  EXPECT_TRUE(Manager()->CanUndo(_doc));
}

TEST_F(UndoRedo, ObjectsCreatedAndErasedInOneActionLeaveNoStep) {
  CPersistNode* keep = Build<CPersistNode>("Keep");
  // A single object; a subtree; an object written and moved before it goes.
  CPersistNode* single = Add<CPersistNode>("Single");
  single->Erase();
  EXPECT_FALSE(Finalize());

  CPersistNode* root = Add<CPersistNode>("Root");
  Add<CPersistNode>("Leaf", Add<CPersistNode>("Branch", root));
  root->Erase();
  EXPECT_FALSE(Finalize());

  CPersistNode* moved = Add<CPersistNode>("Moved");
  SetMemberValue(moved, CPersistNode::__Count, 4);
  moved->SetParent(keep);
  moved->Erase();
  EXPECT_FALSE(Finalize());
  EXPECT_FALSE(Manager()->CanUndo(_doc));
  EXPECT_EQ(ChildNames(_doc), "Keep");
}

TEST_F(UndoRedo, ErasedSubtreeComesBackWithItsMembersPlaceAndOutsideReferences) {
  CPersistNode* before = Build<CPersistNode>("Before");
  CPersistNode* arm = Build<CPersistNode>("Arm");
  CPersistNode* after = Build<CPersistNode>("After");
  CPersistNode* hand = Build<CPersistNode>("Hand", arm);
  CPersistNode* finger = Build<CPersistNode>("Finger", hand);
  CPersistNode* elbow = Build<CPersistNode>("Elbow", arm);
  CPersistNode* watcher = Build<CPersistNode>("Watcher");
  _doc->SetUndoSuspended(true);
  SetMemberValue(hand, CPersistNode::__Label, QString::fromUtf8("Händ"));
  SetMemberValue(finger, CPersistNode::__Target, elbow);  // inside the subtree
  SetMemberValue(watcher, CPersistNode::__Target, hand);  // from outside
  {
    CRefArrayAccessor<CPersistNode> links(watcher, CPersistNode::__Links);
    links.Insert(0, finger);
    links.Insert(1, after);
  }
  _doc->SetUndoSuspended(false);
  const QByteArray original = Bytes();

  arm->Erase();
  EXPECT_TRUE(Finalize("Delete"));
  EXPECT_EQ(watcher->target.Get(), nullptr);
  EXPECT_EQ(watcher->links[0], nullptr);
  EXPECT_EQ(ChildNames(_doc), "Before After Watcher");
  const QByteArray erased = Bytes();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Manager()->Undo(_doc);
    EXPECT_EQ(Bytes(), original);
    EXPECT_EQ(ChildNames(_doc), "Before Arm After Watcher");
    CDataObject* newArm = before->GetNextSibling();
    ASSERT_NE(newArm, nullptr);
    EXPECT_EQ(ChildNames(newArm), "Hand Elbow");
    CPersistNode* newHand = watcher->target.Get();
    ASSERT_NE(newHand, nullptr);
    EXPECT_EQ(newHand->GetParent(), newArm);
    EXPECT_EQ(newHand->label, QString::fromUtf8("Händ"));
    CPersistNode* newFinger = watcher->links[0];
    ASSERT_NE(newFinger, nullptr);
    EXPECT_EQ(newFinger->GetParent(), newHand);
    EXPECT_EQ(newFinger->target.Get(), newArm->GetLastChild());

    Manager()->Redo(_doc);
    EXPECT_EQ(Bytes(), erased);
    EXPECT_EQ(watcher->target.Get(), nullptr);
  }
}

// Undo puts objects back among their siblings where they were, and redo where the action left them.
TEST_F(UndoRedo, SiblingPositionsAreRestored) {
  struct Case {
    const char* name;
    std::function<void(CDataObject* parent, CDataObject* other)> edit;
    const char* edited;
  };
  auto child = [](CDataObject* parent, const char* name) {
    for (CDataObject* c : parent->GetChildren())
      if (c->GetName() == CAtom(name)) return c;
    return static_cast<CDataObject*>(nullptr);
  };
  const std::vector<Case> cases = {
      {"erase a middle child", [&](CDataObject* p, CDataObject*) { child(p, "B")->Erase(); }, "A C D"},
      {"erase the first child", [&](CDataObject* p, CDataObject*) { child(p, "A")->Erase(); }, "B C D"},
      {"erase two apart",
       [&](CDataObject* p, CDataObject*) {
         child(p, "A")->Erase();
         child(p, "C")->Erase();
       },
       "B D"},
      {"erase neighbours, later first",
       [&](CDataObject* p, CDataObject*) {
         child(p, "C")->Erase();
         child(p, "B")->Erase();
       },
       "A D"},
      {"move a child away", [&](CDataObject* p, CDataObject* o) { child(p, "B")->SetParent(o); }, "A C D"},
      {"move away and back (reorder to last)",
       [&](CDataObject* p, CDataObject* o) {
         CDataObject* b = child(p, "B");
         b->SetParent(o);
         b->SetParent(p);
       },
       "A C D B"},
      {"erase one, move its neighbour",
       [&](CDataObject* p, CDataObject* o) {
         child(p, "B")->Erase();
         child(p, "C")->SetParent(o);
       },
       "A D"},
      {"insert a new child, erase an old one",
       [&](CDataObject* p, CDataObject*) {
         CDataObject* added = CPersistNode::Create_();
         added->SetName(CAtom("N"));
         added->SetParent(p);
         child(p, "C")->Erase();
       },
       "A B D N"},
      {"move into a new child and back, erase the parent's sibling",
       [&](CDataObject* p, CDataObject* o) {
         CDataObject* added = CPersistNode::Create_();
         added->SetName(CAtom("N"));
         added->SetParent(p);
         CDataObject* b = child(p, "B");
         b->SetParent(added);
         b->SetParent(p);
         o->Erase();
       },
       "A C D N B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPersistNode* parent = Build<CPersistNode>("Parent");
    CPersistNode* other = Build<CPersistNode>("Other");
    for (const char* name : {"A", "B", "C", "D"}) Build<CPersistNode>(name, parent);
    c.edit(parent, other);
    ASSERT_TRUE(Finalize());
    EXPECT_EQ(ChildNames(parent), c.edited);
    Manager()->Undo(_doc);
    EXPECT_EQ(ChildNames(parent), "A B C D");
    Manager()->Redo(_doc);
    EXPECT_EQ(ChildNames(parent), c.edited);
    Manager()->Undo(_doc);
    EXPECT_EQ(ChildNames(parent), "A B C D");
    // Undo re-creates erased objects: `other` may be another object by now.
    _doc->SetUndoSuspended(true);
    while (CDataObject* top = _doc->GetFirstChild()) top->Erase();
    _doc->SetUndoSuspended(false);
  }
}

// An object changed and then erased in the same action comes back by undo with the values it had
// before the action, not those it had when it was erased.
TEST_F(UndoRedo, ObjectChangedThenErasedComesBackAsBeforeTheAction) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  CUndoProbe* target = Build<CUndoProbe>("Target");
  _doc->SetUndoSuspended(true);
  SetMemberValue(probe, CUndoProbe::__Count, 1);
  _doc->SetUndoSuspended(false);
  const QByteArray original = Bytes();

  SetMemberValue(probe, CUndoProbe::__Count, 2);
  SetMemberValue(probe, CUndoProbe::__Link, target);
  probe->SetName(CAtom("Renamed"));
  probe->Erase();
  ASSERT_TRUE(Finalize());
  Manager()->Undo(_doc);
  EXPECT_EQ(Bytes(), original);
  auto* back = static_cast<CUndoProbe*>(_doc->GetFirstChild());
  EXPECT_EQ(back->_count, 1);
  EXPECT_EQ(back->_link.Get(), nullptr);
  EXPECT_EQ(back->GetName(), CAtom("Probe"));
}

// A value kept by a step may name an object whose removal lies in an older step; trimming that
// older step must not free the target the value names.
TEST_F(UndoRedo, TrimmedStepsLeaveTheTargetsOfLaterStepsAlive) {
  CUndoRedoManager::SetUndoStackMaxSizeSource(&MaxSize);
  g_maxSize = 2;
  CUndoProbe* watcher = Build<CUndoProbe>("Watcher");
  CUndoProbe* gone = Build<CUndoProbe>("Gone");
  CUndoProbe* other = Build<CUndoProbe>("Other");
  _doc->SetUndoSuspended(true);
  SetMemberValue(watcher, CUndoProbe::__Link, gone);
  _doc->SetUndoSuspended(false);

  gone->Erase();
  ASSERT_TRUE(Finalize("Erase"));
  CRefTarget* goneTarget = watcher->_link.GetTarget();
  SetMemberValue(watcher, CUndoProbe::__Link, other);
  ASSERT_TRUE(Finalize("Relink"));
  SetMemberValue(watcher, CUndoProbe::__Count, 3);
  ASSERT_TRUE(Finalize("Count"));  // trims "Erase"
  ASSERT_EQ(Stack()->GetStepCount(), 2u);

  // New objects with targets take freed pool blocks first.
  std::vector<CUndoProbe*> churn;
  for (int i = 0; i < 64; ++i) churn.push_back(Build<CUndoProbe>("Churn"));
  for (CUndoProbe* object : churn) object->GetOrBuildRefTarget();

  Manager()->Undo(_doc);
  Manager()->Undo(_doc);
  EXPECT_EQ(watcher->_link.GetTarget(), goneTarget);
  EXPECT_EQ(watcher->_link.Get(), nullptr);
  for (CUndoProbe* object : churn) EXPECT_NE(object->GetRefTarget(), goneTarget);
  Manager()->Redo(_doc);
  EXPECT_EQ(watcher->_link.Get(), other);
}

TEST_F(UndoRedo, StaleComputedMemberIsRecordedAndRestored) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  _doc->SetUndoSuspended(true);
  SetMemberValue(probe, CUndoProbe::__Count, 2);
  SetMemberValue(probe, CUndoProbe::__Doubled, 4);
  _doc->SetUndoSuspended(false);

  SetMemberValue(probe, CUndoProbe::__Count, 5);
  probe->InvalidateMember(CUndoProbe::__Doubled);
  ASSERT_TRUE(Finalize());  // the step recomputes it and keeps its old value
  EXPECT_EQ(probe->_doubled, 10);
  EXPECT_FALSE(probe->IsMemberInvalid(CUndoProbe::__Doubled));
  EXPECT_EQ(Stack()->GetStep(0)->GetMemberChangeCount(), 2u);

  Manager()->Undo(_doc);
  EXPECT_EQ(probe->_count, 2);
  EXPECT_EQ(probe->_doubled, 4);
  Manager()->Redo(_doc);
  EXPECT_EQ(probe->_doubled, 10);
  EXPECT_NE(std::find(probe->undoHooks.begin(), probe->undoHooks.end(), "Doubled during undo"),
            probe->undoHooks.end());
  EXPECT_EQ(std::count_if(probe->undoHooks.begin(), probe->undoHooks.end(),
                          [](const std::string& hook) { return hook.find("outside") != std::string::npos; }),
            0);
}

TEST_F(UndoRedo, MemberRecomputedWithoutItsValueKeptIsRecomputedAfterUndoRedoAndUndoCurrent) {
  // The probe's doubled count follows from its count: written in place and left to the step to
  // recompute, it comes back with the count on either side of the step, and its recomputation
  // records nothing (no step opened, the history unchanged).
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  _doc->SetUndoSuspended(true);
  SetMemberValue(probe, CUndoProbe::__Count, 2);
  SetMemberValue(probe, CUndoProbe::__Doubled, 4);
  _doc->SetUndoSuspended(false);
  auto edit = [&](int count) {
    SetMemberValue(probe, CUndoProbe::__Count, count);
    probe->_doubled = count * 2;
    Stack()->GetOpenSnapshot()->AddRecomputedMember(probe, CUndoProbe::__Doubled);
    Stack()->GetOpenSnapshot()->AddRecomputedMember(probe, CUndoProbe::__Doubled);
  };
  edit(5);
  ASSERT_TRUE(Finalize());
  ASSERT_EQ(Stack()->GetStepCount(), 1u);
  EXPECT_EQ(Stack()->GetStep(0)->GetMemberChangeCount(), 1u);  // the count alone
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Manager()->Undo(_doc);
    EXPECT_EQ(probe->_count, 2);
    EXPECT_EQ(probe->_doubled, 4);
    EXPECT_EQ(Stack()->GetOpenSnapshot(), nullptr);
    EXPECT_FALSE(_doc->IsUndoSuspended());
    Manager()->Redo(_doc);
    EXPECT_EQ(probe->_count, 5);
    EXPECT_EQ(probe->_doubled, 10);
    EXPECT_EQ(Stack()->GetOpenSnapshot(), nullptr);
  }
  ASSERT_EQ(Stack()->GetStepCount(), 1u);
  EXPECT_TRUE(Manager()->CanUndo(_doc));

  // The open step undone: the count and the doubled count as they were, the step left empty.
  edit(7);
  Manager()->UndoCurrent(_doc);
  EXPECT_EQ(probe->_count, 5);
  EXPECT_EQ(probe->_doubled, 10);
  EXPECT_FALSE(Finalize());
  EXPECT_EQ(Stack()->GetStepCount(), 1u);
}

// A stale mark made while no step is open opens one: the step's close recomputes the member, and
// the member can be marked again afterwards (a lost mark would leave it stale for good).
TEST_F(UndoRedo, StaleMarkWithoutAnOpenStepIsRecomputedWhenTheStepCloses) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  SetMemberValue(probe, CUndoProbe::__Count, 3);
  ASSERT_TRUE(Finalize());
  for (int count : {3, 4}) {
    SCOPED_TRACE(count);
    probe->_count = count;  // written without a record: only the mark opens the step
    probe->InvalidateMember(CUndoProbe::__Doubled);
    Finalize("Recompute");
    EXPECT_EQ(probe->_doubled, 2 * count);
    EXPECT_FALSE(probe->IsMemberInvalid(CUndoProbe::__Doubled));
  }
}

// A chain added in one step: at the step's close each object is told once that its ancestors
// changed (not once per ancestor added with it), and stale computed members are recomputed parents
// first whatever the order in which they were marked.
TEST_F(UndoRedo, ChainAddedInOneStepIsToldOnceAndRecomputedParentsFirst) {
  std::vector<std::string> log;
  CAncestorProbe::log = &log;
  const std::vector<std::string> names = {"Root", "Spine", "Neck", "Head", "Top"};
  std::vector<CAncestorProbe*> chain;
  for (const std::string& name : names)
    chain.push_back(Add<CAncestorProbe>(name.c_str(), chain.empty() ? nullptr : chain.back()));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->InvalidateMember(CAncestorProbe::__Level);
  ASSERT_TRUE(Finalize("Import"));
  CAncestorProbe::log = nullptr;

  std::vector<std::string> told, levels;
  for (const std::string& entry : log)
    (entry.rfind("told ", 0) == 0 ? told : levels).push_back(entry.substr(entry.find(' ') + 1));
  EXPECT_EQ(told, names);
  EXPECT_EQ(levels, names);
  EXPECT_EQ(chain.back()->_level, static_cast<int>(names.size()) - 1);
}

// Recomputed by depth, and in the order they were marked within one depth.
TEST_F(UndoRedo, StaleMembersAreRecomputedByDepthThenInMarkingOrder) {
  std::vector<std::string> log;
  CAncestorProbe::log = &log;
  CAncestorProbe* root = Add<CAncestorProbe>("Root", nullptr);
  CAncestorProbe* a = Add<CAncestorProbe>("A", root);
  CAncestorProbe* b = Add<CAncestorProbe>("B", root);
  CAncestorProbe* a1 = Add<CAncestorProbe>("A1", a);
  CAncestorProbe* b1 = Add<CAncestorProbe>("B1", b);
  ASSERT_TRUE(Finalize("Tree"));
  log.clear();
  for (CAncestorProbe* probe : {b1, a1, b, a, root}) probe->InvalidateMember(CAncestorProbe::__Level);
  Finalize("Mark");  // the levels come out as they were: the step may be empty
  CAncestorProbe::log = nullptr;

  std::vector<std::string> levels;
  for (const std::string& entry : log)
    if (entry.rfind("level ", 0) == 0) levels.push_back(entry.substr(6));
  EXPECT_EQ(levels, (std::vector<std::string>{"Root", "B", "A", "B1", "A1"}));
  EXPECT_EQ(b1->_level, 2);
}

// ---- history length and saved state ----

TEST_F(UndoRedo, TrimmingToTheSizeLimitKeepsADocumentSavedEmptyModified) {
  CUndoRedoManager::SetUndoStackMaxSizeSource(&MaxSize);
  g_maxSize = 10;
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  Manager()->OnFileSaved(_doc);  // no history yet: nothing to mark
  EXPECT_TRUE(_doc->Save(_folder + "saved.pom", nullptr, false, false));
  for (int i = 1; i <= 11; ++i) {
    SetMemberValue(probe, CUndoProbe::__Count, i);
    ASSERT_TRUE(Finalize(("Set " + std::to_string(i)).c_str()));
    EXPECT_LE(Stack()->GetStepCount(), 10u);
  }
  EXPECT_EQ(Stack()->GetStepCount(), 10u);
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 9), CAtom("Set 2"));  // "Set 1" was dropped
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 10), CAtom::NullAtom);
  EXPECT_EQ(Stack()->GetSavedPosition(), -1);
  for (int i = 0; i < 10; ++i) Manager()->Undo(_doc);
  EXPECT_FALSE(Manager()->CanUndo(_doc));
  EXPECT_EQ(probe->_count, 1);
  EXPECT_TRUE(_doc->IsModified());
}

// What one document goes through, for the saved-state cases.
struct CHistoryScript {
  std::function<void()> act;   // one writable action
  std::function<void()> view;  // one action that only changes stored view state (0x01)
  std::function<void()> undo;
  std::function<void()> redo;
  std::function<void()> save;
};

TEST_F(UndoRedo, SavedAndModifiedStates) {
  struct Case {
    const char* name;
    std::function<void(CHistoryScript&)> run;  // after one action and a save
    bool modified;
    int savedPosition;
  };
  const std::vector<Case> cases = {
      {"just saved", [](CHistoryScript&) {}, false, 1},
      {"a new action", [](CHistoryScript& h) { h.act(); }, true, 1},
      {"undo", [](CHistoryScript& h) { h.undo(); }, true, 1},
      {"undo then redo",
       [](CHistoryScript& h) {
         h.undo();
         h.redo();
       },
       false, 1},
      {"an action then undo", [](CHistoryScript& h) { h.act(), h.undo(); }, false, 1},
      {"view state only", [](CHistoryScript& h) { h.view(); }, false, 1},
      {"undo then a new action: the saved state is gone",
       [](CHistoryScript& h) {
         h.undo();
         h.act();
       },
       true, -1},
      {"gone for good, through undo and redo",
       [](CHistoryScript& h) {
         h.undo();
         h.act();
         h.undo();
         h.redo();
       },
       true, -1},
      {"undo, view state, then a new action: the merged view step does not revive the saved state",
       [](CHistoryScript& h) {
         h.undo();
         h.view();
         h.act();
         h.undo();
       },
       true, -1},
      {"saved again", [](CHistoryScript& h) { h.undo(), h.act(), h.save(); }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileObject* document = NewDocument();
    document->SetUndoSuspended(true);
    CUndoProbe* probe = CUndoProbe::Create_();
    probe->SetParent(document);
    document->SetUndoSuspended(false);
    int value = 0;
    CHistoryScript h;
    h.act = [&] {
      SetMemberValue(probe, CUndoProbe::__Count, ++value);
      EXPECT_TRUE(Finalize());
    };
    h.view = [&] {
      SetMemberValue(probe, CUndoProbe::__Zoom, ++value);
      EXPECT_TRUE(Finalize("Zoom"));
    };
    h.undo = [&] { Manager()->Undo(document); };
    h.redo = [&] { Manager()->Redo(document); };
    h.save = [&] { EXPECT_TRUE(document->Save(_folder + "saved.pom", nullptr, false, false)); };
    h.act();
    h.save();
    c.run(h);
    EXPECT_EQ(document->IsModified(), c.modified);
    EXPECT_EQ(Stack(document)->GetSavedPosition(), c.savedPosition);
  }
}

TEST_F(UndoRedo, SavesThatKeepTheModifiedStateLeaveTheSavedPositionAlone) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  SetMemberValue(probe, CUndoProbe::__Count, 1);
  ASSERT_TRUE(Finalize());
  EXPECT_TRUE(_doc->Save(_folder + "autosave.pom", nullptr, false, true));
  EXPECT_TRUE(_doc->IsModified());
  EXPECT_EQ(Stack()->GetSavedPosition(), 0);
}

// Changes that modify nothing stored (view state, objects of classes never stored) make no undo
// entry of their own: they are undone with the next undo, or merged in front of the next step.
TEST_F(UndoRedo, ChangesThatAreNoModificationHaveNoEntryOfTheirOwn) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  SetMemberValue(probe, CUndoProbe::__Opened, 1);
  EXPECT_TRUE(Finalize("Open"));
  EXPECT_FALSE(Manager()->CanUndo(_doc));
  EXPECT_FALSE(_doc->IsModified());
  Add<CPersistTransient>("Transient", probe);
  EXPECT_TRUE(Finalize("Transient"));
  EXPECT_EQ(Stack()->GetPendingCount(), 2u);
  EXPECT_FALSE(Manager()->CanUndo(_doc));

  SetMemberValue(probe, CUndoProbe::__Count, 1);
  ASSERT_TRUE(Finalize("Count"));
  EXPECT_EQ(Stack()->GetPendingCount(), 0u);
  SetMemberValue(probe, CUndoProbe::__Zoom, 3);
  ASSERT_TRUE(Finalize("Zoom"));
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 0), CAtom("Count"));
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 1), CAtom::NullAtom);

  // The pending zoom is reverted and forgotten. The view changes merged in front of "Count" stay:
  // they would go with the undo of an earlier action.
  Manager()->Undo(_doc);
  EXPECT_EQ(probe->_zoom, 0);
  EXPECT_EQ(probe->_count, 0);
  EXPECT_EQ(probe->_opened, 1);
  EXPECT_EQ(ChildNames(probe), "Transient");
  EXPECT_FALSE(Manager()->CanUndo(_doc));
  EXPECT_EQ(Stack()->GetCurrentPosition(), 2u);
  Manager()->Redo(_doc);
  EXPECT_EQ(probe->_count, 1);
  EXPECT_EQ(probe->_opened, 1);
  EXPECT_EQ(probe->_zoom, 0);
}

TEST_F(UndoRedo, UndoCommandNamesSkipStepsThatModifyNothing) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  SetMemberValue(probe, CUndoProbe::__Count, 1);
  Finalize("First");
  SetMemberValue(probe, CUndoProbe::__Zoom, 1);
  Finalize("View");
  SetMemberValue(probe, CUndoProbe::__Count, 2);
  Finalize("Second");  // "View" merged in front of it
  ASSERT_EQ(Stack()->GetStepCount(), 3u);
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 0), CAtom("Second"));
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 1), CAtom("First"));
  Manager()->Undo(_doc);  // "Second" alone: the view step stays below the position
  EXPECT_EQ(Stack()->GetCurrentPosition(), 2u);
  EXPECT_EQ(probe->_zoom, 1);
  EXPECT_EQ(Manager()->GetRedoCmdName(_doc, 0), CAtom("Second"));
  Manager()->Undo(_doc);  // the view step and "First"
  EXPECT_EQ(Stack()->GetCurrentPosition(), 0u);
  EXPECT_EQ(probe->_zoom, 0);
  EXPECT_EQ(Manager()->GetRedoCmdName(_doc, 1), CAtom("Second"));
  EXPECT_EQ(Manager()->GetRedoCmdName(_doc, 2), CAtom::NullAtom);
}

TEST_F(UndoRedo, ActionWithoutUndoStepKeepsItsChangesAndDropsRedo) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  SetMemberValue(probe, CUndoProbe::__Count, 1);
  Finalize();
  SetMemberValue(probe, CUndoProbe::__Count, 2);
  Finalize();
  Manager()->Undo(_doc);
  ASSERT_TRUE(Manager()->CanRedo(_doc));
  SetMemberValue(probe, CUndoProbe::__Count, 9);
  EXPECT_FALSE(Finalize("Load", CUndoRedoManager::ActionFlagNoUndoStep));
  EXPECT_EQ(probe->_count, 9);
  EXPECT_FALSE(Manager()->CanRedo(_doc));
  EXPECT_EQ(Stack()->GetStepCount(), 1u);
}

// ---- mouse drags ----

TEST_F(UndoRedo, MouseDragRevertsEachMoveAndEndsAsOneStep) {
  CUndoProbe* probe = Build<CUndoProbe>("Probe");
  CUndoProbe* other = Build<CUndoProbe>("Other");
  const QByteArray original = Bytes();
  // Each move starts from the state before the drag: values, created and moved objects.
  auto move = [&](int position) {
    Manager()->UndoCurrent(_doc);
    EXPECT_EQ(probe->_count, 0);
    EXPECT_EQ(ChildNames(_doc), "Probe Other");
    SetMemberValue(probe, CUndoProbe::__Count, position);
    Add<CUndoProbe>("Ghost", probe);
    other->SetParent(probe);
    Manager()->NotifyMemberChanges(_doc);
  };
  for (int position = 1; position <= 20; ++position) move(position);
  ASSERT_TRUE(Finalize("Drag"));
  EXPECT_EQ(Stack()->GetStepCount(), 1u);
  EXPECT_EQ(probe->_count, 20);
  EXPECT_EQ(ChildNames(probe), "Ghost Other");
  const QByteArray dragged = Bytes();
  Manager()->Undo(_doc);
  EXPECT_EQ(Bytes(), original);
  Manager()->Redo(_doc);
  EXPECT_EQ(Bytes(), dragged);

  // A drag that ends where it began leaves no step.
  for (int position : {3, 7, 20}) {
    Manager()->UndoCurrent(_doc);
    SetMemberValue(probe, CUndoProbe::__Count, position);
    Manager()->NotifyMemberChanges(_doc);
  }
  EXPECT_FALSE(Finalize("Drag"));
  EXPECT_EQ(Stack()->GetStepCount(), 1u);
}

// ---- several documents ----

TEST_F(UndoRedo, EachDocumentHasItsOwnHistory) {
  CFileObject* second = NewDocument();
  CUndoProbe* first = Build<CUndoProbe>("First");
  second->SetUndoSuspended(true);
  CUndoProbe* other = CUndoProbe::Create_();
  other->SetParent(second);
  second->SetUndoSuspended(false);

  SetMemberValue(first, CUndoProbe::__Count, 1);
  SetMemberValue(other, CUndoProbe::__Count, 2);
  ASSERT_TRUE(Finalize("Both"));
  EXPECT_EQ(Manager()->GetUndoCmdName(_doc, 0), CAtom("Both"));
  EXPECT_EQ(Manager()->GetUndoCmdName(second, 0), CAtom("Both"));

  Manager()->Undo(second);
  EXPECT_EQ(other->_count, 0);
  EXPECT_EQ(first->_count, 1);
  EXPECT_TRUE(Manager()->CanUndo(_doc));
  EXPECT_FALSE(Manager()->CanUndo(second));

  // Closing a document drops its history only.
  _documents.erase(std::find(_documents.begin(), _documents.end(), second));
  second->Destroy();
  EXPECT_TRUE(Manager()->CanUndo(_doc));
}

// The unique name of `wanted` for `object` found by reading every sibling, the rule
// GenerateUniqueName answers from its parent's index (names without "/").
std::string ScannedUniqueName(const CDataObject* object, const std::string& wanted) {
  std::vector<std::string> siblings;
  for (const CDataObject* sibling : object->GetParent()->GetChildren())
    if (sibling != object) siblings.push_back(sibling->GetName().GetName().toStdString());
  const auto taken = [&](const std::string& name) {
    return std::find(siblings.begin(), siblings.end(), name) != siblings.end();
  };
  if (!taken(wanted)) return wanted;
  size_t end = wanted.find_last_not_of("0123456789");
  std::string base = end != std::string::npos && wanted[end] == '_' ? wanted.substr(0, end) : wanted;
  uint64_t counter = 2;
  for (const std::string& name : siblings) {
    if (name.size() < base.size() + 2 || name.compare(0, base.size() + 1, base + "_") != 0) continue;
    const std::string digits = name.substr(base.size() + 1);
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 18)
      counter = std::max<uint64_t>(counter, std::stoull(digits) + 1);
  }
  const size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : base.substr(dot);
  for (;; ++counter) {
    std::string number = std::to_string(counter);
    if (number.size() < 2) number.insert(0, "0");
    const std::string candidate = stem + "_" + number + extension;
    if (!taken(candidate)) return candidate;
  }
}

// Random additions, renames, erasures, moves, undos and redos: after each, every child of both
// folders gets, for every name, the same unique name as a scan of its siblings gives.
TEST_F(UndoRedo, UniqueNamesFollowEveryChangeOfTheSiblings) {
  const std::vector<std::string> names = {"Arm", "Arm_02", "Arm_7", "Arm_", "Hand.L", "Hand_02.L", "Leg"};
  CPersistNode* folders[] = {Build<CPersistNode>("Left"), Build<CPersistNode>("Right")};
  std::mt19937 random(7);
  const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  const auto children = [&](CDataObject* folder) {
    std::vector<CDataObject*> list;
    for (CDataObject* child : folder->GetChildren()) list.push_back(child);
    return list;
  };
  for (int step = 0; step < 300; ++step) {
    CPersistNode* folder = folders[pick(2)];
    const std::vector<CDataObject*> list = children(folder);
    CDataObject* child = list.empty() ? nullptr : list[pick(list.size())];
    const std::string name = names[pick(names.size())];
    switch (pick(6)) {
      case 0:
        Add<CPersistNode>(name.c_str(), folder);
        break;
      case 1:
        if (child) child->SetName(CAtom(name.c_str()));
        break;
      case 2:
        if (child) child->Erase();
        break;
      case 3:
        if (child) child->SetParent(folders[0] == folder ? folders[1] : folders[0]);
        break;
      case 4:
        Finalize();
        Manager()->Undo(_doc);
        break;
      default:
        Finalize();
        Manager()->Redo(_doc);
        break;
    }
    for (CDataObject* parent : folders)
      for (const CDataObject* sibling : children(parent))
        for (const std::string& wanted : names) {
          SCOPED_TRACE("step " + std::to_string(step) + ": " + wanted);
          ASSERT_EQ(sibling->GenerateUniqueName(CAtom(wanted.c_str())).GetName().toStdString(),
                    ScannedUniqueName(sibling, wanted));
        }
  }
}

}  // namespace
