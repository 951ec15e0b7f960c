// The blendshape set-up file layout: a hand-made file read field by field (by our reader and by an
// independent Python reader), round trips, and damaged data that must be refused whole.
#include "blendshapes/BlendshapeSetUpFile.h"

#include "objectmodel/BufferStream.h"
#include "tests/support/NumpyRun.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <random>
#include <string>

namespace {

// Two controllers, written byte by byte: version 25.1.2.7 (not the program's: any version is read);
// face controller "Jaw" on button 1 with a down channel (attenuation 0.5) holding "Open" at 1 and a
// placement without shape at 0.5, and a right channel without placements; simple controller "Brow"
// with an up channel (attenuation 0.25) holding "Up" at -1.
const char* const kHandMadeHex =
    "1900 0100 0200 0700"       // year, package, minor, wip
    "02000000"                  // two controllers
    "4a00 6100 7700 0000"       // "Jaw"
    "01000000"                  // click 1
    "02000000"                  // two channels
    "01000000 0000003f"         //   down, attenuation 0.5
    "02000000"                  //   two shapes
    "4f00 7000 6500 6e00 0000"  //     "Open"
    "0000803f"                  //     at 1
    "0000"                      //     no shape
    "0000003f"                  //     at 0.5
    "03000000 0000803f"         //   right, attenuation 1
    "00000000"                  //   no shape
    "4200 7200 6f00 7700 0000"  // "Brow"
    "ffffffff"                  // simple controller
    "01000000"                  // one channel
    "00000000 0000803e"         //   up, attenuation 0.25
    "01000000"                  //   one shape
    "5500 7000 0000"            //     "Up"
    "000080bf";                 //     at -1

QByteArray HandMade() {
  return QByteArray::fromHex(QByteArray(kHandMadeHex).replace(' ', ""));
}

QByteArray Written(const BlendshapeSetUp& setUp) {
  CBufferStream stream;
  setUp.Write(stream);
  return QByteArray(reinterpret_cast<const char*>(stream.GetData()), static_cast<int>(stream.GetLength()));
}

// Reads `bytes` as a file; the object is what Read left.
bool ReadBytes(const QByteArray& bytes, BlendshapeSetUp& setUp) {
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  if (!bytes.isEmpty()) std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
  stream.SetPosition(0);
  stream.SetWriting(false);
  return setUp.Read(stream);
}

// One line per field, in file order, as the Python reader prints them.
std::string Describe(const BlendshapeSetUp& setUp) {
  std::string text = "version " + std::to_string(setUp.year) + "." + std::to_string(setUp.package) + "." +
                     std::to_string(setUp.minor) + "." + std::to_string(setUp.wip) + "\n";
  for (const BlendshapeSetUp::Controller& controller : setUp.controllers) {
    text +=
        "controller '" + controller.name.toStdString() + "' click " + std::to_string(controller.click) + "\n";
    for (const BlendshapeSetUp::Channel& channel : controller.channels) {
      char line[96];
      std::snprintf(line, sizeof line, " channel %u %.9g\n", channel.direction, double(channel.attenuation));
      text += line;
      for (const BlendshapeSetUp::Shape& shape : channel.shapes) {
        std::snprintf(line, sizeof line, "  shape %.9g '", double(shape.position));
        text += line + shape.name.toStdString() + "'\n";
      }
    }
  }
  return text;
}

const char* const kHandMadeFields =
    "version 25.1.2.7\n"
    "controller 'Jaw' click 1\n"
    " channel 1 0.5\n"
    "  shape 1 'Open'\n"
    "  shape 0.5 ''\n"
    " channel 3 1\n"
    "controller 'Brow' click 4294967295\n"
    " channel 0 0.25\n"
    "  shape -1 'Up'\n";

// Reads a set-up file with Python's struct module alone and prints it as Describe does.
const char* const kPythonReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 0
def take(fmt):
    global pos
    values = struct.unpack_from('<' + fmt, data, pos)
    pos += struct.calcsize('<' + fmt)
    return values
def name():
    units = []
    while True:
        (unit,) = take('H')
        if unit == 0:
            break
        units.append(unit)
    return struct.pack('<%dH' % len(units), *units).decode('utf-16-le')
def g(value):
    return ('%.9g' % value)
year, package, minor, wip = take('hhhh')
print('version %d.%d.%d.%d' % (year, package, minor, wip))
(controllers,) = take('I')
for c in range(controllers):
    n = name()
    (click, channels) = take('II')
    print("controller '%s' click %d" % (n, click))
    for h in range(channels):
        (direction, attenuation, shapes) = take('IfI')
        print(' channel %d %s' % (direction, g(attenuation)))
        for s in range(shapes):
            n = name()
            (position,) = take('f')
            print("  shape %s '%s'" % (g(position), n))
assert pos == len(data), 'bytes after the last record'
)PY";

std::string PythonRead(const QByteArray& bytes) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("SetUp.bsu"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  QFile script(folder.filePath(QStringLiteral("reader.py")));
  EXPECT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("import sys\nsys.argv = ['reader', r'%1']\n").arg(path).toUtf8() +
               kPythonReader);
  script.close();
  std::string output;
  EXPECT_TRUE(pomtest::RunNumpyScript(script.fileName(), output));
  return output;
}

