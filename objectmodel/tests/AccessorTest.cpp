#include "ObjectModelTestClasses.h"

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SubscriptorRegistry.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> FloatBytes(float value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

class Accessor : public ObjectModelTest {};

TEST_F(Accessor, OneChangeReportPerWriteWithTheOldValue) {
  CTestNode* node = Make<CTestNode>("Node");
  SetMemberValue(node, CTestNode::__NoUndoValue, 1.f);
  node->changes.clear();

  SetMemberValue(node, CTestNode::__NoUndoValue, 2.f);
  ASSERT_EQ(node->changes.size(), 1u);
  EXPECT_EQ(node->changes[0].first, "NoUndoValue");
  EXPECT_EQ(node->changes[0].second, FloatBytes(1.f));

  // The same value written back reports nothing; so do several writes inside one accessor that
  // end where they began.
  SetMemberValue(node, CTestNode::__NoUndoValue, 2.f);
  {
    CAccessor accessor(node, CTestNode::__NoUndoValue);
    accessor.Value() = 9.f;
    accessor.Value() = 2.f;
  }
  EXPECT_EQ(node->changes.size(), 1u);

  // Other value kinds compare by their serialized form.
  SetMemberValue(node, CTestNode::__Label, QStringLiteral(u"Épaule"));
  SetMemberValue(node, CTestNode::__Label, QStringLiteral(u"Épaule"));
  std::vector<int> numbers{1, 2};
  SetMemberValue(node, CTestNode::__Numbers, numbers);
  CDummy* first = Make<CDummy>("First");
  CDummy* second = Make<CDummy>("Second");
  SetMemberValue(node, CTestNode::__Target, first);
  SetMemberValue(node, CTestNode::__Target, first);
  SetMemberValue(node, CTestNode::__Target, second);  // another object: a change although both are references
  std::vector<std::string> names;
  for (const auto& change : node->changes) names.push_back(change.first);
  EXPECT_EQ(names, (std::vector<std::string>{"NoUndoValue", "Label", "Numbers", "Target", "Target"}));
}

TEST_F(Accessor, WhenChangesAreReported) {
  CTestNode* node = Make<CTestNode>("Node");
  // Undoable members are reported when the undo step closes, not by the accessor.
  SetMemberValue(node, CTestNode::__Value, 5.f);
  EXPECT_TRUE(node->changes.empty());

  // A document whose undo is suspended (being built, the preferences) reports at once.
  _document->SetUndoSuspended(true);
  SetMemberValue(node, CTestNode::__Value, 6.f);
  _document->SetUndoSuspended(false);
  ASSERT_EQ(node->changes.size(), 1u);
  EXPECT_EQ(node->changes[0].second, FloatBytes(5.f));

  // Nothing while the document loads, nothing outside any document, nothing for an object added in
  // the open undo step.
  node->changes.clear();
  _document->SetLoading(true);
  SetMemberValue(node, CTestNode::__NoUndoValue, 1.f);
  _document->SetLoading(false);
  CTestNode* loose = CTestNode::Create_();
  SetMemberValue(loose, CTestNode::__NoUndoValue, 1.f);
  node->AddObjectFlags(CDataObject::ObjectFlagAddedInOpenStep);
  SetMemberValue(node, CTestNode::__NoUndoValue, 2.f);
  node->RemoveObjectFlags(CDataObject::ObjectFlagAddedInOpenStep);
  EXPECT_TRUE(node->changes.empty());
  EXPECT_TRUE(loose->changes.empty());
  EXPECT_FLOAT_EQ(loose->_noUndoValue, 1.f);
  loose->Destroy();
}

TEST_F(Accessor, WritingAStaleComputedMemberClearsItsState) {
  CTestNode* node = Make<CTestNode>("Node");
  node->InvalidateMember(CTestNode::__Computed);  // not undone: the writer supplies a fresh value
  SetMemberValue(node, CTestNode::__Computed, 1.f);
  EXPECT_FALSE(node->IsMemberInvalid(CTestNode::__Computed));

  node->InvalidateMember(CTestNode::__Derived);  // undone: the pending recomputation is dropped
  node->SetPendingUpdateBits(CTestNode::__Derived.GetValidMask());
  SetMemberValue(node, CTestNode::__Derived, 1.f);
  EXPECT_TRUE(node->IsMemberInvalid(CTestNode::__Derived));
  EXPECT_EQ(node->GetPendingUpdateMask() & CTestNode::__Derived.GetValidMask(), 0u);
}

TEST_F(Accessor, ArrayEditsAndTheirNotices) {
  CTestNode* node = Make<CTestNode>("Node");
  CLoggingNode* dependant = Make<CLoggingNode>("Dep");
  node->RegisterArrayDep(CTestNode::__Numbers, dependant);
  CArrayAccessor<int> numbers(node, CTestNode::__Numbers);
  _log.clear();

  EXPECT_EQ(numbers.Insert(99, 10), 0u);  // index clamped to the size
  EXPECT_EQ(numbers.Array().size(), 10u);
  numbers.Insert(3, 0);  // nothing
  for (int i = 0; i < 10; ++i) *numbers.GetElement(i) = i;

  numbers.Remove(10, 1);  // at the end: nothing
  numbers.Remove(3, 0);   // count 0: nothing
  numbers.Remove(8, 5);   // 2 removed
  EXPECT_EQ(numbers.Array(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  numbers.Reorder({0, 1, 2, 3, 4, 5, 6, 7});  // identity: nothing
  numbers.Reorder({0, 0, 1, 2, 3, 4, 5, 6});  // not a permutation: refused
  numbers.Reorder({1, 0, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(numbers.Array(), (std::vector<int>{1, 0, 2, 3, 4, 5, 6, 7}));
  numbers.ReorderRCP({7, 7, 0});
  EXPECT_EQ(numbers.Array(), (std::vector<int>{7, 7, 1}));
  numbers.ReorderRCP({0, 9});  // an index that names no element: refused
  EXPECT_EQ(numbers.Array().size(), 3u);

  EXPECT_EQ(_log,
            (std::vector<std::string>{"Dep: DepAdd Node Numbers 0 10", "Dep: DepRemove Node Numbers 8 2"}));
  node->UnregisterArrayDep(CTestNode::__Numbers, dependant);
  numbers.Insert(0, 1);
  EXPECT_EQ(_log.size(), 2u);
}

// Dependants are told in the order they registered; one that leaves while an earlier one is told
// hears nothing of that edit, nor one that leaves outside any notice of later edits.
TEST_F(Accessor, DependantsLeavingDuringANotice) {
  CTestNode* node = Make<CTestNode>("Node");
  CLoggingNode* first = Make<CLoggingNode>("First");
  CLoggingNode* second = Make<CLoggingNode>("Second");
  CLoggingNode* third = Make<CLoggingNode>("Third");
  for (CLoggingNode* dependant : {first, second, third})
    node->RegisterArrayDep(CTestNode::__Numbers, dependant);
  CArrayAccessor<int> numbers(node, CTestNode::__Numbers);
  _log.clear();
  numbers.Insert(0, 1);
  EXPECT_EQ(_log,
            (std::vector<std::string>{"First: DepAdd Node Numbers 0 1", "Second: DepAdd Node Numbers 0 1",
                                      "Third: DepAdd Node Numbers 0 1"}));

  _log.clear();
  first->leaving = third;
  numbers.Insert(1, 2);
  EXPECT_EQ(_log,
            (std::vector<std::string>{"First: DepAdd Node Numbers 1 2", "Second: DepAdd Node Numbers 1 2"}));
  EXPECT_FALSE(node->HasArrayDep(CTestNode::__Numbers, third));

  _log.clear();
  first->leaving = nullptr;
  node->UnregisterArrayDep(CTestNode::__Numbers, first);
  numbers.Insert(0, 1);
  EXPECT_EQ(_log, std::vector<std::string>{"Second: DepAdd Node Numbers 0 1"});
}

// Many dependants leaving from the first onwards, as a closing document's tracks leave their layer:
// the rest are still told in the order they registered, and a dependant registered twice leaves
// once per unregistration, its first registration first.
TEST_F(Accessor, ManyDependantsLeavingFromTheFirst) {
  CTestNode* node = Make<CTestNode>("Node");
  std::vector<CLoggingNode*> dependants;
  for (int i = 0; i < 40; ++i) {
    dependants.push_back(Make<CLoggingNode>(("D" + std::to_string(i)).c_str()));
    node->RegisterArrayDep(CTestNode::__Numbers, dependants.back());
  }
  node->RegisterArrayDep(CTestNode::__Numbers, dependants[5]);
  for (int i = 0; i < 30; ++i) node->UnregisterArrayDep(CTestNode::__Numbers, dependants[i]);
  EXPECT_TRUE(node->HasArrayDep(CTestNode::__Numbers, dependants[5]));
  EXPECT_FALSE(node->HasArrayDep(CTestNode::__Numbers, dependants[29]));

  CArrayAccessor<int> numbers(node, CTestNode::__Numbers);
  std::vector<std::string> expected;
  for (int i : {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 5})
    expected.push_back("D" + std::to_string(i) + ": DepAdd Node Numbers 0 1");
  _log.clear();
  numbers.Insert(0, 1);
  EXPECT_EQ(_log, expected);

  node->UnregisterArrayDep(CTestNode::__Numbers, dependants[5]);
  node->UnregisterArrayDep(CTestNode::__Numbers, dependants[35]);
  EXPECT_FALSE(node->HasArrayDep(CTestNode::__Numbers, dependants[5]));
  expected.erase(expected.begin() + 10);
  expected.erase(expected.begin() + 5);
  for (std::string& line : expected) line.replace(line.size() - 3, 3, "1 1");
  _log.clear();
  numbers.Insert(1, 1);
  EXPECT_EQ(_log, expected);
}

TEST(ArrayReorder, BuildReorderArrayForRemoval) {
  const struct {
    std::vector<uint8_t> flags;
    std::vector<uint32_t> order;
    uint32_t kept;
  } cases[] = {
      {{0, 1, 0, 1}, {0, 2, 1, 3}, 2}, {{1, 1}, {0, 1}, 0}, {{0, 0, 0}, {0, 1, 2}, 3}, {{}, {}, 0},
      {{1, 0, 0}, {2, 0, 1}, 2},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> order{42};
    EXPECT_EQ(BuildReorderArrayForRemoval(c.flags, order), c.kept);
    EXPECT_EQ(order, c.order);
  }
}

// Records what it hears; may unregister itself when told.
class CRecordingSubscriptor : public CAccessorSubscriptor {
 public:
  std::vector<std::string> heard;
  bool unregisterWhenTold = false;
  const CMemberAtomBase* member = nullptr;
  const CDataObjectRegBase* registration = nullptr;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override {
    heard.push_back(object->GetName().GetName().toStdString() + "." + name.GetName().toStdString());
    if (unregisterWhenTold) CSubscriptorRegistry::UnregisterGeneralSubscriptor(member, this, registration);
  }
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}
};

TEST_F(Accessor, MemberAndClassSubscriptions) {
  CDummy* folder = Make<CDummy>("Folder");
  _document->SetUndoSuspended(true);  // changes of "Name" reported by the accessor
  CRecordingSubscriptor forBaseClass, forAnyClass, forExactClass, forClassTree;
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, &forBaseClass,
                                                   CDataObject::ClassReg());
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, &forAnyClass, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, &forAnyClass, nullptr);  // once
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, &forExactClass, CDummy::ClassReg());
  CSubscriptorRegistry::RegisterClassSubscriptor(CDataObject::ClassReg(), &forClassTree);

  folder->SetName(CAtom("Renamed"));
  EXPECT_TRUE(forBaseClass.heard.empty());  // registered for the base class exactly
  EXPECT_EQ(forAnyClass.heard, std::vector<std::string>{"Renamed.Name"});
  EXPECT_EQ(forExactClass.heard, std::vector<std::string>{"Renamed.Name"});
  EXPECT_EQ(forClassTree.heard, std::vector<std::string>{"Renamed.Name"});

  // A change under the empty name matches no member: class subscriptors only.
  folder->MemberChange(CAtom::NullAtom, nullptr);
  EXPECT_EQ(forAnyClass.heard.size(), 1u);
  EXPECT_EQ(forClassTree.heard.size(), 2u);

  // A subscriptor that unregisters itself while told is not called again, and the others still are.
  forAnyClass.unregisterWhenTold = true;
  forAnyClass.member = &CDataObject::__Name;
  folder->SetName(CAtom("Again"));
  folder->SetName(CAtom("Once more"));
  EXPECT_EQ(forAnyClass.heard.size(), 2u);
  EXPECT_EQ(forExactClass.heard.size(), 3u);

  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, &forBaseClass,
                                                     CDataObject::ClassReg());
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, &forExactClass,
                                                     CDummy::ClassReg());
  CSubscriptorRegistry::UnregisterClassSubscriptor(CDataObject::ClassReg(), &forClassTree);
  _document->SetUndoSuspended(false);
}

