/*
 * Tests how data objects are named, moved, erased, copied and recomputed within a document tree.
 * Make supplies objects already in the tree, while Sibling attaches one with its name left as it
 * is. Logging nodes write their hook calls to a shared log; TakeLog hands it over and empties it,
 * so a test calls it once to drop the setup and again after the step it checks. Functions set
 * through ObjectModelHooks are shared state, which the tests here set back to null.
 */
#include "ObjectModelTestClasses.h"

#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/ObjectIcon.h"
#include "objectmodel/ObjectModelHooks.h"

#include <string>
#include <vector>

namespace {

class DataObject : public ObjectModelTest {
 protected:
  // A detached object named exactly `name` (no uniqueness), then attached without renaming.
  CDataObject* Sibling(const char* name, CDataObject* parent) {
    // The name is set while the object has no parent and so no siblings to clash with, and
    // ChangeParent does not rename. The order lets a test build whatever set of names it wants.
    CDataObject* object = CDummy::Create_();
    object->SetName(CAtom(name));
    object->ChangeParent(parent);
    return object;
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(_log);
    return log;
  }
};

TEST_F(DataObject, UniqueSiblingNames) {
  // A free name stays. From a taken one, the part up to a slash, a trailing "_07" or "_" and an
  // ending such as ".L" are set aside; the number is the highest among siblings with that stem
  // plus one, at least 2, in two digits, before the ending. With Arm, Arm_02 and Arm_10 the
  // highest is 10, so Arm becomes Arm_11 and the gap at 3 stays. The overlong number in the last
  // row does not count.
  const struct {
    std::vector<const char*> siblings;
    const char* requested;
    const char* expected;
  } cases[] = {
      {{"Arm"}, "Arm", "Arm_02"},
      {{"Arm", "Arm_02", "Arm_10"}, "Arm", "Arm_11"},
      {{"Arm", "Arm_02"}, "Arm_5", "Arm_5"},  // a free name is kept exactly
      {{"Arm"}, "Arm_", "Arm_"},
      {{"Arm_"}, "Arm_", "Arm_02"},
      {{"Bone"}, "Bone", "Bone_02"},
      {{"Joint", "Joint_07"}, "Joint", "Joint_08"},
      {{"Joint_07"}, "Joint_07", "Joint_08"},  // the trailing "_07" is cut from the wanted name
      {{"Arm3"}, "Arm3", "Arm3_02"},
      {{"Hand.L"}, "Hand.L", "Hand_02.L"},
      {{"Hand.L", "Hand_02.L"}, "Hand.L", "Hand_03.L"},  // never a sibling's name
      {{".L"}, ".L", "_02.L"},
      {{"Spine/Neck"}, "Spine/Neck", "Neck_02"},
      // Characters with a meaning in regular expressions are taken literally.
      {{"A.m", "Axm_05"}, "A.m", "A_02.m"},
      {{"Arm(1)", "Arm(1)_3"}, "Arm(1)", "Arm(1)_04"},
      {{"C++", "C++_02"}, "C++", "C++_03"},
      {{"[x", "[x_07"}, "[x", "[x_08"},
      {{"a*b", "aab_4", "ab_5"}, "a*b", "a*b_02"},
      {{u8"Épaule"}, u8"Épaule", u8"Épaule_02"},
      {{"Arm", "Arm_99999999999999999999999"}, "Arm", "Arm_02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    CDummy* folder = Make<CDummy>("Folder");
    for (const char* name : c.siblings) Sibling(name, folder);
    // Starts under a name that no row uses, so that SetName has to choose with all siblings in
    // place.
    CDataObject* object = Sibling("Someone else", folder);
    object->SetName(CAtom(QString::fromUtf8(c.requested)));
    EXPECT_EQ(object->GetName().GetName().toStdString(), c.expected);
    folder->Erase();
  }
}

TEST_F(DataObject, MovingUnderAParentMakesTheNameUnique) {
  CDummy* left = Make<CDummy>("Left");
  CDummy* right = Make<CDummy>("Right");
  Make<CDummy>("Hand", right);
  CDummy* hand = Make<CDummy>("Hand", left);
  EXPECT_EQ(hand->GetName(), CAtom("Hand"));
  // SetParent, unlike ChangeParent, renames on arrival. Until now both objects could be called
  // "Hand", because only siblings count.
  hand->SetParent(right);
  EXPECT_EQ(hand->GetName(), CAtom("Hand_02"));
  EXPECT_EQ(right->GetChildCount(), 2u);
  EXPECT_EQ(left->GetChildCount(), 0u);
  EXPECT_EQ(hand->GetFileRootObject(), _document);
}

TEST_F(DataObject, AnObjectCannotGoUnderItselfOrItsDescendants) {
  CDummy* parent = Make<CDummy>("Parent");
  CDummy* child = Make<CDummy>("Child", parent);
  CDummy* grandChild = Make<CDummy>("GrandChild", child);
  // Tries the object itself and one two levels below it. Either move would close the tree into a
  // ring cut off from the document, so both calls must leave the parent alone.
  for (CDataObject* target : {static_cast<CDataObject*>(parent), static_cast<CDataObject*>(grandChild)}) {
    parent->SetParent(target);
    parent->ChangeParent(target);
    EXPECT_EQ(parent->GetParent(), _document);
  }
  EXPECT_EQ(grandChild->GetParent(), child);
  grandChild->SetParent(parent);  // moving up is fine
  EXPECT_EQ(parent->GetChildCount(), 2u);
}

TEST_F(DataObject, FullNamesAndTreeQueries) {
  CDummy* parent = Make<CDummy>("Parent");
  CDummy* child = Make<CDummy>("Child", parent);
  CDummy* loose = CDummy::Create_();
  // A full name joins the names below the root, down to the object. The root adds nothing, so its
  // own is empty, and a detached object gives just its name.
  EXPECT_EQ(child->GetFullName(), "Parent/Child");
  EXPECT_EQ(parent->GetFullName(), "Parent");
  EXPECT_EQ(loose->GetFullName(), "Default name");
  EXPECT_EQ(_document->GetFullName(), "");

  EXPECT_TRUE(parent->IsAncestor(child));
  // An object counts as its own ancestor; a caller that wants only the objects above it must rule
  // out equality itself.
  EXPECT_TRUE(child->IsAncestor(child));
  EXPECT_FALSE(child->IsAncestor(parent));
  EXPECT_EQ(_document->GetChild(CDummy::ClassReg()), parent);
  EXPECT_EQ(parent->GetChildAt(0), child);
  EXPECT_EQ(parent->GetChildIndex(child), 0);
  EXPECT_EQ(parent->GetChildIndex(loose), -1);
  EXPECT_TRUE(child->IsKindOf(CDataObject::ClassReg()));
  EXPECT_FALSE(child->IsClassOf(CDataObject::ClassReg()));
  EXPECT_TRUE(child->HasAncestorOf(CTestDocument::ClassReg()));

  // Pre-order of a subtree, whatever the order of the list.
  CDummy* second = Make<CDummy>("Second", parent);
  std::vector<CDataObject*> order;
  _document->GetHierarchyOrder({second, child, parent}, order);
  EXPECT_EQ(order, (std::vector<CDataObject*>{parent, child, second}));

  // True when a comes before b in pre-order or is b. Since an object compares true with itself,
  // this is not the strict ordering that std::sort needs.
  const struct {
    CDataObject* a;
    CDataObject* b;
    bool expected;
  } compares[] = {{child, child, true}, {child, parent, false}, {parent, child, true}, {child, second, true}};
  for (const auto& c : compares) EXPECT_EQ(c.a->HierarchyCompare(c.b), c.expected);
  // Never attached, so destroying the document would not reach it.
  loose->Destroy();
}

TEST_F(DataObject, HooksOnCreationAndReparenting) {
  CLoggingNode* node = CLoggingNode::Create_();
  node->SetName(CAtom("N"));
  CLoggingNode* child = CLoggingNode::Create_();
  child->SetName(CAtom("C"));
  child->ChangeParent(node);
  CLoggingNode* other = Make<CLoggingNode>("P");
  TakeLog();

  // N enters the document and brings C along. The creation hooks run for N alone, while the
  // ancestor hooks run down the subtree, once before ParentChanged and once after it.
  node->SetParent(_document);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"N: AfterConstruction", "N: Creation", "N: AncestorModified",
                                                 "C: AncestorModified", "N: ParentChanged",
                                                 "N: AncestorChanged", "C: AncestorChanged"}));
  EXPECT_EQ(child->GetFileRootObject(), _document);

  // N is in the document already, so no creation hook runs; P, a logging node, hears of its new
  // child first.
  node->SetParent(other);
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{"P: HierarchyChanged", "N: AncestorModified", "C: AncestorModified",
                                      "N: ParentChanged", "N: AncestorChanged", "C: AncestorChanged"}));
  node->SetParent(other);  // the current parent: nothing
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(DataObject, HooksOnErase) {
  CLoggingNode* parent = Make<CLoggingNode>("P");
  CLoggingNode* a = Make<CLoggingNode>("A", parent);
  CLoggingNode* b = Make<CLoggingNode>("B", a);
  CLoggingNode* watchA = Make<CLoggingNode>("WA");
  CLoggingNode* watchB = Make<CLoggingNode>("WB");
  CLoggingNode* watchP = Make<CLoggingNode>("WP");
  // The watchers stand outside the erased subtree, so their calls show when the owners of
  // references are told. WA and WB watch objects that go, WP the parent that stays.
  SetMemberValue(watchA, CLoggingNode::__Watched, a);
  SetMemberValue(watchB, CLoggingNode::__Watched, b);
  SetMemberValue(watchP, CLoggingNode::__Watched, parent);
  TakeLog();

  a->Erase();
  std::vector<std::string> log = TakeLog();
  // BeforeDestruction and the reference calls go from parent to child, Deletion from child to
  // parent. Only after these passes does A leave P, and the hierarchy and ancestor hooks follow.
  const std::vector<std::string> expected = {"A: BeforeDestruction",
                                             "B: BeforeDestruction",  // parent before children
                                             "WA: PreRefDeleted A",
                                             "WB: PreRefDeleted B",  // owners of the parent first
                                             "WA: RefDeleted A",
                                             "WB: RefDeleted B",  // likewise
                                             "B: Deletion",
                                             "A: Deletion",  // children before their parent
                                             "WP: RefHierarchyChanged P A",
                                             "P: HierarchyChanged",  // detached: ancestors told
                                             "A: ParentChanged",
                                             "A: AncestorChanged",
                                             "B: AncestorChanged"};
  ASSERT_GE(log.size(), expected.size());
  // Only the beginning is compared, so later calls do not matter; the size check above keeps the
  // end iterator inside the log.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);

  EXPECT_EQ(parent->GetChildCount(), 0u);
  EXPECT_EQ(watchA->_watched.Get(), nullptr);
  EXPECT_EQ(watchB->_watched.Get(), nullptr);
  EXPECT_NE(watchA->_watched.GetTarget(), nullptr);  // the target outlives its object while referenced
}

