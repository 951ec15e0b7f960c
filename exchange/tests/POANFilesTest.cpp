// Animation exchange files and the match files of character pairs: what an export writes, what an
// import brings in and retargets, the files that an import refuses without changing the scene, and
// the pairs of names remembered per ordered pair of characters.
#include "exchange/POANActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/selection/Selection.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "exchange/Retargeting.h"
#include "exchange/RetargetingPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "scene/Character.h"
#include "scene/CharacterPOAN.h"
#include "scene/Joint.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using scenetest::SceneKeysFixture;

// Exercises the exchange actions on two characters with the same joints, A with two animations and
// B with none. Export and Import choose the character through the scene's current character, since
// the actions receive only the scene and a path. Results are judged by three things: the objects
// in the scene, the file read into a separate document, and the lines Posted() returns. A second
// fixture, further down, covers the match files, which are reached through
// CRetargetingPreferencesManager by the names of source and target.
class POANFilesTest : public SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _a = NewCharacter("A");
    _aHips = Joint("Hips", _a, Vec3f(0.f, 10.f, 0.f));
    _aSpine = Joint("Spine", _aHips, Vec3f(0.f, 2.f, 0.f));
    _walk = Make<CAnimation>("Walk", _a->GetAnimDummy());
    CAnimStack* walk = NewKeyedLayer(_walk, {0, 10}, {_aHips, _aSpine});
    // Key index 1 is the key at frame 10. It puts the hips at Z 5 with no rotation and unit scale,
    // the value the import test looks for on B.
    TrackIn(walk, _aHips)
        ->GetKeyMRS(1)
        ->SetMRS(CMRSKey(Vec3f(0.f, 0.f, 5.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    _run = Make<CAnimation>("Run", _a->GetAnimDummy());
    NewKeyedLayer(_run, {0, 5}, {_aHips});
    // The selection sits under Walk only; Run has none and must therefore stay out of the file.
    Make<CAnimSelection>("AnimSelection", _walk);
    // A retargeting table under A, there so that the export test can show that such tables are not
    // written.
    auto* table = Make<CRetargetingMatching>("Table", _a);
    table->SetTargetCharacter(_a);
    _b = NewCharacter("B");
    _bHips = Joint("Hips", _b, Vec3f(0.f, 10.f, 0.f));
    Joint("Spine", _bHips, Vec3f(0.f, 2.f, 0.f));
    Finalize("Characters");
    _path = _folder.filePath(QStringLiteral("walk.poan"));
  }
  // The character to export is the scene's current one, so it has to be set and finalized before
  // the action runs.
  void Export(CCharacter* current) {
    _scene->SetCurrentCharacter(current);
    Finalize("Current");
    CActionExportPOAN().Execute(
        CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<QString>(_path)), nullptr);
  }
  // Always imports onto B: the current character is the one that receives the retargeted
  // animations. The closing Finalize lets callers look at the finished scene.
  void Import(const QString& path) {
    _scene->SetCurrentCharacter(_b);
    Finalize("Current");
    CActionImportPOAN().Execute(
        CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<QString>(path)), nullptr);
    Finalize("Import");
  }
  // The lines posted since the last call, each with its mode.
  static std::vector<std::pair<QString, int>> Posted() {
    // Flushed first, so that lines still waiting are counted now and not by the next call. Tests
    // also call this just before an action to drop older lines.
    CLogProgressManager::Get()->Flush();
    const auto& messages = CLogProgressManager::Get()->GetMessages();
    const auto& modes = CLogProgressManager::Get()->GetModes();
    std::vector<std::pair<QString, int>> lines;
    for (size_t i = _seen; i < messages.size(); ++i) lines.emplace_back(messages[i], modes[i]);
    _seen = messages.size();
    return lines;
  }
  // Every object of the file, read into a document of its own.
  std::vector<CDataObject*> ReadBack(CFileObject*& document) {
    // The document belongs to the caller, who has to destroy it after the last use of the returned
    // objects.
    document = CFileObject::Create_();
    QFile file(_path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    CFileStream stream(&file, false, false);
    document->Load(stream, nullptr);
    std::vector<CDataObject*> all;
    document->GetChildrenOfKindRec(all);
    return all;
  }
  // The characters read from exchange files: in the scene, kept out of its file.
  static std::vector<CCharacter*> ReadCharacters(const CScene* scene) {
    std::vector<CCharacter*> list;
    // Looks at direct children of the scene only; the flag tells the characters read from files
    // from those the scene owns.
    for (CDataObject* child : scene->GetChildren())
      if (child->IsKindOf(CCharacter::ClassReg()) &&
          (child->GetObjectFlags() & CDataObject::ObjectFlagNotStored))
        list.push_back(static_cast<CCharacter*>(child));
    return list;
  }
  std::vector<CCharacter*> ReadCharacters() const { return ReadCharacters(_scene); }

  CCharacter* _a = nullptr;
  CCharacter* _b = nullptr;
  CJoint* _aHips = nullptr;
  CJoint* _aSpine = nullptr;
  CJoint* _bHips = nullptr;
  CAnimation* _walk = nullptr;
  CAnimation* _run = nullptr;
  QTemporaryDir _folder;
  QString _path;
  // Static because the log is shared by the whole process and keeps its lines from one test to the
  // next.
  static inline size_t _seen = 0;
};

