// Binary and ASCII format details: header, record layout, null records, footer and FileId,
// 64-bit records, and the typing rules of the ASCII reader.
#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Compare.h"
#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"
#include "SampleScene.h"
#include "TestFiles.h"

namespace fbxfile {
namespace {

// Copies four bytes in host order, so the expected values hold on a little-endian machine. memcpy
// is used because record offsets such as 27 are not aligned. There is no bounds check: `at + 4`
// must not pass the end of `b`.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
// The 64-bit counterpart of U32, for the record offsets of version 7500 files; eight bytes must be
// present at `at`.
uint64_t U64(const std::string& b, size_t at) {
  uint64_t v;
  std::memcpy(&v, &b[at], 8);
  return v;
}
// Writes the high nibble first and puts a space between bytes but not after the last, so 0xF8 0x5A
// becomes "F8 5A" and compares directly with the literals in the tests.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += std::string{d[p[i] >> 4], d[p[i] & 15]} + (i + 1 < n ? " " : "");
  return s;
}

TEST(FileId, KnownTripleAndCorpusFiles) {
  std::array<uint8_t, 16> id{}, code{};
  ASSERT_TRUE(ComputeFileId(kDefaultCreationTime, id));
  ASSERT_TRUE(ComputeFooterCode(kDefaultCreationTime, code));
  EXPECT_EQ(Hex(id.data(), 16), "28 B3 2A EB B6 24 CC C2 BF C8 B0 2A A9 2B FC F1");
  EXPECT_EQ(Hex(code.data(), 16), "FA BC AB 09 D0 C8 D4 66 B1 76 FB 83 1C F7 26 7E");
  // A date without a time of day is refused. `id` is filled again for each file below, so what
  // this call leaves in it does not matter.
  EXPECT_FALSE(ComputeFileId("2020-01-01", id));

  const auto files = test::CorpusFiles();
  EXPECT_TRUE(test::CorpusPresent(files));
  int checked = 0;
  for (const std::string& f : files) {
    const std::string bytes = test::ReadBytes(f);
    Document doc;
    // Files that are known to be damaged or that fail to read are passed over without counting
    // towards `checked`.
    if (test::IsKnownDamaged(f) || !ReadFbxMemory(bytes.data(), bytes.size(), doc).ok) continue;
    if (doc.SourceFormat() != FileFormat::Binary) continue;
    SCOPED_TRACE(f);
    const Node* time = doc.Find("CreationTime");
    const Node* fileId = doc.Find("FileId");
    // Both nodes must exist before their properties are dereferenced; a file lacking either one
    // ends the whole test, not just its turn of the loop.
    ASSERT_TRUE(time && fileId);
    ASSERT_TRUE(ComputeFileId(time->Prop(0).String(), id));
    ASSERT_TRUE(ComputeFooterCode(time->Prop(0).String(), code));
    // The id is raw bytes held in a property, so the view gets an explicit length of 16: a zero
    // byte inside the id would otherwise cut the comparison short.
    EXPECT_EQ(fileId->Prop(0).String(), std::string_view(reinterpret_cast<const char*>(id.data()), 16));
    // The footer code is followed by padding, the version, 120 more bytes and the 16-byte magic,
    // so it is searched for in the last 200 bytes instead of at a fixed offset. The subtraction
    // needs a file of at least 200 bytes.
    const std::string tail = bytes.substr(bytes.size() - 200);
    EXPECT_NE(tail.find(std::string(reinterpret_cast<const char*>(code.data()), 16)), std::string::npos);
    ++checked;
  }
  // Keeps the test from passing on an empty loop: at least eight binary files must have gone
  // through all the checks above.
  EXPECT_GE(checked, 8);
}

TEST(BinaryLayout, HeaderRecordsNullRecordsAndFooter) {
  Document doc;
  Node& root = doc.Root();
  root.AddChild("FBXVersion")->AddInt32(7400);  // properties only: no null record
  root.AddChild("References");                  // empty: null record
  Node* parent = root.AddChild("Parent");       // children: null record
  parent->AddChild("Leaf")->AddInt16(3);
  Node* objects = root.AddChild("Objects");
  Node* layer = objects->AddChild("AnimationLayer");  // object without children: null record
  layer->AddInt64(7);
  root.AddChild("CreationTime")->AddString("2017-09-25 13:03:42:782");
  std::string b;
  ASSERT_TRUE(WriteFbxMemory(doc, b).ok);

  // The length 27 is given because the literal holds zero bytes. It covers 23 bytes of signature
  // and the version as a little-endian integer: 7400 is 0x1CE8, stored as e8 1c 00 00.
  EXPECT_EQ(b.substr(0, 27), std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0", 27));
  // FBXVersion: the 28-byte record of the format description.
  EXPECT_EQ(U32(b, 27), 27u + 28u);
  // After the end offset come the property count, the byte size of the property list (one type
  // letter plus a 4-byte integer, so 5) and, in a single byte, the name length. With the 10-letter
  // name the record takes 13 + 10 + 5 = 28 bytes.
  EXPECT_EQ(U32(b, 31), 1u);
  EXPECT_EQ(U32(b, 35), 5u);
  EXPECT_EQ(uint8_t(b[39]), 10u);
  EXPECT_EQ(b.substr(40, 15), std::string("FBXVersionI\xe8\x1c\0\0", 15));
  // References: header + name + 13 zero bytes.
  size_t at = 55;
  // End offsets count from the start of the file, not of the record: 55 + 13 + 10 + 13 = 91.
  EXPECT_EQ(U32(b, at), at + 13 + 10 + 13);
  EXPECT_EQ(b.substr(at + 23, 13), std::string(13, '\0'));
  // A record's end offset is also where its next sibling starts, so the test walks the top level
  // by following it: 55, then 91 for Parent, then 143 for Objects.
  at = U32(b, at);
  // Parent ends with the null record after Leaf.
  const size_t parentEnd = U32(b, at);
  EXPECT_EQ(b.substr(parentEnd - 13, 13), std::string(13, '\0'));
  at = parentEnd;
  // Objects/AnimationLayer: properties, no children, still a null record.
  const size_t layerStart = at + 13 + 7;
  EXPECT_EQ(b.substr(layerStart + 13, 14), "AnimationLayer");
  const size_t layerEnd = U32(b, layerStart);
  // The 9 is the type letter and eight bytes of the Int64, and the last 13 is the null record: 163
  // + 13 + 14 + 9 + 13 = 212.
  EXPECT_EQ(layerEnd, layerStart + 13 + 14 + 9 + 13);
  // Footer: total size a multiple of 16, version 16 bytes before... and the magic at the end.
  EXPECT_EQ(b.size() % 16, 0u);
  // Counted from the end: 16 bytes of magic, 120 bytes before it, then the 4-byte version, which
  // gives 140. Four zero bytes stand in front of the version.
  EXPECT_EQ(U32(b, b.size() - 140), 7400u);
  EXPECT_EQ(U32(b, b.size() - 144), 0u);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(b.data()) + b.size() - 16, 16),
            "F8 5A 8C 6A DE F5 D9 7E EC E9 0C E3 75 8F 29 0B");
  std::array<uint8_t, 16> code{};
  // The footer code is derived from the creation time, so this text must stay the same as the
  // CreationTime value put into the document above.
  ComputeFooterCode("2017-09-25 13:03:42:782", code);
  EXPECT_NE(b.find(std::string(reinterpret_cast<const char*>(code.data()), 16)), std::string::npos);

