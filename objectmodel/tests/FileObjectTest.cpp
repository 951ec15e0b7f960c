#include "objectmodel/AccessorBase.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "objectmodel/internal/AtomicFileReplace.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include "tests/support/TestHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

using persisttest::LoadBytes;
using persisttest::SaveToBytes;

class FileObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { persisttest::FinalizeRegistrations(); }
  void TearDown() override {
    for (CFileObject* document : _documents) document->Destroy();
  }
  CFileObject* Keep(CFileObject* document) {
    _documents.push_back(document);
    return document;
  }
  CFileObject* NewDocument() { return Keep(persisttest::NewDocument()); }

  QString _folder = pomtest::MakeTempFolder("fileobject");
  std::vector<CFileObject*> _documents;
};

std::vector<CPersistNode*> Nodes(const CDataObject* root) {
  std::vector<CPersistNode*> nodes;
  root->GetChildrenOfKindRec(nodes);
  return nodes;
}

TEST_F(FileObjectTest, EmptyDocumentGoldenBytes) {
  CFileObject* document = NewDocument();
  const QByteArray bytes = SaveToBytes(document, _folder + "empty.pom");
  const QByteArray expected = QByteArray::fromHex(
      "1400"
      "0300"
      "0d00"
      "0000"
      "0000"        // version 20.3.13.0, platform 0
      "00000000"    // atom table: no names
      "00000000"    // class table: the closing 0 alone
      "00000000"    // struct table: count 0
      "00000000");  // objects: count 0
  EXPECT_EQ(bytes.toHex(), expected.toHex());
  ASSERT_EQ(bytes.size(), 26);

  CFileObject* back = NewDocument();
  LoadBytes(back, bytes);
  EXPECT_EQ(back->GetChildCount(), 0u);
  EXPECT_TRUE(back->VersionNumberIsEqualToCurrentCurrentVersionNumber());
  EXPECT_FALSE(back->VersionNumberIsStrictlyPreviousTo(20, 3, 13, 0));
  EXPECT_TRUE(back->VersionNumberIsStrictlyPreviousTo(20, 3, 13, 1));
  EXPECT_FALSE(back->IsLoading());
}

TEST_F(FileObjectTest, TreeSurvivesSaveAndLoad) {
  CFileObject* document = Keep(persisttest::MakeSampleDocument(7, 5));
  const std::vector<CPersistNode*> before = Nodes(document);
  ASSERT_EQ(before.size(), 7u);
  const QByteArray bytes = SaveToBytes(document, _folder + "tree.pom");
  ASSERT_FALSE(bytes.isEmpty());

  CFileObject* back = NewDocument();
  LoadBytes(back, bytes);
  back->NotifyFileLoaded();
  const std::vector<CPersistNode*> after = Nodes(back);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    const CPersistNode* a = before[i];
    const CPersistNode* b = after[i];
    EXPECT_EQ(a->DataObjectRegVirtual(), b->DataObjectRegVirtual());
    EXPECT_EQ(b->GetParent() == back, a->GetParent() == document);
    EXPECT_EQ(b->count, a->count);
    EXPECT_EQ(b->weight, a->weight);
    EXPECT_EQ(b->label, a->label);
    EXPECT_EQ(b->wide, std::wstring(L"wide \xD83E\xDDB4"));  // stored units, joined again by QString
    EXPECT_EQ(b->enabled, a->enabled);
    EXPECT_EQ(b->small, a->small);
    EXPECT_EQ(b->position, a->position);
    EXPECT_EQ(b->samples, a->samples);
    EXPECT_EQ(b->keys, a->keys);
    EXPECT_EQ(b->labels, a->labels);
    EXPECT_EQ(b->table, a->table);
    EXPECT_EQ(b->triple, a->triple);
    EXPECT_EQ(b->cache, 0);  // flag 0x04: not stored
    // References designate the objects at the same places.
    const auto indexOf = [](const std::vector<CPersistNode*>& list, const CDataObject* object) {
      return std::find(list.begin(), list.end(), object) - list.begin();
    };
    EXPECT_EQ(indexOf(after, b->target.Get()), indexOf(before, a->target.Get()));
    ASSERT_EQ(b->links.GetCount(), a->links.GetCount());
    for (size_t l = 0; l < a->links.GetCount(); ++l)
      EXPECT_EQ(indexOf(after, b->links[l]), indexOf(before, a->links[l]));
    if (auto* leaf = dynamic_cast<const CPersistLeaf*>(a)) {
      EXPECT_EQ(static_cast<const CPersistLeaf*>(b)->extra, leaf->extra);
    }
  }
  // Saving the loaded tree gives the same bytes.
  EXPECT_EQ(SaveToBytes(back, _folder + "again.pom"), bytes);
}

