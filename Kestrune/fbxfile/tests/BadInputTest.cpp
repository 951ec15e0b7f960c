// Damaged and hostile input: every case gives an error that says what and where; none crashes,
// hangs or allocates more than the input can justify (the sanitizer build checks the rest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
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

using test::GetU32;
using test::PutU32;

// Checks the reader against damaged input in three ways: hand-made faults in binary and ASCII
// text, truncation, and seeded random edits. The binary cases share one path: SampleBinary writes
// a sound file, a helper finds a field in its bytes, one field is changed, and the result must
// fail with a message that names the fault and its place. The fixed offsets hold only for the
// 32-bit record headers of version 7400, the default here. Other tests cover nesting depth,
// unusable paths and the promise that a failed read leaves the caller's document unchanged.
std::string SampleBinary(bool compress, uint32_t version = 7400) {
  Document doc;
  test::BuildSampleScene(doc, 3);
  WriteOptions wo;
  wo.compressArrays = compress;
  wo.version = version;
  std::string bytes;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns one.
  EXPECT_TRUE(WriteFbxMemory(doc, bytes, wo).ok);
  return bytes;
}

// Reads into a document that is thrown away, with the default options, for tests that need only
// the status.
ReadStatus Read(const std::string& bytes) {
  Document doc;
  return ReadFbxMemory(bytes.data(), bytes.size(), doc);
}

// Offset of the first property of the first record named `name` (7400 layout).
size_t FirstPropertyOf(const std::string& bytes, const std::string& name) {
  // The search key is the name with its length byte in front, as the file stores it: 8 and then
  // "Vertices". That keeps a longer name which merely contains this one from matching. A name that
  // is not found gives 0.
  const std::string key = std::string(1, char(name.size())) + name;
  const size_t at = bytes.find(key);
  return at == std::string::npos ? 0 : at + key.size();
}
// Steps back from the first property over the name and the 13 bytes before it: end offset,
// property count and property list length at 4 bytes each, then the name's length byte. For
// "Vertices" that is 21 bytes back. The patches then reach the property count at +4 and the list
// length at +8. The name must be present in the bytes.
size_t RecordStartOf(const std::string& bytes, const std::string& name) {
  return FirstPropertyOf(bytes, name) - name.size() - 13;
}

TEST(BadBinary, TruncatedAnywhereBeforeTheEndGivesAnError) {
  for (bool compress : {false, true}) {
    const std::string full = SampleBinary(compress);
    // The whole file must read first, so that a failure below can only come from the cut.
    ASSERT_TRUE(Read(full).ok);
    // The footer (at most 176 bytes) is not checked; everything before it must be complete.
    const size_t dataEnd = full.size() - 176;
    // Tries every length up to 2000 bytes, where the file header and first records lie, then every
    // seventh to keep the run short. Since 7 is odd, the later cuts still fall at every position
    // within a 4- or 8-byte field.
    for (size_t cut = 0; cut < dataEnd; cut += (cut < 2000 ? 1 : 7)) {
      const ReadStatus st = Read(full.substr(0, cut));
      ASSERT_FALSE(st.ok) << "cut at " << cut;
      ASSERT_FALSE(st.message.empty());
      // The magic, flag and version fill the first 27 bytes. Once they are complete, the reported
      // offset must not lie past the bytes that were given.
      if (cut >= 27) {
        EXPECT_LE(st.byteOffset, cut) << st.message;
      }
    }
  }
}

// One kind of damage: the sample it needs, the edit to make, and what the error must say.
struct Patch {
  const char* what;
  // Selects the sample. The raw one suits patches to record fields and stored sizes, the
  // compressed one those that must reach the zlib stream.
  bool compressed;
  // Returns false when the sample has nothing to patch.
  void (*apply)(std::string& bytes);
  // Only a fragment of the message, so the wording around it can change without touching the
  // table.
  const char* expectInMessage;
};

