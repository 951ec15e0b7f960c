/*
 * Checks how serializers are found and which bytes they produce. Tests look a serializer up by
 * stored name or by type, or take a container's shared one from Get, then write to or read from a
 * memory stream and compare exact bytes, positions and values. Numbers are expected in
 * little-endian order, and a stream that was just written has to be set back to position 0 before
 * it is read. Truncated or oversized input must throw, and the last tests cover values whose
 * stored type differs from the member's type.
 */
#include "objectmodel/BufferStream.h"
#include "objectmodel/Colors.h"
#include "objectmodel/SerializeConversionManager.h"
#include "objectmodel/SerializerMap.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SerializerTuple.h"
#include "objectmodel/SerializerVector.h"
#include "objectmodel/ValueTypes.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies everything up to the stream's length, wherever its read position stands.
std::vector<uint8_t> Bytes(const CBufferStream& stream) {
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}

void Load(CBufferStream& stream, const std::vector<uint8_t>& bytes) {
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(stream.GetData(), bytes.data(), bytes.size());
  // Reading must begin at the first loaded byte, whatever was done with the stream before.
  stream.SetPosition(0);
}

CSerializerStaticBase* ByName(const char* name) {
  // The lookup may rewrite the atom it is given, so it needs a named variable. The rewritten name
  // is dropped here; a test that wants to see it calls the lookup directly.
  CAtom atom(name);
  return CSerializerStaticBase::GetSerializerStaticByName(atom);
}

template <class T>
CSerializerStaticBase* ByType() {
  return CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<T>::GetAtom());
}