TEST_F(POANFilesTest, AnExportKeepsTheSelectedAnimationsAndTheRigOnly) {
  CFileObject* document = _scene->GetFileRoot();
  // Remembered because exporting must not make the scene's own document count as changed.
  const bool modified = document->IsModified();
  Posted();
  Export(_a);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(document->IsModified(), modified);
  // Run is left out of the file and A is the character written; neither may be left marked as not
  // stored, or the next save of the scene would lose it.
  for (CDataObject* object : {static_cast<CDataObject*>(_run), static_cast<CDataObject*>(_a)})
    EXPECT_FALSE(object->GetObjectFlags() & CDataObject::ObjectFlagNotStored);

  CFileObject* read = nullptr;
  const std::vector<CDataObject*> objects = ReadBack(read);
  ASSERT_EQ(read->GetChildCount(), 1u);
  // Whatever the character's own class, the file holds it as an exchange character.
  EXPECT_TRUE(read->GetFirstChild()->IsClassOf(CCharacterPOAN::ClassReg()));
  QStringList animations;
  for (CDataObject* object : objects) {
    EXPECT_FALSE(object->IsKindOf(CRetargetingMatching::ClassReg()));
    if (object->IsClassOf(CAnimation::ClassReg())) animations << object->GetName().GetName();
  }
  animations.sort();
  // Run is missing because it is not selected, while the rig's own animation travels along with
  // Walk.
  EXPECT_EQ(animations, (QStringList{"Walk", "__RigAnim"}));
  read->Destroy();
}

TEST_F(POANFilesTest, TwoImportsLeaveTwoHiddenCharactersAndRetargetFromEach) {
  Export(_a);
  Posted();
  Import(_path);
  Import(_path);
  EXPECT_TRUE(Posted().empty());
  const std::vector<CCharacter*> read = ReadCharacters();
  // The second import of the same file adds a character of its own; it neither reuses nor replaces
  // the first.
  ASSERT_EQ(read.size(), 2u);
  for (CCharacter* character : read) {
    EXPECT_EQ(character->GetName().GetName(), QStringLiteral("A"));
    EXPECT_TRUE(character->IsClassOf(CCharacterPOAN::ClassReg()));
    EXPECT_FALSE(character->GetFlags() & CObject3D::FlagVisible);
  }
  QStringList folders;
  for (CDataObject* child : _b->GetAnimDummy()->GetChildren()) folders << child->GetName().GetName();
  // One folder for each import. Only the first name is checked, so the test leaves open how the
  // second is told apart.
  ASSERT_EQ(folders.size(), 2);
  EXPECT_EQ(folders[0], QStringLiteral("Retargeted From A"));
  // The hips moved 5 forward at the second key.
  auto* walk = dynamic_cast<CAnimation*>(_b->GetAnimDummy()->GetFirstChild()->GetFirstChild());
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->GetName().GetName(), QStringLiteral("Walk"));
  CAnimTrackMRS* track = TrackIn(walk->GetStackList()[0], _bHips);
  ASSERT_NE(track, nullptr);
  EXPECT_NEAR(track->GetKeyMRS(1)->GetMRS().translationZ, 5.f, 1e-5f);
  // Saved and opened again, the read characters are gone.
  CScene* reopened = LoadBytes(SaveBytes());
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(ReadCharacters(reopened).empty());
  std::vector<CCharacter*> characters;
  reopened->GetChildrenOfKindRec(characters);
  // The two that remain are A and B, which the scene stores itself.
  EXPECT_EQ(characters.size(), 2u);
}