// A file read from disk comes in windows of the file: values that straddle the windows' edges, and
// a file of many windows, read back whole.
TEST_F(FileObjectTest, AFileOfManyReadWindowsLoadsWhole) {
  CFileObject* document = Keep(persisttest::MakeSampleDocument(301, 997));
  const QString path = _folder + "windows.pom";
  ASSERT_TRUE(document->Save(path, nullptr, false, true));
  ASSERT_GT(QFileInfo(path).size(), 4 * 262144);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  CFileObject* back = NewDocument();
  {
    CFileStream stream(&file, false, false);
    back->Load(stream, nullptr);
    EXPECT_FALSE(stream.HasReadPastEnd());
  }
  back->NotifyFileLoaded();
  const std::vector<CPersistNode*> before = Nodes(document);
  const std::vector<CPersistNode*> after = Nodes(back);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i]->samples, before[i]->samples);
    EXPECT_EQ(after[i]->keys, before[i]->keys);
    EXPECT_EQ(after[i]->labels, before[i]->labels);
    EXPECT_EQ(after[i]->label, before[i]->label);
  }
  file.seek(0);
  EXPECT_EQ(SaveToBytes(back, _folder + "windows-again.pom"), file.readAll());
}

TEST_F(FileObjectTest, LeftOutChildrenAndPatchedCounts) {
  CFileObject* document = NewDocument();
  CPersistNode* holder = CPersistNode::Create_();
  holder->ChangeParent(document);
  CPersistTransient::Create_()->ChangeParent(holder);
  CPersistOnDemand* referenced = CPersistOnDemand::Create_();
  referenced->ChangeParent(holder);
  CPersistOnDemand::Create_()->ChangeParent(holder);  // nobody refers to it
  CPersistNode* hidden = CPersistNode::Create_();
  hidden->ChangeParent(holder);
  hidden->AddObjectFlags(CDataObject::ObjectFlagNotStored);
  CPersistNode* kept = CPersistNode::Create_();
  kept->ChangeParent(holder);
  holder->links.Append(nullptr);  // an empty slot
  CReference<CDataObject> keeper;
  keeper = referenced;

  CFileObject* back = NewDocument();
  LoadBytes(back, SaveToBytes(document, _folder + "filtered.pom"));
  ASSERT_EQ(back->GetChildCount(), 1u);
  const CDataObject* loadedHolder = back->GetFirstChild();
  ASSERT_EQ(loadedHolder->GetChildCount(), 2u);
  EXPECT_TRUE(loadedHolder->GetFirstChild()->IsClassOf(CPersistOnDemand::ClassReg()));
  EXPECT_TRUE(loadedHolder->GetLastChild()->IsClassOf(CPersistNode::ClassReg()));
  ASSERT_EQ(static_cast<const CPersistNode*>(loadedHolder)->links.GetCount(), 1u);
  EXPECT_EQ(static_cast<const CPersistNode*>(loadedHolder)->links[0], nullptr);

  // A reference to an object that is not written reads back empty.
  keeper = nullptr;
  holder->target = hidden;
  CFileObject* third = NewDocument();
  LoadBytes(third, SaveToBytes(document, _folder + "filtered2.pom"));
  ASSERT_EQ(third->GetFirstChild()->GetChildCount(), 1u);
  EXPECT_EQ(static_cast<CPersistNode*>(third->GetFirstChild())->target.Get(), nullptr);
}

TEST_F(FileObjectTest, SavingASubtreeWritesOneTopLevelObject) {
  CFileObject* document = Keep(persisttest::MakeSampleDocument(4, 2));
  CDataObject* subtree = document->GetFirstChild();
  ASSERT_TRUE(document->Save(_folder + "subtree.pom", subtree, false, true));
  QFile file(_folder + "subtree.pom");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  CFileStream stream(&file, false, false);
  CFileObject* back = NewDocument();
  back->Load(stream, nullptr);
  ASSERT_EQ(back->GetChildCount(), 1u);
  EXPECT_EQ(static_cast<CPersistNode*>(back->GetFirstChild())->count, 0);
  EXPECT_EQ(Nodes(back).size(), 1u + subtree->GetChildCount());
}

