/*
 * Tests the container loader on unusual input: old member layouts, a file without a header, wrong
 * tables and counts, cut-off and randomly altered files. FileBuilder collects the class table,
 * struct table and objects in one stream, and Bytes then puts the header and atom table in front.
 * LoadBytes feeds the result to a new document, and the tests check the values that arrive, or the
 * error and the unchanged document. The writing order matters: class table closed by a 0, struct
 * count and structs, then object count and objects. TearDown destroys the documents kept in
 * _documents.
 */
#include "objectmodel/BufferStream.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include "tests/support/TestHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using persisttest::LoadBytes;
using persisttest::SaveToBytes;

// Writes container files by hand: stored layouts and values exactly as a test wants them, as an
// older or newer program, or a damaged file, would have them.
class FileBuilder {
 public:
  // The class table, struct table and objects go to `body`, whose atom table collects the names.
  CBufferStream body;

  // Writes a name as its index in the atom table that Bytes puts before the body, so a test need
  // not know the index. A null pointer gives CAtom::NullAtom.
  FileBuilder& Atom(const char* name) {
    body << (name ? CAtom(name) : CAtom::NullAtom);
    return *this;
  }
  FileBuilder& U32(uint32_t value) {
    body << value;
    return *this;
  }
  // The argument's type sets the stored width, so a call names it where the literal has another
  // type: Raw<uint8_t>(255) is one byte, while Raw(255) would write an int.
  template <class T>
  FileBuilder& Raw(T value) {
    body.WriteRaw(value);
    return *this;
  }
  FileBuilder& Text(const QString& text) {
    body << text;
    return *this;
  }
  // A member list: count, then (name, stored type) pairs.
  FileBuilder& Members(std::initializer_list<std::pair<const char*, const char*>> members) {
    U32(static_cast<uint32_t>(members.size()));
    for (const auto& [name, type] : members) Atom(name).Atom(type);
    return *this;
  }
  // Header, atom table, then the body.
  QByteArray Bytes(bool header = true) {
    // Has to be taken before WriteAtomTable appends the names to the same stream, as it marks
    // where the body ends. A second call of Bytes would count the first table as body, so a
    // builder gives its file once.
    const uint32_t bodyLength = body.GetLength();
    body.WriteAtomTable();
    // Fetched after the last write, since a growing stream may move its buffer.
    const auto* data = reinterpret_cast<const char*>(body.GetData());
    QByteArray out;
    if (header)
      out += QByteArray::fromHex(
          "14000300"
          "0d000000"
          "0000");
    // The reverse of the stream's order. With a body of 100 bytes in a stream of 140, this copies
    // bytes 100 to 139 and the next line bytes 0 to 99.
    out += QByteArray(data + bodyLength, static_cast<int>(body.GetLength() - bodyLength));
    out += QByteArray(data, static_cast<int>(bodyLength));
    return out;
  }
};

class ContainerFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  void TearDown() override {
    for (CFileObject* document : _documents) document->Destroy();
  }
  CFileObject* NewDocument() {
    _documents.push_back(persisttest::NewDocument());
    return _documents.back();
  }

  QString _folder = pomtest::MakeTempFolder("format");
  std::vector<CFileObject*> _documents;
};

// The class entries of CTolerant as an older program wrote them: "Moved" was a member of the
// derived class, "Gone" has been removed since, "Added" did not exist, four members had other types.
void WriteTolerantClassTable(FileBuilder& file) {
  // Class entries nest: after an entry's members come the entries of its derived classes, and a 0
  // ends that list. CTolerant stands inside CTolerantBase, which stands inside CDataObject, so the
  // zeros below close them from the inside out.
  file.Atom("class CDataObject").Members({{"Name", "CAtom"}});
  file.Atom("class CTolerantBase").Members({});
  file.Atom("class CTolerant")
      .Members({{"Kept", "int"},
                {"Moved", "int"},
                {"Widened", "uchar"},
                {"Grown", "uchar"},
                {"Narrowed", "uint"},
                {"Retyped", "uint"},
                {"FromLong", "long"},
                {"Gone", "QString"},
                {"Keys", "vector<CPersistKey>"}});
  file.U32(0).U32(0).U32(0);  // ends the lists of CTolerant, CTolerantBase and CDataObject
  file.U32(0);                // ends the root list
}

