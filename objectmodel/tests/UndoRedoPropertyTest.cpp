// Undo must be exact: after any sequence of actions, undoing them all gives back the document
// they started from, byte for byte as saved, and redoing them all the document they ended with.
// Random actions of random edits (member writes of every kind, array edits, creations, erasures,
// reparenting, moves among siblings, objects never stored) check it for several seeds.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Makes random edits to one document through the object model's public operations.
class CRandomEditor {
 public:
  CRandomEditor(CFileObject* document, uint32_t seed) : _document(document), _random(seed) {}

  // One edit of a random kind.
  void Edit() {
    switch (Pick(11)) {
      case 0:
      case 1:
      case 2:
        WriteMember();
        break;
      case 3:
        EditArray();
        break;
      case 4:
        Create();
        break;
      case 5:
        Erase();
        break;
      case 6:
        Reparent();
        break;
      case 7:
        MoveToLast();
        break;
      case 8:
        CreateAndErase();
        break;
      case 9:
        WriteThenErase();
        break;
      default:
        TransientObject();
        break;
    }
  }

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }

  // Every stored node, depth first.
  std::vector<CPersistNode*> Nodes() const {
    std::vector<CPersistNode*> nodes;
    _document->GetChildrenOfKindRec(nodes);
    return nodes;
  }
  CPersistNode* AnyNode() {
    std::vector<CPersistNode*> nodes = Nodes();
    return nodes.empty() ? nullptr : nodes[static_cast<size_t>(Pick(static_cast<int>(nodes.size())))];
  }
  // A node or the document root.
  CDataObject* AnyParent() {
    CPersistNode* node = Pick(4) == 0 ? nullptr : AnyNode();
    return node ? static_cast<CDataObject*>(node) : _document;
  }
  QString AnyText() {
    static const char* const texts[] = {"Hand", "Épaule", "日本", "\xF0\x9F\xA6\xB4 bone", ""};
    return QString::fromUtf8(texts[Pick(5)]);
  }

  void WriteMember() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    switch (Pick(12)) {
      case 0:
        SetMemberValue(node, CPersistNode::__Count, Pick(1000));
        break;
      case 1:
        SetMemberValue(node, CPersistNode::__Weight, static_cast<float>(Pick(100)) * 0.25f);
        break;
      case 2:
        SetMemberValue(node, CPersistNode::__Label, AnyText());
        break;
      case 3:
        SetMemberValue(node, CPersistNode::__Wide, std::wstring(L"w\u00e9") + std::to_wstring(Pick(50)));
        break;
      case 4:
        SetMemberValue(node, CPersistNode::__Enabled, !node->enabled);
        break;
      case 5:
        SetMemberValue(node, CPersistNode::__Position, Vec3f(1.f, static_cast<float>(Pick(9)), 3.f));
        break;
      case 6:
        SetMemberValue(node, CPersistNode::__Keys,
                       std::vector<CPersistKey>(static_cast<size_t>(Pick(4)), {1.f, 2.f, 3u}));
        break;
      case 7:
        SetMemberValue(node, CPersistNode::__Labels, std::vector<CPersistLabel>{{AnyText(), Pick(9)}});
        break;
      case 8: {
        std::map<unsigned int, CAtom> table{{static_cast<unsigned int>(Pick(5)), CAtom(AnyText())}};
        SetMemberValue(node, CPersistNode::__Table, table);
        break;
      }
      case 9:
        SetMemberValue(node, CPersistNode::__Triple,
                       std::array<unsigned int, 3>{1u, 2u, static_cast<unsigned int>(Pick(7))});
        break;
      case 10:
        SetMemberValue(node, CPersistNode::__Target, Pick(3) == 0 ? nullptr : AnyNode());
        break;
      default:
        node->SetName(CAtom(AnyText()));
        break;
    }
  }

  void EditArray() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    if (Pick(2) == 0) {
      CRefArrayAccessor<CPersistNode> links(node, CPersistNode::__Links);
      CPersistNode* other = AnyNode();
      if (Pick(2) == 0 || !links.Remove(other)) links.Insert(static_cast<uint32_t>(Pick(3)), other);
      return;
    }
    CArrayAccessor<float> samples(node, CPersistNode::__Samples);
    const uint32_t size = static_cast<uint32_t>(samples.Array().size());
    switch (Pick(4)) {
      case 0:
        samples.Insert(static_cast<uint32_t>(Pick(static_cast<int>(size) + 1)),
                       static_cast<uint32_t>(1 + Pick(3)));
        for (float& value : samples.Array()) value += 0.5f;
        break;
      case 1:
        if (size) samples.Remove(static_cast<uint32_t>(Pick(static_cast<int>(size))), 1);
        break;
      case 2: {
        std::vector<uint32_t> order(size);
        std::iota(order.begin(), order.end(), 0u);
        std::shuffle(order.begin(), order.end(), _random);
        samples.Reorder(order);
        break;
      }
      default: {
        std::vector<uint32_t> sources;
        for (uint32_t i = 0; size && i < size + 1; ++i)
          sources.push_back(static_cast<uint32_t>(Pick(static_cast<int>(size))));
        samples.ReorderRCP(sources);
        break;
      }
    }
  }

  CPersistNode* NewNode() {
    CPersistNode* node = Pick(3) == 0 ? CPersistLeaf::Create_() : CPersistNode::Create_();
    node->SetName(CAtom(QStringLiteral("New %1").arg(++_created)));
    node->count = Pick(100);
    node->label = AnyText();
    node->samples.assign(static_cast<size_t>(Pick(4)), 1.5f);
    if (CPersistNode* other = AnyNode()) node->target = other;
    return node;
  }

  void Create() {
    CPersistNode* node = NewNode();
    node->SetParent(AnyParent());
    // Written in the action that made it: nothing to record.
    SetMemberValue(node, CPersistNode::__Count, 5);
  }

  void Erase() {
    if (CPersistNode* node = AnyNode()) node->Erase();
  }

  void Reparent() {
    CPersistNode* node = AnyNode();
    CDataObject* parent = AnyParent();
    if (node && parent != node->GetParent() && !node->IsAncestor(parent)) node->SetParent(parent);
  }

  // A move among siblings: away and back, which makes the object its parent's last child.
  void MoveToLast() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    CDataObject* parent = node->GetParent();
    CDataObject* away = parent == _document ? AnyNode() : static_cast<CDataObject*>(_document);
    if (!away || node->IsAncestor(away)) return;
    node->SetParent(away);
    node->SetParent(parent);
  }

  void CreateAndErase() {
    CPersistNode* node = NewNode();
    node->SetParent(AnyParent());
    NewNode()->SetParent(node);
    if (Pick(2)) Reparent();
    node->Erase();
  }

  void WriteThenErase() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    SetMemberValue(node, CPersistNode::__Count, node->count + 1);
    SetMemberValue(node, CPersistNode::__Label, AnyText());
    node->Erase();
  }

  // Objects of a class never stored: recorded, but no modification.
  void TransientObject() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    if (CDataObject* transient = node->GetChild(CPersistTransient::ClassReg()))
      transient->Erase();
    else
      CPersistTransient::Create_()->SetParent(node);
  }

  CFileObject* _document;
  std::mt19937 _random;
  int _created = 0;
};

