/*
 * Checks the binary format and the failure behaviour of the buffer and file streams, along with
 * the text and path helpers used beside them. The typical test writes values with <<, compares the
 * raw bytes or sizes, moves the position back and reads the values again with >>. Two kinds of
 * trouble are told apart: a plain read that runs out of data sets a flag the stream remembers,
 * while bad positions, atom tables, nesting and refused system calls throw std::runtime_error.
 * Order matters throughout: an atom table is read before the atoms that index it, and a file
 * stream is flushed before its file is examined. The file tests work in a temporary folder
 * supplied by their fixture.
 */
#include "objectmodel/BufferStream.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/PathText.h"
#include "objectmodel/StringConversion.h"

#include "tests/support/TestHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Takes the content from the first byte to the length, whatever the current position, so a test
// can compare right after writing without rewinding.
std::vector<uint8_t> Bytes(const CBufferStream& stream) {
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}

// A buffer stream holding `bytes`, positioned at 0, ready to be read.
void Load(CBufferStream& stream, const std::vector<uint8_t>& bytes) {
  // The storage must have its final size before memcpy writes straight into it. The copy is
  // skipped for an empty vector because data() may then be null, which memcpy must not be given
  // even for zero bytes.
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(stream.GetData(), bytes.data(), bytes.size());
  stream.SetPosition(0);
}

TEST(Stream, RawValuesAreLittleEndianWithoutPadding) {
  CBufferStream stream;
  // The casts choose the width written: 1 + 2 + 4 + 4 = 11 bytes. 1.0f has the bit pattern
  // 0x3F800000, hence the trailing 00 00 80 3F.
  stream << uint8_t(0xAB) << uint16_t(0x1234) << uint32_t(0xDEADBEEF) << 1.0f;
  EXPECT_EQ(Bytes(stream),
            (std::vector<uint8_t>{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x80, 0x3F}));
  stream.SetPosition(0);
  uint8_t a = 0;
  uint16_t b = 0;
  uint32_t c = 0;
  float d = 0;
  stream >> a >> b >> c >> d;
  EXPECT_EQ(a, 0xAB);
  EXPECT_EQ(b, 0x1234);
  EXPECT_EQ(c, 0xDEADBEEFu);
  EXPECT_EQ(d, 1.0f);
  // Reading up to the last byte exactly does not count as reading past the end; only asking for
  // more does.
  EXPECT_FALSE(stream.HasReadPastEnd());
}

TEST(Stream, ReadPastEndKeepsDestinationAndIsRemembered) {
  CBufferStream stream;
  Load(stream, {0x01, 0x02});
  uint32_t value = 0xAAAAAAAA;
  EXPECT_EQ(stream.Read(&value, 4), 2u);
  // The two bytes present replaced the low bytes; the rest kept what was there.
  EXPECT_EQ(value, 0xAAAA0201u);
  EXPECT_TRUE(stream.HasReadPastEnd());
}

TEST(Stream, PositionsBeyondTheDataAreRefused) {
  CBufferStream stream;
  stream << uint32_t(1);
  // The position just behind the last byte is valid, since that is where appending goes on; with
  // four bytes of data, 5 is the first one refused.
  EXPECT_NO_THROW(stream.SetPosition(4));
  EXPECT_THROW(stream.SetPosition(5), std::runtime_error);
  stream.SetPosition(0);
  EXPECT_THROW(stream.SkipBytes(5), std::runtime_error);
  // The check multiplies count and size and compares with what is left from position 0: 2 * 2 = 4
  // fits the four bytes, 3 * 2 = 6 does not. In 32 bits the product of the last case would wrap to
  // 1 and seem to fit.
  EXPECT_NO_THROW(stream.CheckAvailable(2, 2));
  EXPECT_THROW(stream.CheckAvailable(3, 2), std::runtime_error);
  // A count whose byte size overflows 32 bits must not pass.
  EXPECT_THROW(stream.CheckAvailable(0xFFFFFFFFu, 0xFFFFFFFFu), std::runtime_error);
}

TEST(Stream, NotWritingModeWritesNothing) {
  CBufferStream stream;
  stream.SetWriting(false);
  // The atom matters here as well as the bytes: registering it while not writing would leave a
  // table entry that no written index refers to.
  stream << uint32_t(7) << QString("x") << CAtom("StreamTest_Atom");
  EXPECT_EQ(stream.GetLength(), 0u);
  EXPECT_EQ(stream.GetAtomTableSize(), 0u);
}