// `key` writes the one stored key, as its stored layout says; by default the present layout.
void WriteTolerantObject(
    FileBuilder& file, int kept, const std::function<void(FileBuilder&)>& key = [](FileBuilder& f) {
      f.Raw(0.5f).Raw(2.0f).Raw<uint32_t>(9);
    }) {
  // Members are stored from the root class downwards, in the order of the file's class table, not
  // of the present class. "Name" belongs to CDataObject and comes first; CTolerantBase adds
  // nothing, because its stored list is empty.
  file.Atom("class CTolerant").Atom("Old");  // class, then "Name"
  file.Raw<int32_t>(kept).Raw<int32_t>(6).Raw<uint8_t>(255).Raw<uint8_t>(255).Raw<uint32_t>(300);
  // Neither the first value (Retyped) nor the text (Gone) ends up in the object, yet the reader
  // must step over exactly their bytes, or FromLong and Keys would be read from the wrong place.
  file.Raw<uint32_t>(0x40490FDB).Raw<int32_t>(-3).Text("gone");
  file.U32(1);
  key(file);
  file.U32(0);  // no children
}

TEST_F(ContainerFormatTest, MemberReaderToleratesAddedRemovedMovedAndRetypedMembers) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> keyLayout;
    std::function<void(FileBuilder&)> key;
    CPersistKey expected;
  } cases[] = {
      {"identical key layout (one block)",
       {{"Time", "float"}, {"Value", "float"}, {"Flags", "uint"}},
       [](FileBuilder& f) { f.Raw(0.5f).Raw(2.0f).Raw<uint32_t>(9); },
       {0.5f, 2.f, 9}},
      {"key layout reordered, Flags not yet there (member by member)",
       {{"Value", "float"}, {"Time", "float"}},
       [](FileBuilder& f) { f.Raw(2.0f).Raw(0.5f); },
       {0.5f, 2.f, 0}},
      {"key layout with a removed member and a retyped one",
       {{"Time", "float"}, {"Old", "QString"}, {"Flags", "uchar"}, {"Value", "float"}},
       [](FileBuilder& f) { f.Raw(0.5f).Text("old").Raw<uint8_t>(255).Raw(2.0f); },
       {0.5f, 2.f, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileBuilder file;
    WriteTolerantClassTable(file);
    // The struct table: one struct with its name, its member count and the pairs that say how each
    // stored key is laid out. The bytes written by c.key must follow this layout.
    file.U32(1).Atom("class CPersistKey").U32(static_cast<uint32_t>(c.keyLayout.size()));
    for (const auto& [name, type] : c.keyLayout) file.Atom(name).Atom(type);
    file.U32(2);
    WriteTolerantObject(file, 5, c.key);
    WriteTolerantObject(file, 9, c.key);  // a sibling after it still lines up

    CFileObject* document = NewDocument();
    LoadBytes(document, file.Bytes());
    ASSERT_EQ(document->GetChildCount(), 2u);
    const auto* first = static_cast<const CTolerant*>(document->GetFirstChild());
    EXPECT_EQ(first->GetName(), CAtom("Old"));
    EXPECT_EQ(first->kept, 5);
    EXPECT_EQ(first->moved, 6);        // found by name in the base class
    // The range is stretched, 255 * 257 = 65535, while Grown on the next line keeps the number
    // 255.
    EXPECT_EQ(first->widened, 65535);  // "uchar" 255 to "ushort"
    EXPECT_EQ(first->grown, 255u);     // "uchar" 255 to "uint"
    // 300 does not fit in eight bits; the low byte remains, 300 - 256 = 44.
    EXPECT_EQ(first->narrowed, 44);    // "uint" 300 to "uchar"
    EXPECT_EQ(first->retyped, 1.5f);   // no conversion from "uint" to "float": default kept
    EXPECT_EQ(first->fromLong, -3);    // "long" is read as "int"
    EXPECT_EQ(first->added, 7.f);      // not in the file: default kept
    ASSERT_EQ(first->keys.size(), 1u);
    EXPECT_EQ(first->keys[0], c.expected);
    EXPECT_EQ(static_cast<const CTolerant*>(document->GetLastChild())->kept, 9);
  }
}

// Copying a struct as one block needs a serializer that is whole and, for a file with stored
// layouts, a layout marked identical to the present one. With any other layout, a raw copy would
// put bytes into the wrong members.
TEST_F(ContainerFormatTest, StructBlocksOnlyWhenTheStoredLayoutIsIdentical) {
  CSerializerStaticBase* key =
      CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<CPersistKey>::GetAtom());
  CSerializerStaticBase* label =
      CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<CPersistLabel>::GetAtom());
  ASSERT_NE(key, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(key->IsWhole());
  EXPECT_FALSE(label->IsWhole());  // holds a text
  CBufferStream undoRecord;        // no stored layouts: the present layout is the stored one
  EXPECT_TRUE(key->CanCopyAsBlock(undoRecord));
  CBufferStream file;
  // From here a missing layout entry means no block copy, whereas for the undo record above it
  // meant that the present layout applies.
  file.SetHasStoredLayouts(true);
  EXPECT_FALSE(key->CanCopyAsBlock(file));  // no stored layout at all
  file.StoredLayouts()[CTypeAtom<CPersistKey>::GetAtom()].identical = false;
  EXPECT_FALSE(key->CanCopyAsBlock(file));
  file.StoredLayouts()[CTypeAtom<CPersistKey>::GetAtom()].identical = true;
  EXPECT_TRUE(key->CanCopyAsBlock(file));
}