// The first record starts at byte 27, so the 32-bit value there is its end offset. In an array
// property at p, the type code is at p, the element count at p + 1, the encoding at p + 5, the
// stored byte count at p + 9 and the data at p + 13.
const Patch kPatches[] = {
    {"end offset one too far", false, [](std::string& b) { PutU32(b, 27, GetU32(b, 27) + 1); }, "offset"},
    {"end offset one short", false, [](std::string& b) { PutU32(b, 27, GetU32(b, 27) - 1); }, ""},
    {"end offset past the file", false, [](std::string& b) { PutU32(b, 27, 0xFFFFFFF0u); }, "end offset"},
    {"nested end offset past its parent", false,
     [](std::string& b) {
       // FBXHeaderVersion lies inside the first record, so an end 40 bytes past that record's own
       // end breaks the rule that a child stays within its parent.
       const size_t r = RecordStartOf(b, "FBXHeaderVersion");
       PutU32(b, r, GetU32(b, 27) + 40);
     },
     "end offset"},
    {"property count too large", false,
     [](std::string& b) { PutU32(b, RecordStartOf(b, "Vertices") + 4, 0x7FFFFFFF); }, "properties"},
    {"property list length too large", false,
     [](std::string& b) { PutU32(b, RecordStartOf(b, "Vertices") + 8, 0x7FFFFFFF); },
     "longer than its record"},
    {"raw array length one too many", false,
     [](std::string& b) {
       const size_t p = FirstPropertyOf(b, "Vertices");
       // Only the count changes, so the raw bytes that follow are now one element too few for it.
       PutU32(b, p + 1, GetU32(b, p + 1) + 1);
     },
     "elements stored in"},
    {"raw array length huge", false,
     [](std::string& b) { PutU32(b, FirstPropertyOf(b, "Vertices") + 1, 0xFFFFFFFFu); }, "Vertices"},
    {"array byte count past its record", false,
     [](std::string& b) { PutU32(b, FirstPropertyOf(b, "Vertices") + 9, 0x10000000u); }, "runs past"},
    {"unknown array encoding", false,
     [](std::string& b) { PutU32(b, FirstPropertyOf(b, "Vertices") + 5, 7); }, "encoding"},
    {"compressed array declares more elements", true,
     [](std::string& b) {
       const size_t p = FirstPropertyOf(b, "Vertices");
       // The stream stays intact but runs out three elements before the declared count is reached.
       PutU32(b, p + 1, GetU32(b, p + 1) + 3);
     },
     "compressed data"},
    {"compressed array declares fewer elements", true,
     [](std::string& b) {
       const size_t p = FirstPropertyOf(b, "Vertices");
       // The opposite case: the stream still holds data when the declared elements are full, and
       // the reader must refuse it rather than drop the rest.
       PutU32(b, p + 1, GetU32(b, p + 1) - 3);
     },
     "longer than the declared"},
    {"compressed array declares a zip bomb", true,
     [](std::string& b) { PutU32(b, FirstPropertyOf(b, "Vertices") + 1, 0xFFFFFFFFu); }, "cannot come from"},
    {"compressed data damaged", true,
     [](std::string& b) {
       const size_t p = FirstPropertyOf(b, "Vertices") + 13;
       // Starts at 2 to keep the two-byte zlib header valid, so the fault is met in the deflate
       // data itself. A first byte of 0xFF there announces block type 3, which deflate reserves.
       for (size_t i = 2; i < 40; ++i) b[p + i] = char(0xFF);
     },
     "damaged"},
    {"zlib header damaged", true, [](std::string& b) { b[FirstPropertyOf(b, "Vertices") + 13] = 0x12; },
     "damaged"},
    {"unknown property type", false, [](std::string& b) { b[FirstPropertyOf(b, "FBXVersion")] = 'Q'; },
     "type code"},
    {"string longer than its record", false,
     [](std::string& b) { PutU32(b, FirstPropertyOf(b, "Creator") + 1, 0x00FFFFFFu); }, "declares"},
    {"non-zero null record", false,
     [](std::string& b) {
       // The null record closing FBXHeaderExtension's children.
       const size_t end = GetU32(b, 27);
       // The closing null record is 13 zero bytes that end where its parent ends, so end - 5 is
       // byte 8 of it, the lowest byte of the property list length. The end offset stays zero, so
       // it still looks like a null record.
       b[end - 5] = 1;
     },
     "null record"},
    {"bad magic", false, [](std::string& b) { b[3] = 'X'; }, "magic"},
    {"version from the future", false, [](std::string& b) { PutU32(b, 23, 9100); }, "version"},
    {"big-endian flag", false, [](std::string& b) { b[22] = 1; }, "big-endian"},
};

TEST(BadBinary, DamagedFieldsGiveErrorsThatSayWhatAndWhere) {
  for (const Patch& patch : kPatches) {
    SCOPED_TRACE(patch.what);
    // Each patch gets a fresh sample, so damages do not add up.
    std::string bytes = SampleBinary(patch.compressed);
    patch.apply(bytes);
    const ReadStatus st = Read(bytes);
    ASSERT_FALSE(st.ok);
    EXPECT_NE(st.message.find(patch.expectInMessage), std::string::npos) << st.message;
    EXPECT_NE(st.message.find("at byte offset"), std::string::npos) << st.message;
  }
}

