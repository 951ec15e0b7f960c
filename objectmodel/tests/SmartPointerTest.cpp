// Owning pointers to polymorphic smart structs: deep copies, moves, and their storage with the
// pointee's class, which a reader accepts only when it is the pointer's class or derives from it.

#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "objectmodel/SmartPointerSerializer.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/tests/PersistenceFixtures.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

// A family of pointees: the root, a derived class with a reference, and an unrelated root.
class CPointeeForTest {
  POM_SMART_STRUCT(CPointeeForTest)

 public:
  static CMemberStructAtom<float> __Weight;
  CPointeeForTest() = default;
  CPointeeForTest(const CPointeeForTest&) = default;
  virtual CSmartStructRegBase* SmartStructRegVirtual() const { return SmartStructReg(); }
  virtual ~CPointeeForTest() = default;
  CPointeeForTest* CreateCopy() const {
    return static_cast<CPointeeForTest*>(SmartStructRegVirtual()->CreateCopy(this));
  }
  float weight = 1.f;
};

class CDerivedPointeeForTest : public CPointeeForTest, public CRefOwner {
  POM_SMART_STRUCT(CDerivedPointeeForTest)

 public:
  static CMemberStructAtom<int32_t> __Count;
  static CMemberRefStructAtom<CReference<CDummy>> __Link;
  CDerivedPointeeForTest() : link(this) {}
  CDerivedPointeeForTest(const CDerivedPointeeForTest& other)
      : CPointeeForTest(other), CRefOwner(), count(other.count), link(this) {
    link = other.link;
  }
  CSmartStructRegBase* SmartStructRegVirtual() const override { return SmartStructReg(); }
  int32_t count = 0;
  CReference<CDummy> link;
};

class COtherPointeeForTest {
  POM_SMART_STRUCT(COtherPointeeForTest)

 public:
  static CMemberStructAtom<int32_t> __Other;
  virtual CSmartStructRegBase* SmartStructRegVirtual() const { return SmartStructReg(); }
  virtual ~COtherPointeeForTest() = default;
  int32_t other = 0;
};

POM_SMART_STRUCT_ROOT_CLASS(CPointeeForTest);
POM_MEMBER(CPointeeForTest, Weight, weight, 0);
POM_SMART_POINTER_SERIALIZER(CPointeeForTest, "PointeeForTest");
POM_SMART_STRUCT_CLASS(CDerivedPointeeForTest, CPointeeForTest);
POM_MEMBER(CDerivedPointeeForTest, Count, count, 0);
POM_MEMBER(CDerivedPointeeForTest, Link, link, 0);
POM_SMART_STRUCT_ROOT_CLASS(COtherPointeeForTest);
POM_MEMBER(COtherPointeeForTest, Other, other, 0);
POM_SMART_STRUCT_SERIALIZER(COtherPointeeForTest, "COtherPointeeForTest");

// A data object holding one pointer and a list of them.
class CPointerHolderForTest : public CDataObject {
  POM_DATA_OBJECT(CPointerHolderForTest)

 public:
  static CMemberStructAtom<CSmartPointer<CPointeeForTest>> __Single;
  static CMemberArrayStructAtom<CSmartPointer<CPointeeForTest>> __List;
  CSmartPointer<CPointeeForTest> single;
  std::vector<CSmartPointer<CPointeeForTest>> list;
};
POM_DATA_OBJECT_CLASS(CPointerHolderForTest, CDataObject, "PointerHolderForTest", 0, "");
POM_MEMBER(CPointerHolderForTest, Single, single, 0);
POM_MEMBER(CPointerHolderForTest, List, list, 0);