TEST(Stream, AtomTableIndicesAndRoundTrip) {
  const CAtom hand("StreamTest_Hand");
  const CAtom foot("StreamTest_Foot");
  CBufferStream writer;
  // Indices are given out from 1 in order of first use and reused afterwards, with 0 kept for the
  // null atom. The sequence becomes 1, 0, 1, 2, 1, and the null atom takes no table entry.
  writer << hand << CAtom::NullAtom << hand << foot << hand;
  EXPECT_EQ(writer.GetAtomTableSize(), 2u);
  EXPECT_EQ(Bytes(writer),
            (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));

  CBufferStream table;
  CBufferStream empty;
  empty.WriteAtomTable();
  EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{0, 0, 0, 0}));

  // Table then the atoms, as a container file orders them.
  writer.WriteAtomTable();
  CBufferStream reader;
  std::vector<uint8_t> all = Bytes(writer);
  // The writer now holds five 4-byte indices, 20 bytes, followed by the table. Cutting at 20 and
  // swapping the halves puts the table first, so that the reader can resolve the indices as it
  // meets them.
  std::vector<uint8_t> tablePart(all.begin() + 20, all.end());
  tablePart.insert(tablePart.end(), all.begin(), all.begin() + 20);
  Load(reader, tablePart);
  reader.ReadAtomTable();
  CAtom read[5];
  for (CAtom& atom : read) reader >> atom;
  EXPECT_EQ(read[0], hand);
  EXPECT_TRUE(read[1].IsNull());
  EXPECT_EQ(read[3], foot);
  EXPECT_EQ(read[4], hand);
}

TEST(Stream, BadAtomTablesAndIndicesThrow) {
  {
    SCOPED_TRACE("index beyond the table");
    CBufferStream stream;
    // A table of zero names followed by index 1. With no names, 0 for the null atom is the only
    // index that could be resolved.
    Load(stream, {0, 0, 0, 0, 1, 0, 0, 0});
    stream.ReadAtomTable();
    CAtom atom;
    EXPECT_THROW(stream >> atom, std::runtime_error);
  }
  {
    SCOPED_TRACE("count larger than the data");
    CBufferStream stream;
    // The count is 0x7FFFFFFF, yet four bytes follow it, enough for a single one-letter name with
    // its zero unit.
    Load(stream, {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 0, 0});
    EXPECT_THROW(stream.ReadAtomTable(), std::runtime_error);
  }
  {
    SCOPED_TRACE("last name cut short");
    CBufferStream stream;
    // Two names are announced. The first is complete, 'a' and a zero unit, but the second ends
    // after 'b' without one. Unlike a plain text read, which returns what it found, the table read
    // throws.
    Load(stream, {2, 0, 0, 0, 'a', 0, 0, 0, 'b', 0});
    EXPECT_THROW(stream.ReadAtomTable(), std::runtime_error);
  }
}

TEST(Stream, ReferencesWithoutTargetAreMinusOne) {
  CBufferStream stream;
  stream.WriteRef(nullptr);
  EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  stream.SetPosition(0);
  // The stream's address serves merely as a recognizable non-null pointer and is not dereferenced
  // here. It shows that reading -1 leaves the slot as it was instead of setting it to null.
  CRefTarget* const marker = reinterpret_cast<CRefTarget*>(&stream);
  CRefTarget* slot = marker;
  stream.ReadRef(nullptr, &slot);
  EXPECT_EQ(slot, marker);
}

TEST(Stream, TextsAreUtf16WithZeroUnit) {
  // U+1F600 lies outside the basic multilingual plane: a surrogate pair.
  const QString text = QString::fromUtf8("K\xC3\xA9 \xF0\x9F\x98\x80");
  // The text has four characters but five UTF-16 units, the last two being D83D DE00. That makes
  // 10 bytes plus a 2-byte zero unit; the null QString adds a lone zero unit, 14 bytes in all.
  CBufferStream stream;
  stream << text << QString();
  EXPECT_EQ(Bytes(stream),
            (std::vector<uint8_t>{'K', 0, 0xE9, 0, ' ', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0}));

  stream.SetPosition(0);
  QString back;
  // Starts non-empty so that the check below proves the read replaced the old content.
  QString empty("not empty");
  stream >> back >> empty;
  EXPECT_EQ(back, text);
  EXPECT_TRUE(empty.isEmpty());

  // The wide form writes the same bytes; reading it back keeps the pair as two characters, which
  // join again in the QString.
  CBufferStream wide;
  wide << ConvertQStringToWString(text);
  const std::vector<uint8_t> narrowForm = Bytes(stream);
  // Compares the first 12 bytes only, since the narrow stream also holds the zero unit of the
  // empty text.
  EXPECT_EQ(Bytes(wide), std::vector<uint8_t>(narrowForm.begin(), narrowForm.begin() + 12));
  wide.SetPosition(0);
  std::wstring units;
  wide >> units;
  EXPECT_EQ(units.size(), 5u);
  EXPECT_EQ(ConvertWStringToQString(units), text);
  // Converting directly joins the pair into one wide character, so the same text has four
  // characters here and five when read from a stream.
  EXPECT_EQ(ConvertQStringToWString(text).size(), 4u);
}