TEST_F(POANFilesTest, ReferencePosesAlignOnlyWhenTheyCoincide) {
  CCharacter* c = NewCharacter("C");
  CJoint* at10 = Joint("J", c, Vec3f(10.f, 0.f, 0.f));
  CJoint* at101 = Joint("J", NewCharacter("D"), Vec3f(10.1f, 0.f, 0.f));
  CJoint* again = Joint("J", NewCharacter("E"), Vec3f(10.f, 0.f, 0.f));
  Finalize("Joints");
  EXPECT_FALSE(CActionImportPOAN::ReferencePosesAligned({at10}, {at101}));
  EXPECT_TRUE(CActionImportPOAN::ReferencePosesAligned({at10}, {again}));
  EXPECT_TRUE(CActionImportPOAN::ReferencePosesAligned({at10}, {nullptr}));
}

TEST_F(POANFilesTest, BadFilesGiveOneWarningAndChangeNothing) {
  Export(_a);
  QFile good(_path);
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  const QByteArray bytes = good.readAll();
  good.close();
  // Makes sure that the fixed cuts at 8, 16 and 40 bytes really shorten the file.
  ASSERT_GT(bytes.size(), 64);
  std::vector<QByteArray> bad{QByteArray("not a file"), QByteArray(), QByteArray(4096, '\xff')};
  // From a bare beginning up to a file that lacks only its last byte.
  for (int cut : {8, 16, 40, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
    bad.push_back(bytes.left(cut));
  // Counts and lengths made huge at every eighth word of the first part of the file.
  for (int at = 4; at < std::min(bytes.size() - 4, 600); at += 32) {
    // Each copy has one word damaged and the rest intact. Four bytes of 0x7f read as 2139062143,
    // which stays positive even as a signed count. The step of 32 bytes is eight words of four,
    // and the bound of size - 4 keeps the write inside the array.
    QByteArray huge = bytes;
    for (int k = 0; k < 4; ++k) huge[at + k] = '\x7f';
    bad.push_back(huge);
  }
  // A document of its own kind: a scene is no exchange file.
  bad.push_back(SaveBytes());
  const QString path = _folder.filePath(QStringLiteral("bad.poan"));
  // Both counts are the state that each refused file must leave behind, and that each accepted one
  // is brought back to.
  const uint32_t children = _scene->GetChildCount();
  const uint32_t folders = _b->GetAnimDummy()->GetChildCount();
  Posted();
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bad[i]);
    file.close();
    Import(path);
    const auto lines = Posted();
    const uint32_t nowChildren = _scene->GetChildCount();
    // The number of scene children tells the two outcomes apart: an import that succeeds adds a
    // character, one that is refused adds nothing.
    if (nowChildren == children) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].second, int(CLogProgressManager::LogWarning));
      EXPECT_EQ(_b->GetAnimDummy()->GetChildCount(), folders);
    } else {
      // A change that left the file readable imports as a file would.
      EXPECT_TRUE(lines.empty());
      // Undoes the accepted import, first the character and then its folders, so that the next
      // file starts from the same counts. Without this a later refusal would be compared with the
      // wrong number.
      ReadCharacters().back()->Erase();
      Finalize("Drop");
      // New folders are added at the end, so erasing from the back removes just those of this
      // import. The last child is fetched anew each time, as the previous one has been erased.
      for (CDataObject* child = _b->GetAnimDummy()->GetLastChild();
           _b->GetAnimDummy()->GetChildCount() > folders; child = _b->GetAnimDummy()->GetLastChild())
        child->Erase();
      Finalize("Drop");
    }
  }
  // The character alone, written as its own class rather than as an exchange character: readable,
  // but refused all the same.
  ASSERT_TRUE(_scene->GetFileRoot()->Save(path, _a, false, true));
  Import(path);
  const auto plain = Posted();
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].second, int(CLogProgressManager::LogWarning));
  // A readable file of the wrong class must leave the scene as untouched as a damaged one.
  EXPECT_EQ(_scene->GetChildCount(), children);
  EXPECT_EQ(_b->GetAnimDummy()->GetChildCount(), folders);
  // A file that is missing ends the import without a word.
  Import(_folder.filePath(QStringLiteral("missing.poan")));
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(_scene->GetChildCount(), children);
}