// A reading stream maps its file: a file that another program cuts short while it is read must fail
// with an error, keep nothing and not end the process with a bus error on the vanished pages; the
// stream tells that its data ended early.
TEST_F(FileObjectTest, AFileCutShortWhileItLoadsFailsAndKeepsNothing) {
  CFileObject* document = Keep(persisttest::MakeSampleDocument(300, 100));
  const QString path = _folder + "shrinking.pom";
  ASSERT_TRUE(document->Save(path, nullptr, false, true));
  const qint64 size = QFileInfo(path).size();
  ASSERT_GT(size, 100000);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  CFileStream stream(&file, false, false);
  // At a page boundary, so that the next byte lies on a page that vanishes whole.
  ASSERT_TRUE(QFile::resize(path, (size / 3) & ~qint64(4095)));
  CFileObject* back = NewDocument();
  EXPECT_THROW(back->Load(stream, nullptr), std::runtime_error);
  EXPECT_TRUE(stream.HasReadPastEnd());
  EXPECT_EQ(back->GetChildCount(), 0u);
}

TEST_F(FileObjectTest, LoadIntoAParentAppendsAndKeepsWhatWasThere) {
  CFileObject* source = Keep(persisttest::MakeSampleDocument(2, 1));
  const QByteArray bytes = SaveToBytes(source, _folder + "merge.pom");
  CFileObject* document = NewDocument();
  CPersistNode* existing = CPersistNode::Create_();
  existing->ChangeParent(document);
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
  stream.SetPosition(0);
  document->Load(stream, existing);
  EXPECT_EQ(document->GetChildCount(), 1u);
  EXPECT_EQ(existing->GetChildCount(), 1u);
}

TEST_F(FileObjectTest, HeaderlessFileGetsTheOldestVersion) {
  // An empty document from before version headers: its atom table (one name, "Z") comes first, and
  // its first ten bytes fail the header's range test (the third field would be 90).
  const QByteArray headerless = QByteArray::fromHex(
      "01000000"
      "5a000000"
      "00000000"
      "00000000"
      "00000000");
  CFileObject* document = NewDocument();
  LoadBytes(document, headerless);
  EXPECT_EQ(document->GetFileVersion().year, -1);
  EXPECT_EQ(document->GetFileVersion().package, 3);
  EXPECT_EQ(document->GetFileVersion().minor, 2);
  EXPECT_TRUE(document->VersionNumberIsStrictlyPreviousTo(1, 2, 0, 0));
  EXPECT_FALSE(document->VersionNumberIsEqualToCurrentCurrentVersionNumber());
}

// Upgrade steps record their calls here, with the version of the document they were given.
std::vector<std::pair<char, short>> s_upgradeCalls;
void UpgradeA(CFileObject& document) {
  s_upgradeCalls.emplace_back('a', document.GetFileVersion().year);
}
void UpgradeB(CFileObject& document) {
  s_upgradeCalls.emplace_back('b', document.GetFileVersion().year);
}
void UpgradeC(CFileObject& document) {
  s_upgradeCalls.emplace_back('c', document.GetFileVersion().year);
}

