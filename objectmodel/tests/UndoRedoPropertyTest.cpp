// Undo must be exact: after any sequence of actions, each undo gives back the document as it was
// before the undone action, byte for byte as saved (child order included), and each redo the
// document as it was after it. Random actions of random edits (member writes of every kind, array
// edits, creations, erasures of single objects and of several siblings, erasures followed by a new
// object under the same parent, reparenting to any place among the new siblings, moves among
// siblings, objects never stored) check it for 40 seeds, on a document built in memory and on one
// loaded from a file, with a history long enough for every action and with one that the size limit
// trims.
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
    // Erasures would empty the document in the long run: it is refilled when it runs low.
    if (Nodes().size() < 8) {
      Create();
      return;
    }
    switch (Pick(15)) {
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
      case 10:
        ReparentToIndex();
        break;
      case 11:
        EraseSiblings();
        break;
      case 12:
        EraseAndRecreate();
        break;
      case 13:
        MoveThroughNewChildAndEraseElsewhere();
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

  // A move under another parent to a chosen place among its children: the later siblings are
  // moved away and back behind it.
  void ReparentToIndex() {
    CPersistNode* node = AnyNode();
    CDataObject* parent = AnyParent();
    if (!node || node->IsAncestor(parent)) return;
    if (parent != node->GetParent()) node->SetParent(parent);
    std::vector<CDataObject*> later;
    const int index = Pick(static_cast<int>(parent->GetChildCount()));
    int position = 0;
    for (CDataObject* child : parent->GetChildren())
      if (child != node && position++ >= index) later.push_back(child);
    CDataObject* away = _document == parent ? AnyNode() : static_cast<CDataObject*>(_document);
    for (CDataObject* sibling : later) {
      if (!away || sibling == away || sibling->IsAncestor(away)) continue;
      sibling->SetParent(away);
      sibling->SetParent(parent);
    }
  }

  // Several children of one parent erased in one action, in random order.
  void EraseSiblings() {
    CDataObject* parent = AnyParent();
    std::vector<CDataObject*> children;
    for (CDataObject* child : parent->GetChildren())
      if (child->IsKindOf(CPersistNode::ClassReg())) children.push_back(child);
    std::shuffle(children.begin(), children.end(), _random);
    children.resize(std::min<size_t>(children.size(), static_cast<size_t>(2 + Pick(3))));
    for (CDataObject* child : children) child->Erase();
  }

  // An object erased and a new one of the same name made under the same parent.
  void EraseAndRecreate() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    CDataObject* parent = node->GetParent();
    const CAtom name = node->GetName();
    node->Erase();
    CPersistNode* again = NewNode();
    again->SetParent(parent);
    again->SetName(name);
  }

  // A new child made, a sibling of it moved into it and back (so last), and an object elsewhere
  // erased in the same action.
  void MoveThroughNewChildAndEraseElsewhere() {
    CPersistNode* node = AnyNode();
    if (!node) return;
    CDataObject* parent = node->GetParent();
    CPersistNode* added = NewNode();
    added->SetParent(parent);
    node->SetParent(added);
    node->SetParent(parent);
    CPersistNode* other = AnyNode();
    if (other && other != node && other != added && !other->IsAncestor(node) && !other->IsAncestor(added))
      other->Erase();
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

enum class Start { Built, Loaded };

struct PropertyCase {
  uint32_t seed;
  Start start;
};

class UndoRedoProperty : public ::testing::TestWithParam<PropertyCase> {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  static void TearDownTestSuite() { CUndoRedoManager::SetUndoStackMaxSizeSource(nullptr); }
  QByteArray Bytes(CFileObject* document) {
    return persisttest::SaveToBytes(document, _folder + "state.pom");
  }
  // The sample document with P (children A, B, C) and its sibling G added, as built, or as read
  // back from its saved bytes.
  CFileObject* StartDocument() {
    CFileObject* built = persisttest::MakeSampleDocument(12, 3);
    built->SetUndoSuspended(true);
    CDataObject* p = Named(CPersistNode::Create_(), "P", built);
    for (const char* name : {"A", "B", "C"}) Named(CPersistNode::Create_(), name, p);
    Named(CPersistNode::Create_(), "G", built);
    built->SetUndoSuspended(false);
    if (GetParam().start == Start::Built) return built;
    const QByteArray bytes = Bytes(built);
    built->Destroy();
    CFileObject* loaded = persisttest::NewDocument();
    persisttest::LoadBytes(loaded, bytes);
    return loaded;
  }
  static CDataObject* Named(CDataObject* object, const char* name, CDataObject* parent) {
    object->SetName(CAtom(name));
    object->SetParent(parent);
    return object;
  }
  static CDataObject* Find(const CDataObject* parent, const char* name) {
    for (CDataObject* child : parent->GetChildren())
      if (child->GetName() == CAtom(name)) return child;
    return nullptr;
  }
  static std::string ChildNames(const CDataObject* parent) {
    std::string names;
    for (const CDataObject* child : parent->GetChildren())
      names += (names.empty() ? "" : " ") + child->GetName().GetName().toStdString();
    return names;
  }
  QString _folder = pomtest::MakeTempFolder("undoproperty");
};

// The size limit in force: long enough for every action of the test, or short enough that
// trimming drops the oldest steps (odd seeds).
uint32_t g_limit = 0;
uint32_t Limit() {
  return g_limit;
}

constexpr int kActions = 200;
constexpr uint32_t kShortLimit = 40;

TEST_P(UndoRedoProperty, EveryUndoAndRedoGivesTheSavedBytesOfItsState) {
  const uint32_t seed = GetParam().seed;
  const bool trimmed = seed % 2 == 1;
  g_limit = trimmed ? kShortLimit : 1000;
  CUndoRedoManager::SetUndoStackMaxSizeSource(&Limit);
  CFileObject* document = StartDocument();
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  CRandomEditor editor(document, seed);
  std::mt19937 random(seed * 7919u);

  // The document's bytes after each action that kept an undo step, oldest first.
  std::vector<QByteArray> states{Bytes(document)};
  // The first action: A2 made under P, B moved into A2 and back to P, P's sibling G erased. Undo
  // must give P's children back in their order.
  CDataObject* p = Find(document, "P");
  ASSERT_TRUE(p);
  CDataObject* b = Find(p, "B");
  CDataObject* a2 = Named(CPersistNode::Create_(), "A2", p);
  b->SetParent(a2);
  b->SetParent(p);
  Find(document, "G")->Erase();
  ASSERT_TRUE(manager->FinalizeAction(CAtom("Scripted"), 0));
  ASSERT_EQ(ChildNames(p), "A C A2 B");
  states.push_back(Bytes(document));
  manager->Undo(document);
  ASSERT_EQ(ChildNames(p), "A B C");
  ASSERT_EQ(Bytes(document), states.front());
  manager->Redo(document);
  ASSERT_EQ(Bytes(document), states.back());

  int edits = 0;
  for (int action = 0; action < kActions; ++action) {
    const int count = 1 + std::uniform_int_distribution<int>(0, 7)(random);
    for (int i = 0; i < count; ++i, ++edits) editor.Edit();
    const CAtom name(QStringLiteral("Action %1").arg(action));
    manager->FinalizeAction(name, 0);
    if (manager->GetUndoCmdName(document, 0) == name) {
      states.push_back(Bytes(document));
    } else {
      ASSERT_EQ(Bytes(document), states.back()) << "an action without undo step changed the stored document";
    }
  }
  ASSERT_GE(edits, 600);
  ASSERT_GT(states.size(), 100u);
  const QByteArray edited = states.back();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Undo walks back through every intermediate state the history still holds.
    size_t state = states.size() - 1;
    while (manager->CanUndo(document)) {
      ASSERT_GT(state, 0u);
      manager->Undo(document);
      --state;
      ASSERT_EQ(Bytes(document), states[state]) << "after undoing back to state " << state;
    }
    if (trimmed) {
      EXPECT_GT(state, 0u) << "the size limit should have dropped the oldest steps";
      EXPECT_GE(states.size() - 1 - state, kShortLimit / 2);
    } else {
      EXPECT_EQ(state, 0u);
    }
    for (++state; state < states.size(); ++state) {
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

std::vector<PropertyCase> Cases() {
  std::vector<PropertyCase> cases;
  for (Start start : {Start::Built, Start::Loaded})
    for (uint32_t seed = 1; seed <= 40; ++seed) cases.push_back({seed, start});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoRedoProperty, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) {
                           return std::string(info.param.start == Start::Built ? "Built" : "Loaded") +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