  Document again;
  ASSERT_TRUE(ReadFbxMemory(b.data(), b.size(), again).ok);
  EXPECT_EQ(CompareTrees(doc.Root(), again.Root(), CompareMode::Exact), "");
}

TEST(BinaryLayout, Version7500Uses64BitRecords) {
  Document doc;
  test::BuildSampleScene(doc, 4);
  WriteOptions wo;
  wo.version = 7500;
  std::string b;
  ASSERT_TRUE(WriteFbxMemory(doc, b, wo).ok);
  // The version field keeps its place and its 32 bits; only the record headers after it grow.
  EXPECT_EQ(U32(b, 23), 7500u);
  const uint64_t firstEnd = U64(b, 27);
  EXPECT_GT(firstEnd, 27u);
  // A 64-bit record header is three 8-byte fields and the name length byte, 25 bytes in all, so
  // the first name starts at 27 + 25 = 52. The null record grows to 25 zero bytes as well.
  EXPECT_EQ(b.substr(27 + 25, 18), "FBXHeaderExtension");
  EXPECT_EQ(b.substr(firstEnd - 25, 25), std::string(25, '\0'));
  Document again;
  const ReadStatus st = ReadFbxMemory(b.data(), b.size(), again);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_EQ(again.Version(), 7500u);
  EXPECT_EQ(CompareTrees(doc.Root(), again.Root(), CompareMode::Exact), "");
}