TEST_F(ContainerFormatTest, HeaderlessFileReadsFromTheStart) {
  CFileObject* document = NewDocument();
  FileBuilder proper;
  proper.Atom("class CDataObject").Members({{"Name", "CAtom"}});
  // The zeros end the lists of CTolerantBase and CDataObject and then the root list; the single 0
  // below is the struct count.
  proper.Atom("class CTolerantBase").Members({{"Moved", "int"}}).U32(0).U32(0).U32(0);
  proper.U32(0);
  proper.U32(1).Atom("class CTolerantBase").Atom("NoHeader").Raw<int32_t>(4).U32(0);
  // Without a header the file begins with its atom table. The loader has to see that these bytes
  // are no version and take them as names; year -1 marks such a file.
  LoadBytes(document, proper.Bytes(false));
  EXPECT_EQ(document->GetFileVersion().year, -1);
  ASSERT_EQ(document->GetChildCount(), 1u);
  EXPECT_EQ(static_cast<const CTolerantBase*>(document->GetFirstChild())->moved, 4);
}

// A damaged file that stores a reference array twice: the second value replaces the first, and
// nothing is left bound to the slots the first one filled.
TEST_F(ContainerFormatTest, MemberStoredTwiceKeepsItsLastValue) {
  FileBuilder file;
  file.Atom("class CDataObject").Members({{"Name", "CAtom"}});
  file.Atom("class CPersistNode")
      .Members({{"Links", "RefArray<class CPersistNode>"}, {"Links", "RefArray<class CPersistNode>"}})
      .U32(0)
      .U32(0)
      .U32(0);
  file.U32(0);
  file.U32(2);
  // Object indexes count from 0 in file order, so 0 is "a" itself and 1 is "b", which is read
  // later. The first Links value has three slots (b, a, b), the second has one, where 0xFFFFFFFF
  // means no object. The last 0 is the child count.
  file.Atom("class CPersistNode").Atom("a").U32(3).U32(1).U32(0).U32(1).U32(1).U32(0xFFFFFFFF).U32(0);
  file.Atom("class CPersistNode").Atom("b").U32(0).U32(0).U32(0);
  CFileObject* document = NewDocument();
  LoadBytes(document, file.Bytes());
  ASSERT_EQ(document->GetChildCount(), 2u);
  const auto* a = static_cast<const CPersistNode*>(document->GetFirstChild());
  // Three slots have become one. A binding left from the first value would put "b" into slot 0 or
  // write to a slot that is gone.
  ASSERT_EQ(a->links.GetCount(), 1u);
  EXPECT_EQ(a->links[0], nullptr);
}

