#pragma once

// Data-object classes and smart structs that exercise every kind of stored member. Shared by the
// persistence tests, the loader's fuzz target and the persistence benchmark.

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/ValueTypes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFileObject;

// A whole struct (three 4-byte members in memory order): vectors of it are stored as one block.
struct CPersistKey {
  POM_SMART_STRUCT(CPersistKey)
  static CMemberStructAtom<float> __Time;
  static CMemberStructAtom<float> __Value;
  static CMemberStructAtom<uint32_t> __Flags;
  float time = 0.f;
  float value = 0.f;
  uint32_t flags = 0;
  bool operator==(const CPersistKey& o) const {
    return time == o.time && value == o.value && flags == o.flags;
  }
};

// A struct with a text: stored member by member.
struct CPersistLabel {
  POM_SMART_STRUCT(CPersistLabel)
  static CMemberStructAtom<QString> __Text;
  static CMemberStructAtom<int> __Weight;
  QString text;
  int weight = 0;
  bool operator==(const CPersistLabel& o) const { return text == o.text && weight == o.weight; }
};

// One member of every stored kind.
class CPersistNode : public CDataObject {
  POM_DATA_OBJECT(CPersistNode)

 public:
  static CMemberStructAtom<int> __Count;
  static CMemberStructAtom<float> __Weight;
  static CMemberStructAtom<QString> __Label;
  static CMemberStructAtom<std::wstring> __Wide;
  static CMemberStructAtom<bool> __Enabled;
  static CMemberStructAtom<unsigned char> __Small;
  static CMemberStructAtom<Vec3f> __Position;
  static CMemberArrayStructAtom<float> __Samples;
  static CMemberArrayStructAtom<CPersistKey> __Keys;
  static CMemberArrayStructAtom<CPersistLabel> __Labels;
  static CMemberStructAtom<std::map<unsigned int, CAtom>> __Table;
  static CMemberStructAtom<std::array<unsigned int, 3>> __Triple;
  static CMemberRefStructAtom<CReference<CPersistNode>> __Target;
  static CMemberRefArrayStructAtom<CPersistNode> __Links;
  static CMemberStructAtom<int> __Cache;  // flags 0x04: never in files

  int count = 0;
  float weight = 0.f;
  QString label;
  std::wstring wide;
  bool enabled = false;
  unsigned char small = 0;
  Vec3f position{0.f, 0.f, 0.f};
  std::vector<float> samples;
  std::vector<CPersistKey> keys;
  std::vector<CPersistLabel> labels;
  std::map<unsigned int, CAtom> table;
  std::array<unsigned int, 3> triple{};
  CReference<CPersistNode> target;
  CReferenceArray<CPersistNode> links;
  int cache = 0;
};

// A derived class with one more member.
class CPersistLeaf : public CPersistNode {
  POM_DATA_OBJECT(CPersistLeaf)

 public:
  static CMemberStructAtom<unsigned int> __Extra;
  unsigned int extra = 0;
};

// Objects of this class are never stored (class flag 0x01).
class CPersistTransient : public CDataObject {
  POM_DATA_OBJECT(CPersistTransient)
};

// Objects of this class are stored only while referenced (class flag 0x4000).
class CPersistOnDemand : public CDataObject {
  POM_DATA_OBJECT(CPersistOnDemand)
};

// Classes whose stored layout in hand-made files differs from the present one.
class CTolerantBase : public CDataObject {
  POM_DATA_OBJECT(CTolerantBase)

 public:
  static CMemberStructAtom<int> __Moved;  // declared by CTolerant when the files were written
  int moved = 0;
};

class CTolerant : public CTolerantBase {
  POM_DATA_OBJECT(CTolerant)

 public:
  static CMemberStructAtom<int> __Kept;
  static CMemberStructAtom<unsigned short> __Widened;  // stored as "uchar"
  static CMemberStructAtom<unsigned int> __Grown;      // stored as "uchar"
  static CMemberStructAtom<unsigned char> __Narrowed;  // stored as "uint"
  static CMemberStructAtom<float> __Retyped;           // stored as "uint": no conversion
  static CMemberStructAtom<int> __FromLong;            // stored as "long"
  static CMemberStructAtom<float> __Added;             // not in the files
  static CMemberArrayStructAtom<CPersistKey> __Keys;   // stored with another key layout

  int kept = 0;
  unsigned short widened = 0;
  unsigned int grown = 0;
  unsigned char narrowed = 0;
  float retyped = 1.5f;
  int fromLong = 0;
  float added = 7.f;
  std::vector<CPersistKey> keys;
};

namespace persisttest {

// Completes the registrations once (safe to call repeatedly).
void FinalizeRegistrations();
// A new document root; destroy it with Destroy().
CFileObject* NewDocument();
// The bytes of `document` as a container file, through a real save to `path`.
QByteArray SaveToBytes(CFileObject* document, const QString& path);
// Loads `bytes` into `document` from an in-memory stream (Load's exceptions pass through).
void LoadBytes(CFileObject* document, const QByteArray& bytes);
// A document with nodes of every member kind, references between them, a derived class, texts
// outside the basic multilingual plane and `samplesPerNode` floats per node.
CFileObject* MakeSampleDocument(int nodes, int samplesPerNode);

}  // namespace persisttest
