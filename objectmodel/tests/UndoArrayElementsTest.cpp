// Undo records of single array elements: an edit through an element accessor keeps what it
// inserted, removed, moved or wrote, and undo and redo give the array back exactly, also when the
// step mixes element edits with whole-member writes, a mouse drag restores it, or the object is
// erased in the same step. Every case runs with the values kept serialized, in a compact form, and
// in both (the compact form refusing odd values). Writes of an element's value part alone (the low
// half of the int for the compact form) keep that part only, or the whole value without a form.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// A node with one undoable array member.
class CElementsProbe : public CDataObject {
  POM_DATA_OBJECT(CElementsProbe)

 public:
  static CMemberArrayStructAtom<int> __Values;
  std::vector<int> _values;
  // Undo hooks heard, by member name.
  std::vector<std::string> undoHooks;

  void OnUndoMemberChange(const CAtom& name, CChunk* oldValue) override {
    undoHooks.push_back(name.GetName().toStdString());
    CDataObject::OnUndoMemberChange(name, oldValue);
  }
};

POM_DATA_OBJECT_CLASS(CElementsProbe, CDataObject, "Elements Probe", 0, "");
POM_MEMBER(CElementsProbe, Values, _values, 0);

namespace {

using Values = std::vector<int>;
using ElementsAccessor = CArrayElementsAccessor<int>;

CUndoRedoManager* Manager() {
  return CUndoRedoManager::Get();
}

// How the records keep the probe's former values.
enum class Form { Serialized, Compact, Mixed };

// The compact form of an int: its four bytes, of which the low two are the value part. In the mixed
// mode it refuses odd values whole, which stay serialized beside the compact ones of the same record.
class CIntCompactForm : public CArrayElementCompactForm {
 public:
  explicit CIntCompactForm(bool refuseOdd)
      : CArrayElementCompactForm(0, sizeof(int), 0, sizeof(uint16_t)), _refuseOdd(refuseOdd) {}
  bool Save(const void* element, CRefTarget**, void* data) const override {
    const int value = *static_cast<const int*>(element);
    if (_refuseOdd && value % 2 != 0) return false;
    std::memcpy(data, &value, sizeof value);
    return true;
  }
  bool Holds(const void* element, CRefTarget* const*, const void* data) const override {
    return std::memcmp(element, data, sizeof(int)) == 0;
  }
  void Load(void* element, CRefTarget* const*, const void* data) const override {
    std::memcpy(element, data, sizeof(int));
  }
  void Write(CRefTarget* const*, const void* data, CSerializerStaticBase& serializer,
             CChunk& chunk) const override {
    int value = 0;
    std::memcpy(&value, data, sizeof value);
    serializer.Write(&value, chunk);
  }
  // Every int takes a value part (a form covers elements by their kind, not their value).
  bool SaveValue(const void* element, void* value) const override {
    const int whole = *static_cast<const int*>(element);
    const auto low = static_cast<uint16_t>(whole & 0xFFFF);
    std::memcpy(value, &low, sizeof low);
    return true;
  }
  void LoadValue(void* element, const void* value) const override {
    uint16_t low = 0;
    std::memcpy(&low, value, sizeof low);
    int& whole = *static_cast<int*>(element);
    whole = (whole & ~0xFFFF) | int(low);
  }

 private:
  bool _refuseOdd;
};

// Writes the low half of element i alone (other bits than it holds), announced as such.
void WriteLow(CArrayElementsAccessor<int>& a, uint32_t i, int low) {
  a.MarkElementValueChanging(i);
  a.Array()[i] = (a.Array()[i] & ~0xFFFF) | low;
}

class UndoArrayElements : public ::testing::TestWithParam<Form> {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  void SetUp() override {
    static const CIntCompactForm compact(false);
    static const CIntCompactForm mixed(true);
    CArrayElementOpsT<int>::Instance().SetCompactForm(
        GetParam() == Form::Serialized ? nullptr : GetParam() == Form::Compact ? &compact : &mixed);
    // The probe is part of the document as built: nothing to undo before the tests' edits.
    _doc = persisttest::NewDocument();
    _doc->SetUndoSuspended(true);
    _probe = CElementsProbe::Create_();
    _probe->SetName(CAtom("Probe"));
    _probe->SetParent(_doc);
    _probe->_values = {10, 20, 30, 40, 50};
    _doc->SetUndoSuspended(false);
    Finalize();
  }
  void TearDown() override {
    _doc->Destroy();
    CArrayElementOpsT<int>::Instance().SetCompactForm(nullptr);
  }

