#include "ObjectModelTestClasses.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectMap.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/ReferenceArray.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// An owner outside the data tree (a control, a manager) that records what it hears.
class CRecordingOwner : public CRefOwner {
 public:
  std::vector<std::string> heard;
  CReferenceBase* toClearOnDeletion = nullptr;

  void OnPreRefDeleted(CReferenceBase*, CDataObject* target) override {
    heard.push_back("pre " + Name(target));
  }
  void OnRefDeleted(CReferenceBase*, CDataObject* target) override {
    heard.push_back("deleted " + Name(target));
    if (toClearOnDeletion) toClearOnDeletion->Clear();
  }
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override {
    heard.push_back("hierarchy " + Name(target) + " " + Name(object));
  }
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override {
    heard.push_back("changed " + Name(target) + "." + name.GetName().toStdString());
  }
  void OnProxyTargetChanged(const CRefProxyBase*) override { heard.push_back("retargeted"); }

  static std::string Name(const CDataObject* object) {
    return object ? object->GetName().GetName().toStdString() : std::string("null");
  }
};

class Reference : public ObjectModelTest {};

TEST_F(Reference, AssignmentAndRetargetNotices) {
  CDummy* a = Make<CDummy>("A");
  CDummy* b = Make<CDummy>("B");
  CRecordingOwner owner, follower;
  CReference<CDummy> reference(&owner);
  CRefProxy<CReference<CDummy>> proxy(&follower, &reference);

  reference = nullptr;  // empty to empty: no notice
  reference = a;
  reference = a;  // the same target: no notice
  reference = b;
  EXPECT_EQ(reference.Get(), b);
  EXPECT_EQ(proxy.Get(), b);
  reference.Clear();
  reference.Clear();
  EXPECT_EQ(follower.heard, (std::vector<std::string>{"retargeted", "retargeted", "retargeted"}));
  EXPECT_TRUE(owner.heard.empty());
}

TEST_F(Reference, TargetDeletionIsToldAndTheReferenceYieldsNothing) {
  CDummy* parent = Make<CDummy>("Parent");
  CDummy* child = Make<CDummy>("Child", parent);
  CRecordingOwner owner;
  auto toParent = std::make_unique<CReference<CDummy>>(&owner);
  CReference<CDummy> toChild(&owner);
  *toParent = parent;
  toChild = child;

  parent->Erase();
  // Owners of the parent first; then, while the subtree is taken down, the parent's owner also
  // hears that the child left it.
  ASSERT_GE(owner.heard.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(owner.heard.begin(), owner.heard.begin() + 4),
            (std::vector<std::string>{"pre Parent", "pre Child", "deleted Parent", "deleted Child"}));
  EXPECT_EQ(toParent->Get(), nullptr);
  EXPECT_EQ(toChild.Get(), nullptr);
  // The target lives on while referenced; dropping the last reference frees it (checked by the
  // sanitizer build: no leak, no use after free).
  CRefTarget* target = toParent->GetTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetObject(), nullptr);
  toParent.reset();
  toChild.Clear();
}

TEST_F(Reference, OwnerClearingAnotherReferenceWhileTold) {
  CDummy* object = Make<CDummy>("Object");
  CRecordingOwner first, second;
  CReference<CDummy> a(&first), b(&second);
  a = object;
  b = object;
  // Whichever is told first clears the other one, which then hears nothing.
  first.toClearOnDeletion = &b;
  second.toClearOnDeletion = &a;
  object->Erase();
  const size_t deletedNotices = std::count(first.heard.begin(), first.heard.end(), "deleted Object") +
                                std::count(second.heard.begin(), second.heard.end(), "deleted Object");
  EXPECT_EQ(deletedNotices, 1u);
}