namespace {

CPointeeForTest* NewPointee(float weight) {
  auto* pointee = static_cast<CPointeeForTest*>(CPointeeForTest::SmartStructReg()->CreateValue());
  pointee->weight = weight;
  return pointee;
}

CDerivedPointeeForTest* NewDerived(float weight, int32_t count, CDummy* link) {
  auto* pointee =
      static_cast<CDerivedPointeeForTest*>(CDerivedPointeeForTest::SmartStructReg()->CreateValue());
  pointee->weight = weight;
  pointee->count = count;
  pointee->link = link;
  return pointee;
}

const CDerivedPointeeForTest* AsDerived(const CSmartPointer<CPointeeForTest>& pointer) {
  return pointer && pointer->SmartStructRegVirtual() == CDerivedPointeeForTest::SmartStructReg()
             ? static_cast<const CDerivedPointeeForTest*>(pointer.Get())
             : nullptr;
}

// The bytes with the stored name `from` (a whole entry of the name table) renamed `to`.
QByteArray RenameAtom(const QByteArray& bytes, const QString& from, const QString& to) {
  const auto utf16 = [](const QString& text) {
    QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    data.append(2, '\0');
    return data;
  };
  QByteArray renamed = bytes;
  const QByteArray needle = utf16(from);
  EXPECT_EQ(renamed.count(needle), 1) << from.toStdString();
  renamed.replace(needle, utf16(to));
  return renamed;
}

class SmartPointerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  void TearDown() override {
    for (CFileObject* document : _documents) document->Destroy();
  }
  CFileObject* NewDocument() {
    _documents.push_back(persisttest::NewDocument());
    _documents.back()->SetUndoSuspended(true);
    return _documents.back();
  }
  // A document holding a dummy "Link" and a holder: an empty single pointer and a list of a base
  // pointee, an empty entry and a derived pointee linked to the dummy.
  QByteArray SampleBytes() {
    CFileObject* document = NewDocument();
    auto* link = CDummy::Create_();
    link->SetName(CAtom("Link"));
    link->SetParent(document);
    auto* holder = CPointerHolderForTest::Create_();
    holder->SetName(CAtom("Holder"));
    holder->SetParent(document);
    holder->list.emplace_back(NewPointee(2.5f));
    holder->list.emplace_back();
    holder->list.emplace_back(NewDerived(-1.f, 42, link));
    return persisttest::SaveToBytes(document, pomtest::MakeTempFolder("smartpointer") + "sample.pom");
  }
  static CPointerHolderForTest* HolderOf(CFileObject* document) {
    for (CDataObject* child : document->GetChildren())
      if (child->IsKindOf(CPointerHolderForTest::ClassReg()))
        return static_cast<CPointerHolderForTest*>(child);
    return nullptr;
  }

  std::vector<CFileObject*> _documents;
};

TEST_F(SmartPointerTest, CopiesAreDeepAndMovesHandOver) {
  CSmartPointer<CPointeeForTest> empty;
  CSmartPointer<CPointeeForTest> copyOfEmpty(empty);
  EXPECT_FALSE(copyOfEmpty);

  CSmartPointer<CPointeeForTest> derived(NewDerived(3.f, 7, nullptr));
  CSmartPointer<CPointeeForTest> copy(derived);
  ASSERT_NE(AsDerived(copy), nullptr);
  EXPECT_NE(copy.Get(), derived.Get());
  EXPECT_EQ(AsDerived(copy)->count, 7);
  EXPECT_FLOAT_EQ(copy->weight, 3.f);

  CPointeeForTest* raw = derived.Get();
  CSmartPointer<CPointeeForTest> moved(std::move(derived));
  EXPECT_EQ(moved.Get(), raw);
  EXPECT_FALSE(derived);
  copy = moved;
  EXPECT_NE(copy.Get(), moved.Get());
  copy = CSmartPointer<CPointeeForTest>();
  EXPECT_FALSE(copy);

  // A vector that grows moves its pointers: no pointee is copied or lost.
  std::vector<CSmartPointer<CPointeeForTest>> list;
  for (int i = 0; i < 40; ++i) list.emplace_back(NewPointee(static_cast<float>(i)));
  for (int i = 0; i < 40; ++i) EXPECT_FLOAT_EQ(list[static_cast<size_t>(i)]->weight, static_cast<float>(i));
}

// Each pointee comes back with its own class, members and reference; an empty pointer stays empty.
TEST_F(SmartPointerTest, PointeesReadBackWithTheirClass) {
  const QByteArray bytes = SampleBytes();
  ASSERT_FALSE(bytes.isEmpty());
  CFileObject* loaded = NewDocument();
  persisttest::LoadBytes(loaded, bytes);
  CPointerHolderForTest* holder = HolderOf(loaded);
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(holder->single);
  ASSERT_EQ(holder->list.size(), 3u);
  ASSERT_TRUE(holder->list[0]);
  EXPECT_EQ(holder->list[0]->SmartStructRegVirtual(), CPointeeForTest::SmartStructReg());
  EXPECT_FLOAT_EQ(holder->list[0]->weight, 2.5f);
  EXPECT_FALSE(holder->list[1]);
  const CDerivedPointeeForTest* derived = AsDerived(holder->list[2]);
  ASSERT_NE(derived, nullptr);
  EXPECT_FLOAT_EQ(derived->weight, -1.f);
  EXPECT_EQ(derived->count, 42);
  ASSERT_NE(derived->link.Get(), nullptr);
  EXPECT_EQ(derived->link->GetName().GetName(), QStringLiteral("Link"));
  // Saved again, the document gives the same bytes.
  EXPECT_EQ(persisttest::SaveToBytes(loaded, pomtest::MakeTempFolder("smartpointer") + "again.pom"), bytes);
}