TEST(Stream, TextWithoutTerminatorStopsAtTheEnd) {
  CBufferStream stream;
  // Five bytes make two whole units and half of a third. The odd byte 'c' is dropped, not turned
  // into a character.
  Load(stream, {'a', 0, 'b', 0, 'c'});
  QString text;
  stream >> text;
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(stream.HasReadPastEnd());

  // Narrow texts have one-byte units, so both bytes are kept although no zero follows them.
  CBufferStream bytes;
  Load(bytes, {'x', 'y'});
  std::string narrow;
  bytes >> narrow;
  EXPECT_EQ(narrow, "xy");
}

TEST(Stream, NarrowTextsAndConversions) {
  CBufferStream stream;
  stream << std::string("ok");
  EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{'o', 'k', 0}));
  EXPECT_EQ(ConvertQStringToString(QString::fromUtf8("\xC3\xA9t\xC3\xA9")), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(ConvertStringToQString("\xC3\xA9"), QString(QChar(0xE9)));
  // The wide conversion ends at the first zero character, so "cd" is lost; this matches the stream
  // format, where a zero unit ends the text.
  EXPECT_EQ(ConvertQStringToWString(QString("ab") + QChar(0) + "cd"), L"ab");
}

TEST(Stream, BufferStreamGrowsPastTheFlushLimit) {
  CBufferStream stream;
  for (uint32_t i = 0; i < 50000; ++i) stream << i;
  EXPECT_EQ(stream.GetLength(), 200000u);
  stream.SetPosition(0);
  uint32_t first = 1;
  stream >> first;
  EXPECT_EQ(first, 0u);
  stream.SetPosition(4 * 49999);
  uint32_t last = 0;
  stream >> last;
  EXPECT_EQ(last, 49999u);
}

TEST(Stream, CopyDataMovesBytesBetweenStreams) {
  CBufferStream source;
  for (uint32_t i = 0; i < 40000; ++i) source << i;
  CBufferStream destination;
  destination << uint8_t(9);
  // Copies 100000 bytes from offset 8 of a 160000-byte source. Offset 8 is where the value 2 lies,
  // and the byte already in the destination shifts it to position 1 there.
  CStream::CopyData(destination, source, 8, 100000);
  EXPECT_EQ(destination.GetLength(), 100001u);
  destination.SetPosition(1);
  uint32_t value = 0;
  destination >> value;
  EXPECT_EQ(value, 2u);
  // 100 + 160000 goes 100 bytes beyond the source's end.
  EXPECT_THROW(CStream::CopyData(destination, source, 100, 160000), std::runtime_error);
}

TEST(Stream, NestingIsBounded) {
  CBufferStream stream;
  // A level is occupied for as long as its CNesting object lives, so the objects are held here
  // until clear() gives the levels back.
  std::vector<std::unique_ptr<CStream::CNesting>> levels;
  for (int i = 0; i < CStream::MaxValueNesting; ++i)
    levels.push_back(std::make_unique<CStream::CNesting>(stream));
  EXPECT_THROW(CStream::CNesting tooDeep(stream), std::runtime_error);
  levels.clear();
  EXPECT_NO_THROW(CStream::CNesting again(stream));
}

// Limits the size of files this process writes while it lives; writes beyond fail with EFBIG
// instead of raising SIGXFSZ.
class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_saved);
    _handler = signal(SIGXFSZ, SIG_IGN);
    // Copying the saved limits keeps the hard limit unchanged. Lowering the soft one alone lets
    // the destructor raise it again without special rights.
    rlimit limit = _saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~CFileSizeLimit() {
    // The limit goes back before the signal handler. The other way round, a write in between could
    // still hit the low limit and end the process through SIGXFSZ.
    setrlimit(RLIMIT_FSIZE, &_saved);
    signal(SIGXFSZ, _handler);
  }

 private:
  rlimit _saved{};
  sighandler_t _handler;
};

class FileStreamTest : public ::testing::Test {
 protected:
  // File names are appended directly, so the folder's path has to end with a slash. googletest
  // builds a new fixture for each test, which runs this call anew.
  QString _folder = pomtest::MakeTempFolder("stream");
};