TEST(BinaryLayout, EveryPropertyTypeAndEmptyArraysRoundTrip) {
  Document doc;
  Node* n = doc.Root().AddChild("All");
  n->AddInt16(-12);
  n->AddBool('Y');
  n->AddInt32(-7);
  n->AddFloat(1.5f);
  n->AddDouble(-2.25);
  // Needs more than 32 bits: cut down to 32 it would read back as 0.
  n->AddInt64(int64_t(1) << 40);
  // The explicit length keeps the zero byte inside the string; a plain C string would end after
  // "a".
  n->AddString(std::string("a\0\x01b", 4));
  n->AddRaw("\x00\xff", 2);
  const float f[] = {1, 2, 3};
  const double d[] = {4, 5};
  const int64_t l[] = {-1, 1ll << 50};
  const int32_t i[] = {9};
  const uint8_t bits[] = {1, 0, 1};
  n->AddFloatArray(f, 3);
  n->AddDoubleArray(d, 2);
  n->AddInt64Array(l, 2);
  n->AddInt32Array(i, 1);
  // The same three bytes are stored as a bool array and as a byte array, so the exact comparison
  // also shows that the two types are kept apart.
  n->AddBoolArray(bits, 3);
  n->AddByteArray(bits, 3);
  // An empty array may be given as a null pointer with a count of zero, and it must come back as
  // an array property with no elements.
  n->AddDoubleArray(nullptr, 0);
  std::vector<double> big(5000);
  for (size_t k = 0; k < big.size(); ++k) big[k] = std::sin(double(k));
  n->AddDoubleArray(big.data(), uint32_t(big.size()));
  for (bool compress : {false, true}) {
    WriteOptions wo;
    wo.compressArrays = compress;
    // With no minimum size, arrays of one to three elements are not kept out of compression for
    // being small.
    wo.compressMinBytes = 0;
    std::string b;
    ASSERT_TRUE(WriteFbxMemory(doc, b, wo).ok);
    Document again;
    const ReadStatus st = ReadFbxMemory(b.data(), b.size(), again);
    ASSERT_TRUE(st.ok) << st.message;
    EXPECT_EQ(CompareTrees(doc.Root(), again.Root(), CompareMode::Exact), "");
  }
}

// Arrays of several megabytes take the reader's large-buffer paths: the file is read into one
// page buffer, each array gets pages of its own, and compressed ones inflate on several threads.
TEST(BinaryLayout, LargeArraysReadFromAFileExactly) {
  Document doc;
  Node* n = doc.Root().AddChild("Large");
  std::vector<double> doubles(700000);
  for (size_t k = 0; k < doubles.size(); ++k) doubles[k] = std::sin(double(k)) * double(k);
  std::vector<int32_t> ints(900000);
  // Mixes signs the way polygon indices do: k = 4 gives 28, while k = 5 gives ~1 = -2. The largest
  // product, about 6.3 million, fits in 32 bits.
  for (size_t k = 0; k < ints.size(); ++k) ints[k] = (k % 3 == 2) ? ~int32_t(k / 3) : int32_t(k * 7);
  n->AddDoubleArray(doubles.data(), uint32_t(doubles.size()));
  n->AddInt32Array(ints.data(), uint32_t(ints.size()));
  n->AddString("between");
  // A short array and a string between the large ones check that the reader finds its place again
  // after each large array.
  n->AddInt32Array(ints.data(), 1000);
  n->AddChild("Repeated")->AddDoubleArray(doubles.data(), uint32_t(doubles.size()));
  const std::string path = test::TempDir() + "/large.fbx";
  for (bool compress : {false, true}) {
    WriteOptions wo;
    wo.compressArrays = compress;
    ASSERT_TRUE(WriteFbxFile(doc, path, wo).ok);
    // The same file is read with parallel decompression off and on, and both results must equal
    // the source tree.
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(std::string(compress ? "compressed" : "raw") + (parallel ? ", parallel" : ", serial"));
      ReadOptions ro;
      ro.parallelDecompression = parallel;
      Document again;
      const ReadStatus st = ReadFbxFile(path, again, ro);
      ASSERT_TRUE(st.ok) << st.message;
      EXPECT_EQ(CompareTrees(doc.Root(), again.Root(), CompareMode::Exact), "");
    }
  }
}