TEST_F(FileObjectTest, UpgradeStepsRunOnceEachInOrderAfterEveryLoad) {
  s_upgradeCalls.clear();
  const size_t before = CFileObject::GetUpgradeSteps().size();
  // Registered out of order; equal orders keep their registration order; a second registration of
  // the same function is ignored.
  EXPECT_TRUE(
      CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderControllersAndTracksV2000 + 1, &UpgradeA));
  EXPECT_TRUE(CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderOldIKControllers - 1, &UpgradeB));
  EXPECT_TRUE(
      CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderControllersAndTracksV2000 + 1, &UpgradeC));
  EXPECT_TRUE(CFileObject::RegisterUpgradeStep(0, &UpgradeA));
  EXPECT_EQ(CFileObject::GetUpgradeSteps().size(), before + 3);

  const QByteArray headerless = QByteArray::fromHex(
      "01000000"
      "5a000000"
      "00000000"
      "00000000"
      "00000000");
  CFileObject* document = NewDocument();
  LoadBytes(document, headerless);
  EXPECT_TRUE(s_upgradeCalls.empty()) << "Load alone upgrades nothing";
  document->NotifyFileLoaded();
  const std::vector<std::pair<char, short>> expected{{'b', -1}, {'a', -1}, {'c', -1}};
  EXPECT_EQ(s_upgradeCalls, expected);

  // Each load of another document runs the list again, once.
  s_upgradeCalls.clear();
  CFileObject* current = NewDocument();
  LoadBytes(current, SaveToBytes(NewDocument(), _folder + "empty.pom"));
  current->NotifyFileLoaded();
  const std::vector<std::pair<char, short>> again{{'b', 20}, {'a', 20}, {'c', 20}};
  EXPECT_EQ(s_upgradeCalls, again);

  for (auto step : {&UpgradeA, &UpgradeB, &UpgradeC}) CFileObject::UnregisterUpgradeStep(step);
  EXPECT_EQ(CFileObject::GetUpgradeSteps().size(), before);
  s_upgradeCalls.clear();
  current->NotifyFileLoaded();
  EXPECT_TRUE(s_upgradeCalls.empty());
}

// An upgrade step that erases the nodes named "Gone" and counts up every other node.
void EraseGoneNodes(CFileObject& document) {
  for (CPersistNode* node : Nodes(&document)) {
    if (node->GetName() == CAtom("Gone"))
      node->Erase();
    else
      SetMemberValue(node, CPersistNode::__Count, node->count + 1);
  }
}

TEST_F(FileObjectTest, UpgradesOfAnOpenedDocumentRecordNoErasureOnceItHasHistoryTheyDo) {
  CFileObject* source = NewDocument();
  for (const char* name : {"Stay", "Gone"}) {
    CPersistNode* node = CPersistNode::Create_();
    node->ChangeParent(source);
    node->SetName(CAtom(name));
  }
  CFileObject* opened = NewDocument();
  LoadBytes(opened, SaveToBytes(source, _folder + "upgrade.pom"));
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  undo->FinalizeAction(CAtom("Before"), 0);
  ASSERT_TRUE(CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderScene, &EraseGoneNodes));
  const auto openStep = [undo](CFileObject* document) {
    CUndoRedoStack* history = undo->GetStack(document);
    return history ? history->GetOpenSnapshot() : nullptr;
  };

  // Nothing to undo: the erasure leaves no record; the other writes of the step are recorded and
  // reported as usual.
  opened->NotifyFileLoaded();
  ASSERT_EQ(Nodes(opened).size(), 1u);
  const CSnapshot* step = openStep(opened);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetHierarchyChangeCount(), 0u);
  EXPECT_EQ(step->GetMemberChangeCount(), 1u);
  undo->FinalizeAction(CAtom("Open"), CUndoRedoManager::ActionFlagNoUndoStep);
  EXPECT_FALSE(undo->CanUndo(opened));
  EXPECT_EQ(Nodes(opened).front()->count, 1);

  // With an edit to undo, the same step's erasure is recorded and undone.
  CPersistNode* gone = CPersistNode::Create_();
  gone->SetParent(opened);
  gone->SetName(CAtom("Gone"));
  undo->FinalizeAction(CAtom("Add"), 0);
  ASSERT_TRUE(undo->CanUndo(opened));
  opened->NotifyFileLoaded();
  step = openStep(opened);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetHierarchyChangeCount(), 1u);
  undo->FinalizeAction(CAtom("Upgrade"), 0);
  ASSERT_EQ(Nodes(opened).size(), 1u);
  undo->Undo(opened);
  EXPECT_EQ(Nodes(opened).size(), 2u);
  EXPECT_EQ(Nodes(opened).front()->count, 1);

  CFileObject::UnregisterUpgradeStep(&EraseGoneNodes);
  undo->FinalizeAction(CAtom("After"), 0);
}

TEST_F(FileObjectTest, ObjectsFromFullNames) {
  CFileObject* document = NewDocument();
  CPersistNode* arm = CPersistNode::Create_();
  arm->ChangeParent(document);
  arm->SetName(CAtom("Arm"));
  CPersistNode* hand = CPersistNode::Create_();
  hand->ChangeParent(arm);
  hand->SetName(CAtom("Hand"));
  EXPECT_EQ(document->GetObjectFromFullName("Arm/Hand"), hand);
  EXPECT_EQ(document->GetObjectFromFullName("Arm/Hand/"), hand);
  EXPECT_EQ(document->GetObjectFromFullName("Arm"), arm);
  EXPECT_EQ(document->GetObjectFromFullName(""), document);
  EXPECT_EQ(document->GetObjectFromFullName("Arm/Foot"), nullptr);
  EXPECT_EQ(document->GetObjectFromFullName("arm/Hand"), nullptr);
}