TEST(Serializer, FixedNamesTypesAndSizes) {
  // The size is that of the value in memory, such as 16 floats = 64 bytes for Mat4f. For atoms and
  // texts it is the size of the object and says nothing about how many bytes are stored.
  const struct {
    const char* name;
    CSerializerStaticBase* byType;
    uint32_t size;
    bool whole;
  } cases[] = {
      {"bool", ByType<bool>(), 1, false},  // read value by value, see WholeBoolReadsAnyByte
      {"uchar", ByType<unsigned char>(), 1, true},
      {"ushort", ByType<unsigned short>(), 2, true},
      {"int", ByType<int>(), 4, true},
      {"uint", ByType<unsigned int>(), 4, true},
      {"float", ByType<float>(), 4, true},
      {"Vec2f", ByType<Vec2f>(), 8, true},
      {"Vec3f", ByType<Vec3f>(), 12, true},
      {"Vec4f", ByType<Vec4f>(), 16, true},
      {"Quatf", ByType<Quatf>(), 16, true},
      {"Mat4f", ByType<Mat4f>(), 64, true},
      {"RGBAf", ByType<RGBAf>(), 16, true},
      {"RGBAi", ByType<RGBAi>(), 4, true},
      {"CAtom", ByType<CAtom>(), sizeof(CAtom), false},
      {"QString", ByType<QString>(), sizeof(QString), false},
      {"String", ByType<std::wstring>(), sizeof(std::wstring), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSerializerStaticBase* serializer = ByName(c.name);
    ASSERT_NE(serializer, nullptr);
    // Both routes must end at the same object, not merely at one of the same name.
    EXPECT_EQ(serializer, c.byType);
    EXPECT_EQ(serializer->GetNameAtom().GetName(), QString(c.name));
    EXPECT_EQ(serializer->GetSize(), c.size);
    EXPECT_EQ(serializer->IsWhole(), c.whole);
  }
  EXPECT_NE(ByName("CTextureShared"), nullptr);
}

TEST(Serializer, OldNamesFallBackOthersFindNothing) {
  // Container serializers are obtained through Get, so these calls make sure the new names have
  // something to find. The null expected for "vector<ulong>" then cannot be put down to a missing
  // vector<uint>.
  CSerializerVector<unsigned int>::Get();
  CSerializerMap<unsigned int, CAtom>::Get();
  // Old names are matched as a whole: "map<ulong,CAtom>" has a replacement, "vector<ulong>" has
  // none although its element name "ulong" does.
  const struct {
    const char* stored;
    const char* found;  // nullptr: no serializer
  } cases[] = {
      {"ulong", "uint"},
      {"long", "int"},
      {"map<ulong,CAtom>", "map<uint,CAtom>"},
      {"longlong", nullptr},
      {"ulonglong", nullptr},
      {"vector<ulong>", nullptr},
      {"SerializerTest_Unknown", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CAtom name(c.stored);
    CSerializerStaticBase* serializer = CSerializerStaticBase::GetSerializerStaticByName(name);
    if (!c.found) {
      EXPECT_EQ(serializer, nullptr);
      continue;
    }
    ASSERT_NE(serializer, nullptr);
    EXPECT_EQ(serializer, ByName(c.found));
    EXPECT_EQ(name, CAtom(c.found));  // the caller sees the rewritten name
  }
}

// A type used only here, so registering serializers for it does not replace one that other tests
// look up.
struct SerializerTestValue {
  int a;
};

TEST(Serializer, FirstSerializerOfANameStaysLaterOneOfATypeWins) {
  // Construction alone enters the serializer under its name and its type.
  CSerializerWhole<SerializerTestValue> first("SerializerTest_Value");
  EXPECT_EQ(ByName("SerializerTest_Value"), &first);
  EXPECT_EQ(ByType<SerializerTestValue>(), &first);
  // From here on the two lookups disagree: the name table keeps its entry, the type table takes
  // the newer one.
  CSerializerWhole<SerializerTestValue> second("SerializerTest_Value");
  EXPECT_EQ(ByName("SerializerTest_Value"), &first);
  EXPECT_EQ(ByType<SerializerTestValue>(), &second);
}

TEST(Serializer, WholeBoolReadsAnyByte) {
  CSerializerStaticBase* serializer = ByName("bool");
  CBufferStream stream;
  Load(stream, {0, 1, 7});
  // Each value starts as the opposite of what is expected, so a read that does nothing fails. The
  // byte 7 must become true by comparison, since a bool holding a raw 7 would not be a valid
  // value. That is why bool does not count as whole.
  bool values[3] = {true, false, false};
  for (bool& value : values) serializer->Read(&value, stream);
  EXPECT_FALSE(values[0]);
  EXPECT_TRUE(values[1]);
  EXPECT_TRUE(values[2]);
}

TEST(Serializer, VectorsCountThenElements) {
  CSerializerStaticBase* floats = CSerializerVector<float>::Get();
  EXPECT_EQ(floats->GetNameAtom().GetName(), "vector<float>");
  EXPECT_EQ(CSerializerVector<float>::Get(), floats);  // made once

  CBufferStream empty;
  const std::vector<float> none;
  floats->Write(&none, empty);
  // Even an empty vector stores its count, as four bytes.
  EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{0, 0, 0, 0}));

  CBufferStream stream;
  const std::vector<float> values{1.0f, -2.0f};
  floats->Write(&values, stream);
  // After the count 2 come 1.0f, which is 0x3F800000, and -2.0f, which is 0xC0000000, each with
  // its lowest byte first.
  EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}));
  stream.SetPosition(0);
  // Starts longer than the stored vector, so reading has to replace the contents and shrink them
  // to two elements.
  std::vector<float> back{9.0f, 9.0f, 9.0f};
  floats->Read(&back, stream);
  EXPECT_EQ(back, values);

  CSerializerStaticBase* texts = CSerializerVector<QString>::Get();
  EXPECT_EQ(texts->GetNameAtom().GetName(), "vector<QString>");
  CBufferStream textStream;
  const std::vector<QString> words{"a", QString()};
  texts->Write(&words, textStream);
  // Each text is a run of two-byte units closed by a zero unit: 'a' takes four bytes and the empty
  // text only the two of its terminator.
  EXPECT_EQ(Bytes(textStream), (std::vector<uint8_t>{2, 0, 0, 0, 'a', 0, 0, 0, 0, 0}));
  textStream.SetPosition(0);
  // Texts have no fixed length, so skipping has to walk through both of them to land exactly on
  // the end, at 10.
  texts->Skip(textStream);
  EXPECT_EQ(textStream.GetPosition(), textStream.GetLength());
}