#if defined(__x86_64__)
// Which processor state components are in use (XGETBV with ECX = 1), or 0 where the processor
// cannot say.
uint64_t StateComponentsInUse() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // XGETBV is an invalid instruction unless the system has enabled XSAVE, which the OSXSAVE bit
  // reports, so this is asked first.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return 0;
  // Bit 2 of EAX in this leaf says that XGETBV accepts ECX = 1; without it the instruction would
  // fault.
  if (!__get_cpuid_count(0xd, 1, &a, &b, &c, &d) || !(a & 4)) return 0;
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (uint64_t(high) << 32) | low;
}

// The vector decoders may leave the upper halves of the AVX registers in use, which makes every
// later SSE instruction of the thread wait on them (arithmetic after a read ran ten times
// slower). A read on the calling thread, through both decoders, leaves them clear.
TEST(BinaryLayout, ReadingLeavesTheUpperVectorHalvesClear) {
  Document doc;
  std::vector<int32_t> ints(400000);
  // The multiplication scatters values over 0 to 999, so the data is no simple run: k = 1 gives
  // 761 and k = 2 gives 522.
  for (size_t k = 0; k < ints.size(); ++k) ints[k] = int32_t((k * 2654435761u) % 1000);
  doc.Root().AddChild("Large")->AddInt32Array(ints.data(), uint32_t(ints.size()));
  doc.Root().AddChild("Small")->AddInt32Array(ints.data(), 5000);
  std::string bytes;
  ASSERT_TRUE(WriteFbxMemory(doc, bytes).ok);
  constexpr uint64_t kUpperHalves = (1u << 2) | (1u << 6);  // YMM and ZMM upper halves of 0 to 15
  ReadOptions ro;
  // The register state belongs to a thread, so decoding has to happen on the thread that is asked
  // about it afterwards.
  ro.parallelDecompression = false;
  Document again;
  const ReadStatus st = ReadFbxMemory(bytes.data(), bytes.size(), again, ro);
  // Taken straight after the read and before any assertion, since other code run in between could
  // change the register state.
  const uint64_t inUse = StateComponentsInUse();
  ASSERT_TRUE(st.ok) << st.message;
  // Also holds where StateComponentsInUse returns 0 because the processor cannot answer; there the
  // test only checks the elements.
  EXPECT_EQ(inUse & kUpperHalves, 0u);
  EXPECT_EQ(CompareTrees(doc.Root(), again.Root(), CompareMode::Exact), "");
}
#endif

TEST(BinaryLayout, RefusesWhatItCannotWrite) {
  Document doc;
  // A record stores its name length in one byte, so 256 is the first length that does not fit. The
  // message must name the limit of 255.
  doc.Root().AddChild(std::string(256, 'x'));
  std::string b;
  const WriteStatus st = WriteFbxMemory(doc, b);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("255"), std::string::npos);
  WriteOptions old;
  old.version = 6100;
  Document empty;
  // The document is empty, so the version alone is the reason for the refusal.
  EXPECT_FALSE(WriteFbxMemory(empty, b, old).ok);
}

