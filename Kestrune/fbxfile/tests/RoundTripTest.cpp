// Every file of the peer's test corpus reads; read, write, read again gives the same tree in
// both formats and both directions.
#include <gtest/gtest.h>

#include "Kestrune/fbxfile/Compare.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"
#include "TestFiles.h"

namespace fbxfile {
namespace {

TEST(Corpus, EveryFileReads) {
  const auto files = test::CorpusFiles();
  ASSERT_TRUE(test::CorpusPresent(files));
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    Document doc;
    ReadStatus st = ReadFbxFile(f, doc);
    if (test::IsKnownDamaged(f)) {
      EXPECT_FALSE(st.ok);
      EXPECT_NE(st.message.find("byte offset"), std::string::npos) << st.message;
      continue;
    }
    ASSERT_TRUE(st.ok) << st.message;
    EXPECT_GE(doc.Version(), 7100u);
    EXPECT_NE(doc.Find("Objects"), nullptr);
    EXPECT_NE(doc.Find("Connections"), nullptr);
    EXPECT_GT(test::CountNodes(doc.Root()), 20u);
  }
}

struct Leg {
  FileFormat format;
  bool compress;
};

TEST(Corpus, RoundTripsThroughBothFormats) {
  const auto files = test::CorpusFiles();
  ASSERT_TRUE(test::CorpusPresent(files));
  const Leg legs[] = {{FileFormat::Binary, true}, {FileFormat::Binary, false}, {FileFormat::Ascii, false}};
  for (const std::string& f : files) {
    if (test::IsKnownDamaged(f)) continue;
    Document original;
    ASSERT_TRUE(ReadFbxFile(f, original).ok) << f;
    for (const Leg& leg : legs) {
      SCOPED_TRACE(f + (leg.format == FileFormat::Binary ? " via binary" : " via ASCII") +
                   (leg.compress ? " compressed" : ""));
      WriteOptions wo;
      wo.format = leg.format;
      wo.compressArrays = leg.compress;
      std::string bytes;
      ASSERT_TRUE(WriteFbxMemory(original, bytes, wo).ok);
      Document again;
      ReadStatus st = ReadFbxMemory(bytes.data(), bytes.size(), again);
      ASSERT_TRUE(st.ok) << st.message;
      // Binary keeps every type; a trip through ASCII keeps the types of the source format when
      // that was ASCII, and the values in every case.
      const bool exact = leg.format == FileFormat::Binary || original.SourceFormat() == FileFormat::Ascii;
      EXPECT_EQ(CompareTrees(original.Root(), again.Root(),
                             exact ? CompareMode::Exact : CompareMode::AcrossFormats),
                "");
      // And the second generation is stable in its own format.
      std::string bytes2;
      ASSERT_TRUE(WriteFbxMemory(again, bytes2, wo).ok);
      EXPECT_EQ(bytes, bytes2);
    }
  }
}

}  // namespace
}  // namespace fbxfile
