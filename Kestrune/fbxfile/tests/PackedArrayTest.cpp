// Arrays left packed in the file's bytes for a reader that unpacks them into storage of its own:
// which arrays stay packed, that unpacking gives the elements a plain read gives, whole or piece
// by piece, and that damaged packed data is refused when it is unpacked, saying what and where.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"
#include "TestFiles.h"

namespace fbxfile {
namespace {

using test::GetU32;
using test::PutU32;

constexpr uint32_t kLarge = 40000;  // 320 kB of doubles, 160 kB of ints: large enough to stay packed

// A file of a mesh-like record: a large double array and a large int array under "Geometry"
// (written compressed or stored), a small one beside them, and a large one under another parent.
struct Sample {
  std::vector<double> points;
  std::vector<int32_t> indices;
  std::string bytes;
};

Sample MakeSample(bool compress) {
  Sample s;
  s.points.resize(3 * kLarge);
  for (size_t i = 0; i < s.points.size(); ++i) s.points[i] = std::sin(double(i)) * 1000.0;
  s.indices.resize(2 * kLarge);
  for (size_t i = 0; i < s.indices.size(); ++i)
    s.indices[i] = (i % 4 == 3) ? ~int32_t(i / 7) : int32_t(i / 7);
  Document doc;
  Node* geometry = doc.Root().AddChild("Geometry");
  geometry->AddChild("Vertices")->AddDoubleArray(s.points.data(), uint32_t(s.points.size()));
  geometry->AddChild("PolygonVertexIndex")->AddInt32Array(s.indices.data(), uint32_t(s.indices.size()));
  geometry->AddChild("Edges")->AddInt32Array(s.indices.data(), 100);
  doc.Root()
      .AddChild("Other")
      ->AddChild("Vertices")
      ->AddDoubleArray(s.points.data(), uint32_t(s.points.size()));
  WriteOptions wo;
  wo.compressArrays = compress;
  EXPECT_TRUE(WriteFbxMemory(doc, s.bytes, wo).ok);
  return s;
}

std::string WriteTemp(const std::string& bytes, const std::string& name) {
  const std::string path = test::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

ReadOptions PackGeometry() {
  ReadOptions options;
  options.leavePacked = [](std::string_view parent, std::string_view) { return parent == "Geometry"; };
  return options;
}

const Property& ArrayOf(const Document& doc, std::string_view parent, std::string_view node) {
  return doc.Find(parent)->FindChild(node)->Prop(0);
}

// The elements of `p` through the piecewise UnpackArray, checking that every piece holds whole units.
template <class T>
std::vector<T> UnpackInPieces(const Property& p, size_t unitBytes, std::string& error) {
  std::vector<T> out;
  error = UnpackArray(p, unitBytes, [&](const void* piece, size_t bytes) {
    EXPECT_EQ(bytes % unitBytes, 0u);
    const size_t at = out.size();
    out.resize(at + bytes / sizeof(T));
    std::memcpy(out.data() + at, piece, bytes);
  });
  return out;
}

TEST(PackedArrays, LargeArraysOfTheNamedNodesStayPackedAndUnpackToTheFileElements) {
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed arrays" : "stored arrays");
    const Sample s = MakeSample(compress);
    const std::string path = WriteTemp(s.bytes, compress ? "packed_z.fbx" : "packed_raw.fbx");
    Document doc;
    ASSERT_TRUE(ReadFbxFile(path, doc, PackGeometry()).ok);

    const Property& points = ArrayOf(doc, "Geometry", "Vertices");
    ASSERT_TRUE(points.IsPacked());
    EXPECT_EQ(points.Type(), PropertyType::DoubleArray);
    EXPECT_EQ(points.PackedCount(), s.points.size());
    // Code that does not expect packed arrays sees an empty array.
    EXPECT_EQ(points.Count(), 0u);
    EXPECT_EQ(points.Data(), nullptr);
    EXPECT_EQ(points.Doubles(), nullptr);
    std::vector<double> whole(s.points.size());
    EXPECT_EQ(UnpackArray(points, whole.data()), "");
    EXPECT_EQ(whole, s.points);
    std::string error;
    EXPECT_EQ(UnpackInPieces<double>(points, 24, error), s.points);
    EXPECT_EQ(error, "");

    const Property& indices = ArrayOf(doc, "Geometry", "PolygonVertexIndex");
    ASSERT_TRUE(indices.IsPacked());
    EXPECT_EQ(UnpackInPieces<int32_t>(indices, 4, error), s.indices);
    EXPECT_EQ(error, "");

    // A small array of a named node, and a large array of another parent, are read as always.
    EXPECT_FALSE(ArrayOf(doc, "Geometry", "Edges").IsPacked());
    EXPECT_EQ(ArrayOf(doc, "Geometry", "Edges").Count(), 100u);
    const Property& other = ArrayOf(doc, "Other", "Vertices");
    ASSERT_FALSE(other.IsPacked());
    EXPECT_EQ(std::vector<double>(other.Doubles(), other.Doubles() + other.Count()), s.points);
    // Unpacking an array that is not packed copies it.
    EXPECT_EQ(UnpackInPieces<double>(other, 8, error), s.points);

    // A copy into another document takes the elements, not the packing.
    Document copy;
    copy.Root().AddChild("Vertices")->AddProperty(points);
    const Property& copied = copy.Root().FindChild("Vertices")->Prop(0);
    EXPECT_FALSE(copied.IsPacked());
    EXPECT_EQ(std::vector<double>(copied.Doubles(), copied.Doubles() + copied.Count()), s.points);

    // The document keeps the file's bytes: a moved document still unpacks.
    Document moved = std::move(doc);
    EXPECT_EQ(UnpackInPieces<double>(ArrayOf(moved, "Geometry", "Vertices"), 24, error), s.points);
  }
}

TEST(PackedArrays, NothingStaysPackedWithoutTheOptionOrWhenReadFromMemory) {
  const Sample s = MakeSample(true);
  Document fromFile, fromMemory;
  ASSERT_TRUE(ReadFbxFile(WriteTemp(s.bytes, "unpacked.fbx"), fromFile).ok);
  ASSERT_TRUE(ReadFbxMemory(s.bytes.data(), s.bytes.size(), fromMemory, PackGeometry()).ok);
  for (const Document* doc : {&fromFile, &fromMemory}) {
    const Property& points = ArrayOf(*doc, "Geometry", "Vertices");
    ASSERT_FALSE(points.IsPacked());
    EXPECT_EQ(std::vector<double>(points.Doubles(), points.Doubles() + points.Count()), s.points);
  }
}

TEST(PackedArrays, DamagedPackedDataIsRefusedWhenUnpackedSayingWhatAndWhere) {
  const std::string clean = MakeSample(true).bytes;
  const std::string key = std::string(1, char(8)) + "Vertices";
  const size_t p = clean.find(key) + key.size();  // the array property: type, count, encoding, size
  ASSERT_EQ(clean[p], 'd');
  ASSERT_EQ(GetU32(clean, p + 5), 1u) << "the array must be compressed";
  const size_t stored = GetU32(clean, p + 9);
  // What each damage's message must say, in the order of the damages.
  const char* const expected[] = {"ends early", "longer than the declared", "damaged", "compressed data",
                                  "damaged",    "compressed data"};
  const std::vector<test::ArrayDamage> damages = test::CompressedArrayDamages(p, stored);
  ASSERT_EQ(damages.size(), std::size(expected));
  for (size_t d = 0; d < damages.size(); ++d) {
    SCOPED_TRACE(damages[d].what);
    std::string bytes = clean;
    damages[d].apply(bytes);
    Document doc;
    ASSERT_TRUE(ReadFbxFile(WriteTemp(bytes, "damaged.fbx"), doc, PackGeometry()).ok);
    const Property& points = ArrayOf(doc, "Geometry", "Vertices");
    ASSERT_TRUE(points.IsPacked());
    std::vector<double> whole(points.PackedCount());
    std::string pieces;
    UnpackInPieces<double>(points, 24, pieces);
    for (const std::string& message : {UnpackArray(points, whole.data()), pieces}) {
      EXPECT_NE(message.find(expected[d]), std::string::npos) << message;
      EXPECT_NE(message.find("at byte offset " + std::to_string(p)), std::string::npos) << message;
    }
  }
}

// A 7400 binary file of one record "Geometry" holding "Vertices" with a double array of `count`
// elements whose stored bytes (encoding 1) are `stream`, as given.
std::string FileWithCompressedArray(const std::string& stream, uint32_t count) {
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string property = "d" + u32(count) + u32(1) + u32(uint32_t(stream.size())) + stream;
  const size_t geometryAt = 27, verticesAt = geometryAt + 13 + 8;
  const size_t verticesEnd = verticesAt + 13 + 8 + property.size();
  std::string bytes = std::string("Kaydara FBX Binary  \0\x1a\0", 23) + u32(7400);
  bytes += u32(uint32_t(verticesEnd)) + u32(0) + u32(0) + char(8) + "Geometry";
  bytes +=
      u32(uint32_t(verticesEnd)) + u32(1) + u32(uint32_t(property.size())) + char(8) + "Vertices" + property;
  return bytes + std::string(13, '\0');  // the null record that ends the top-level list
}

// The end of a zlib stream (its Adler-32 checksum) and its header are checked alike by every
// decoder: small arrays, large arrays inflated by the reader, and packed arrays unpacked whole or
// piece by piece. Bytes after the checksum, inside the array's stored size, are left alone.
TEST(PackedArrays, ZlibHeaderAndChecksumAreCheckedOnEveryPath) {
  for (const uint32_t count : {100u, 3 * kLarge}) {
    std::vector<double> values(count);
    for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(double(i)) * 1000.0;
    uLongf size = compressBound(uLong(count * sizeof(double)));
    std::string clean(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&clean[0]), &size,
                        reinterpret_cast<const Bytef*>(values.data()), uLong(count * sizeof(double)), 6),
              Z_OK);
    clean.resize(size);
    // The header with a preset dictionary asked for, its check bits made right again.
    std::string dictionary = clean;
    dictionary[1] = char((uint8_t(clean[1]) | 0x20) & 0xe0);
    const unsigned check = (uint8_t(clean[0]) * 256u + uint8_t(dictionary[1])) % 31;
    dictionary[1] = char(uint8_t(dictionary[1]) + (check ? 31 - check : 0));
    std::string wrongSum = clean;
    wrongSum.back() = char(wrongSum.back() ^ 0x01);
    struct Case {
      const char* what;
      std::string stream;
      const char* expectInMessage;  // null: the stream is read
    };
    const Case cases[] = {
        {"whole stream", clean, nullptr},
        {"bytes after the checksum", clean + "xyz", nullptr},
        {"checksum missing", clean.substr(0, clean.size() - 4), "compressed data"},
        {"checksum cut short", clean.substr(0, clean.size() - 1), "compressed data"},
        {"checksum differs", wrongSum, "damaged"},
        {"preset dictionary asked for", dictionary, "damaged"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(count) + " elements");
      const std::string bytes = FileWithCompressedArray(c.stream, count);
      for (bool parallel : {false, true}) {
        Document doc;
        ReadOptions options;
        options.parallelDecompression = parallel;
        const ReadStatus read = ReadFbxMemory(bytes.data(), bytes.size(), doc, options);
        if (!c.expectInMessage) {
          ASSERT_TRUE(read.ok) << read.message;
          const Property& p = ArrayOf(doc, "Geometry", "Vertices");
          EXPECT_EQ(std::vector<double>(p.Doubles(), p.Doubles() + p.Count()), values);
        } else {
          EXPECT_FALSE(read.ok);
          EXPECT_NE(read.message.find(c.expectInMessage), std::string::npos) << read.message;
        }
      }
      if (count < kLarge) continue;  // only large arrays stay packed
      Document doc;
      ASSERT_TRUE(ReadFbxFile(WriteTemp(bytes, "zlib_ends.fbx"), doc, PackGeometry()).ok);
      const Property& packed = ArrayOf(doc, "Geometry", "Vertices");
      ASSERT_TRUE(packed.IsPacked());
      std::vector<double> whole(count);
      std::string pieces;
      const std::vector<double> inPieces = UnpackInPieces<double>(packed, 24, pieces);
      for (const std::string& message : {UnpackArray(packed, whole.data()), pieces}) {
        if (!c.expectInMessage) {
          EXPECT_EQ(message, "");
        } else {
          EXPECT_NE(message.find(c.expectInMessage), std::string::npos) << message;
        }
      }
      if (!c.expectInMessage) {
        EXPECT_EQ(whole, values);
        EXPECT_EQ(inPieces, values);
      }
    }
  }
}

}  // namespace
}  // namespace fbxfile