TEST(AsciiReader, TypesValuesByTheirPlace) {
  const char* text =
      "; FBX 7.4.0 project file\n"
      "FBXHeaderExtension:  {\n"
      "\tSceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\" {\n\t}\n"
      "}\n"
      "Objects:  {\n"
      "\tModel: 12, \"Model::joint &quot;1&quot;\", \"LimbNode\" {\n"
      "\t\tProperties70:  {\n"
      "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3.5\n"
      "\t\t\tP: \"RotationOrder\", \"enum\", \"\", \"\",4\n"
      "\t\t\tP: \"Start\", \"KTime\", \"Time\", \"\",5\n"
      "\t\t\tP: \"Weird\", \"double\", \"Number\", \"\",1.#INF\n"
      "\t\t}\n"
      "\t\tShading: T ; a comment\n"
      "\t\tBig: 3000000000\n"
      "\t}\n"
      "\tAnimationCurve: 13, \"AnimCurve::\", \"\" {\n"
      "\t\tDefault: 0\n"
      "\t\tKeyTime: *2 {\n\t\t\ta: 0,1\n\t\t} \n"
      "\t\tKeyAttrDataFloat: *2 {\n\t\t\ta: 1076749697,218434821\n\t\t} \n"
      "\t\tOther: *3 {\n\t\t\ta: 1,\n 2,3\n\t\t} \n"
      "\t\tOtherFloats: *2 {\n\t\t\ta: 1,-1.#IND\n\t\t} \n"
      "\t}\n"
      "\tVideo: 14, \"Video::clip\", \"Clip\" {\n"
      "\t\tContent: ,\n\t\t\"SGVs\",\"bG8=\"\n"
      "\t}\n"
      "}\n"
      "Connections:  {\n"
      "\tC: \"OP\",13,12, \"Lcl Translation\"\n"
      "}\n";
  Document doc;
  const ReadStatus st = ReadFbxMemory(text, std::strlen(text), doc);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_EQ(doc.Version(), 7400u);
  EXPECT_EQ(doc.SourceFormat(), FileFormat::Ascii);
  // The text form "Class::Name" is turned into the binary form: name, bytes 0 and 1, class. That
  // is 10 + 2 + 9 = 21 bytes, and the explicit length carries the view past the zero byte.
  EXPECT_EQ(doc.Find("FBXHeaderExtension")->FindChild("SceneInfo")->Prop(0).String(),
            std::string_view("GlobalInfo\0\x01SceneInfo", 21));
  const Node* model = doc.Find("Objects")->FindChild("Model");
  // 12 would fit in 32 bits, but an object's first value is its id and is read as Int64, as are
  // the ids in Connections.
  EXPECT_EQ(model->Prop(0).Type(), PropertyType::Int64);
  EXPECT_EQ(model->Prop(1).String(), std::string_view("joint \"1\"\0\x01Model", 16));
  const Node* p70 = model->FindChild("Properties70");
  const Node* t = p70->FirstChild();
  // In a P record the declared type decides, not the spelling: the 1 of a "Lcl Translation" is a
  // Double, the 4 of an "enum" an Int32 and the 5 of a "KTime" an Int64.
  EXPECT_EQ(t->Prop(4).Type(), PropertyType::Double);
  EXPECT_EQ(t->Prop(6).Double(), 3.5);
  EXPECT_EQ(t->NextSibling()->Prop(4).Type(), PropertyType::Int32);
  EXPECT_EQ(t->NextSibling()->NextSibling()->Prop(4).Type(), PropertyType::Int64);
  EXPECT_TRUE(std::isinf(t->NextSibling()->NextSibling()->NextSibling()->Prop(4).Double()));
  EXPECT_EQ(model->FindChild("Shading")->Prop(0).Type(), PropertyType::Bool);
  EXPECT_EQ(model->FindChild("Shading")->Prop(0).Int(), 'T');
  // 3000000000 is above the Int32 maximum of 2147483647, so the value is widened instead of
  // wrapping.
  EXPECT_EQ(model->FindChild("Big")->Prop(0).Type(), PropertyType::Int64);
  const Node* curve = doc.Find("Objects")->FindChild("AnimationCurve");
  // Written as a plain 0, yet read as Double; likewise KeyTime becomes an Int64Array although 0
  // and 1 are small.
  EXPECT_EQ(curve->FindChild("Default")->Prop(0).Type(), PropertyType::Double);
  EXPECT_EQ(curve->FindChild("KeyTime")->Prop(0).Type(), PropertyType::Int64Array);
  // The integers in the text are the bit patterns of floats: 1076749697 stands for about 2.71713.
  // The second element is compared by its bits, 218434821 = 0x0D050D05, because as a float it is
  // too tiny for a useful tolerance.
  const Property& data = curve->FindChild("KeyAttrDataFloat")->Prop(0);
  ASSERT_EQ(data.Type(), PropertyType::FloatArray);
  EXPECT_NEAR(data.Floats()[0], 2.71713f, 1e-5);
  uint32_t bits;
  std::memcpy(&bits, &data.Floats()[1], 4);
  EXPECT_EQ(bits, 0x0D050D05u);
  EXPECT_EQ(curve->FindChild("Other")->Prop(0).Type(), PropertyType::Int32Array);
  // One element that is not an integer makes the whole array Double, whereas Other stays Int32
  // even with its values split over lines.
  EXPECT_EQ(curve->FindChild("OtherFloats")->Prop(0).Type(), PropertyType::DoubleArray);
  EXPECT_TRUE(std::isnan(curve->FindChild("OtherFloats")->Prop(0).Doubles()[1]));
  // The empty value before the first comma is dropped, and the base64 pieces "SGVs" and "bG8=" are
  // decoded and joined: "Hel" and "lo".
  const Property& content = doc.Find("Objects")->FindChild("Video")->FindChild("Content")->Prop(0);
  EXPECT_EQ(content.Type(), PropertyType::Raw);
  EXPECT_EQ(content.String(), "Hello");
  const Node* c = doc.Find("Connections")->FirstChild();
  EXPECT_EQ(c->Prop(1).Type(), PropertyType::Int64);
  EXPECT_EQ(c->Prop(2).Type(), PropertyType::Int64);
  EXPECT_EQ(c->Prop(3).String(), "Lcl Translation");

  // And it writes back to text that reads to the same tree.
  WriteOptions wo;
  wo.format = FileFormat::Ascii;
  std::string out;
  ASSERT_TRUE(WriteFbxMemory(doc, out, wo).ok);
  // Writing undoes the reader's conversions: the class goes back in front of the name, quotes are
  // escaped again and key data floats become integers.
  EXPECT_NE(out.find("\"Model::joint &quot;1&quot;\""), std::string::npos);
  EXPECT_NE(out.find("a: 1076749697,218434821"), std::string::npos);
  Document again;
  ASSERT_TRUE(ReadFbxMemory(out.data(), out.size(), again).ok);
  // The tree holds an infinity and a NaN, so both must survive the text form and count as equal in
  // the exact comparison.
  EXPECT_EQ(CompareTrees(doc.Root(), again.Root(), CompareMode::Exact), "");
}