TEST_F(DataObject, EraseOfAnObjectBeingDestroyedDoesNothing) {
  CLoggingNode* node = Make<CLoggingNode>("N");
  // Puts the node by hand into the state of an object whose erasure is under way. The flag alone
  // must stop Erase, with no hook called and the parent kept.
  node->AddObjectFlags(CDataObject::ObjectFlagBeingDestroyed);
  TakeLog();
  node->Erase();
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(node->GetParent(), _document);
  // Taken off again, since with the flag set a later Erase would do nothing either.
  node->RemoveObjectFlags(CDataObject::ObjectFlagBeingDestroyed);
}

// References to objects inside the copied subtree must lead to their copies, while those to
// objects outside stay. X points to Y, a later sibling, so its copy can be bound only once Y has
// been copied too; Y points to Outside and keeps it. The array in Root mixes both kinds.
TEST_F(DataObject, CopyHierarchyRebindsReferencesInsideTheCopy) {
  CTestNode* outside = Make<CTestNode>("Outside");
  CTestNode* root = Make<CTestNode>("Root");
  CTestNode* x = Make<CTestNode>("X", root);
  CTestNode* y = Make<CTestNode>("Y", root);
  Make<CNeverCopied>("Never", root);
  Make<CCharacterBound>("Bound", root);
  SetMemberValue(x, CTestNode::__Target, y);
  SetMemberValue(y, CTestNode::__Target, outside);
  {
    CRefArrayAccessor<CDataObject> targets(root, CTestNode::__Targets);
    targets.Insert(0, x);
    targets.Insert(1, outside);
  }
  root->_value = 3.f;

  auto* copy = static_cast<CTestNode*>(root->CopyHierarchy(_document));
  ASSERT_NE(copy, nullptr);
  // Only the top copy lands beside its original and needs a number; X and Y keep their names under
  // the new parent.
  EXPECT_EQ(copy->GetName(), CAtom("Root_02"));
  EXPECT_FLOAT_EQ(copy->_value, 3.f);
  ASSERT_EQ(copy->GetChildCount(), 2u);  // not the class that is never copied, nor the character-bound one
  auto* xCopy = static_cast<CTestNode*>(copy->GetChildAt(0));
  auto* yCopy = static_cast<CTestNode*>(copy->GetChildAt(1));
  EXPECT_EQ(xCopy->GetName(), CAtom("X"));
  EXPECT_EQ(xCopy->_target.Get(), yCopy);
  EXPECT_EQ(yCopy->_target.Get(), outside);
  ASSERT_EQ(copy->_targets.GetCount(), 2u);
  EXPECT_EQ(copy->_targets[0], xCopy);
  EXPECT_EQ(copy->_targets[1], outside);
  EXPECT_EQ(xCopy->GetFileRootObject(), _document);
  // The originals are untouched.
  EXPECT_EQ(x->_target.Get(), y);
  EXPECT_EQ(root->_targets[0], x);

  // A class that is never copied gives null as the top object, so callers must be ready for that.
  EXPECT_EQ(Make<CNeverCopied>("Alone")->CopyHierarchy(_document), nullptr);
}

