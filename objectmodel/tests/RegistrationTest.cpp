/*
 * Checks what the registries report about data object classes, their members and smart structs:
 * the class tree, lookup of members by name and offset, valid masks, bound accessors and
 * serializers, copying and struct layouts. Most tests take a static member atom or a class
 * registration and compare it by pointer with what a lookup returns, so an equal but separate
 * entry would fail. Registration must be finished before a test body runs, since the waiting
 * counts are expected to be zero before FinalizeAll is called again. Two small structs are
 * declared and registered here at namespace scope, and the last test reads their layouts back.
 */
#include "ObjectModelTestClasses.h"

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/ClassRegManager.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectOrSmartStructRegAtom.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/ObjectIcon.h"
#include "objectmodel/RegistryCensus.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SmartStructReg.h"

#include <map>
#include <set>

namespace {

class Registration : public ObjectModelTest {};

// Two trees run side by side: ClassReg holds the registrations and DataObjectContentReg the member
// layouts. Both must give the same parent for a class, which is why CMaskLeftChild is checked in
// each.
TEST_F(Registration, LayoutsAndRegistrationsFollowTheClassTree) {
  CDataObjectRegBase* root = CDataObject::ClassReg();
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(root->GetDisplayName(), "Hierarchy Object");
  EXPECT_EQ(root->GetTypeAtom().GetName(), "class CDataObject");
  // One layout root is expected, CDataObject's own, so a class entered as a further root fails
  // here.
  ASSERT_EQ(CDataObjectContentRegManager::Get()->GetRoots().size(), 1u);
  EXPECT_EQ(CDataObjectContentRegManager::Get()->GetRoots().front(), CDataObject::DataObjectContentReg());

  CDataObjectRegBase* left = CMaskLeftChild::ClassReg();
  EXPECT_EQ(left->GetParent(), CMaskLeft::ClassReg());
  EXPECT_EQ(CMaskLeftChild::DataObjectContentReg()->GetParent(), CMaskLeft::DataObjectContentReg());
  EXPECT_EQ(CMaskBase::DataObjectContentReg()->FindChild(CTypeAtom<CMaskRight>::GetAtom()),
            CMaskRight::DataObjectContentReg());
  // The key is the type atom's text, including the "class " prefix. A name that was not registered
  // gives null.
  EXPECT_EQ(CDataObjectRegBase::GetDataObjectReg(CAtom("class CMaskRight")), CMaskRight::ClassReg());
  EXPECT_EQ(CDataObjectRegBase::GetDataObjectReg(CAtom("class CNeverRegistered")), nullptr);

  // IsChild asks whether the argument is this class or lies below it. A class therefore counts as
  // its own child, while the reverse direction and a sibling branch give false.
  EXPECT_TRUE(CMaskBase::ClassReg()->IsChild(left));
  EXPECT_TRUE(left->IsChild(left));
  EXPECT_FALSE(left->IsChild(CMaskBase::ClassReg()));
  EXPECT_FALSE(CMaskRight::ClassReg()->IsChild(left));
}

TEST_F(Registration, MembersByNameOwnInheritedAndHidden) {
  const CDataObjectContentReg* derived = CHideDerived::DataObjectContentReg();
  const CDataObjectContentReg* base = CHideBase::DataObjectContentReg();
  // The subclass's own "Size" hides the inherited one; the base keeps its own.
  EXPECT_EQ(derived->GetMemberData(CAtom("Size")), &CHideDerived::__Size);
  EXPECT_EQ(base->GetMemberData(CAtom("Size")), &CHideBase::__Size);
  // Inherited members are found without walking up.
  EXPECT_EQ(derived->GetMemberData(CAtom("Count")), &CHideBase::__Count);
  EXPECT_EQ(derived->GetMemberData(CAtom("Name")), &CDataObject::__Name);
  EXPECT_EQ(derived->GetMemberData(CAtom("NoSuchMember")), nullptr);
  // There is one entry per name, so the hidden "Size" of the base does not add a fourth.
  EXPECT_EQ(derived->GetAllMembersByName().size(), 3u);  // Name, Size (own), Count

  // Own members stay in definition order.
  const CDataObjectContentReg* node = CTestNode::DataObjectContentReg();
  // The class has further members after these, so only a minimum is asserted, and it guards the
  // indexing below.
  ASSERT_GE(node->GetOwnMembers().size(), 3u);
  EXPECT_EQ(node->GetOwnMembers()[0], &CTestNode::__Value);
  EXPECT_EQ(node->GetOwnMembers()[1], &CTestNode::__NoUndoValue);
  EXPECT_EQ(node->GetOwnMembers()[2], &CTestNode::__NotCopied);

  // 0x1D sets bits 0, 2, 3 and 4. An unknown name gives 0 instead of failing.
  EXPECT_EQ(node->GetFlags(CAtom("Cache")), 0x1Du);
  EXPECT_EQ(node->GetFlags(CAtom("NoSuchMember")), 0u);
  // The derived layout also resolves the offset of an inherited member. An offset that belongs to
  // no member gives the null atom.
  EXPECT_EQ(derived->GetMemberNameFromOffset(CHideBase::__Count.GetOffset()), CAtom("Count"));
  EXPECT_EQ(derived->GetMemberNameFromOffset(0xFFFFu), CAtom::NullAtom);

  // Through an object.
  CHideDerived* object = Make<CHideDerived>("Hidden");
  // The lookup by name must reach the same storage as the static atom of the subclass, not the
  // hidden field of the base.
  EXPECT_EQ(object->GetMemberPtr(CAtom("Size")), static_cast<void*>(&CHideDerived::__Size.Value(object)));
  EXPECT_EQ(object->GetMemberPtr(CAtom("NoSuchMember")), nullptr);
}

// Siblings can share a bit because no object is both a CMaskLeft and a CMaskRight. A subclass
// cannot reuse its parent's bit, because one object carries both members. With a base mask of 1,
// left and right would both get 2 and the left child 4.
TEST_F(Registration, ValidMasksSharedBySiblingsContinuedBySubclasses) {
  const uint32_t base = CMaskBase::__BaseComputed.GetValidMask();
  // With a base of 0 every shifted value below would be 0 too, and the comparisons would prove
  // nothing.
  ASSERT_NE(base, 0u);
  // Sibling classes reuse the bit after their parent's; a subclass continues with the next one.
  EXPECT_EQ(CMaskLeft::__LeftComputed.GetValidMask(), base << 1);
  EXPECT_EQ(CMaskRight::__RightComputed.GetValidMask(), base << 1);
  EXPECT_EQ(CMaskLeftChild::__ChildComputed.GetValidMask(), base << 2);
  // Members outside the computed ones take no bit, so they do not use up the mask.
  EXPECT_EQ(CMaskLeft::__Plain.GetValidMask(), 0u);
  EXPECT_EQ(CDataObject::__Name.GetValidMask(), 0u);
}

TEST_F(Registration, BindingOfAccessorsAndSerializers) {
  // A cache that is neither saved, nor undone, nor streamed has no serializer.
  EXPECT_EQ(CTestNode::__Cache.GetSerializer(), nullptr);
  // The accessor does not depend on the serializer: the cache has the first without the second.
  EXPECT_NE(CTestNode::__Cache.GetAccessorStatic(), nullptr);
  EXPECT_NE(CTestNode::__Computed.GetSerializer(), nullptr);

  const struct {
    const CMemberAtomBase* member;
    uint32_t kind;
  } cases[] = {
      {&CTestNode::__Value, CAccessorStaticBase::KindPlain},
      {&CTestNode::__Numbers, CAccessorStaticBase::KindVector},
      {&CTestNode::__Target, CAccessorStaticBase::KindReference},
      {&CTestNode::__Targets, CAccessorStaticBase::KindReferenceArray},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member->GetName().toStdString());
    ASSERT_NE(c.member->GetAccessorStatic(), nullptr);
    EXPECT_EQ(c.member->GetAccessorStatic()->GetKind(), c.kind);
    EXPECT_NE(c.member->GetSerializer(), nullptr);
  }
  // One static accessor per type and kind.
  EXPECT_EQ(CTestNode::__Value.GetAccessorStatic(), CTestNode::__NoUndoValue.GetAccessorStatic());
  // Asking by type and kind must return the very object that the members are bound to, not a new
  // one.
  EXPECT_EQ(
      CAccessorStaticBase::GetAccessorStatic(CTypeAtom<float>::GetAtom(), CAccessorStaticBase::KindPlain),
      CTestNode::__Value.GetAccessorStatic());
  // The name of a container serializer is built around its element's name. For references that is
  // the type atom's text, again with the "class " prefix.
  EXPECT_EQ(CTestNode::__Numbers.GetSerializer()->GetNameAtom().GetName(), "vector<int>");
  EXPECT_EQ(CTestNode::__Target.GetSerializer()->GetNameAtom().GetName(), "Reference<class CDataObject>");
  EXPECT_EQ(CTestNode::__Targets.GetSerializer()->GetNameAtom().GetName(), "RefArray<class CDataObject>");
}

