/*
 * Checks that a key is registered as seven members and passes through a saved document unchanged.
 * A test holder with one key and an array of keys is saved under a file object, and the file is
 * then examined twice: its raw bytes are searched for each key's floats, and it is loaded into a
 * fresh document whose keys are compared with the originals. KeyBytes supplies the form used by
 * both checks, so they compare bits and allow no tolerance.
 */
#include "scene/MRSKey.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/SerializerStaticBase.h"
#include "tests/support/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace keymathtest;

// A data object with one key member and an array of keys.
class CKeyHolderForTest : public CDataObject {
  POM_DATA_OBJECT(CKeyHolderForTest)

 public:
  static CMemberStructAtom<CMRSKey> __Key;
  static CMemberArrayStructAtom<CMRSKey> __Keys;
  CMRSKey key;
  std::vector<CMRSKey> keys;
};

POM_DATA_OBJECT_CLASS(CKeyHolderForTest, CDataObject, "KeyHolderForTest", 0, "");
POM_MEMBER(CKeyHolderForTest, Key, key, 0);
POM_MEMBER(CKeyHolderForTest, Keys, keys, 0);

namespace {

class MRSKeyPersistenceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareAdapters(); }
};

// Lays the key out as ten floats, 40 bytes, with the rotation as x, y, z, w. The floats are in the
// machine's own byte order, so the search in the file expects that order there too. QByteArray
// copies the local array, which makes returning it valid.
QByteArray KeyBytes(const CMRSKey& key) {
  const float floats[10] = {key.translationX, key.translationY, key.translationZ, key.rotation.x,
                            key.rotation.y,   key.rotation.z,   key.rotation.w,   key.scaleX,
                            key.scaleY,       key.scaleZ};
  return QByteArray(reinterpret_cast<const char*>(floats), sizeof(floats));
}

TEST_F(MRSKeyPersistenceTest, RegisteredAsSevenMembersInChannelOrder) {
  const CSmartStructRegBase* layout = CMRSKey::SmartStructReg();
  const std::vector<CMemberAtomBase*>& members = layout->GetOwnMembers();
  const char* names[] = {"TranslationX", "TranslationY", "TranslationZ", "Rotation",
                         "ScaleX",       "ScaleY",       "ScaleZ"};
  const char* stored[] = {"float", "float", "float", "Quatf", "float", "float", "float"};
  // Stops the test on a wrong count, since the loop below indexes seven members.
  ASSERT_EQ(members.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(members[i]->GetName(), QString(names[i]));
    EXPECT_EQ(members[i]->GetFlags(), 0u);
    ASSERT_NE(members[i]->GetSerializer(), nullptr);
    EXPECT_EQ(members[i]->GetSerializer()->GetNameAtom().GetName(), QString(stored[i]));
  }
}

TEST_F(MRSKeyPersistenceTest, KeyMembersSurviveSaveAndLoad) {
  // The three translation values differ from one another, as do the rotation and scale components,
  // so members written in the wrong order would change the byte pattern. Negative scales are
  // included because the random keys have only positive ones.
  const CMRSKey first(Vec3f(1.5f, -2.25f, 3.125f), glm::normalize(Quatf(0.9f, 0.1f, -0.3f, 0.2f)),
                      Vec3f(-1.f, -2.f, -0.5f));
  KeyGenerator generator(9);
  std::vector<CMRSKey> array;
  for (int i = 0; i < 5; ++i) array.push_back(generator.Key());

  CFileObject* document = CFileObject::Create_();
  document->SetUndoSuspended(true);
  auto* holder = CKeyHolderForTest::Create_();
  holder->SetParent(document);
  holder->key = first;
  holder->keys = array;
  const QString path = pomtest::MakeTempFolder("mrskey") + "keys.pom";
  ASSERT_TRUE(document->Save(path, nullptr, false, false));
  document->Destroy();

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Each key is written as its seven members in order: ten floats, nothing between them.
  EXPECT_GE(bytes.indexOf(KeyBytes(first)), 0);
  // The search finds a key anywhere in the file; the order of the array is checked after loading.
  for (const CMRSKey& key : array) EXPECT_GE(bytes.indexOf(KeyBytes(key)), 0);

  CFileObject* loaded = CFileObject::Create_();
  {
    CBufferStream stream;
    // The bytes are copied straight into the stream's memory, so it must be sized first. The
    // position is then set to the start and the stream switched to reading before Load uses it.
    stream.Resize(static_cast<uint32_t>(bytes.size()));
    std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
    stream.SetPosition(0);
    stream.SetWriting(false);
    loaded->Load(stream, nullptr);
  }
  std::vector<CDataObject*> children;
  for (CDataObject* child : loaded->GetChildren()) children.push_back(child);
  // Guards the front() call below, which is undefined on an empty vector.
  ASSERT_EQ(children.size(), 1u);
  auto* back = dynamic_cast<CKeyHolderForTest*>(children.front());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(KeyBytes(back->key), KeyBytes(first));
  // The sizes must agree before the loop indexes both arrays.
  ASSERT_EQ(back->keys.size(), array.size());
  for (size_t i = 0; i < array.size(); ++i) EXPECT_EQ(KeyBytes(back->keys[i]), KeyBytes(array[i])) << i;
  loaded->Destroy();
}

}  // namespace