TEST(Serializer, HostileCountsFailBeforeAllocating) {
  const struct {
    const char* what;
    CSerializerStaticBase* serializer;
  } cases[] = {
      {"whole elements", CSerializerVector<Mat4f>::Get()},
      {"elements one by one", CSerializerVector<QString>::Get()},
      {"map entries", CSerializerMap<unsigned int, CAtom>::Get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBufferStream stream;
    // The count claims 4294967295 elements while only 8 bytes follow, so it has to be checked
    // against the remaining data before any memory is reserved.
    Load(stream, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_THROW(c.serializer->Skip(stream), std::runtime_error);
  }
  // A whole vector whose data is cut short is refused the same way.
  CBufferStream cut;
  // Three elements need 12 bytes, but only 8 follow the count.
  Load(cut, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  std::vector<unsigned int> values;
  EXPECT_THROW(CSerializerVector<unsigned int>::Get()->Read(&values, cut), std::runtime_error);
}

TEST(Serializer, MapsAreStoredInKeyOrder) {
  CSerializerStaticBase* serializer = CSerializerMap<unsigned int, CAtom>::Get();
  EXPECT_EQ(serializer->GetNameAtom().GetName(), "map<uint,CAtom>");
  std::map<unsigned int, CAtom> value;
  // Inserted in descending order on purpose: std::map iterates by ascending key, so key 2 is
  // written first.
  value[9] = CAtom("SerializerTest_Nine");
  value[2] = CAtom("SerializerTest_Two");
  CBufferStream stream;
  serializer->Write(&value, stream);
  // Count 2, then key 2 with atom number 1, then key 9 with atom number 2. The stream numbers
  // atoms in the order it writes them, not in the order they were created.
  EXPECT_EQ(Bytes(stream),
            (std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0}));

  // A repeated key keeps the last value; the map is emptied first.
  // The stream that wrote the atoms still knows their table.
  stream.SetPosition(0);
  std::map<unsigned int, CAtom> back{{5, CAtom::NullAtom}};
  serializer->Read(&back, stream);
  EXPECT_EQ(back, value);
}

TEST(Serializer, TuplesHaveNoCount) {
  CSerializerStaticBase* serializer = CSerializerTuple<unsigned int, 3>::Get();
  EXPECT_EQ(serializer->GetNameAtom().GetName(), "Tuple<uint,3>");
  EXPECT_TRUE(serializer->IsWhole());
  const std::array<unsigned int, 3> value{1, 2, 3};
  CBufferStream stream;
  serializer->Write(&value, stream);
  // 3 * 4 = 12 bytes and no count in front. The length is part of the type's name instead, so a
  // reader knows it beforehand.
  EXPECT_EQ(stream.GetLength(), 12u);
  stream.SetPosition(0);
  std::array<unsigned int, 3> back{};
  serializer->Read(&back, stream);
  EXPECT_EQ(back, value);
  using Uint3 = std::array<unsigned int, 3>;
  EXPECT_EQ(CSerializerVector<Uint3>::Get()->GetNameAtom().GetName(), "vector<Tuple<uint,3>>");
}

TEST(Serializer, WholeSkipRefusesToRunPastTheEnd) {
  CBufferStream stream;
  Load(stream, {1, 2, 3});
  EXPECT_THROW(ByName("uint")->Skip(stream), std::runtime_error);
  // Two bytes must still be available after the refused skip, so the failure may not use up the
  // data.
  EXPECT_NO_THROW(ByName("ushort")->Skip(stream));
}

// Conversions of retyped members, as the member reader calls them.
TEST(SerializeConversion, RegisteredConversions) {
  // Widening 255 from uchar to ushort gives 65535, so the full value stays the full value, while 7
  // stays 7 and uint keeps 255 as it is. Narrowing keeps the low byte: 44 + 1 * 256 = 300 becomes
  // 44, and the cut value 45 + 256 = 301 becomes 45.
  const struct {
    const char* stored;
    const char* member;
    std::vector<uint8_t> bytes;
    uint32_t expected;
  } cases[] = {
      {"uchar", "ushort", {255}, 65535},
      {"uchar", "ushort", {7}, 7},
      {"uchar", "uint", {255}, 255},
      {"uint", "uchar", {44, 1, 0, 0}, 44},  // 300
      {"uint", "uchar", {255, 255, 255, 255}, 255},
      {"uint", "uchar", {45, 1}, 45},  // the stream ends inside the value: missing bytes are 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " to " + c.member);
    CBufferStream stream;
    Load(stream, c.bytes);
    // Starting from 0 matters because a conversion to a narrower member fills only the low bytes,
    // and the rest takes part in the comparison.
    uint32_t member = 0;  // wide enough for every member type, little-endian
    ASSERT_TRUE(CSerializeConversionManager::Serialize(CAtom(c.stored), ByName(c.member), stream, &member));
    EXPECT_EQ(member, c.expected);
  }
}

TEST(SerializeConversion, MissingConversionReadsNothing) {
  CBufferStream stream;
  Load(stream, {1, 2, 3, 4});
  float member = 5.0f;
  // False means that neither the member nor the stream was touched, so the caller can still step
  // over the stored value.
  EXPECT_FALSE(CSerializeConversionManager::Serialize(CAtom("uint"), ByName("float"), stream, &member));
  EXPECT_EQ(member, 5.0f);
  EXPECT_EQ(stream.GetPosition(), 0u);
}

}  // namespace