TEST_F(Registration, SecondFinalizeAllChangesNothing) {
  CDataObjectContentRegManager* manager = CDataObjectContentRegManager::Get();
  // Nothing may be left waiting at this point, otherwise the call below would have real work to do
  // and the comparison would mean little.
  EXPECT_EQ(manager->GetWaitingClassCount(), 0u);
  EXPECT_EQ(manager->GetWaitingMemberCount(), 0u);

  // Snapshot of every layout's members and every member's binding.
  std::map<const CMemberAtomBase*, std::tuple<uint32_t, const void*, const void*>> before;
  for (CMemberAtomBase* member : manager->GetAllMembers())
    before[member] = {member->GetValidMask(), member->GetAccessorStatic(), member->GetSerializer()};
  // Counts are kept beside the bindings because a member entered twice could leave each binding
  // unchanged and still lengthen a list.
  const size_t ownBefore = CTestNode::DataObjectContentReg()->GetOwnMembers().size();
  const size_t allBefore = CTestNode::DataObjectContentReg()->GetAllMembersByName().size();
  const size_t registrationsBefore = CClassRegManager::Get()->GetAll().size();

  CDataObjectContentRegManager::FinalizeAll();

  for (CMemberAtomBase* member : manager->GetAllMembers()) {
    SCOPED_TRACE(member->GetName().toStdString());
    // For a member that was not in the snapshot, operator[] inserts a zero mask and two null
    // pointers, so a newly added member that has an accessor shows up as a mismatch.
    EXPECT_EQ(before[member],
              std::make_tuple(member->GetValidMask(), static_cast<const void*>(member->GetAccessorStatic()),
                              static_cast<const void*>(member->GetSerializer())));
  }
  EXPECT_EQ(CTestNode::DataObjectContentReg()->GetOwnMembers().size(), ownBefore);
  EXPECT_EQ(CTestNode::DataObjectContentReg()->GetAllMembersByName().size(), allBefore);
  EXPECT_EQ(CClassRegManager::Get()->GetAll().size(), registrationsBefore);
}