TEST_F(FileObjectTest, FailedSaveLeavesTheTargetAndReportsWhy) {
  CFileObject* document = NewDocument();
  EXPECT_FALSE(document->Save("/proc/no-such-folder/doc.pom", nullptr, false, true));
  EXPECT_FALSE(document->GetLastSaveError().isEmpty());

  // The target is a folder: it cannot be replaced by a file.
  QDir().mkpath(_folder + "taken.pom");
  EXPECT_FALSE(document->Save(_folder + "taken.pom", nullptr, false, true));
  EXPECT_TRUE(QFileInfo(_folder + "taken.pom").isDir());
  const QStringList left = QDir(_folder).entryList(QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// A full disk: the save reports the failure and the previous document stays whole.
TEST_F(FileObjectTest, WriteFailureDuringSaveLeavesTheTarget) {
  const QString target = _folder + "full.pom";
  CFileObject* small = Keep(persisttest::MakeSampleDocument(1, 1));
  ASSERT_TRUE(small->Save(target, nullptr, false, true));
  const QByteArray before = SaveToBytes(small, _folder + "copy.pom");
  CFileObject* large = Keep(persisttest::MakeSampleDocument(50, 2000));

  struct rlimit original {};
  getrlimit(RLIMIT_FSIZE, &original);
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = original;
  limit.rlim_cur = 100000;  // the large document needs about 400 kB
  setrlimit(RLIMIT_FSIZE, &limit);
  bool saved = true;
  EXPECT_NO_THROW(saved = large->Save(target, nullptr, false, true));
  setrlimit(RLIMIT_FSIZE, &original);
  signal(SIGXFSZ, handler);

  // One channel: false, with the path and the system's reason (the limit stands in for a full
  // disk; the write that crosses it is taken in part, the next one refused).
  EXPECT_FALSE(saved);
  EXPECT_THAT(
      large->GetLastSaveError().toStdString(),
      testing::AllOf(testing::HasSubstr(target.toStdString()), testing::HasSubstr(std::strerror(EFBIG))));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  for (const QString& name : QDir(_folder).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(name == "full.pom" || name == "copy.pom") << name.toStdString();
}

// Saving through links: a chain of them ends at the file that is replaced, and every link stays a
// link. A chain that loops or ends nowhere is refused, naming the path, and changes nothing.
TEST_F(FileObjectTest, SaveThroughLinksReplacesTheFileAtTheEndOfTheChain) {
  CFileObject* document = Keep(persisttest::MakeSampleDocument(2, 2));
  const QByteArray expected = SaveToBytes(document, _folder + "expected.pom");
  const QString real = _folder + "real.pom";
  QFile::remove(real);
  {
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  QDir().mkpath(_folder + "links");
  // link2 (relative, in another folder) -> link1 -> real.pom
  ASSERT_TRUE(QFile::link(real, _folder + "link1.pom"));
  ASSERT_EQ(::symlink("../link1.pom", QFile::encodeName(_folder + "links/link2.pom").constData()), 0);

  ASSERT_TRUE(document->Save(_folder + "links/link2.pom", nullptr, false, true))
      << document->GetLastSaveError().toStdString();
  EXPECT_TRUE(QFileInfo(_folder + "links/link2.pom").isSymLink());
  EXPECT_TRUE(QFileInfo(_folder + "link1.pom").isSymLink());
  QFile file(real);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), expected);

  const struct {
    const char* what;
    QString link;
    QString pointsTo;
  } refused[] = {
      {"loop", _folder + "loopA.pom", _folder + "loopB.pom"},
      {"link to itself", _folder + "self.pom", _folder + "self.pom"},
      {"dangling", _folder + "dangling.pom", _folder + "missing/none.pom"},
  };
  ASSERT_TRUE(QFile::link(_folder + "loopA.pom", _folder + "loopB.pom"));
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(QFile::link(c.pointsTo, c.link));
    EXPECT_FALSE(document->Save(c.link, nullptr, false, true));
    EXPECT_THAT(document->GetLastSaveError().toStdString(), testing::HasSubstr(c.link.toStdString()));
    EXPECT_TRUE(QFileInfo(c.link).isSymLink());
  }
  EXPECT_FALSE(QFileInfo::exists(_folder + "missing"));
  for (const QString& name : QDir(_folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// A save killed before its end leaves scratch files beside the document. The next save of that
// document removes those older than the running process; those of other documents, and newer ones
// that another process may be writing, stay.
TEST_F(FileObjectTest, SaveRemovesStaleScratchFilesOfItsDocumentOnly) {
  CFileObject* document = Keep(persisttest::MakeSampleDocument(1, 1));
  const QDateTime old = CAtomicFileReplace::ProcessStartTime().addSecs(-60);
  const struct {
    const char* name;
    bool stale;  // older than the process
    bool removed;
  } files[] = {
      {".doc.pom.pomFinal.a1B2c3", true, true},
      {".doc.pom.pomInverted.ZZ9zz9", true, true},
      {".doc.pom.pomFinal.Q1w2E3", false, false},              // newer: may be another process's save
      {".other.pom.pomFinal.a1B2c3", true, false},             // another document's
      {".doc.pom.pomFinal.pom.pomFinal.a1B2c3", true, false},  // the scratch of ".doc.pom.pomFinal.pom"
      {".doc.pom.pomFinal.abc", true, false},                  // not a scratch name
      {"doc.pom.pomFinal.a1B2c3", true, false},                // not hidden
  };
  for (const auto& f : files) {
    QFile file(_folder + f.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();  // written now, so that closing does not touch the time set below
    if (f.stale) {
      ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
  }
  ASSERT_TRUE(document->Save(_folder + "doc.pom", nullptr, false, true))
      << document->GetLastSaveError().toStdString();
  for (const auto& f : files) EXPECT_NE(QFileInfo::exists(_folder + f.name), f.removed) << f.name;

  // Through a link, the scratch files beside the linked file are the document's.
  QDir().mkpath(_folder + "elsewhere");
  ASSERT_TRUE(QFile::link(_folder + "doc.pom", _folder + "elsewhere/link.pom"));
  QFile left(_folder + ".doc.pom.pomFinal.Z0Z0Z0");
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  ASSERT_TRUE(left.setFileTime(old, QFileDevice::FileModificationTime));
  left.close();
  ASSERT_TRUE(document->Save(_folder + "elsewhere/link.pom", nullptr, false, true));
  EXPECT_FALSE(left.exists());
}

// A child process saves documents A and B over one file, alternately, until it is killed; whatever
// instant the kill hits, the file holds a whole A or a whole B.
TEST_F(FileObjectTest, KillDuringSaveLeavesAWholeDocument) {
  const QString target = _folder + "killed.pom";
  CFileObject* a = Keep(persisttest::MakeSampleDocument(300, 200));
  CFileObject* b = Keep(persisttest::MakeSampleDocument(200, 300));
  const QByteArray bytesA = SaveToBytes(a, _folder + "a.pom");
  const QByteArray bytesB = SaveToBytes(b, _folder + "b.pom");
  ASSERT_TRUE(a->Save(target, nullptr, false, true));

  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (int i = 0;; ++i) {
        if (i == 1) (void)!write(ready[1], "x", 1);  // one save done: the kill now lands in a later one
        (i % 2 ? a : b)->Save(target, nullptr, false, true);
      }
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // Let the child get some way into the following saves; the delay only varies where it is hit.
    if (started) usleep(static_cast<useconds_t>(500 + round * 1700));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status));

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    EXPECT_TRUE(now == bytesA || now == bytesB) << "size " << now.size();
    CFileObject* loaded = persisttest::NewDocument();
    EXPECT_NO_THROW(LoadBytes(loaded, now));
    EXPECT_GT(loaded->GetChildCount(), 0u);
    loaded->Destroy();
  }
  // Killed saves leave scratch files beside the target. They are newer than this process, which
  // cannot tell them from the files of a save another process runs now, so they stay until a save
  // by a later process (SaveRemovesStaleScratchFilesOfItsDocumentOnly). Nothing else is left.
  for (const QString& name : QDir(_folder).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(name.endsWith(".pom") || name.startsWith(".killed.pom.")) << name.toStdString();
}

}  // namespace