// Arrays of a few hundred kilobytes and more inflate on the reader's threads after the walk, with
// another decoder than small ones; their damage must be found and reported just the same.
TEST(BadBinary, DamagedLargeCompressedArraysGiveErrorsThatSayWhatAndWhere) {
  Document source;
  // 100000 doubles make 800 kB, enough to take the path for large arrays.
  std::vector<double> values(100000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(double(i)) * 1000.0;
  source.Root().AddChild("Vertices")->AddDoubleArray(values.data(), uint32_t(values.size()));
  std::string clean;
  ASSERT_TRUE(WriteFbxMemory(source, clean).ok);
  ASSERT_TRUE(Read(clean).ok);
  const size_t p = FirstPropertyOf(clean, "Vertices");
  // A writer may store an array raw; without this check the damages below could hit plain numbers
  // and prove nothing about inflating.
  ASSERT_EQ(GetU32(clean, p + 5), 1u) << "the array must be compressed";
  const size_t stored = GetU32(clean, p + 9);
  // What each damage's message must say, in the order of the damages.
  const char* const expected[] = {"compressed data", "longer than the declared", "damaged", "compressed data",
                                  "damaged",         "compressed data"};
  const std::vector<test::ArrayDamage> damages = test::CompressedArrayDamages(p, stored);
  // The messages are matched to the damages by index, so a damage added to the helper needs its
  // message here, in the same place.
  ASSERT_EQ(damages.size(), std::size(expected));
  for (size_t d = 0; d < damages.size(); ++d) {
    SCOPED_TRACE(damages[d].what);
    std::string bytes = clean;
    damages[d].apply(bytes);
    // The serial and the parallel path must report the same fault at the same place, and both must
    // leave the node already in the document alone.
    for (bool parallel : {false, true}) {
      Document doc;
      doc.Root().AddChild("Keep");
      ReadOptions options;
      options.parallelDecompression = parallel;
      const ReadStatus st = ReadFbxMemory(bytes.data(), bytes.size(), doc, options);
      ASSERT_FALSE(st.ok);
      EXPECT_NE(st.message.find(expected[d]), std::string::npos) << st.message;
      EXPECT_NE(st.message.find("'Vertices'"), std::string::npos) << st.message;
      // The offset is that of the property's type code, not of the spot in the stream where
      // inflating failed.
      EXPECT_NE(st.message.find("at byte offset " + std::to_string(p)), std::string::npos) << st.message;
      EXPECT_NE(doc.Find("Keep"), nullptr);
    }
  }
}

// Small compressed arrays inflate after the walk in runs of consecutive arrays, several runs side by
// side: a file of many read back exactly, and of two damaged ones in different runs the first in the
// file is reported, whichever run finishes first.
TEST(BadBinary, ManySmallCompressedArraysReadExactlyAndTheFirstDamageIsReported) {
  Document source;
  std::vector<double> values(2000);  // 16 kB each: about 16 arrays to a run
  for (int a = 0; a < 200; ++a) {
    // Adding the array's number to the angle makes every array different, so results stored under
    // the wrong node would fail the exact comparison.
    for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(double(i) * 0.01 + a) * 100.0;
    source.Root().AddChild("Curve" + std::to_string(a))->AddDoubleArray(values.data(), uint32_t(values.size()));
  }
  std::string clean;
  ASSERT_TRUE(WriteFbxMemory(source, clean).ok);
  // With about 16 arrays to a run, numbers 37 and 150 fall into different runs.
  const size_t early = FirstPropertyOf(clean, "Curve37"), late = FirstPropertyOf(clean, "Curve150");
  ASSERT_EQ(GetU32(clean, early + 5), 1u) << "the arrays must be compressed";
  std::string damaged = clean;
  // Byte 13 of the property is the first byte of its zlib header. Its low four bits name the
  // method and must be 8 for deflate; 0x12 gives 2. Both arrays get the same damage, so only the
  // name and offset tell which was reported.
  damaged[late + 13] = 0x12;
  damaged[early + 13] = 0x12;
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    ReadOptions options;
    options.parallelDecompression = parallel;
    Document again;
    const ReadStatus st = ReadFbxMemory(clean.data(), clean.size(), again, options);
    ASSERT_TRUE(st.ok) << st.message;
    EXPECT_EQ(CompareTrees(source.Root(), again.Root(), CompareMode::Exact), "");
    Document doc;
    const ReadStatus bad = ReadFbxMemory(damaged.data(), damaged.size(), doc, options);
    ASSERT_FALSE(bad.ok);
    EXPECT_NE(bad.message.find("property 0 of 'Curve37': compressed data is damaged"), std::string::npos)
        << bad.message;
    EXPECT_NE(bad.message.find("at byte offset " + std::to_string(early)), std::string::npos) << bad.message;
  }
}