TEST_F(Registration, CopyDataLeavesNotCopiedMembersAlone) {
  CTestNode* source = Make<CTestNode>("Source");
  source->_value = 1.5f;
  source->_notCopied = 7.f;
  source->_label = QStringLiteral("Épaule");
  source->_numbers = {1, 2, 3};
  // Created directly instead of through Make, so the test destroys it itself at the end.
  CTestNode* destination = CTestNode::Create_();
  // -3 differs both from the source's 7 and from the default 0, so copying the member and
  // resetting it would each be noticed.
  destination->_notCopied = -3.f;

  destination->Copy(source);
  EXPECT_FLOAT_EQ(destination->_value, 1.5f);
  EXPECT_FLOAT_EQ(destination->_notCopied, -3.f);
  EXPECT_EQ(destination->_label, QStringLiteral("Épaule"));
  EXPECT_EQ(destination->_numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(destination->GetName(), CAtom("Source"));  // inherited members are copied too

  // The registration's copy creator does the same.
  CDataObject* copy = CTestNode::ClassReg()->CreateCopy(source);
  EXPECT_FLOAT_EQ(static_cast<CTestNode*>(copy)->_value, 1.5f);
  // The creator starts from a new object, so the member that is not copied holds its default 0 and
  // not the source's 7.
  EXPECT_FLOAT_EQ(static_cast<CTestNode*>(copy)->_notCopied, 0.f);
  copy->Destroy();
  destination->Destroy();
}

TEST_F(Registration, ReferenceMembersAreOwnedByTheirObject) {
  CTestNode* node = CTestNode::Create_();
  // The owner is the object that receives a reference's notices, so a reference member has to name
  // the object that contains it.
  EXPECT_EQ(node->_target.GetOwner(), node);
  EXPECT_EQ(node->_targets.GetOwner(), node);
  EXPECT_TRUE(CTestNode::DataObjectContentReg()->HasReferenceMembers());
  EXPECT_FALSE(CDummy::DataObjectContentReg()->HasReferenceMembers());
  node->Destroy();
}

// Every registered class and member, as an application build would have them.
TEST_F(Registration, Census) {
  // Names that a subclass deliberately declares again (hiding the inherited member).
  const std::vector<QString> problems = FindRegistryProblems({"class CHideDerived/Size"});
  // Each problem becomes a failure of its own, so one run lists them all.
  for (const QString& problem : problems) ADD_FAILURE() << problem.toStdString();
}

// A smart struct registered the way value types of other subsystems are.
struct CTestPair {
  POM_SMART_STRUCT(CTestPair)
  int first = 0;
  float second = 0.f;
  static CMemberStructAtom<int> __First;
  static CMemberStructAtom<float> __Second;
};
// Plain C++ inheritance, which the registration below repeats by naming CTestPair as the parent.
struct CTestTriple : CTestPair {
  POM_SMART_STRUCT(CTestTriple)
  QString third;
  static CMemberStructAtom<QString> __Third;
};

}  // namespace