TEST_F(Reference, HierarchyAndValueNotices) {
  CTestNode* watched = Make<CTestNode>("Watched");
  CDummy* inner = Make<CDummy>("Inner", watched);
  CRecordingOwner owner, follower;
  CReference<CTestNode> reference(&owner);
  reference = watched;
  CRefProxy<CReference<CTestNode>> proxy(&follower, &reference);

  Make<CDummy>("Moved", inner);  // under a descendant: every ancestor of the new parent is told
  EXPECT_EQ(owner.heard, std::vector<std::string>{"hierarchy Watched Moved"});
  EXPECT_EQ(follower.heard, std::vector<std::string>{"hierarchy Watched Moved"});

  owner.heard.clear();
  SetMemberValue(watched, CTestNode::__NoUndoValue, 3.f);
  EXPECT_EQ(owner.heard, std::vector<std::string>{"changed Watched.NoUndoValue"});
}

// A reference that ignores value notices (and its copies) still hears every other notice, beside
// references that hear them all; leaving the target takes it out of both sets.
TEST_F(Reference, ReferencesIgnoringValueNotices) {
  CTestNode* watched = Make<CTestNode>("Watched");
  CRecordingOwner hearing, deaf;
  CReference<CTestNode> heard(&hearing);
  auto ignoring = std::make_unique<CReference<CTestNode>>(&deaf, CReferenceBase::ValueNotices::Ignored);
  *ignoring = watched;
  heard = watched;
  CReference<CTestNode> copy(*ignoring);
  EXPECT_FALSE(copy.HearsValueNotices());
  CRefTarget* target = watched->GetRefTarget();
  EXPECT_EQ(target->GetRefs().size(), 3u);
  EXPECT_EQ(target->GetValueNoticeRefs(), std::vector<CReferenceBase*>{&heard});

  SetMemberValue(watched, CTestNode::__NoUndoValue, 3.f);
  Make<CDummy>("Moved", watched);
  EXPECT_EQ(hearing.heard,
            (std::vector<std::string>{"changed Watched.NoUndoValue", "hierarchy Watched Moved"}));
  EXPECT_EQ(deaf.heard, (std::vector<std::string>{"hierarchy Watched Moved", "hierarchy Watched Moved"}));

  heard.Clear();
  EXPECT_TRUE(target->GetValueNoticeRefs().empty());
  ignoring.reset();
  EXPECT_EQ(target->GetRefs(), std::vector<CReferenceBase*>{&copy});
  deaf.heard.clear();
  watched->Erase();
  ASSERT_GE(deaf.heard.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(deaf.heard.begin(), deaf.heard.begin() + 2),
            (std::vector<std::string>{"pre Watched", "deleted Watched"}));
  EXPECT_EQ(copy.Get(), nullptr);
}

// A reference (single or array) that ignores hierarchy notices, with its copies and proxies, still
// hears every other notice; leaving the target takes it out of the target's sets.
TEST_F(Reference, ReferencesIgnoringHierarchyNotices) {
  CTestNode* watched = Make<CTestNode>("Watched");
  CRecordingOwner hearing, deaf, follower;
  CReference<CTestNode> heard(&hearing);
  auto ignoring = std::make_unique<CReference<CTestNode>>(&deaf, CReferenceBase::ValueNotices::Heard,
                                                          CReferenceBase::HierarchyNotices::Ignored);
  CReferenceArray<CTestNode> list(&deaf, CReferenceBase::ValueNotices::Heard,
                                  CReferenceBase::HierarchyNotices::Ignored);
  *ignoring = watched;
  heard = watched;
  list.Insert(0, watched);
  CRefProxy<CReference<CTestNode>> proxy(&follower, ignoring.get());
  CReference<CTestNode> copy(*ignoring);
  EXPECT_FALSE(copy.HearsHierarchyNotices());
  EXPECT_TRUE(copy.HearsValueNotices());
  CRefTarget* target = watched->GetRefTarget();
  EXPECT_EQ(target->GetRefs().size(), 4u);
  EXPECT_EQ(target->GetHierarchyNoticeRefs(), std::vector<CReferenceBase*>{&heard});

  Make<CDummy>("Moved", watched);
  SetMemberValue(watched, CTestNode::__NoUndoValue, 3.f);
  EXPECT_EQ(hearing.heard,
            (std::vector<std::string>{"hierarchy Watched Moved", "changed Watched.NoUndoValue"}));
  EXPECT_EQ(deaf.heard, std::vector<std::string>(3, "changed Watched.NoUndoValue"));
  EXPECT_EQ(follower.heard, std::vector<std::string>{"changed Watched.NoUndoValue"});

  heard.Clear();
  EXPECT_TRUE(target->GetHierarchyNoticeRefs().empty());
  deaf.heard.clear();
  watched->Erase();
  EXPECT_EQ(std::count(deaf.heard.begin(), deaf.heard.end(), "deleted Watched"), 3);
  EXPECT_EQ(copy.Get(), nullptr);
}