  static bool Finalize(const char* name = "Edit") { return Manager()->FinalizeAction(CAtom(name), 0); }
  CSnapshot* OpenStep() const { return Manager()->GetStack(_doc)->GetOpenSnapshot(); }
  const CArrayElementsRecord* Record() const {
    CSnapshot* step = OpenStep();
    return step ? step->FindElementRecord(_probe, CElementsProbe::__Values) : nullptr;
  }

  // Two rounds of undo and redo of the last step: each gives the array's values back exactly.
  void ExpectUndoAndRedoRounds(const Values& before, const Values& after) const {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      Manager()->Undo(_doc);
      EXPECT_EQ(_probe->_values, before);
      Manager()->Redo(_doc);
      EXPECT_EQ(_probe->_values, after);
    }
  }

  CFileObject* _doc = nullptr;
  CElementsProbe* _probe = nullptr;
};

struct EditCase {
  const char* name;
  std::function<void(ElementsAccessor&)> edit;
  Values after;
  // Former values the step keeps (only removed and written ones).
  size_t kept;
};

TEST_P(UndoArrayElements, UndoAndRedoRestoreTheArrayFromWhatTheStepKept) {
  const std::vector<EditCase> cases = {
      {"insertion",
       [](ElementsAccessor& a) {
         a.Insert(1, 2);
         a.Array()[1] = 11;
         a.Array()[2] = 12;
       },
       {10, 11, 12, 20, 30, 40, 50},
       0},
      {"insertion at the end", [](ElementsAccessor& a) { a.Insert(9, 1); }, {10, 20, 30, 40, 50, 0}, 0},
      {"removal", [](ElementsAccessor& a) { a.Remove(1, 2); }, {10, 40, 50}, 2},
      {"write",
       [](ElementsAccessor& a) {
         a.MarkElement(3);
         a.Array()[3] = 44;
       },
       {10, 20, 30, 44, 50},
       1},
      {"writes announced as changes",
       [](ElementsAccessor& a) {
         a.MarkElementChanging(3);
         a.Array()[3] = 44;
         a.Insert(0, 1);
         a.MarkElementChanging(1);  // former element 0
         a.Array()[1] = 11;
       },
       {0, 11, 20, 30, 44, 50},
       2},
      {"reorder",
       [](ElementsAccessor& a) {
         a.Reorder({4, 3, 2, 1, 0});
       },
       {50, 40, 30, 20, 10},
       0},
      {"rebuild with copies and a drop",
       [](ElementsAccessor& a) {
         a.ReorderRCP({2, 2, 0});
       },
       {30, 30, 10},
       3},
      {"everything at once",
       [](ElementsAccessor& a) {
         a.Insert(0, 1);
         a.Array()[0] = 5;
         a.MarkElement(3);  // former element 2
         a.Array()[3] = 33;
         a.MarkElement(3);  // a second write keeps the first former value
         a.Array()[3] = 34;
         a.Remove(4, 1);  // former element 3
         a.Reorder({1, 0, 2, 3, 4});
         a.Insert(5, 1);
         a.Array()[5] = 60;
       },
       {10, 5, 20, 34, 50, 60},
       2},
      {"most elements written, out of order, one of them back to its value",
       [](ElementsAccessor& a) {
         for (uint32_t i : {4u, 1u, 3u, 0u, 2u}) {
           a.MarkElement(i);
           a.Array()[i] += 1;
         }
         a.MarkElement(3);
         a.Array()[3] = 40;
       },
       {11, 21, 31, 40, 51},
       5},
      {"insertion removed again around writes",
       [](ElementsAccessor& a) {
         a.Insert(2, 1);
         a.MarkElement(4);  // former element 3
         a.Array()[4] = 41;
         a.Remove(2, 1);
         a.MarkElement(0);
         a.Array()[0] = 9;
       },
       {9, 20, 30, 41, 50},
       2},
      {"written element removed",
       [](ElementsAccessor& a) {
         a.MarkElement(1);
         a.Array()[1] = 21;
         a.Remove(0, 2);
       },
       {30, 40, 50},
       2},
  };
  const Values before = _probe->_values;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ElementsAccessor accessor(_probe, CElementsProbe::__Values);
      c.edit(accessor);
    }
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->GetKeptValueCount(), c.kept);
    // The former values are all even.
    EXPECT_EQ(Record()->GetCompactValueCount(), GetParam() == Form::Serialized ? 0u : c.kept);
    EXPECT_EQ(OpenStep()->GetMemberChangeCount(), 0u);
    ASSERT_TRUE(Finalize());
    EXPECT_EQ(_probe->_values, c.after);
    ASSERT_TRUE(Manager()->CanUndo(_doc));
    _probe->undoHooks.clear();
    Manager()->Undo(_doc);
    EXPECT_EQ(_probe->_values, before);
    EXPECT_EQ(_probe->undoHooks, std::vector<std::string>{"Values"});
    Manager()->Redo(_doc);
    EXPECT_EQ(_probe->_values, c.after);
    Manager()->Undo(_doc);
    EXPECT_EQ(_probe->_values, before);
    EXPECT_FALSE(Manager()->CanUndo(_doc));
  }
}