// Here the key data is written with decimal points, so 0.5 must arrive as the number itself and
// not as a bit pattern. The header comment's 7.1.0 becomes version 7100.
TEST(AsciiReader, OldKeyDataIsRealFloats) {
  const char* text = "; FBX 7.1.0 project file\nKeyAttrDataFloat: *2 {\n a: 0.5,4.099946e-31\n}\n";
  Document doc;
  ASSERT_TRUE(ReadFbxMemory(text, std::strlen(text), doc).ok);
  EXPECT_EQ(doc.Version(), 7100u);
  EXPECT_FLOAT_EQ(doc.Find("KeyAttrDataFloat")->Prop(0).Floats()[0], 0.5f);
}

TEST(AsciiReader, EmptyDocumentsRoundTrip) {
  Document empty;
  for (FileFormat format : {FileFormat::Binary, FileFormat::Ascii}) {
    WriteOptions wo;
    wo.format = format;
    std::string out;
    ASSERT_TRUE(WriteFbxMemory(empty, out, wo).ok);
    Document again;
    const ReadStatus st = ReadFbxMemory(out.data(), out.size(), again);
    ASSERT_TRUE(st.ok) << st.message;
    // The reader is not told the format, so it must recognise each empty output by itself and add
    // no nodes of its own.
    EXPECT_EQ(again.Root().ChildCount(), 0u);
  }
}

TEST(AsciiReader, ReadsAFileWithoutHeaderComment) {
  const char* text = "Objects:  {\n}\nConnections:  {\n}\n";
  Document doc;
  ASSERT_TRUE(ReadFbxMemory(text, std::strlen(text), doc).ok);
  // With no header comment to take a version from, the reader falls back to 7400.
  EXPECT_EQ(doc.Version(), 7400u);
  EXPECT_EQ(doc.Root().ChildCount(), 2u);
}

}  // namespace
}  // namespace fbxfile