TEST(BadBinary, DeepNestingIsRefused) {
  Document doc;
  Node* n = &doc.Root();
  // 100 levels are more than the reader accepts by default, but the writer still writes them;
  // raising maxDepth to 200 below shows that the limit alone caused the refusal.
  for (int i = 0; i < 100; ++i) n = n->AddChild("Deep");
  std::string bytes;
  ASSERT_TRUE(WriteFbxMemory(doc, bytes).ok);
  const ReadStatus st = Read(bytes);
  ASSERT_FALSE(st.ok);
  EXPECT_NE(st.message.find("nested deeper"), std::string::npos) << st.message;
  ReadOptions deep;
  deep.maxDepth = 200;
  Document ok;
  EXPECT_TRUE(ReadFbxMemory(bytes.data(), bytes.size(), ok, deep).ok);
}

TEST(BadFiles, MissingFilesAndFoldersAreReported) {
  Document doc;
  ReadStatus st = ReadFbxFile(test::TempDir() + "/missing.fbx", doc);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("cannot open"), std::string::npos) << st.message;
  {
    std::FILE* empty = std::fopen((test::TempDir() + "/empty.fbx").c_str(), "wb");
    ASSERT_NE(empty, nullptr);
    std::fclose(empty);
  }
  st = ReadFbxFile(test::TempDir() + "/empty.fbx", doc);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("empty.fbx"), std::string::npos) << st.message;
  // The path of a folder: it exists, so the error must differ from that of a missing file.
  st = ReadFbxFile(test::TempDir(), doc);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("not a regular file"), std::string::npos) << st.message;
  EXPECT_FALSE(WriteFbxFile(doc, test::TempDir() + "/no/such/folder/x.fbx").ok);
}

TEST(BadBinary, FailedReadLeavesTheDocumentAlone) {
  Document doc;
  doc.Root().AddChild("Keep")->AddInt32(5);
  // 500 bytes reach past the 27-byte file header, so the read fails among the records and not at
  // the magic.
  const std::string bytes = SampleBinary(true).substr(0, 500);
  ASSERT_FALSE(ReadFbxMemory(bytes.data(), bytes.size(), doc).ok);
  ASSERT_NE(doc.Find("Keep"), nullptr);
  EXPECT_EQ(doc.Find("Keep")->Prop(0).Int(), 5);
}

// One faulty text with the message fragment and the line number, counted from 1, that the status
// must carry.
struct AsciiCase {
  const char* what;
  const char* text;
  const char* expectInMessage;
  uint32_t line;
};

const AsciiCase kAsciiCases[] = {
    {"empty", "", "empty", 1},
    {"comment only", "; just a comment\n\n", "no FBX node", 1},
    {"unclosed string", "A: \"abc\nB: 1\n", "not closed", 1},
    {"missing brace", "; FBX 7.4.0 project file\nA: {\n  B: 1\n", "closing 'A'", 4},
    {"extra brace", "A: 1\n}\n", "without a matching", 2},
    {"no colon", "A: 1\nBroken\n", "node name", 2},
    {"array count too small", "V: *2 {\n a: 1,2,3\n}\n", "more than the 2", 2},
    {"array count too large", "V: *5 {\n a: 1,2,3\n}\n", "declares 5 elements but has 3", 1},
    {"array count beyond the file", "V: *4000000000 {\n a: 1\n}\n", "longer than the rest", 1},
    {"array not closed", "V: *3 {\n a: 1,2,3\n", "not closed", 1},
    {"array bad number", "Vertices: *3 {\n a: 1,x2,3\n}\n", "bad number", 2},
    {"integer array with a float", "PolygonVertexIndex: *2 {\n a: 1,2.5\n}\n", "does not fit", 2},
    {"bad base64", "Content: , \"ab$cd\"\n", "base64", 1},
    {"unexpected character", "A: 1, @\n", "unexpected character", 1},
    {"values running into the end", "A: 1,", "file ends", 1},
};

TEST(BadAscii, CasesGiveErrorsWithLines) {
  for (const AsciiCase& c : kAsciiCases) {
    SCOPED_TRACE(c.what);
    Document doc;
    // No format is passed; the reader itself must take these bytes as ASCII.
    const ReadStatus st = ReadFbxMemory(c.text, std::strlen(c.text), doc);
    ASSERT_FALSE(st.ok);
    EXPECT_NE(st.message.find(c.expectInMessage), std::string::npos) << st.message;
    EXPECT_EQ(st.line, c.line) << st.message;
    EXPECT_NE(st.message.find("at line"), std::string::npos) << st.message;
  }
}