struct ValueEditCase {
  const char* name;
  std::function<void(ElementsAccessor&)> edit;
  Values after;
  // Former values the step keeps, and how many of them as value parts with a compact form.
  size_t kept;
  size_t parts;
};

TEST_P(UndoArrayElements, WritesOfValuePartsUndoExactlyWhateverFollowsThem) {
  const std::vector<ValueEditCase> cases = {
      {"every element in order",
       [](ElementsAccessor& a) {
         for (uint32_t i = 0; i < 5; ++i) WriteLow(a, i, 100 + int(i));
       },
       {100, 101, 102, 103, 104}, 5, 5},
      {"then one of them written whole",
       [](ElementsAccessor& a) {
         for (uint32_t i = 0; i < 5; ++i) WriteLow(a, i, 100 + int(i));
         a.MarkElement(2);
         a.Array()[2] = 0x30007;
       },
       {100, 101, 0x30007, 103, 104}, 5, 4},
      {"then one of them removed and the rest reversed",
       [](ElementsAccessor& a) {
         for (uint32_t i = 0; i < 5; ++i) WriteLow(a, i, 100 + int(i));
         a.Remove(1, 1);
         a.Reorder({3, 2, 1, 0});
       },
       {104, 103, 102, 100}, 5, 4},
      {"then an element inserted before them",
       [](ElementsAccessor& a) {
         WriteLow(a, 1, 7);
         WriteLow(a, 2, 8);
         a.Insert(0, 1);
         a.Array()[0] = 0x50000;
       },
       {0x50000, 10, 7, 8, 40, 50}, 2, 2},
      {"out of order, one of them back to its value",
       [](ElementsAccessor& a) {
         WriteLow(a, 3, 103);
         WriteLow(a, 1, 101);
         WriteLow(a, 2, 102);
         WriteLow(a, 3, 40);
       },
       {10, 101, 102, 40, 50}, 3, 3},
      {"after a whole write of another element and of the same one",
       [](ElementsAccessor& a) {
         a.MarkElement(1);
         a.Array()[1] = 0x10014;
         WriteLow(a, 1, 21);
         WriteLow(a, 2, 31);
       },
       {10, 0x10015, 31, 40, 50}, 2, 1},
  };
  const Values before = _probe->_values;
  for (const ValueEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ElementsAccessor accessor(_probe, CElementsProbe::__Values);
      c.edit(accessor);
    }
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->GetKeptValueCount(), c.kept);
    // Without a form every value is kept whole (serialized); the former values are all even.
    EXPECT_EQ(Record()->GetValuePartCount(), GetParam() == Form::Serialized ? 0u : c.parts);
    ASSERT_TRUE(Finalize());
    EXPECT_EQ(_probe->_values, c.after);
    ExpectUndoAndRedoRounds(before, c.after);
    Manager()->Undo(_doc);
    EXPECT_FALSE(Manager()->CanUndo(_doc));
  }
}

