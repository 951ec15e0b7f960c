/*
 * Registers the classes and smart structs that the persistence tests store, and supplies helpers
 * that turn documents into bytes and back. A sample document is built in memory, saved through a
 * real file whose content is read back, and such bytes can then be loaded into another document
 * from a memory stream. New documents are created only after the registrations are completed.
 */
#include "objectmodel/tests/PersistenceFixtures.h"

#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/SerializerSmartStruct.h"

#include <QFile>

#include <cstring>

POM_SMART_STRUCT_ROOT_CLASS(CPersistKey);
POM_MEMBER(CPersistKey, Time, time, 0);
POM_MEMBER(CPersistKey, Value, value, 0);
POM_MEMBER(CPersistKey, Flags, flags, 0);
POM_SMART_STRUCT_SERIALIZER(CPersistKey, "CPersistKey");

POM_SMART_STRUCT_ROOT_CLASS(CPersistLabel);
POM_MEMBER(CPersistLabel, Text, text, 0);
POM_MEMBER(CPersistLabel, Weight, weight, 0);
POM_SMART_STRUCT_SERIALIZER(CPersistLabel, "CPersistLabel");

POM_DATA_OBJECT_CLASS(CPersistNode, CDataObject, "Persist Node", 0, "");
POM_MEMBER(CPersistNode, Count, count, 0);
POM_MEMBER(CPersistNode, Weight, weight, 0);
POM_MEMBER(CPersistNode, Label, label, 0);
POM_MEMBER(CPersistNode, Wide, wide, 0);
POM_MEMBER(CPersistNode, Enabled, enabled, 0);
POM_MEMBER(CPersistNode, Small, small, 0);
POM_MEMBER(CPersistNode, Position, position, 0);
POM_MEMBER(CPersistNode, Samples, samples, 0);
POM_MEMBER(CPersistNode, Keys, keys, 0);
POM_MEMBER(CPersistNode, Labels, labels, 0);
POM_MEMBER(CPersistNode, Table, table, 0);
POM_MEMBER(CPersistNode, Triple, triple, 0);
POM_MEMBER(CPersistNode, Target, target, 0);
POM_MEMBER(CPersistNode, Links, links, 0);
POM_MEMBER(CPersistNode, Cache, cache, 0x04);

POM_DATA_OBJECT_CLASS(CPersistLeaf, CPersistNode, "Persist Leaf", 0, "");
POM_MEMBER(CPersistLeaf, Extra, extra, 0);

POM_DATA_OBJECT_CLASS(CPersistTransient, CDataObject, "Persist Transient", CDataObjectRegBase::FlagNotStored,
                      "");
POM_DATA_OBJECT_CLASS(CPersistOnDemand, CDataObject, "Persist On Demand",
                      CDataObjectRegBase::FlagStoredWhileReferenced, "");

POM_DATA_OBJECT_CLASS(CTolerantBase, CDataObject, "Tolerant Base", 0, "");
POM_MEMBER(CTolerantBase, Moved, moved, 0);

POM_DATA_OBJECT_CLASS(CTolerant, CTolerantBase, "Tolerant", 0, "");
POM_MEMBER(CTolerant, Kept, kept, 0);
POM_MEMBER(CTolerant, Widened, widened, 0);
POM_MEMBER(CTolerant, Grown, grown, 0);
POM_MEMBER(CTolerant, Narrowed, narrowed, 0);
// Its default of 1.5 is not zero, so a field the loader left alone can be told from one it
// cleared. The same holds for Added with its 7.
POM_MEMBER(CTolerant, Retyped, retyped, 0);
POM_MEMBER(CTolerant, FromLong, fromLong, 0);
POM_MEMBER(CTolerant, Added, added, 0);
POM_MEMBER(CTolerant, Keys, keys, 0);

namespace persisttest {

void FinalizeRegistrations() {
  CDataObjectContentRegManager::FinalizeAll();
}

CFileObject* NewDocument() {
  FinalizeRegistrations();
  return CFileObject::Create_();
}

// An empty result means that the save failed or the file could not be opened. The file stays at
// `path` afterwards.
QByteArray SaveToBytes(CFileObject* document, const QString& path) {
  if (!document->Save(path, nullptr, false, true)) return QByteArray();
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void LoadBytes(CFileObject* document, const QByteArray& bytes) {
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  // An empty array may have no buffer behind it, and memcpy must not be given a null pointer even
  // for zero bytes. Load is still called, with an empty stream.
  if (!bytes.isEmpty()) std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
  // Load has to start at the first byte and read from the stream rather than write to it.
  stream.SetPosition(0);
  stream.SetWriting(false);
  document->Load(stream, nullptr);
}

// Builds the same document for the same arguments. `samplesPerNode` must not be negative, since it
// is cast to size_t; zero `nodes` gives a bare document.
CFileObject* MakeSampleDocument(int nodes, int samplesPerNode) {
  CFileObject* document = NewDocument();
  CPersistNode* previous = nullptr;
  CPersistNode* first = nullptr;
  for (int i = 0; i < nodes; ++i) {
    // Nodes 2, 5, 8 and so on are leaves, so base and derived objects are mixed in one file.
    CPersistNode* node = (i % 3 == 2) ? CPersistLeaf::Create_() : CPersistNode::Create_();
    node->count = i;
    node->weight = 0.5f * static_cast<float>(i);
    // "Ünïcode" and U+1F9B4 (a bone), which needs a surrogate pair.
    node->label = QString::fromUtf8("N\xC3\xBCmero %1 \xF0\x9F\xA6\xB4").arg(i);
    node->wide = L"wide \U0001F9B4";
    node->enabled = i % 2 == 0;
    // Keeps the low eight bits: node 300 stores 44.
    node->small = static_cast<unsigned char>(i);
    node->position = Vec3f(1.f, 2.f, static_cast<float>(i));
    node->samples.resize(static_cast<size_t>(samplesPerNode));
    for (int s = 0; s < samplesPerNode; ++s)
      node->samples[static_cast<size_t>(s)] = static_cast<float>(i + s);
    node->keys = {{0.f, 1.f, 3u}, {1.f, -1.f, 0u}};
    node->labels = {{QStringLiteral("left"), 1}, {QString::fromUtf8("\xF0\x9F\x98\x80"), 2}};
    node->table = {{2u, CAtom("Hand")}, {7u, CAtom("Foot")}};
    node->triple = {1u, 2u, static_cast<unsigned int>(i)};
    // Cache is never written to files, so after a load this value should be absent and the default
    // 0 remain.
    node->cache = 99;
    if (auto* leaf = dynamic_cast<CPersistLeaf*>(node)) leaf->extra = 1000u + static_cast<unsigned int>(i);
    // Even nodes go under the document and odd ones under the node before: 1 under 0, 3 under 2.
    // The cast gives both branches one pointer type.
    node->ChangeParent(previous && i % 2 ? static_cast<CDataObject*>(previous) : document);
    if (previous) node->target = previous;
    if (first) node->links.Append(first);
    // Skipped when the previous node is the first, which would be linked twice. Node 1 links to 0
    // alone, node 2 to 0 and 1, node 3 to 0 and 2.
    if (first && previous && previous != first) node->links.Append(previous);
    if (!first) first = node;
    previous = node;
  }
  return document;
}

}  // namespace persisttest