TEST_F(FileStreamTest, ValueAcrossA64KiBBoundaryReadsWhole) {
  QFile file(_folder + "cross.bin");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
  {
    CFileStream writer(&file, true, false);
    // With 65534 bytes in front, the next 4-byte value has two bytes on either side of offset
    // 65536.
    std::vector<uint8_t> filler(65534, 0x11);
    writer.Write(filler.data(), filler.size());
    writer << uint32_t(0xCAFEBABE) << uint32_t(0x01020304);
    writer.SetPosition(100);  // a back-patch inside an earlier window
    writer << uint32_t(0x55555555);
    writer.FlushOut();
  }
  file.close();
  // 65534 + 8 bytes. The flush happened with the position at 104, after the back-patch, and must
  // not cut the file there.
  ASSERT_EQ(file.size(), 65542);

  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  CFileStream reader(&file, false, false);
  reader.SetPosition(65534);
  uint32_t a = 0;
  uint32_t b = 0;
  reader >> a >> b;
  EXPECT_EQ(a, 0xCAFEBABEu);
  EXPECT_EQ(b, 0x01020304u);
  reader.SetPosition(100);
  uint32_t patched = 0;
  reader >> patched;
  EXPECT_EQ(patched, 0x55555555u);
  EXPECT_FALSE(reader.HasReadPastEnd());
  // Two bytes are left before the end at 65542, too few for the four requested.
  reader.SetPosition(65540);
  reader >> a;
  EXPECT_TRUE(reader.HasReadPastEnd());
}

// A refused write names the file and the system's reason, however the device refuses: it takes
// part of a large write and refuses the rest (as a disk that fills up), refuses a write at once, or
// refuses part of small writes that Qt had buffered. A file size limit stands in for the full disk.
TEST_F(FileStreamTest, WriteFailureNamesTheFileAndTheReason) {
  constexpr uint32_t kLimit = 100000;
  const struct {
    const char* what;
    uint32_t start;  // the file's size before, and where the stream writes
    size_t bytes;
  } cases[] = {
      {"large write crossing the limit", 0, 150000},
      {"write refused at once", kLimit, 150000},
      {"small buffered write crossing the limit", kLimit - 10, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = _folder + "limited.bin";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(c.start));
    // Set after the resize and before the stream. Locals are destroyed in reverse order, so the
    // stream goes away while the limit still holds, and the next case starts without it.
    CFileSizeLimit limit(kLimit);
    CFileStream stream(&file, true, false);
    stream.SetPosition(c.start);
    std::vector<uint8_t> data(c.bytes, 1);
    try {
      stream.Write(data.data(), data.size());
      // Belongs inside the try: a small write can be held in a buffer, and its refusal then shows
      // only on flushing.
      stream.FlushOut();
      ADD_FAILURE() << "the write was taken";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), testing::AllOf(testing::HasSubstr(path.toStdString()),
                                               testing::HasSubstr(std::strerror(EFBIG))));
    }
  }
}

// A copy whose source the system refuses to read names the reason rather than a short file.
TEST_F(FileStreamTest, CopyFromAnUnreadableFileNamesTheReason) {
  const QString path = _folder + "source.bin";
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
  }
  // Open for writing only, while Qt believes it may read: every read fails with EBADF.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  QFile file;
  // AutoCloseHandle hands the descriptor to the QFile, so the test must not close it itself.
  ASSERT_TRUE(file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle));
  CFileStream source(&file, false, false);
  // The size is still known for a descriptor that cannot be read. The requested range is therefore
  // valid, and the failure has to come from the read itself.
  ASSERT_EQ(source.GetLength(), 1000u);
  CBufferStream destination(nullptr);
  try {
    CStream::CopyData(destination, source, 0, 1000);
    ADD_FAILURE() << "the copy succeeded";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr(std::strerror(EBADF)));
  }
}