TEST_F(Reference, RebindingThroughAMap) {
  CDummy* a = Make<CDummy>("A");
  CDummy* b = Make<CDummy>("B");
  CDummy* c = Make<CDummy>("C");
  CReference<CDummy> toA, toC;
  toA = a;
  toC = c;
  CDataObjectMap map;
  map[a] = b;
  toA.ReplaceRefs(map);
  toC.ReplaceRefs(map);  // not a key: untouched
  EXPECT_EQ(toA.Get(), b);
  EXPECT_EQ(toC.Get(), c);

  CReferenceArray<CDummy> array;
  array.Append(a);
  array.Append(c);
  array.Append(a);
  array.ReplaceRefs(map);
  EXPECT_EQ(array[0], b);
  EXPECT_EQ(array[1], c);
  EXPECT_EQ(array[2], b);
}

TEST_F(Reference, ArraysLeaveATargetWithItsLastElement) {
  CDummy* a = Make<CDummy>("A");
  CDummy* b = Make<CDummy>("B");
  CReferenceArray<CDummy> array;
  array.Append(a);
  array.Append(b);
  array.Append(a);  // held twice, entered once
  CRefTarget* targetA = a->GetRefTarget();
  EXPECT_EQ(targetA->GetRefs().size(), 1u);
  EXPECT_EQ(array.Remove(a), 0);
  EXPECT_TRUE(targetA->HasRef(&array));  // the second element still holds it
  EXPECT_EQ(array.Remove(a), 1);
  EXPECT_FALSE(targetA->HasRef(&array));
  EXPECT_EQ(array.Remove(a), -1);

  EXPECT_FALSE(array.ReorderRCP({0, 5}));
  EXPECT_TRUE(array.ReorderRCP({0, 0}));
  EXPECT_EQ(array.GetCount(), 2u);
  // An element whose object was destroyed yields nothing but keeps its place.
  b->Erase();
  EXPECT_EQ(array[0], nullptr);
  EXPECT_EQ(array.IndexOf(nullptr), -1);
}

TEST_F(Reference, ProxiesEndWithTheirHolderOrTheirReference) {
  CDummy* a = Make<CDummy>("A");
  CRecordingOwner follower;
  CReference<CDummy> reference;
  {
    CRefProxy<CReference<CDummy>> proxy(&follower, &reference);
    reference = a;
  }
  reference.Clear();  // the proxy is gone: nobody is told
  EXPECT_EQ(follower.heard.size(), 1u);

  // A proxy that outlives the reference it follows follows nothing (no access to the dead
  // reference, which the sanitizer build would report).
  auto followed = std::make_unique<CReference<CDummy>>();
  CRefProxy<CReference<CDummy>> orphan(&follower, followed.get());
  followed.reset();
  EXPECT_EQ(orphan.GetReference(), nullptr);
  EXPECT_EQ(orphan.Get(), nullptr);
}

TEST_F(Reference, CopiesBindToTheSameTarget) {
  CDummy* a = Make<CDummy>("A");
  CRecordingOwner owner;
  CReference<CDummy> original(&owner);
  original = a;
  CReference<CDummy> copy(original);
  EXPECT_EQ(copy.Get(), a);
  EXPECT_EQ(copy.GetOwner(), &owner);
  EXPECT_EQ(a->GetRefTarget()->GetRefs().size(), 2u);
}

}  // namespace