BlendshapeSetUp Sample() {
  BlendshapeSetUp setUp;
  setUp.year = 20;
  setUp.package = 3;
  setUp.minor = 13;
  setUp.wip = 0;
  setUp.controllers = {
      {QStringLiteral("Smile_L"),
       0,
       {{0, 1.f, {{QStringLiteral("Smile_L_Up"), 1.f}, {QStringLiteral("Smile_L_Half"), 0.5f}}},
        {1, 0.75f, {{QString(), -1.f}}},
        {2, 1.f, {}}}},
      {QString::fromUtf16(u"Brauen_\u00fc\U0001F600"), BlendshapeSetUp::SimpleControllerClick, {}},
  };
  return setUp;
}

}  // namespace

TEST(BlendshapeSetUpFileTest, AHandMadeFileReadsFieldByFieldAlikeInPythonAndHere) {
  BlendshapeSetUp setUp;
  ASSERT_TRUE(ReadBytes(HandMade(), setUp));
  EXPECT_EQ(Describe(setUp), kHandMadeFields);
  EXPECT_EQ(PythonRead(HandMade()), kHandMadeFields);
  // Written back, the same bytes.
  EXPECT_EQ(Written(setUp).toHex(), HandMade().toHex());
}

TEST(BlendshapeSetUpFileTest, WrittenFilesReadBackAndPythonReadsThemAlike) {
  const BlendshapeSetUp sample = Sample();
  const BlendshapeSetUp empty;
  BlendshapeSetUp longName;
  longName.controllers.push_back({QString(BlendshapeSetUp::MaxNameUnits, QChar('n')), 2, {}});
  for (const BlendshapeSetUp* original :
       std::initializer_list<const BlendshapeSetUp*>{&sample, &empty, &longName}) {
    const QByteArray bytes = Written(*original);
    BlendshapeSetUp read;
    ASSERT_TRUE(ReadBytes(bytes, read));
    EXPECT_EQ(Describe(read), Describe(*original));
    EXPECT_EQ(PythonRead(bytes), Describe(*original));
  }
  // No controller: the four version fields and a count of 0, nothing else.
  EXPECT_EQ(Written(empty).toHex(), QByteArray("000000000000000000000000"));
}

TEST(BlendshapeSetUpFileTest, EveryTruncationIsRefusedWhole) {
  const QByteArray bytes = HandMade();
  for (int size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    BlendshapeSetUp setUp;
    EXPECT_FALSE(ReadBytes(bytes.left(size), setUp));
    EXPECT_TRUE(setUp.controllers.empty());
  }
}

TEST(BlendshapeSetUpFileTest, DamagedFilesAreRefused) {
  // Counts of the hand-made file set beyond what its bytes hold, at their offsets.
  const struct {
    const char* what;
    int offset;
    uint32_t count;
  } counts[] = {
      {"controllers", 8, 0xFFFFFFFFu},
      {"controllers", 8, 0x7FFFFFFFu},
      {"controllers", 8, 3u},  // one more than the file holds
      {"channels of Jaw", 24, 0xFFFFFFFFu},
      {"channels of Jaw", 24, 0x00100000u},
      {"shapes of the down channel", 36, 0xFFFFFFFFu},
      {"shapes of the down channel", 36, 0x00100000u},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.count));
    QByteArray bytes = HandMade();
    std::memcpy(bytes.data() + c.offset, &c.count, sizeof c.count);
    BlendshapeSetUp setUp;
    EXPECT_FALSE(ReadBytes(bytes, setUp));
    EXPECT_TRUE(setUp.controllers.empty());
  }
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a byte after the last record", HandMade() + QByteArray(1, '\0')},
      {"a name one unit too long", Written([] {
         BlendshapeSetUp setUp;
         setUp.controllers.push_back({QString(BlendshapeSetUp::MaxNameUnits + 1, QChar('n')), 0, {}});
         return setUp;
       }())},
      {"a name never closed", QByteArray::fromHex("0000000000000000010000004a006100")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BlendshapeSetUp setUp;
    EXPECT_FALSE(ReadBytes(c.bytes, setUp));
    EXPECT_TRUE(setUp.controllers.empty());
  }
}

// Random corruptions of a written file are read or refused, never read past their data (the
// sanitizers watch), and a refusal leaves nothing.
TEST(BlendshapeSetUpFileTest, SeededMutantsAreReadOrRefusedSafely) {
  const QByteArray original = Written(Sample());
  std::mt19937 random(20261217u);
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes = original;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i)
      bytes[static_cast<int>(random() % static_cast<unsigned>(bytes.size()))] =
          static_cast<char>(random() & 0xFF);
    if (random() % 4 == 0) bytes.truncate(static_cast<int>(random() % static_cast<unsigned>(bytes.size())));
    BlendshapeSetUp setUp;
    if (!ReadBytes(bytes, setUp)) {
      ++refused;
      EXPECT_TRUE(setUp.controllers.empty());
    }
  }
  EXPECT_GT(refused, 0);
}