TEST_F(POANFilesTest, AnUnwritableExportNamesThePath) {
  // The folders on this path do not exist, so the file cannot be opened. Unlike a refused import,
  // which warns, this is logged as an error.
  _path = _folder.filePath(QStringLiteral("no/such/folder/walk.poan"));
  Posted();
  Export(_a);
  const auto lines = Posted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, int(CLogProgressManager::LogError));
  // The log shows the path with its separators spaced.
  EXPECT_TRUE(lines[0].first.contains(QStringLiteral("no / such / folder / walk.poan")))
      << lines[0].first.toStdString();
}

// ---- Match files ----

class MatchFilesTest : public SceneKeysFixture {
 protected:
  // The manager is released while the characters its nodes were asked for still stand, and the
  // next test starts without nodes from this one.
  void TearDown() override {
    CRetargetingPreferencesManager::Release();
    SceneKeysFixture::TearDown();
  }
  // Callers append the file name directly, without adding a separator of their own.
  static QString Documents() {
    QString folder;
    apptools::GetDocumentsDirectory(folder);
    return folder;
  }
  static QString MetaOf(CCharacter* source, CCharacter* target) {
    return CRetargetingPreferencesManager::Get()->GetPrefNode(source, target)->GetMetaString();
  }
  // Builds the string expected for a list of pairs: each name follows its own marker and nothing
  // closes a pair. Hip and pelvis give $PomeliaObjectFirst$hip$PomeliaObjectSecond$pelvis.
  static QString Meta(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QString meta;
    for (const auto& [s, t] : pairs)
      meta += QStringLiteral("$PomeliaObjectFirst$") + s + QStringLiteral("$PomeliaObjectSecond$") + t;
    return meta;
  }
};

TEST_F(MatchFilesTest, ARetargetingWritesThePairsOfBothDirections) {
  CCharacter* a = NewCharacter("A");
  CJoint* hip = Joint("hip", a, Vec3f(0.f, 10.f, 0.f));
  CJoint* spine = Joint("spine", hip, Vec3f(0.f, 2.f, 0.f));
  CCharacter* b = NewCharacter("B");
  CJoint* pelvis = Joint("pelvis", b, Vec3f(0.f, 10.f, 0.f));
  CJoint* spine01 = Joint("spine_01", pelvis, Vec3f(0.f, 2.f, 0.f));
  Finalize("Characters");
  // Given child first, yet the strings below start with the hip, so the order of the selection
  // does not reach the file.
  std::vector<CDataObject*> sources{spine, hip}, targets{spine01, pelvis};
  CActionPastePOAN::PublicExecute(&sources, &targets, true, false, true);
  Finalize("Paste");
  EXPECT_TRUE(QFile::exists(Documents() + CRetargetingPreferencesManager::FileNameFor("A", "B")))
      << Documents().toStdString();
  EXPECT_EQ(MetaOf(a, b), Meta({{"hip", "pelvis"}, {"spine", "spine_01"}}));
  // The same pairs turned round, stored under the opposite order of characters, so that
  // retargeting from B to A finds them too.
  EXPECT_EQ(MetaOf(b, a), Meta({{"pelvis", "hip"}, {"spine_01", "spine"}}));
  auto* scene = dynamic_cast<CScene*>(a->GetScene());
  ASSERT_NE(scene, nullptr);
  CCharacter *lastSource = nullptr, *lastTarget = nullptr;
  scene->GetLastPOANCharactersUsed(lastSource, lastTarget);
  EXPECT_EQ(lastSource, a);
  EXPECT_EQ(lastTarget, b);

  // Restored into a scene whose target lost one name: the other pair comes back.
  spine01->SetName(CAtom("chest"));
  // The tables are emptied first, so that any pair found later must come from the remembered names
  // and not from the earlier retargeting.
  for (CRetargetingMatching* table : [&] {
         std::vector<CRetargetingMatching*> list;
         a->GetChildrenOfKindRec(list);
         return list;
       }())
    table->Clean();
  Finalize("Rename");
  CRetargetingPreferences* node = CRetargetingPreferencesManager::Get()->GetPrefNode(a, b);
  node->MatchingFileToScene();
  Finalize("Restore");
  std::vector<CRetargetingMatching*> tables;
  a->GetChildrenOfKindRec(tables);
  ASSERT_FALSE(tables.empty());
  std::map<CDataObject*, CDataObject*> matches;
  tables.back()->GetMatches(matches);
  // The name spine_01 no longer exists on B, so the spine's pair is dropped without harming the
  // hip's. The size is checked before the lookup, which would itself insert a missing entry.
  EXPECT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[hip], pelvis);

  // Characters under other names find no file.
  a->SetName(CAtom("A2"));
  Finalize("Rename");
  // The file is found by the characters' present names, so A2 and B have none and the table is
  // empty.
  EXPECT_TRUE(CRetargetingPreferencesManager::Get()->GetPrefNode(a, b)->GetNameTable().empty());
}