TEST_F(DataObject, CharacterBoundObjectsAreCopiedOnlyWithTheirCharacter) {
  CDummy* character = Make<CDummy>("Character");
  CDummy* rig = Make<CDummy>("Rig", character);
  Make<CCharacterBound>("Bound", rig);
  static CDataObject* s_character;
  // Assigned apart from the declaration, because a static's initializer would run only the first
  // time the test does.
  s_character = character;
  ObjectModelHooks().findCharacter = [](const CDataObject* object) -> CDataObject* {
    return s_character->IsAncestor(object) ? s_character : nullptr;
  };
  // Copying from Character has the character inside the subtree, so Bound comes along; copying
  // from Rig, below it, leaves Bound out.
  CDataObject* withCharacter = character->CopyHierarchy(_document);
  CDataObject* rigOnly = rig->CopyHierarchy(_document);
  ObjectModelHooks().findCharacter = nullptr;
  EXPECT_EQ(withCharacter->GetChildAt(0)->GetChildCount(), 1u);
  EXPECT_EQ(rigOnly->GetChildCount(), 0u);
}

TEST_F(DataObject, ComputedMembers) {
  CTestNode* node = Make<CTestNode>("Node");
  // The input of the computed member: 4 gives 8. _updates counts recomputations, which tells a
  // real one from a skipped call.
  node->_value = 4.f;
  // Not undone (0x18): recomputed on first use, once.
  node->InvalidateMember(CTestNode::__Computed);
  EXPECT_TRUE(node->IsMemberInvalid(CTestNode::__Computed));
  node->DoUpdateMemberValue(CTestNode::__Computed);
  EXPECT_FLOAT_EQ(node->_computed, 8.f);
  EXPECT_FALSE(node->IsMemberInvalid(CTestNode::__Computed));
  node->DoUpdateMemberValue(CTestNode::__Computed);
  EXPECT_EQ(node->_updates, 1);

  // Undone (0x08): stale, but recomputed only once the undo step marked it pending.
  node->InvalidateMember(CTestNode::__Derived);
  // Stale, but with no pending bit set, so this call does nothing and the count stays 1. Once the
  // bit is set, the same call recomputes and takes the bit off again.
  node->DoUpdateMemberValue(CTestNode::__Derived);
  EXPECT_EQ(node->_updates, 1);
  node->SetPendingUpdateBits(CTestNode::__Derived.GetValidMask());
  node->DoUpdateMemberValue(CTestNode::__Derived);
  EXPECT_EQ(node->_updates, 2);
  EXPECT_EQ(node->GetPendingUpdateMask() & CTestNode::__Derived.GetValidMask(), 0u);

  // A plain member has no valid-mask bit and is never stale.
  node->InvalidateMember(CTestNode::__Value);
  EXPECT_FALSE(node->IsMemberInvalid(CTestNode::__Value));

  // After a load, unsaved computed members that undo does not record are marked stale.
  node->ClearInvalidBits(~0u);
  CTestNode::DataObjectContentReg()->UpdateUnsavedMemberValues(node);
  EXPECT_TRUE(node->IsMemberInvalid(CTestNode::__Cache));
  EXPECT_FALSE(node->IsMemberInvalid(CTestNode::__Computed));
}