// Damaged files: each gives an error and leaves the document as it was.
TEST_F(ContainerFormatTest, CorruptedFilesFailAndLoadNothing) {
  const auto validPrefix = [](FileBuilder& f) { WriteTolerantClassTable(f); };
  const struct {
    const char* what;
    const char* message;  // a fragment of the error the row must produce
    std::function<void(FileBuilder&)> build;
  } cases[] = {
      {"unknown class", "unknown class \"class CNoSuchClass\"",
       [&](FileBuilder& f) {
         validPrefix(f);
         f.U32(0).U32(1).Atom("class CNoSuchClass").U32(0);
       }},
      {"class without stored layout", "class CPersistTransient but no layout",
       [&](FileBuilder& f) {
         validPrefix(f);
         f.U32(0).U32(1).Atom("class CPersistTransient").Atom("x").U32(0);
       }},
      {"document root inside the document", "a document root inside the document",
       [&](FileBuilder& f) {
         validPrefix(f);
         f.U32(0).U32(1).Atom("class CFileObject").U32(0);
       }},
      {"bad atom index", "name index lies beyond the name table",
       [&](FileBuilder& f) {
         validPrefix(f);
         f.U32(0).U32(1).U32(9999).U32(0);
       }},
      {"object count larger than the data", "count is larger than the data",
       [&](FileBuilder& f) {
         validPrefix(f);
         // Claims 2147483647 objects with a single one behind it; the count must be refused
         // against the bytes left, not found wrong object by object.
         f.U32(0).U32(0x7FFFFFFF);
         WriteTolerantObject(f, 1);
       }},
      {"child count larger than the data", "count is larger than the data",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}}).U32(0).U32(0).U32(0);
         f.U32(1).Atom("class CDataObject").Atom("n").U32(0xFFFFFFFF);
       }},
      {"struct count larger than the data", "count is larger than the data",
       [&](FileBuilder& f) {
         validPrefix(f);
         f.U32(0xFFFFFF00);
       }},
      {"member count larger than the data", "count is larger than the data",
       [&](FileBuilder& f) { f.Atom("class CDataObject").U32(0x10000000).Atom("Name").Atom("CAtom"); }},
      {"vector count larger than the data", "count is larger than the data",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}});
         f.Atom("class CPersistNode").Members({{"Samples", "vector<float>"}}).U32(0).U32(0).U32(0);
         // 0x3FFFFFFF floats take 0xFFFFFFFC bytes, the largest whole number of floats whose size
         // still fits in 32 bits. Adding a position to that size in 32 bits could wrap around and
         // make the count look small enough.
         f.U32(0).U32(1).Atom("class CPersistNode").Atom("n").U32(0x3FFFFFFF).Raw(1.f).U32(0);
       }},
      {"unknown stored type", "unknown type \"int128\"",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}});
         f.Atom("class CPersistNode").Members({{"Count", "int128"}}).U32(0).U32(0).U32(0);
         f.U32(0).U32(1).Atom("class CPersistNode").Atom("n").U32(1).U32(0);
       }},
      {"reference to an object the file does not hold", "names an object the file does not hold",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}});
         f.Atom("class CPersistNode")
             .Members({{"Target", "Reference<class CPersistNode>"}})
             .U32(0)
             .U32(0)
             .U32(0);
         f.U32(0).U32(1).Atom("class CPersistNode").Atom("n").U32(5).U32(0);
       }},
      {"reference to an object of another class", "names an object of the wrong class",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}});
         f.Atom("class CPersistNode").Members({{"Target", "Reference<class CPersistNode>"}}).U32(0);
         f.Atom("class CTolerantBase").Members({}).U32(0);
         f.U32(0).U32(0).U32(0);  // ends CDataObject's list and the root list; no struct
         // Index 1 is the CTolerantBase object written next. It exists, but binding it unchecked
         // would let a CPersistNode reference point to an object of another class.
         f.U32(2).Atom("class CPersistNode").Atom("n").U32(1).U32(0);
         f.Atom("class CTolerantBase").Atom("t").U32(0);
       }},
      {"class listed twice", "class CDataObject is listed twice",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}});
         // Follows the first entry's members directly, so it is read as a class derived from the
         // first one and bearing the same name.
         f.Atom("class CDataObject").Members({{"Name", "CAtom"}}).U32(0).U32(0).U32(0);
         f.U32(0).U32(0);
       }},
      {"classes nested without end", "class table of the file nests too deeply",
       [&](FileBuilder& f) {
         // Each class opens inside the one before, and no list is ever closed. The 0 is a member
         // count, not an end mark.
         for (int i = 0; i < 400; ++i)
           f.Atom(QStringLiteral("class Deep%1").arg(i).toUtf8().constData()).U32(0);
       }},
      {"objects nested too deeply", "nests objects too deeply",
       [&](FileBuilder& f) {
         f.Atom("class CDataObject").Members({}).U32(0).U32(0).U32(0);
         // The first 1 is the file's object count, each later 1 the child count of the object
         // before it. Since the class has no stored members, an object is only its class name and
         // its children.
         for (int i = 0; i < CFileObject::MaxObjectDepth + 2; ++i) f.U32(1).Atom("class CDataObject");
         f.U32(0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileBuilder file;
    c.build(file);
    CFileObject* document = NewDocument();
    // An object that is already there shows whether a failed load removes, replaces or adds
    // anything.
    CPersistNode* existing = CPersistNode::Create_();
    existing->ChangeParent(document);
    try {
      LoadBytes(document, file.Bytes());
      ADD_FAILURE() << "the file loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
    }
    EXPECT_EQ(document->GetChildCount(), 1u);
    EXPECT_EQ(document->GetFirstChild(), existing);
    EXPECT_FALSE(document->IsLoading());
    EXPECT_TRUE(document->VersionNumberIsEqualToCurrentCurrentVersionNumber());
  }
}

TEST_F(ContainerFormatTest, EveryTruncationFails) {
  CFileObject* sample = persisttest::MakeSampleDocument(4, 3);
  _documents.push_back(sample);
  const QByteArray bytes = SaveToBytes(sample, _folder + "truncate.pom");
  ASSERT_GT(bytes.size(), 100);
  // Runs from the empty file to one byte short of the whole. An object ends with its child count,
  // so even the loss of the last byte must be noticed.
  for (int length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    CFileObject* document = NewDocument();
    EXPECT_THROW(LoadBytes(document, bytes.left(length)), std::runtime_error);
    EXPECT_EQ(document->GetChildCount(), 0u);
  }
}

// Thousands of randomly damaged copies of a real document: the loader either reads them or throws,
// and never crashes, hangs or trips a sanitizer.
TEST_F(ContainerFormatTest, SeededMutationsNeverCrash) {
  CFileObject* sample = persisttest::MakeSampleDocument(6, 4);
  _documents.push_back(sample);
  const QByteArray original = SaveToBytes(sample, _folder + "mutate.pom");
  std::mt19937 random(20263);
  int failures = 0;
  for (int round = 0; round < 4000; ++round) {
    // Shares its data with `original` until the first edit, when Qt makes a separate copy, so each
    // round starts from the undamaged file.
    QByteArray bytes = original;
    const int edits = 1 + static_cast<int>(random() % 6);
    // An edit can leave no bytes at all; the test for empty then ends the loop before `random() %
    // size` divides by zero.
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
      const int at = static_cast<int>(random() % static_cast<uint32_t>(bytes.size()));
      switch (random() % 6) {
        case 0:
          bytes[at] = static_cast<char>(random());
          break;
        case 1:
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
          break;
        case 2:
          bytes.remove(at, 1 + static_cast<int>(random() % 8));
          break;
        case 3:
          bytes.insert(at, QByteArray(1 + static_cast<int>(random() % 8), static_cast<char>(random())));
          break;
        case 4:
          bytes.truncate(at);
          break;
        default: {  // a plausible large count
          const uint32_t value = (random() % 2) ? 0xFFFFFFFFu : random() % 100000;
          // The position need not be aligned, hence memcpy, and the value is written only where
          // all four bytes fit.
          if (at + 4 <= bytes.size()) std::memcpy(bytes.data() + at, &value, 4);
        }
      }
    }
    // Not kept in _documents: 4000 of them would pile up before TearDown, so each round destroys
    // its own.
    CFileObject* document = persisttest::NewDocument();
    try {
      LoadBytes(document, bytes);
    } catch (const std::runtime_error&) {
      ++failures;
      EXPECT_EQ(document->GetChildCount(), 0u);
    }
    document->Destroy();
  }
  // If no round had failed, the edits would never have reached the loader's checks and the test
  // would show little.
  EXPECT_GT(failures, 0);
}

}  // namespace