TEST_P(UndoArrayElements, ValuePartsWrittenBackOrRecordedWholeLaterLeaveTheRightStep) {
  // Every part written back to its former bits: no step.
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    for (uint32_t i = 0; i < 5; ++i) WriteLow(accessor, i, 1);
    for (uint32_t i = 0; i < 5; ++i) WriteLow(accessor, i, 10 * int(i + 1));
  }
  EXPECT_FALSE(Finalize());
  EXPECT_FALSE(Manager()->CanUndo(_doc));
  // Parts, then the member recorded whole in the same step: its value from before the step is made
  // of the elements holding the rest and the parts kept.
  _doc->SetUndoSuspended(true);
  _probe->_values = {0x10000, 0x20002, 0x30004};
  _doc->SetUndoSuspended(false);
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    WriteLow(accessor, 1, 9);
    WriteLow(accessor, 2, 8);
  }
  {
    CArrayAccessor<int> plain(_probe, CElementsProbe::__Values);
    plain.Array().push_back(70);
  }
  EXPECT_EQ(Record(), nullptr);
  ASSERT_TRUE(Finalize());
  EXPECT_EQ(_probe->_values, (Values{0x10000, 0x20009, 0x30008, 70}));
  Manager()->Undo(_doc);
  EXPECT_EQ(_probe->_values, (Values{0x10000, 0x20002, 0x30004}));
  Manager()->Redo(_doc);
  EXPECT_EQ(_probe->_values, (Values{0x10000, 0x20009, 0x30008, 70}));
}

// A pass that writes every element of a long array one after the other (the record sizes its
// values once, at the first write, for the rest of the array), starting halfway so that the first
// half is kept before values already kept; in the mixed mode the odd values written are refused by
// the compact form and the inverse kept by undo mixes both forms. Undo and redo, twice, give
// each state back exactly.
// The pass writes whole values, then value parts alone (a block of parts, then parts before it).
TEST_P(UndoArrayElements, APassOverEveryElementOfALongArrayUndoesExactly) {
  constexpr uint32_t kCount = 1000;
  for (const bool parts : {false, true}) {
    SCOPED_TRACE(parts ? "value parts" : "whole values");
    _doc->SetUndoSuspended(true);
    Values before(kCount);
    for (uint32_t i = 0; i < kCount; ++i) before[i] = int(2 * i) + (parts ? 0x10000 : 0);
    _probe->_values = before;
    _doc->SetUndoSuspended(false);
    {
      ElementsAccessor accessor(_probe, CElementsProbe::__Values);
      for (uint32_t n = 0; n < kCount; ++n) {
        const uint32_t i = (n + kCount / 2) % kCount;
        if (parts) {
          WriteLow(accessor, i, (before[i] & 0xFFFF) + 1 + int(i % 3));
        } else {
          accessor.MarkElement(i);
          accessor.Array()[i] = before[i] + int(i % 3);
        }
      }
    }
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->GetKeptValueCount(), kCount);
    EXPECT_EQ(Record()->GetCompactValueCount(), GetParam() == Form::Serialized ? 0u : kCount);
    EXPECT_EQ(Record()->GetValuePartCount(), GetParam() == Form::Serialized || !parts ? 0u : kCount);
    ASSERT_TRUE(Finalize());
    const Values after = _probe->_values;
    ExpectUndoAndRedoRounds(before, after);
  }
}