// A stored class outside the pointer's family, or unknown, fails the load before any object of it
// is made: the error names the class, nothing of the file stays, the open document is unchanged.
TEST_F(SmartPointerTest, AStoredClassOutsideThePointersFamilyFailsTheLoad) {
  const QByteArray bytes = SampleBytes();
  struct Case {
    const char* storedAs;
    const char* message;
  };
  const Case cases[] = {
      {"class COtherPointeeForTest",
       "\"PointeeForTest\" of class \"COtherPointeeForTest\", which is not a CPointeeForTest"},
      {"class CNoSuchPointeeForTest", "\"PointeeForTest\" of the unknown class \"CNoSuchPointeeForTest\""},
  };
  CFileObject* open = NewDocument();
  persisttest::LoadBytes(open, bytes);
  const QByteArray openBytes =
      persisttest::SaveToBytes(open, pomtest::MakeTempFolder("smartpointer") + "open.pom");
  const uint32_t children = open->GetChildCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedAs);
    const QByteArray damaged = RenameAtom(bytes, "class CDerivedPointeeForTest", c.storedAs);
    // Into the open document (an import) and into a new one.
    for (bool intoOpen : {true, false}) {
      CFileObject* target = intoOpen ? open : NewDocument();
      try {
        persisttest::LoadBytes(target, damaged);
        ADD_FAILURE() << "the damaged file loaded";
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      }
      EXPECT_EQ(target->GetChildCount(), intoOpen ? children : 0u);
    }
    EXPECT_EQ(persisttest::SaveToBytes(open, pomtest::MakeTempFolder("smartpointer") + "open.pom"),
              openBytes);
  }
}

// A damaged file may store a member twice: the second, shorter value destroys pointees whose
// references wait to be bound, and those bindings are dropped with them.
TEST_F(SmartPointerTest, AListReadTwiceLeavesNoBindingBehind) {
  CFileObject* document = NewDocument();
  auto* link = CDummy::Create_();
  link->SetParent(document);
  CSerializerStaticBase* serializer = CSerializerStaticBase::GetSerializerStaticByType(
      CTypeAtom<std::vector<CSmartPointer<CPointeeForTest>>>::GetAtom());
  ASSERT_NE(serializer, nullptr);
  EXPECT_EQ(serializer->GetNameAtom().GetName(), QStringLiteral("vector<PointeeForTest>"));

  CBufferStream out;
  out.SetWriting(true);
  out.OnObjectWritten(link);
  std::vector<CSmartPointer<CPointeeForTest>> two;
  two.emplace_back(NewDerived(1.f, 1, link));
  two.emplace_back(NewDerived(2.f, 2, link));
  const std::vector<CSmartPointer<CPointeeForTest>> none;
  serializer->Write(&two, out);
  serializer->Write(&none, out);
  out.FinalizeWriteRefs();
  const uint32_t tableStart = out.GetPosition();
  out.WriteAtomTable();
  const uint32_t length = out.GetLength();
  two.clear();

  CBufferStream in;
  in.Resize(length);
  std::memcpy(in.GetData(), out.GetData(), length);
  in.SetWriting(false);
  in.SetPosition(tableStart);
  in.ReadAtomTable();
  in.SetPosition(0);
  in.OnObjectRead(link);
  std::vector<CSmartPointer<CPointeeForTest>> value;
  serializer->Read(&value, in);
  ASSERT_EQ(value.size(), 2u);
  serializer->Read(&value, in);
  EXPECT_TRUE(value.empty());
  in.FinalizeReadRefs();
  const CRefTarget* target = link->GetRefTarget();
  EXPECT_TRUE(!target || target->GetRefs().empty());
}

// Undo records carry the pointees by value: a list edit is undone and redone with every class.
TEST_F(SmartPointerTest, UndoRecordsKeepEachPointeesClass) {
  CFileObject* document = NewDocument();
  document->SetUndoSuspended(false);
  auto* holder = CPointerHolderForTest::Create_();
  holder->SetParent(document);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Add"), 0);
  {
    CArrayAccessor<CSmartPointer<CPointeeForTest>> accessor(holder, CPointerHolderForTest::__List);
    accessor.Insert(0, 2);
    accessor.Array()[0].Reset(NewDerived(4.f, 9, nullptr));
    accessor.Array()[1].Reset(NewPointee(8.f));
  }
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Fill"), 0);
  {
    CArrayAccessor<CSmartPointer<CPointeeForTest>> accessor(holder, CPointerHolderForTest::__List);
    accessor.Remove(0, 1);
  }
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Remove"), 0);
  ASSERT_EQ(holder->list.size(), 1u);
  CUndoRedoManager::Get()->Undo(document);
  ASSERT_EQ(holder->list.size(), 2u);
  ASSERT_NE(AsDerived(holder->list[0]), nullptr);
  EXPECT_EQ(AsDerived(holder->list[0])->count, 9);
  EXPECT_FLOAT_EQ(holder->list[1]->weight, 8.f);
  CUndoRedoManager::Get()->Undo(document);
  EXPECT_TRUE(holder->list.empty());
  CUndoRedoManager::Get()->Redo(document);
  ASSERT_EQ(holder->list.size(), 2u);
  EXPECT_NE(AsDerived(holder->list[0]), nullptr);
}

}  // namespace
