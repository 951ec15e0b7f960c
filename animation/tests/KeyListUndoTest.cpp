// Undo steps of key edits keep what changed in the tracks' lists (inserted entries, removed keys,
// written keys) rather than whole lists, and undo and redo give every list back exactly: key
// values, tangents, tangent modes and the keys' space references, whether the keys' former values
// are kept in their compact form or serialized.
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every list of a track as undo stores it (references as their targets), and the layer's times.
struct LayerState {
  std::vector<std::vector<uint8_t>> lists;
  std::vector<int32_t> times;
  bool operator==(const LayerState& other) const { return lists == other.lists && times == other.times; }
};

const CMemberAtomBase* const kLists[] = {&CAnimTrackBase::__KeyList, &CAnimTrackBase::__TInList,
                                         &CAnimTrackBase::__TOutList, &CAnimTrackBase::__TangentInfoArray};

struct KeyEdit;

class KeyListUndo : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(0.f, 1.f, 0.f));
    _prop = Joint("Prop", _character, Vec3f(2.f, 0.f, 0.f));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30}, {_hip, _prop});
    for (CObject3D* object : {static_cast<CObject3D*>(_hip), static_cast<CObject3D*>(_prop)}) {
      CAnimTrackMRS* track = TrackIn(_stack, object);
      for (uint32_t key = 0; key < 3; ++key) {
        const float x = float(key + 1) * (object == _hip ? 1.f : -2.f);
        track->GetKeyMRS(key)->SetMRS(
            CMRSKey(Vec3f(x, 0.5f * x, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
      }
    }
    // The hip sits on the prop at key 1; key 2 has a custom out tangent mode.
    TrackIn(_stack, _hip)->GetKeyMRS(1)->SetSpace(_prop);
    TrackIn(_stack, _hip)->SetTangentType(2, 0, CTangentInfo::Linear, false);
    TrackIn(_stack, _hip)->CleanCache();
    Finalize("Build");
  }

  LayerState State() const {
    LayerState state;
    for (CObject3D* object : {static_cast<CObject3D*>(_hip), static_cast<CObject3D*>(_prop)}) {
      CAnimTrackMRS* track = TrackIn(_stack, object);
      for (const CMemberAtomBase* member : kLists) {
        CChunk chunk;
        member->GetSerializer()->Write(member->GetPtr(static_cast<CDataObjectBase*>(track)), chunk);
        state.lists.emplace_back(chunk.GetData(), chunk.GetData() + chunk.GetLength());
      }
    }
    for (const CAnimStackKey& entry : _stack->GetTimeArray()) state.times.push_back(entry.Time);
    return state;
  }
  const CArrayElementsRecord* OpenRecord(CObject3D* object, const CMemberAtomBase& member) const {
    CUndoRedoStack* history = CUndoRedoManager::Get()->GetStack(_stack->GetFileRootObject());
    CSnapshot* step = history ? history->GetOpenSnapshot() : nullptr;
    return step ? step->FindElementRecord(TrackIn(_stack, object), member) : nullptr;
  }

  LayerState RunEditAndClose(const KeyEdit& edit, bool countCompact);
  // Undoes and redoes the closed step `rounds` times: each undo gives `before` back, with the hip's
  // key 1 in the prop's space again (and whatever `afterUndo` checks), each redo `after`; the step
  // is left undone.
  void CheckUndoAndRedo(const LayerState& before, const LayerState& after, int rounds,
                        const std::function<void()>& afterUndo = {});

  // Open to the edits of the test table.
 public:
  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _prop = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

// Keeps the keys' former values serialized for its life (the compact form put back after).
class SerializedKeyValues {
 public:
  explicit SerializedKeyValues(bool serialized) : _form(Ops().GetCompactForm()) {
    if (serialized) Ops().SetCompactForm(nullptr);
  }
  ~SerializedKeyValues() { Ops().SetCompactForm(_form); }
  SerializedKeyValues(const SerializedKeyValues&) = delete;
  SerializedKeyValues& operator=(const SerializedKeyValues&) = delete;

 private:
  static CArrayElementOpsT<CSmartPointer<CKeyBase>>& Ops() {
    return CArrayElementOpsT<CSmartPointer<CKeyBase>>::Instance();
  }
  const CArrayElementCompactForm* _form;
};

struct KeyEdit {
  const char* name;
  std::function<void(KeyListUndo&)> edit;
  // Former hip keys the step keeps; -1: not checked.
  int keptHipKeys;
};

// Runs one edit of a table, checks how many former hip keys its open step keeps (and how many of
// them in the compact form when asked), closes the step and returns the layer as the edit left it.
LayerState KeyListUndo::RunEditAndClose(const KeyEdit& edit, bool countCompact) {
  edit.edit(*this);
  if (edit.keptHipKeys >= 0) {
    const CArrayElementsRecord* record = OpenRecord(_hip, CAnimTrackBase::__KeyList);
    EXPECT_NE(record, nullptr);
    if (record) {
      EXPECT_EQ(record->GetKeptValueCount(), static_cast<size_t>(edit.keptHipKeys));
      if (countCompact) {
        const bool serialized =
            CArrayElementOpsT<CSmartPointer<CKeyBase>>::Instance().GetCompactForm() == nullptr;
        EXPECT_EQ(record->GetCompactValueCount(),
                  serialized ? 0u : static_cast<size_t>(edit.keptHipKeys));
      }
    }
  }
  Finalize("Edit");
  return State();
}

void KeyListUndo::CheckUndoAndRedo(const LayerState& before, const LayerState& after, int rounds,
                                   const std::function<void()>& afterUndo) {
  for (int round = 0; round < rounds; ++round) {
    Undo(_stack);
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(TrackIn(_stack, _hip)->GetKeyMRS(1)->GetSpace(), _prop);
    if (afterUndo) afterUndo();
    Redo(_stack);
    EXPECT_TRUE(State() == after);
  }
  Undo(_stack);
  EXPECT_TRUE(State() == before);
}

TEST_F(KeyListUndo, UndoAndRedoGiveEveryListBackExactly) {
  const std::vector<KeyEdit> edits = {
      {"a key created from a frame", [](KeyListUndo& t) { t._stack->CopyFrameToKey(15, 2, true); }, 0},
      {"the key in the prop's space removed", [](KeyListUndo& t) { t._stack->TimeArrayRemoveKey(1, 1); }, 1},
      {"a key written and a key's space cleared",
       [](KeyListUndo& t) {
         CAnimTrackMRS* hip = TrackIn(t._stack, t._hip);
         hip->SetValue(0, TrackTypeMRS::TranslateX, 7.f);
         hip->ResetValue(1, TrackTypeMRS::AllTracksMRS);
       },
       2},
      {"most keys of the hip written, some twice",
       [](KeyListUndo& t) {
         CAnimTrackMRS* hip = TrackIn(t._stack, t._hip);
         for (uint32_t key : {2u, 0u, 1u, 2u}) hip->SetValue(key, TrackTypeMRS::TranslateY, 3.f + float(key));
       },
       3},
      {"keys written, inserted and removed in one step",
       [](KeyListUndo& t) {
         CAnimTrackMRS* hip = TrackIn(t._stack, t._hip);
         hip->SetValue(2, TrackTypeMRS::TranslateX, 9.f);
         t._stack->CopyFrameToKey(15, 2, true);
         hip->SetValue(2, TrackTypeMRS::TranslateZ, 4.f);
         hip->SetValue(3, TrackTypeMRS::TranslateZ, 5.f);
         t._stack->TimeArrayRemoveKey(0, 1);
         hip->SetValue(0, TrackTypeMRS::TranslateX, -1.f);
       },
       -1},
      {"a key moved past its neighbour", [](KeyListUndo& t) { t._stack->TimeArraySetKeyTime(0, 25); }, -1},
      {"a key moved between its neighbours",
       [](KeyListUndo& t) { t._stack->TimeArraySetKeyTimeVirtual(1, 13); }, -1},
      {"every key of both tracks written, one of them back to its value",
       [](KeyListUndo& t) {
         for (CObject3D* object : {static_cast<CObject3D*>(t._hip), static_cast<CObject3D*>(t._prop)}) {
           CAnimTrackMRS* track = TrackIn(t._stack, object);
           for (uint32_t key = 0; key < track->GetKeyCount(); ++key)
             track->SetValue(key, TrackTypeMRS::ScaleX, 2.f + float(key));
         }
         CAnimTrackMRS* hip = TrackIn(t._stack, t._hip);
         hip->SetValue(1, TrackTypeMRS::ScaleX, 1.f);
       },
       -1},
      {"a removed key's neighbour written, then a key inserted where it was",
       [](KeyListUndo& t) {
         t._stack->TimeArrayRemoveKey(1, 1);
         TrackIn(t._stack, t._hip)->SetValue(1, TrackTypeMRS::RotateXYZ, 0.5f);
         t._stack->CopyFrameToKey(10, 1, true);
       },
       -1},
  };
  const LayerState before = State();
  for (const bool serialized : {false, true}) {
    SerializedKeyValues form(serialized);
    for (const KeyEdit& edit : edits) {
      SCOPED_TRACE(std::string(edit.name) + (serialized ? ", serialized" : ", compact"));
      const LayerState after = RunEditAndClose(edit, true);
      ASSERT_FALSE(after == before);
      CheckUndoAndRedo(before, after, 1);
    }
  }
}

TEST_F(KeyListUndo, WritesOfKeyValuesAloneUndoExactlyWhateverFollowsThem) {
  // A pass that announces writes of the keys' values alone (a reference-pose conversion) keeps
  // those values only; a later whole write, a removal or a move of such a key in the same step
  // keeps its whole former key. Undo gives every key back in its own object, space and id included.
  using Accessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
  const auto writeValues = [](KeyListUndo& t, std::initializer_list<uint32_t> keys) {
    CAnimTrackMRS* hip = TrackIn(t._stack, t._hip);
    Accessor accessor(hip, CAnimTrackBase::__KeyList);
    for (uint32_t key : keys) {
      CKeyMRS* written = hip->GetKeyMRS(key);
      CMRSKey value = written->GetMRS();
      value.translationZ += 10.f;
      value.rotation = glm::normalize(Quatf(0.9f, 0.1f * float(key + 1), 0.f, 0.f));
      accessor.MarkElementValueChanging(key);
      written->SetMRS(value);
    }
    hip->CleanCache();
  };
  const std::vector<KeyEdit> edits = {
      {"every key of the hip", [&](KeyListUndo& t) { writeValues(t, {0, 1, 2, 3}); }, 4},
      {"then the key in the prop's space written whole",
       [&](KeyListUndo& t) {
         writeValues(t, {0, 1, 2, 3});
         CAnimTrackMRS* hip = TrackIn(t._stack, t._hip);
         Accessor accessor(hip, CAnimTrackBase::__KeyList);
         accessor.MarkElement(1);
         hip->GetKeyMRS(1)->SetSpace(nullptr);
         hip->GetKeyMRS(1)->SetKeyId(77);
       },
       4},
      {"then the key in the prop's space removed",
       [&](KeyListUndo& t) {
         writeValues(t, {0, 1, 2});
         t._stack->TimeArrayRemoveKey(1, 1);
       },
       -1},
      {"then a key moved past its neighbour",
       [&](KeyListUndo& t) {
         writeValues(t, {2, 0, 1});
         t._stack->TimeArraySetKeyTime(0, 25);
       },
       -1},
  };
  const LayerState before = State();
  for (const bool serialized : {false, true}) {
    SerializedKeyValues form(serialized);
    for (const KeyEdit& edit : edits) {
      SCOPED_TRACE(std::string(edit.name) + (serialized ? ", serialized" : ", compact"));
      const LayerState after = RunEditAndClose(edit, false);
      ASSERT_FALSE(after == before);
      const CKeyBase* last = TrackIn(_stack, _hip)->GetKeyList()[3].Get();
      CheckUndoAndRedo(before, after, 2, [&] {
        // A key whose value part alone is kept goes back into its own object.
        if (!serialized && edit.keptHipKeys >= 0) {
          EXPECT_EQ(TrackIn(_stack, _hip)->GetKeyList()[3].Get(), last);
        }
      });
    }
  }
}

TEST_F(KeyListUndo, UndoPutsAWrittenKeyBackInPlaceStillFollowingItsSpace) {
  // The written key keeps its object, its id and its registrations: undo re-binds its space, whose
  // erasure then reaches it, and undoing the erasure gives it back.
  CAnimTrackMRS* hip = TrackIn(_stack, _hip);
  CKeyMRS* key = hip->GetKeyMRS(1);
  key->SetKeyId(41);
  const CMRSKey value = key->GetMRS();
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(hip, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    key->SetMRS(CMRSKey(Vec3f(5.f), Quatf(0.f, 1.f, 0.f, 0.f), Vec3f(2.f)));
    key->SetSpace(nullptr);
    key->SetKeyId(7);
  }
  const CArrayElementsRecord* record = OpenRecord(_hip, CAnimTrackBase::__KeyList);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetCompactValueCount(), 1u);
  Finalize("Write");
  Undo(_stack);
  ASSERT_EQ(hip->GetKeyMRS(1), key);
  EXPECT_EQ(key->GetKeyId(), 41);
  EXPECT_TRUE(std::memcmp(&key->GetMRS().translationX, &value.translationX, 10 * sizeof(float)) == 0);
  EXPECT_EQ(key->GetSpace(), _prop);
  EXPECT_EQ(key->GetTrackMRS(), hip);
  Redo(_stack);
  ASSERT_EQ(hip->GetKeyMRS(1), key);
  EXPECT_EQ(key->GetKeyId(), 7);
  EXPECT_EQ(key->GetMRS().translationX, 5.f);
  EXPECT_EQ(key->GetSpace(), nullptr);
  Undo(_stack);
  EXPECT_EQ(key->GetSpace(), _prop);
  _prop->Erase();
  Finalize("Erase");
  EXPECT_EQ(hip->GetKeyMRS(1)->GetSpace(), nullptr);
  Undo(_stack);
  CObject3D* prop = nullptr;
  for (CDataObject* child : _character->GetChildren())
    if (child->GetName() == CAtom("Prop")) prop = static_cast<CObject3D*>(child);
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(hip->GetKeyMRS(1)->GetSpace(), prop);
}

TEST_F(KeyListUndo, AMovedKeyKeepsOnlyTheTangentsThatDoNotFollowFromTheTimes) {
  // Moving key 1 changes the prop's tangents around it. They follow from the layer's times alone:
  // the step keeps none of them, neither whole nor by elements, and recomputes them after undo and
  // redo, which give every list back bit for bit.
  CUndoRedoStack* history = CUndoRedoManager::Get()->GetStack(_stack->GetFileRootObject());
  ASSERT_NE(history, nullptr);
  const size_t steps = history->GetStepCount();
  const LayerState before = State();
  _stack->TimeArraySetKeyTimeVirtual(1, 13);
  Finalize("Move");
  const LayerState after = State();
  ASSERT_EQ(history->GetStepCount(), steps + 1);
  const CSnapshot* step = history->GetStep(steps);
  for (const CMemberAtomBase* member : {&CAnimTrackBase::__TInList, &CAnimTrackBase::__TOutList}) {
    SCOPED_TRACE(member->GetNameAtom().GetName().toStdString());
    CAnimTrackMRS* prop = TrackIn(_stack, _prop);
    EXPECT_FALSE(step->RecordsMemberWhole(prop, *member));
    const CArrayElementsRecord* propRecord = step->FindElementRecord(prop, *member);
    EXPECT_TRUE(!propRecord || propRecord->GetKeptValueCount() == 0u);
  }
  // The prop's tangent lists (entries 5 and 6 of the state) did change.
  ASSERT_NE(before.lists[5], after.lists[5]);
  ASSERT_NE(before.lists[6], after.lists[6]);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Undo(_stack);
    EXPECT_TRUE(State() == before);
    Redo(_stack);
    EXPECT_TRUE(State() == after);
  }
}

TEST_F(KeyListUndo, ARestoredKeyStillFollowsItsSpace) {
  // The key removed and brought back by undo holds a live reference: erasing the prop afterwards
  // takes the space from it, and undoing that erasure gives it back.
  _stack->TimeArrayRemoveKey(1, 1);
  Finalize("Remove");
  Undo(_stack);
  CKeyMRS* key = TrackIn(_stack, _hip)->GetKeyMRS(1);
  ASSERT_EQ(key->GetSpace(), _prop);
  _prop->Erase();
  Finalize("Erase");
  EXPECT_EQ(TrackIn(_stack, _hip)->GetKeyMRS(1)->GetSpace(), nullptr);
  Undo(_stack);
  ASSERT_EQ(_character->GetChildCount() > 0, true);
  CObject3D* prop = nullptr;
  for (CDataObject* child : _character->GetChildren())
    if (child->GetName() == CAtom("Prop")) prop = static_cast<CObject3D*>(child);
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(TrackIn(_stack, _hip)->GetKeyMRS(1)->GetSpace(), prop);
}

}  // namespace