// Steps of random insertions, removals, whole and value-part writes (and in some a reorder) over a
// long array: a few of them keep the positions as pieces, many of them or a reorder as a table of
// every element; undo and redo give the array back exactly, round after round.
TEST_P(UndoArrayElements, InsertionsAndRemovalsAcrossALongArrayUndoExactly) {
  struct StepCase {
    unsigned seed;
    int edits;
    bool reorder;
  };
  const StepCase steps[] = {{1, 1, false}, {2, 3, false}, {3, 12, false}, {4, 60, false}, {5, 6, true}};
  _doc->SetUndoSuspended(true);
  Values start(300);
  for (size_t i = 0; i < start.size(); ++i) start[i] = int(2 * i) + 0x10000;
  _probe->_values = start;
  _doc->SetUndoSuspended(false);
  for (const StepCase& step : steps) {
    SCOPED_TRACE(step.seed);
    const Values before = _probe->_values;
    unsigned state = step.seed;
    auto next = [&state](uint32_t bound) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % bound;
    };
    {
      ElementsAccessor accessor(_probe, CElementsProbe::__Values);
      for (int e = 0; e < step.edits; ++e) {
        const auto size = static_cast<uint32_t>(accessor.Array().size());
        switch (next(4)) {
          case 0:
            accessor.Insert(next(size + 1), 1 + next(3));
            break;
          case 1:
            accessor.Remove(next(size), 1 + next(3));
            break;
          case 2: {
            const uint32_t i = next(size);
            accessor.MarkElement(i);
            accessor.Array()[i] += 2;
            break;
          }
          default:
            WriteLow(accessor, next(size), int(next(100)) * 2 + 4);
        }
      }
      if (step.reorder) {
        std::vector<uint32_t> order(accessor.Array().size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = (i + 7) % uint32_t(order.size());
        accessor.Reorder(order);
      }
    }
    ASSERT_TRUE(Finalize());
    const Values after = _probe->_values;
    ExpectUndoAndRedoRounds(before, after);
  }
}

// In a step that also inserts or removes elements, the closing compares each written element with
// the current element that holds it now, however far it moved: one written back to its value is
// dropped from the record, the others are kept and undone.
TEST_P(UndoArrayElements, AmongInsertionsAndRemovalsTheClosingDropsOnlyWritesBackToTheFormerValue) {
  const std::vector<EditCase> cases = {
      {"insertion before the writes",
       [](ElementsAccessor& a) {
         a.Insert(0, 1);
         a.MarkElement(3);  // former element 2
         a.Array()[3] = 31;
         a.MarkElement(4);  // former element 3, left as it was
       },
       {0, 10, 20, 31, 40, 50},
       1},
      {"removal before the writes",
       [](ElementsAccessor& a) {
         a.Remove(0, 1);
         a.MarkElement(1);  // former element 2
         a.Array()[1] = 33;
         a.MarkElement(2);  // former element 3, left as it was
       },
       {20, 33, 40, 50},
       2},
      {"insertion between the writes",
       [](ElementsAccessor& a) {
         a.MarkElement(1);  // left as it was
         a.Insert(2, 2);
         a.MarkElement(5);  // former element 3
         a.Array()[5] = 41;
       },
       {10, 20, 0, 0, 30, 41, 50},
       1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Values before = _probe->_values;
    {
      ElementsAccessor accessor(_probe, CElementsProbe::__Values);
      c.edit(accessor);
    }
    ASSERT_TRUE(Finalize());
    const CUndoRedoStack* history = Manager()->GetStack(_doc);
    const CArrayElementsRecord* record =
        history->GetStep(history->GetStepCount() - 1)->FindElementRecord(_probe, CElementsProbe::__Values);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKeptValueCount(), c.kept);
    EXPECT_EQ(_probe->_values, c.after);
    ExpectUndoAndRedoRounds(before, c.after);
    Manager()->Undo(_doc);
  }
}

TEST_P(UndoArrayElements, WritingTheFormerValuesBackLeavesNoStep) {
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    accessor.MarkElement(2);
    accessor.Array()[2] = 31;
    accessor.Array()[2] = 30;
    accessor.Reorder({1, 0, 2, 3, 4});
    accessor.Reorder({1, 0, 2, 3, 4});
  }
  EXPECT_FALSE(Finalize());
  EXPECT_FALSE(Manager()->CanUndo(_doc));
}

TEST_P(UndoArrayElements, AWriteBackAfterAnAnnouncedChangeLeavesNoStep) {
  // The closing of the step keeps an element announced as changed without comparing it, unless it
  // was written again: the second write may put the former value back.
  const std::function<void(ElementsAccessor&)> edits[] = {
      [](ElementsAccessor& a) {
        a.MarkElementChanging(2);
        a.Array()[2] = 31;
        a.MarkElement(2);
        a.Array()[2] = 30;
      },
      [](ElementsAccessor& a) {
        a.MarkElementChanging(2);
        a.Array()[2] = 31;
        a.MarkElementChanging(2);
        a.Array()[2] = 30;
      },
  };
  for (const auto& edit : edits) {
    {
      ElementsAccessor accessor(_probe, CElementsProbe::__Values);
      edit(accessor);
    }
    EXPECT_FALSE(Finalize());
    EXPECT_FALSE(Manager()->CanUndo(_doc));
    EXPECT_EQ(_probe->_values, (Values{10, 20, 30, 40, 50}));
  }
}