class UndoRedoProperty : public ::testing::TestWithParam<uint32_t> {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  QByteArray Bytes(CFileObject* document) {
    return persisttest::SaveToBytes(document, _folder + "state.pom");
  }
  QString _folder = pomtest::MakeTempFolder("undoproperty");
};

TEST_P(UndoRedoProperty, UndoAllAndRedoAllGiveTheSavedBytesBack) {
  CFileObject* document = persisttest::MakeSampleDocument(12, 3);
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  CRandomEditor editor(document, GetParam());
  std::mt19937 random(GetParam() * 7919u);

  // The document's bytes after each step that modified it, oldest first.
  std::vector<QByteArray> states{Bytes(document)};
  constexpr int kActions = 60;
  int edits = 0;
  for (int action = 0; action < kActions; ++action) {
    const int count = 1 + std::uniform_int_distribution<int>(0, 7)(random);
    for (int i = 0; i < count; ++i, ++edits) editor.Edit();
    const uint32_t before =
        manager->GetStack(document) ? manager->GetStack(document)->GetCurrentPosition() : 0;
    manager->FinalizeAction(CAtom(QStringLiteral("Action %1").arg(action)), 0);
    const uint32_t after =
        manager->GetStack(document) ? manager->GetStack(document)->GetCurrentPosition() : 0;
    if (after != before) {
      states.push_back(Bytes(document));
    } else {
      ASSERT_EQ(Bytes(document), states.back()) << "an action without undo step changed the stored document";
    }
  }
  ASSERT_GE(edits, 200);
  ASSERT_GT(states.size(), 20u);
  const QByteArray edited = states.back();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Undo walks back through every intermediate state.
    for (size_t state = states.size() - 1; state-- > 0;) {
      ASSERT_TRUE(manager->CanUndo(document));
      manager->Undo(document);
      ASSERT_EQ(Bytes(document), states[state]) << "after undoing back to state " << state;
    }
    EXPECT_FALSE(manager->CanUndo(document));
    for (size_t state = 1; state < states.size(); ++state) {
      ASSERT_TRUE(manager->CanRedo(document));
      manager->Redo(document);
      ASSERT_EQ(Bytes(document), states[state]) << "after redoing state " << state;
    }
    EXPECT_FALSE(manager->CanRedo(document));
    EXPECT_EQ(Bytes(document), edited);
  }

  // Closing the history releases every hold its records kept on the document's targets.
  manager->OnFileClosed(document);
  std::vector<CDataObject*> objects;
  document->GetChildrenOfKindRec(objects);
  for (CDataObject* object : objects) {
    if (CRefTarget* target = object->GetRefTarget()) {
      EXPECT_EQ(target->GetUndoHoldCount(), 0u);
    }
  }
  document->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoRedoProperty, ::testing::Values(1u, 2u, 3u, 17u, 2024u, 65537u));

}  // namespace