TEST_F(MatchFilesTest, NamesAreEncodedAndPairsKeptApart) {
  // A plus sign joins the two names, so one inside a name must become %2B; otherwise different
  // pairs could share a file. Other special characters are written as percent codes of their UTF-8
  // bytes, as é becomes %C3%A9, while hyphen and underscore stay. Encoded slashes keep a name from
  // turning into a path.
  const struct {
    const char *source, *target, *file;
  } cases[] = {
      {"ab", "c", "pomeliaRetargetingab+c.pom"},
      {"a", "bc", "pomeliaRetargetinga+bc.pom"},
      {"../x", "y", "pomeliaRetargeting%2E%2E%2Fx+y.pom"},
      {"Hero 1", "b/c", "pomeliaRetargetingHero%201+b%2Fc.pom"},
      {"a+b", "c", "pomeliaRetargetinga%2Bb+c.pom"},
      {"é", "-_", "pomeliaRetargeting%C3%A9+-_.pom"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        CRetargetingPreferencesManager::FileNameFor(QString::fromUtf8(c.source), QString::fromUtf8(c.target)),
        QString::fromUtf8(c.file));
}

TEST_F(MatchFilesTest, AnUnreadableFileIsMovedAsideWithAWarning) {
  CCharacter* a = NewCharacter("A");
  CCharacter* b = NewCharacter("B");
  Finalize("Characters");
  // No retargeting has run in this test, so the folder may not exist yet.
  QDir().mkpath(Documents());
  const QString path = Documents() + CRetargetingPreferencesManager::FileNameFor("A", "B");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("garbage that is no document");
  file.close();
  CLogProgressManager::Get()->Flush();
  // The log keeps lines from earlier tests, so only the increase counts.
  const size_t before = CLogProgressManager::Get()->GetMessages().size();
  CRetargetingPreferences* node = CRetargetingPreferencesManager::Get()->GetPrefNode(a, b);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->GetNameTable().empty());
  CLogProgressManager::Get()->Flush();
  ASSERT_EQ(CLogProgressManager::Get()->GetMessages().size(), before + 1);
  EXPECT_TRUE(CLogProgressManager::Get()->GetMessages().back().contains(
      CRetargetingPreferencesManager::FileNameFor("A", "B")));
  // The damaged file leaves its place but is kept under a prefixed name, so its contents are not
  // lost.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QFile::exists(Documents() + QStringLiteral("_RENAMED_") +
                            CRetargetingPreferencesManager::FileNameFor("A", "B")));
}

TEST_F(MatchFilesTest, MetaStringsReadAndWrite) {
  CRetargetingPreferences* node = CRetargetingPreferences::Create_();
  const struct {
    QString meta;
    std::map<QString, QString> names;
  } cases[] = {
      {Meta({{"arm", "Arm_L"}, {"leg", "Leg_L"}}), {{"arm", "Arm_L"}, {"leg", "Leg_L"}}},
      {QStringLiteral("$PomeliaObjectFirst$lonely"), {{"lonely", ""}}},
      {Meta({{"x", "1"}, {"x", "2"}}), {{"x", "2"}}},
  };
  // One node serves all cases, so each comparison also shows that a reading replaces the names of
  // the one before. A first name without a second gets an empty partner, and of two pairs with the
  // same first name the later wins.
  for (const auto& c : cases) {
    SetMemberValue(node, CRetargetingPreferences::__MatchingMetaString, c.meta);
    node->ReadMetaString();
    EXPECT_EQ(node->GetNameTable(), c.names);
  }
  // An empty string leaves the table as it was.
  SetMemberValue(node, CRetargetingPreferences::__MatchingMetaString, QString());
  node->ReadMetaString();
  // The one entry is x with 2, left by the last case, and it is what the writing below turns back
  // into a string.
  EXPECT_EQ(node->GetNameTable().size(), 1u);
  node->WriteMetaString();
  EXPECT_EQ(node->GetMetaString(), Meta({{"x", "2"}}));
  node->Destroy();
}

}  // namespace