TEST_P(UndoArrayElements, AWholeWriteInTheSameStepRecordsTheValueFromBeforeTheStep) {
  // Element edits, then a plain accessor (the member is recorded whole from then on with its value
  // from before the step), then element edits again.
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    accessor.Remove(0, 1);
    accessor.MarkElement(1);
    accessor.Array()[1] = 33;
    accessor.Insert(4, 1);
  }
  {
    CArrayAccessor<int> plain(_probe, CElementsProbe::__Values);
    plain.Array().push_back(70);
  }
  EXPECT_EQ(Record(), nullptr);
  EXPECT_EQ(OpenStep()->GetMemberChangeCount(), 1u);
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    accessor.Remove(0, 1);
  }
  const Values after = {33, 40, 50, 0, 70};
  ASSERT_TRUE(Finalize());
  ASSERT_EQ(_probe->_values, after);
  Manager()->Undo(_doc);
  EXPECT_EQ(_probe->_values, (Values{10, 20, 30, 40, 50}));
  Manager()->Redo(_doc);
  EXPECT_EQ(_probe->_values, after);
}

TEST_P(UndoArrayElements, AMouseDragRestoresTheArrayBeforeEachMove) {
  for (int move = 1; move <= 3; ++move) {
    Manager()->UndoCurrent(_doc);
    ASSERT_EQ(_probe->_values, (Values{10, 20, 30, 40, 50}));
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    accessor.Insert(0, 1);
    accessor.Array()[0] = move;
    accessor.MarkElement(2);
    accessor.Array()[2] = 20 + move;
  }
  ASSERT_TRUE(Finalize());
  EXPECT_EQ(_probe->_values, (Values{3, 10, 23, 30, 40, 50}));
  Manager()->Undo(_doc);
  EXPECT_EQ(_probe->_values, (Values{10, 20, 30, 40, 50}));
  Manager()->Redo(_doc);
  EXPECT_EQ(_probe->_values, (Values{3, 10, 23, 30, 40, 50}));
}

TEST_P(UndoArrayElements, AnObjectEditedThenErasedComesBackWithItsFormerArray) {
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    accessor.Insert(2, 1);
    accessor.MarkElement(0);
    accessor.Array()[0] = 1;
    accessor.Remove(4, 1);
  }
  _probe->Erase();
  ASSERT_TRUE(Finalize());
  ASSERT_EQ(_doc->GetChildCount(), 0u);
  Manager()->Undo(_doc);
  ASSERT_EQ(_doc->GetChildCount(), 1u);
  auto* restored = static_cast<CElementsProbe*>(_doc->GetFirstChild());
  EXPECT_EQ(restored->_values, (Values{10, 20, 30, 40, 50}));
}

TEST_P(UndoArrayElements, WrittenElementsOfAnErasedObjectComeBackWithTheirFormerValues) {
  {
    ElementsAccessor accessor(_probe, CElementsProbe::__Values);
    for (uint32_t i : {3u, 0u, 4u}) {
      accessor.MarkElement(i);
      accessor.Array()[i] = -1;
    }
  }
  _probe->Erase();
  ASSERT_TRUE(Finalize());
  Manager()->Undo(_doc);
  ASSERT_EQ(_doc->GetChildCount(), 1u);
  EXPECT_EQ(static_cast<CElementsProbe*>(_doc->GetFirstChild())->_values, (Values{10, 20, 30, 40, 50}));
}

INSTANTIATE_TEST_SUITE_P(Forms, UndoArrayElements,
                         ::testing::Values(Form::Serialized, Form::Compact, Form::Mixed),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param == Form::Serialized ? "Serialized"
                                              : info.param == Form::Compact  ? "Compact"
                                                                             : "Mixed");
                         });

}  // namespace