// A reading stream reads its file in windows of 256 KiB. When the file is cut short meanwhile, the
// bytes of the window already read still read as they were; bytes beyond the new end read nothing,
// and the stream reports a read past the end.
TEST_F(FileStreamTest, AFileCutShortWhileItIsReadReadsAsCutShort) {
  const QString path = _folder + "shrinking.bin";
  constexpr int kBytes = 5 * 65536;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(kBytes, '\x5A')), kBytes);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  CFileStream reader(&file, false, false);
  ASSERT_EQ(reader.GetLength(), static_cast<uint32_t>(kBytes));
  uint32_t value = 0;
  // This first read fills the window from 0 to 262144 and so must come before the file is cut.
  reader >> value;
  EXPECT_EQ(value, 0x5A5A5A5Au);
  ASSERT_TRUE(QFile::resize(path, 1000));

  // 996 is the last place where four bytes fit in the shortened file; 3 * 65536 + 10 = 196618 lies
  // beyond its new end but inside the window already read.
  for (const uint32_t position : {996u, 3u * 65536 + 10}) {
    SCOPED_TRACE(position);
    reader.SetPosition(position);
    value = 0;
    reader >> value;
    EXPECT_EQ(value, 0x5A5A5A5Au);
    EXPECT_FALSE(reader.HasReadPastEnd());
  }
  // 262154 is outside the window but below the length of 327680 found at opening, so the position
  // is accepted and the read finds nothing. The 7 and the block of ones must survive.
  reader.SetPosition(4 * 65536 + 10);
  value = 7;
  reader >> value;
  EXPECT_EQ(value, 7u);
  std::vector<uint8_t> block(20000, 1);
  EXPECT_EQ(reader.Read(block.data(), block.size()), 0u);
  EXPECT_EQ(block, std::vector<uint8_t>(block.size(), 1));
  EXPECT_TRUE(reader.HasReadPastEnd());
}

TEST_F(FileStreamTest, FourGiBLimitIsRefusedNotWrapped) {
  QFile file(_folder + "sparse.bin");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
  // Sparse: no disk space is used.
  ASSERT_TRUE(file.resize(0xFFFFFFF0ll));
  {
    CFileStream stream(&file, true, false);
    EXPECT_EQ(stream.GetLength(), 0xFFFFFFF0u);
    stream.SetPosition(0xFFFFFFF0u);
    uint8_t block[32] = {};
    // 0xFFFFFFF0 + 32 would wrap to 0x10 in 32 bits. The write is refused as a whole and the
    // position stays, so the 15 bytes after it still fit, ending at 0xFFFFFFFF.
    EXPECT_THROW(stream.Write(block, sizeof block), std::runtime_error);
    EXPECT_EQ(stream.GetPosition(), 0xFFFFFFF0u);
    EXPECT_NO_THROW(stream.Write(block, 15));
  }
  // Cut to 32 bits this size would read as 16 bytes, so the constructor has to refuse the file.
  ASSERT_TRUE(file.resize(0x100000010ll));
  EXPECT_THROW(CFileStream(&file, false, false), std::runtime_error);
  file.close();
  file.remove();
}

TEST_F(FileStreamTest, PathsAreStoredRelativeToTheFile) {
  QDir().mkpath(_folder + "scenes/a");
  QFile file(_folder + "scenes/a/doc.pom");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
  // The textures folder is not created; the path is handled as text alone.
  const CAtom texture(_folder + "textures/skin.png");
  {
    CFileStream writer(&file, true, false);
    writer.WritePath(texture);
    writer.WritePath(CAtom::NullAtom);
    writer.FlushOut();
    // The null path adds no entry. The file thus holds index 1, index 0, and the table from offset
    // 8.
    ASSERT_EQ(writer.GetAtomTableSize(), 1u);
    writer.WriteAtomTable();
  }
  CFileStream reader(&file, false, false);
  reader.SetPosition(0);
  // Without a table the stored index cannot be resolved; read the raw index instead.
  uint32_t raw = 0;
  reader >> raw;
  EXPECT_EQ(raw, 1u);
  uint32_t none = 7;
  reader >> none;
  EXPECT_EQ(none, 0u);
  uint32_t count = 0;
  reader >> count;
  ASSERT_EQ(count, 1u);
  QString stored;
  reader >> stored;
  EXPECT_EQ(stored, "../../textures/skin.png");

  // Reading resolves it against the file's folder again.
  CFileStream again(&file, false, false);
  // The table lies behind the two 4-byte indices but is needed first, hence the jump to 8 and back
  // to 0.
  again.SetPosition(8);
  again.ReadAtomTable();
  again.SetPosition(0);
  CAtom path;
  again.ReadPath(path);
  EXPECT_EQ(path, texture);
}

// A slash gets one space on each side that has text; spaces already there are not doubled, none is
// added at the outer ends, and none goes between the colon of "C:" and its slash.
TEST(PathText, SlashesAndBlanks) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a/b", "a / b"},    {"a / b", "a / b"},           {"C:/x", "C:/ x"}, {"dir/", "dir /"},
      {"/root", "/ root"}, {"Warning/x", "Warning / x"}, {"", ""},          {"/", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    QString text = c.in;
    PutSpacesAroundSlashes(text);
    EXPECT_EQ(text, QString(c.out));
  }
  QString path = "C:\\a\\b";
  TurnBackslashesIntoSlashes(path);
  EXPECT_EQ(path, "C:/a/b");
}

}  // namespace