// More subscriptors than a change collects in place: every one is told once; one that unregisters all
// the others while told leaves them untold, those collected in place and those past them alike.
TEST_F(Accessor, ManySubscriptorsOfOneMember) {
  CDummy* folder = Make<CDummy>("Folder");
  _document->SetUndoSuspended(true);
  struct CSilencing : CRecordingSubscriptor {
    std::vector<CSilencing>* all = nullptr;
    bool silence = false;
    void OnValueChanged(const CDataObject* object, const CAtom& name) override {
      CRecordingSubscriptor::OnValueChanged(object, name);
      if (!silence) return;
      for (CSilencing& other : *all)
        if (&other != this)
          CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, &other, nullptr);
    }
  };
  std::vector<CSilencing> subscriptors(12);
  for (CSilencing& subscriptor : subscriptors) {
    subscriptor.all = &subscriptors;
    CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, &subscriptor, nullptr);
  }
  folder->SetName(CAtom("Renamed"));
  for (const CSilencing& subscriptor : subscriptors) EXPECT_EQ(subscriptor.heard.size(), 1u);

  for (CSilencing& subscriptor : subscriptors) subscriptor.silence = true;
  folder->SetName(CAtom("Again"));
  size_t told = 0;
  for (const CSilencing& subscriptor : subscriptors) told += subscriptor.heard.size() - 1;
  EXPECT_EQ(told, 1u);

  for (CSilencing& subscriptor : subscriptors)
    CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, &subscriptor, nullptr);
  _document->SetUndoSuspended(false);
}