// Registration blocks at namespace scope, as in a class's source file.
#include "objectmodel/DataObjectRegistration.h"
// The root form takes no parent, the class form further down names one. Each member line ties the
// name used in lookups to a field, such as "First" to first. The anonymous namespace is closed
// before this, but its types can still be named from the enclosing scope of the same source file.
POM_SMART_STRUCT_ROOT_CLASS(CTestPair);
POM_MEMBER(CTestPair, First, first, 0);
POM_MEMBER(CTestPair, Second, second, 0);
POM_SMART_STRUCT_CLASS(CTestTriple, CTestPair);
POM_MEMBER(CTestTriple, Third, third, 0);

namespace {

TEST_F(Registration, SmartStructLayouts) {
  CSmartStructRegBase* pair = CTestPair::SmartStructReg();
  CSmartStructRegBase* triple = CTestTriple::SmartStructReg();
  EXPECT_EQ(CSmartStructRegManager::Get()->FindSmartStructReg(CTypeAtom<CTestPair>::GetAtom()), pair);
  EXPECT_EQ(triple->GetParent(), pair);
  ASSERT_EQ(pair->GetOwnMembers().size(), 2u);
  EXPECT_EQ(pair->GetOwnMembers()[0], &CTestPair::__First);
  // An inherited name resolves to the parent's own atom, while the list of own members holds only
  // what the struct adds.
  EXPECT_EQ(triple->GetMemberData(CAtom("First")), &CTestPair::__First);
  EXPECT_EQ(triple->GetMemberData(CAtom("Third")), &CTestTriple::__Third);
  // Both members are plain numbers that add up to the struct's size; a text is not whole.
  EXPECT_TRUE(pair->IsWhole(sizeof(CTestPair)));
  // An int and a float make 4 + 4 = 8 bytes. Asked about 12, the sum no longer covers the struct,
  // so it cannot be treated as one block.
  EXPECT_FALSE(pair->IsWhole(sizeof(CTestPair) + 4));
  EXPECT_FALSE(triple->IsWhole(sizeof(CTestTriple)));

  // Values are handled as void pointers, so whoever creates or copies one must give it back to the
  // same registration, which knows the type to destroy.
  void* value = pair->CreateValue();
  static_cast<CTestPair*>(value)->first = 4;
  void* copy = pair->CreateCopy(value);
  EXPECT_EQ(static_cast<CTestPair*>(copy)->first, 4);
  pair->DestroyValue(copy);
  pair->DestroyValue(value);
}

}  // namespace