TEST_F(DataObject, RemoveObjectsInHierarchyErasesMatchingSubtrees) {
  CDummy* folder = Make<CDummy>("Folder");
  // Kept and dropped objects alternate, so children are erased between ones that stay, and those
  // must keep their order.
  for (const char* name : {"keep1", "drop1", "keep2", "drop2"}) Make<CDummy>(name, folder);
  // Lies under an object that stays, which shows that the search goes on below it.
  Make<CDummy>("dropInside", folder->GetChildAt(0));
  folder->RemoveObjectsInHierarchyIf(
      [](const CDataObject* object) { return object->GetName().GetName().startsWith("drop"); });
  ASSERT_EQ(folder->GetChildCount(), 2u);
  EXPECT_EQ(folder->GetChildAt(0)->GetName(), CAtom("keep1"));
  EXPECT_EQ(folder->GetChildAt(1)->GetName(), CAtom("keep2"));
  EXPECT_EQ(folder->GetChildAt(0)->GetChildCount(), 0u);
}

TEST_F(DataObject, DefaultsAndOptionalServices) {
  CTestNode* node = CTestNode::Create_();
  EXPECT_EQ(node->GetName(), CAtom("Default name"));
  EXPECT_EQ(node->GetClassDisplayName(), "Test Node");
  EXPECT_EQ(node->GetIcon()->GetName(), "Node");
  EXPECT_EQ(node->GetPOANSaveClassReg(), CTestNode::ClassReg());
  EXPECT_FALSE(node->IsSelected());
  EXPECT_FALSE(node->IsObject3D());
  const RGBAi color = node->GetColorInSloughToTargetDialog();
  EXPECT_EQ(color.r, 62);
  EXPECT_EQ(color.a, 255);

  // The node's name takes the place of %1 in the text. With the hook null again, the message is
  // simply empty.
  ObjectModelHooks().localText = [](unsigned id) {
    return id == 930 ? QStringLiteral("Couldn't delete object %1 for some reason.") : QString();
  };
  node->SetName(CAtom("Hip"));
  EXPECT_EQ(node->GetCantDeleteMessage(), "Couldn't delete object Hip for some reason.");
  ObjectModelHooks().localText = nullptr;
  EXPECT_EQ(node->GetCantDeleteMessage(), "");
  node->Destroy();
}

}  // namespace