class CRecordingHierarchy : public CHierarchySubscriptor {
 public:
  std::vector<std::string> heard;
  void OnHierarchyModified(CDataObject* object, CDataObject* oldParent) override {
    heard.push_back("Modified " + object->GetName().GetName().toStdString() + " from " +
                    (oldParent ? oldParent->GetName().GetName().toStdString() : std::string("nothing")));
  }
  void OnObjectRemoved(CDataObject* object) override {
    heard.push_back("Removed " + object->GetName().GetName().toStdString());
  }
};

TEST_F(Accessor, HierarchySubscriptions) {
  CRecordingHierarchy subscriptor;
  CSubscriptorRegistry::RegisterHierarchySubscriptor(&subscriptor);
  CDummy* folder = Make<CDummy>("Folder");
  CDummy* item = Make<CDummy>("Item", folder);
  item->SetParent(_document);
  folder->Erase();
  _document->SetLoading(true);
  Make<CDummy>("While loading");
  _document->SetLoading(false);
  CSubscriptorRegistry::UnregisterHierarchySubscriptor(&subscriptor);
  EXPECT_EQ(subscriptor.heard,
            (std::vector<std::string>{"Modified Folder from nothing", "Modified Item from nothing",
                                      "Modified Item from Folder", "Removed Folder"}));
}

}  // namespace