TEST(BadAscii, DeepNestingIsRefusedWithoutRecursingFurther) {
  std::string text;
  // Opens 200000 nodes and closes none. A reader that recursed once for each level could exhaust
  // the stack here.
  for (int i = 0; i < 200000; ++i) text += "A: {\n";
  Document doc;
  const ReadStatus st = ReadFbxMemory(text.data(), text.size(), doc);
  ASSERT_FALSE(st.ok);
  EXPECT_NE(st.message.find("nested deeper"), std::string::npos);
  EXPECT_EQ(st.line, 65u);
}

// Random damage to real files: byte flips, overwritten runs, cut and duplicated spans, bumped
// length fields. Each result must read cleanly or fail cleanly; what reads must also write and
// read again.
TEST(Mutation, SeededDamageNeverCrashes) {
  std::vector<std::string> inputs;
  for (const std::string& f : test::CorpusFiles())
    if (test::ReadBytes(f).size() < 300000) inputs.push_back(test::ReadBytes(f));
  inputs.push_back(SampleBinary(true));
  // Version 7500 has 64-bit fields in its record headers, so the edits reach that layout too.
  inputs.push_back(SampleBinary(false, 7500));
  {
    Document doc;
    test::BuildSampleScene(doc, 2);
    WriteOptions ascii;
    ascii.format = FileFormat::Ascii;
    std::string text;
    ASSERT_TRUE(WriteFbxMemory(doc, text, ascii).ok);
    inputs.push_back(text);
  }
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937 rng(20240517);
  int readOk = 0, readFailed = 0;
  for (const std::string& input : inputs) {
    for (int round = 0; round < 200; ++round) {
      std::string b = input;
      const int edits = 1 + int(rng() % 4);
      // A cut at position 0 leaves nothing, and the remainder by a size of zero below would be
      // undefined, so the edits stop there.
      for (int e = 0; e < edits && !b.empty(); ++e) {
        const size_t at = rng() % b.size();
        switch (rng() % 6) {
          case 0:
            b[at] = char(b[at] ^ (1 << (rng() % 8)));
            break;
          case 1:
            // Overwrites at least 1 and at most 16 bytes. The limit is drawn again at each step,
            // which makes short runs more likely.
            for (size_t i = at; i < std::min(b.size(), at + 1 + rng() % 16); ++i) b[i] = char(rng());
            break;
          case 2:
            b.resize(at);
            break;
          case 3:
            b.erase(at, std::min<size_t>(b.size() - at, 1 + rng() % 64));
            break;
          case 4:
            // Repeats up to 64 bytes in front of themselves, which shifts all later records away
            // from their stored offsets.
            b.insert(at, b.substr(at, 1 + rng() % 64));
            break;
          case 5:
            if (at + 4 <= b.size()) {
              uint32_t v;
              std::memcpy(&v, &b[at], 4);
              // Adds or subtracts 1 or 65536: multiplying by uint32_t(-1) negates the step, and
              // unsigned arithmetic wraps without overflow. Small steps like these turn lengths
              // and offsets into wrong but believable ones.
              v += (rng() % 2 ? 1u : 0x10000u) * (rng() % 2 ? 1u : uint32_t(-1));
              std::memcpy(&b[at], &v, 4);
            }
            break;
        }
      }
      Document doc;
      const ReadStatus st = ReadFbxMemory(b.data(), b.size(), doc);
      if (!st.ok) {
        ++readFailed;
        ASSERT_FALSE(st.message.empty());
        continue;
      }
      ++readOk;
      // A document that survived the damage may hold odd names and values; whatever a writer
      // accepts must be readable again in that format.
      for (FileFormat format : {FileFormat::Binary, FileFormat::Ascii}) {
        WriteOptions wo;
        wo.format = format;
        std::string out;
        if (!WriteFbxMemory(doc, out, wo).ok) continue;  // e.g. a damaged name longer than 255 bytes
        Document again;
        const ReadStatus st2 = ReadFbxMemory(out.data(), out.size(), again);
        EXPECT_TRUE(st2.ok) << (format == FileFormat::Binary ? "binary: " : "ASCII: ") << st2.message;
      }
    }
  }
  // Both counts must be above zero, otherwise the edits were all fatal or all harmless and one of
  // the two paths was never tried.
  EXPECT_GT(readFailed, 0);
  EXPECT_GT(readOk, 0);
}

}  // namespace
}  // namespace fbxfile
