// The FBX export command on the Blender-made character of the Kestrune tests: what it writes read
// back by our import and by assimp, one file per animation or per character, the names that come
// from imported files, the files that cannot be written, the texture files beside the export, and
// the export settings' defaults and scopes.
#include "exchange/ExportFBXAction.h"

#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/preferences/ExportPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/Blendshape.h"
#include "exchange/ExchangeActions.h"
#include "exchange/ExportSettingDialog.h"
#include "exchange/FBXExport.h"
#include "exchange/tests/FBXImportFixture.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/Texture.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/BlenderRun.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

const QString kCharacter = QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx");

// Fixture for exporting from the scene that the import fixture sets up. A test imports the
// character, sets the export flags, calls Export and then looks at the files in the temporary
// folder and at the lines posted since that call.
class ExportFBXCommandTest : public FBXImportFixture {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function, so it is checked here;
    // otherwise the lines below would run on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(FBXImportFixture::SetUp());
    ASSERT_TRUE(_folder.isValid());
    // The flags live in a preference node that outlasts a single call, so they are set before each
    // test and put back after it, whatever the test changed.
    SetFlags(CExportPreferences::DefaultFlags);
  }
  void TearDown() override {
    SetFlags(CExportPreferences::DefaultFlags);
    FBXImportFixture::TearDown();
  }

  // Replaces the whole flag word rather than adding to it, so a caller combines the bits itself. A
  // failed assertion leaves only this function; the calling test goes on.
  static void SetFlags(uint32_t flags) {
    CExportPreferences* node = CExportPreferences::Find();
    ASSERT_NE(node, nullptr);
    SetMemberValue(node, CExportPreferences::__ExportFlags, flags);
  }
  // Runs the export command as the program would, with scope 0 unless the test asks for another,
  // and remembers where its messages start. The flush before the mark keeps lines pending from
  // earlier steps out of this export's range.
  void Export(const QString& path, unsigned long scope = 0) {
    CLogProgressManager::Get()->Flush();
    _mark = CLogProgressManager::Get()->GetMessages().size();
    // The leading 3 is the number of parameters that follow, in the order scene, scope and path.
    // It must change along with the list.
    Run(CActionExportFBX::ActionInfo,
        CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned long>(scope),
                   new CParameterDirect<QString>(path)));
    // Brings the command's own lines into the message list before Posted reads it.
    CLogProgressManager::Get()->Flush();
  }
  // Whether a line posted by the last export contains `part`.
  bool Posted(const QString& part) const {
    const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
    // Starts at the mark, so a success line from an earlier export in the same test cannot satisfy
    // a check on this one.
    for (size_t i = _mark; i < messages.size(); ++i)
      if (messages[i].contains(part)) return true;
    return false;
  }
  // The imported character as the tests want it: the rig character "Bob" with the animations Walk
  // and Jump, the camera's character "Ann" with the animation Pan.
  void ImportBobAndAnn() {
    Import(kCharacter);
    CJoint* hips = Named<CJoint>(QStringLiteral("Hips"));
    // The rig's character is reached through this joint, so the null check must come before the
    // next line.
    ASSERT_NE(hips, nullptr);
    CCharacter* bob = hips->FindCharacter_Tmp();
    CCharacter* ann = Named<CCameraAnimated>(QStringLiteral("Shot"))->FindCharacter_Tmp();
    ASSERT_NE(ann, nullptr);
    // All remaining characters get one known name, which lets the test with one file per character
    // expect run_Other.fbx.
    for (CCharacter* character : All<CCharacter>())
      if (character != bob && character != ann)
        SetMemberValue(character, CDataObject::__Name, CAtom(QStringLiteral("Other")));
    SetMemberValue(bob, CDataObject::__Name, CAtom(QStringLiteral("Bob")));
    SetMemberValue(ann, CDataObject::__Name, CAtom(QStringLiteral("Ann")));
    // The file's stacks come in as every character's animations, named "<object>|<action>".
    auto keep = [](CCharacter* character, const std::map<QString, QString>& renames) {
      // The animations are collected into a list first, because erasing them while walking their
      // parent's children would change what is being walked.
      std::vector<CAnimation*> animations;
      character->GetAnimDummy()->GetChildrenOfKindRec(animations);
      for (CAnimation* animation : animations) {
        // An animation whose name is not in the map is erased. Bob's copy of "Shot|ShotAction"
        // goes this way, while his "Rig|Walk" stays and becomes "Walk".
        const auto found = renames.find(animation->GetName().GetName());
        if (found == renames.end())
          animation->Erase();
        else
          SetMemberValue(animation, CDataObject::__Name, CAtom(found->second));
      }
    };
    // The action called Wave in the file becomes Jump here, so tests must ask for "Jump".
    keep(bob, {{QStringLiteral("Rig|Walk"), QStringLiteral("Walk")},
               {QStringLiteral("Rig|Wave"), QStringLiteral("Jump")}});
    keep(ann, {{QStringLiteral("Shot|ShotAction"), QStringLiteral("Pan")}});
    CloseSetUpStep();
  }
  QString Path(const QString& name) const { return _folder.filePath(name); }
  // The files of the export folder, sorted.
  QStringList Files() const {
    // Folders are listed too, so a stray directory created by an export shows up as well as a
    // stray file.
    return QDir(_folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }

  // The folder is deleted with its contents when the fixture object is destroyed, so tests don't
  // clean up their exports.
  QTemporaryDir _folder;
  // Index of the first message posted by the last export. It stays 0 until Export has run, and
  // Posted then searches the whole list.
  size_t _mark = 0;
};

// What assimp reads from a file: meshes, bones of the first mesh, animations, vertices.
struct AssimpCounts {
  unsigned meshes = 0, bones = 0, animations = 0, vertices = 0;
  // Compares all four counts, so a binary and an ASCII export are equal only if none of them
  // differs.
  bool operator==(const AssimpCounts& o) const {
    return meshes == o.meshes && bones == o.bones && animations == o.animations && vertices == o.vertices;
  }
};

// Returns an assertion result instead of a bool, so that ASSERT_TRUE prints assimp's own error
// text when the file cannot be read.
testing::AssertionResult ReadWithAssimp(const QString& path, AssimpCounts& counts) {
  Assimp::Importer importer;
  // With no post-processing flags assimp neither joins vertices nor splits meshes, so the counts
  // reflect the file. The scene belongs to the importer and dies with it, which is why only
  // numbers are handed out.
  const aiScene* scene = importer.ReadFile(path.toStdString(), 0);
  if (!scene)
    return testing::AssertionFailure()
           << "assimp cannot read " << path.toStdString() << ": " << importer.GetErrorString();
  counts.meshes = scene->mNumMeshes;
  counts.animations = scene->mNumAnimations;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    // Bones and vertices are totals over all meshes, added to what the struct already holds. Pass
    // a fresh struct when these two matter; the mesh and animation counts are overwritten.
    counts.bones += scene->mMeshes[m]->mNumBones;
    counts.vertices += scene->mMeshes[m]->mNumVertices;
  }
  return testing::AssertionSuccess();
}

TEST(ExportSettings, DefaultsAndTheScopeOfEachItem) {
  // A node built on the spot carries the constructor's defaults, independent of what other tests
  // have written to the shared node.
  CExportPreferences node;
  // Several tests below spell the defaults as 0x55 and add or clear single bits, so a changed
  // default must be carried into them too.
  EXPECT_EQ(node.GetExportFlags(), 0x55u);
  // Items 1 and 2 give the scope bits 1 and 16, and item 3 gives both, 1 + 16 = 17. An index
  // outside 0 to 3, such as the -1 of an empty choice, falls back to scope 0.
  const struct {
    int item;
    unsigned long scope;
  } cases[] = {{0, 0}, {1, 1}, {2, 16}, {3, 17}, {-1, 0}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(CExportSettingDialog::ScopeOfItem(c.item), c.scope);
  }
}

TEST(ExportNames, NamesFromFilesStayInsideTheTargetFolder) {
  // Replacement is one underscore for each character: "../evil" loses two dots and a slash and
  // becomes "___evil". An empty name still yields one underscore, so the file name part is never
  // empty, and letters outside ASCII are kept.
  const struct {
    const char* name;
    const char* safe;
  } cases[] = {
      {"Walk", "Walk"}, {"../evil", "___evil"},      {"a/b\\c", "a_b_c"},       {"..", "__"},
      {"", "_"},        {"x:y*?\"<>|", "x_y______"}, {"tab\there", "tab_here"}, {"Émilie", "Émilie"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are decoded as UTF-8; read as Latin-1, the accented letter would turn into two
    // characters.
    EXPECT_EQ(CFBXExport::SafeFileNamePart(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe));
  }
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
  // The file does not exist yet, as is normal before an export, so the check has to work on paths
  // whose last part is absent.
  EXPECT_TRUE(CFBXExport::StaysInside(folder.path(), folder.filePath(QStringLiteral("run_Walk.fbx"))));
  EXPECT_TRUE(CFBXExport::StaysInside(folder.path(), folder.filePath(QStringLiteral("sub/x.fbx"))));
  EXPECT_FALSE(CFBXExport::StaysInside(folder.path(), folder.filePath(QStringLiteral("../x.fbx"))));
  // This path starts with the folder's own path and passes through a real subfolder, so comparing
  // the beginning of the text would accept it. Only after resolving the ".." parts does it turn
  // out to lie one level above.
  EXPECT_FALSE(CFBXExport::StaysInside(folder.path(), folder.filePath(QStringLiteral("sub/../../x.fbx"))));
  // A link inside the folder that leads out of it.
  ASSERT_TRUE(QFile::link(QDir::tempPath(), folder.filePath(QStringLiteral("out"))));
  // Nothing in the text of this path leads outside; the link has to be followed to see that the
  // file would land in the system's temporary directory.
  EXPECT_FALSE(CFBXExport::StaysInside(folder.path(), folder.filePath(QStringLiteral("out/x.fbx"))));
}

TEST_F(ExportFBXCommandTest, TheExportReadsBackWithTheSameRigSkinShapesAndAnimations) {
  ImportBobAndAnn();
  CJoint* hips = Named<CJoint>(QStringLiteral("Hips"));
  ASSERT_NE(hips, nullptr);
  // Matrices, points, weights and names are copied out now, because the imported objects are
  // undone before the comparison and pointers to them would no longer serve.
  std::map<QString, Mat4f> joints;
  for (const char* name : {"Hips", "Spine", "Head"})
    joints[QString::fromLatin1(name)] = Named<CJoint>(QString::fromLatin1(name))->GetRefPoseGTM();
  auto* body = Named<CMesh>(QStringLiteral("Body"));
  ASSERT_NE(body, nullptr);
  const std::vector<Vec4f> points = body->GetVertexArray();
  // Flattened in vertex order, then in the order of each vertex's influences. The comparison at
  // the end is by position, so the round trip must keep both orders.
  std::vector<float> weights;
  for (const CVertexWeightArray& vertex : body->GetSkinWeightArray())
    for (const CVertexWeight& w : vertex.WeightArray) weights.push_back(w.Weight);
  // Animations whose name starts with two underscores are left out of the names expected to come
  // back.
  std::vector<QString> animations;
  for (CAnimation* animation : All<CAnimation>())
    if (!animation->GetName().GetName().startsWith(QStringLiteral("__")))
      animations.push_back(animation->GetName().GetName());

  const QString binary = Path(QStringLiteral("run.fbx"));
  Export(binary);
  ASSERT_TRUE(QFileInfo::exists(binary));
  EXPECT_TRUE(Posted(QStringLiteral("exported successfully in")));
  EXPECT_TRUE(Posted(QStringLiteral("with baked animation(s).")));
  // The embedded texture's folder is gone once the file holds the image.
  QString temp;
  apptools::GetAppDataTempDirectory(temp);
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("run_FBX_Textures")));

  // Same scene and same settings except for the format bit, so any difference between the two
  // files comes from the format.
  SetFlags(CExportPreferences::DefaultFlags | CExportPreferences::AsciiFormat);
  const QString ascii = Path(QStringLiteral("ascii.fbx"));
  Export(ascii);
  ASSERT_TRUE(QFileInfo::exists(ascii));
  QFile asciiFile(ascii);
  ASSERT_TRUE(asciiFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(asciiFile.read(64).contains("FBX"));
  AssimpCounts fromBinary, fromAscii;
  ASSERT_TRUE(ReadWithAssimp(binary, fromBinary));
  ASSERT_TRUE(ReadWithAssimp(ascii, fromAscii));
  // Compared on its own first because a failure then prints both numbers, while the comparison of
  // the whole structs prints only that they differ.
  EXPECT_EQ(fromBinary.vertices, fromAscii.vertices);
  EXPECT_TRUE(fromBinary == fromAscii);
  // Walk and Jump of Bob plus Pan of Ann, the three that ImportBobAndAnn leaves.
  EXPECT_EQ(fromBinary.animations, 3u);
  EXPECT_GE(fromBinary.bones, 3u);

  // Our own import of the file gives the same character.
  for (int i = 0; i < 8 && Named<CJoint>(QStringLiteral("Hips")); ++i) Undo();
  // With the first import undone, whatever is found by name from here on can only come from the
  // exported file.
  ASSERT_EQ(Named<CJoint>(QStringLiteral("Hips")), nullptr);
  Import(binary);
  for (const auto& [name, matrix] : joints) {
    SCOPED_TRACE(name.toStdString());
    CJoint* joint = Named<CJoint>(name);
    ASSERT_NE(joint, nullptr);
    const Mat4f back = joint->GetRefPoseGTM();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(back[c][r], matrix[c][r], 1e-3f);
  }
  body = Named<CMesh>(QStringLiteral("Body"));
  ASSERT_NE(body, nullptr);
  // The sizes must agree before the loop indexes both arrays with one counter.
  ASSERT_EQ(body->GetVertexArray().size(), points.size());
  for (size_t i = 0; i < points.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(body->GetVertexArray()[i][c], points[i][c], 1e-3f);
  EXPECT_TRUE(body->IsSkinned());
  std::vector<float> backWeights;
  for (const CVertexWeightArray& vertex : body->GetSkinWeightArray())
    for (const CVertexWeight& w : vertex.WeightArray) backWeights.push_back(w.Weight);
  // Stops here on a different number of influences, since pairing the weights by position would
  // then read past an end.
  ASSERT_EQ(backWeights.size(), weights.size());
  for (size_t i = 0; i < weights.size(); ++i) EXPECT_NEAR(backWeights[i], weights[i], 1e-4f);
  EXPECT_EQ(body->GetBlendshapeTargetArray().GetCount(), 2u);
  for (const QString& name : animations) EXPECT_NE(Named<CAnimation>(name), nullptr) << name.toStdString();
}

TEST_F(ExportFBXCommandTest, MultiFileExportsNameTheirFilesAfterAnimationsOrCharacters) {
  ImportBobAndAnn();
  // The animation counts belong to the file names by position, so the two lists of a row must be
  // kept in the same order.
  const struct {
    uint32_t flags;
    QStringList files;
    std::vector<unsigned> animations;  // in each file
  } cases[] = {
      {0x55 | CExportPreferences::OneFilePerAnimation,
       {"run_Walk.fbx", "run_Jump.fbx", "run_Pan.fbx"},
       {1, 1, 1}},
      {0x55 | CExportPreferences::OneFilePerCharacter,
       {"run_Bob.fbx", "run_Ann.fbx", "run_Other.fbx"},
       {2, 1, 0}},
      {0x55 | CExportPreferences::NoAnimations, {"run.fbx"}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // A new folder for each case, so files from the previous one don't appear in the listing.
    QTemporaryDir folder;
    SetFlags(c.flags);
    Export(folder.filePath(QStringLiteral("run.fbx")));
    EXPECT_TRUE(Posted(QStringLiteral("exported successfully")));
    QStringList written = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // A sorted copy is used for the listing, while c.files keeps its order for the lookup of the
    // animation counts below.
    QStringList expected = c.files;
    expected.sort();
    EXPECT_EQ(written.join(' ').toStdString(), expected.join(' ').toStdString());
    for (int f = 0; f < c.files.size(); ++f) {
      AssimpCounts counts;
      ASSERT_TRUE(ReadWithAssimp(folder.filePath(c.files[f]), counts));
      // Bob's file holds Walk and Jump, Ann's holds Pan, and the file for Other is written
      // although it has no animation.
      EXPECT_EQ(counts.animations, c.animations[static_cast<size_t>(f)]) << c.files[f].toStdString();
    }
  }
}

TEST_F(ExportFBXCommandTest, ImportedNamesNeitherLeaveTheFolderNorOverwriteEachOther) {
  ImportBobAndAnn();
  // Both animations carry the same hostile name.
  for (const char* name : {"Walk", "Jump"})
    SetMemberValue(Named<CAnimation>(QString::fromLatin1(name)), CDataObject::__Name,
                   CAtom(QStringLiteral("../../x")));
  SetFlags(0x55 | CExportPreferences::OneFilePerAnimation);
  // Exporting into a subfolder leaves a parent under the test's control: a file that climbed one
  // level would show up in the last check.
  QDir(_folder.path()).mkdir(QStringLiteral("out"));
  Export(Path(QStringLiteral("out/run.fbx")));
  EXPECT_TRUE(Posted(QStringLiteral("exported successfully")));
  // Each dot and slash of "../../x" becomes an underscore, six in all, and the one after "run"
  // makes seven. The second animation arrives at the same name and gets "_2" before the extension
  // instead of replacing the first file.
  EXPECT_EQ(QDir(Path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
            "run_Pan.fbx run_______x.fbx run_______x_2.fbx");
  EXPECT_EQ(Files(), QStringList{"out"});
}

TEST_F(ExportFBXCommandTest, AFileThatCannotBeWrittenIsNamedAndNoSuccessIsPosted) {
  ImportBobAndAnn();
  SetFlags(0x55 | CExportPreferences::OneFilePerAnimation);
  // The second file's place is taken by a folder.
  ASSERT_TRUE(QDir(_folder.path()).mkdir(QStringLiteral("run_Jump.fbx")));
  // A directory under that name makes opening the file fail whatever rights the user running the
  // tests has.
  Export(Path(QStringLiteral("run.fbx")));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("run_Walk.fbx"))).isFile());
  EXPECT_TRUE(Posted(QStringLiteral("could not write")));
  EXPECT_TRUE(Posted(QStringLiteral("run_Jump.fbx")));
  // Pan is still written, so one failed file does not stop the ones after it.
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("run_Pan.fbx"))).isFile());
  // Only the failed file is named in the messages, and the success line is held back although two
  // of the three files were written.
  EXPECT_FALSE(Posted(QStringLiteral("run_Walk.fbx")));
  EXPECT_FALSE(Posted(QStringLiteral("exported successfully")));
}

TEST_F(ExportFBXCommandTest, AnExistingTextureFileIsReusedOnlyWhenItHoldsTheSameImage) {
  ImportBobAndAnn();
  // The file counts below rely on there being exactly one texture.
  ASSERT_EQ(All<CTexture>().size(), 1u);
  CTexture* texture = All<CTexture>()[0];
  // The name on disk is the cleaned one, so the planted file must use it too or the two would not
  // collide.
  const QString name = CFBXExport::SafeFileNamePart(texture->GetName().GetName());
  const QByteArray image(reinterpret_cast<const char*>(texture->GetData().data()),
                         static_cast<int>(texture->GetData().size()));
  // Without embedding, the images stay as files in a folder beside the export, named after the
  // export's base name.
  SetFlags(0x55 & ~CExportPreferences::EmbedMedia);
  const QString textures = Path(QStringLiteral("run_FBX_Textures"));
  ASSERT_TRUE(QDir().mkpath(textures));
  // Another image of the same name: kept as it is, and the texture gets a new name.
  QFile other(textures + "/" + name);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("not the image");
  // Closing writes the buffered bytes to disk, so that the export compares against the full
  // content.
  other.close();
  Export(Path(QStringLiteral("run.fbx")));
  EXPECT_TRUE(Posted(QStringLiteral("exported successfully")));
  QFile kept(textures + "/" + name);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("not the image"));
  const QStringList saved = QDir(textures).entryList(QDir::Files, QDir::Name);
  // The planted file and the texture under its new name.
  ASSERT_EQ(saved.size(), 2);
  QFile renamed(textures + "/" + (saved[0] == name ? saved[1] : saved[0]));
  ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
  EXPECT_EQ(renamed.readAll(), image);
  // The same image is reused: no third file.
  Export(Path(QStringLiteral("run.fbx")));
  // On the second run the plain name is still taken by the other image, but the renamed file
  // already holds this one and is used again.
  EXPECT_EQ(QDir(textures).entryList(QDir::Files).size(), 2);
}

TEST_F(ExportFBXCommandTest, SelectionScopesKeepWhatIsSelected) {
  ImportBobAndAnn();
  CSelectionManager* selection = CSelectionManager::Get(_scene);
  // Clears whatever is selected after the import, so the scopes see only what the test selects.
  selection->DeselectAllControllers();
  selection->DeselectAllGeometry();
  selection->DeselectAllAnims();
  // Scope 17 with nothing selected: no node and no animation goes out.
  Export(Path(QStringLiteral("empty.fbx")), 17);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("empty.fbx"))));
  EXPECT_TRUE(Posted(QStringLiteral("Nothing is selected")));
  EXPECT_FALSE(Posted(QStringLiteral("exported successfully")));
  // Scope 1: the current character's two selected animations; Ann's selected one stays out.
  _scene->SetCurrentCharacter(Named<CJoint>(QStringLiteral("Hips"))->FindCharacter_Tmp());
  for (const char* name : {"Walk", "Jump", "Pan"})
    CAnimSelection::Create_()->SetParent(Named<CAnimation>(QString::fromLatin1(name)));
  Export(Path(QStringLiteral("selected.fbx")), 1);
  AssimpCounts counts;
  ASSERT_TRUE(ReadWithAssimp(Path(QStringLiteral("selected.fbx")), counts));
  EXPECT_EQ(counts.animations, 2u);
  // The mesh is not selected but still goes out, since scope 1 narrows the animations and not the
  // nodes.
  EXPECT_EQ(counts.meshes, 1u);
  // Scope 16 with the head selected: the head and its ancestors, without the mesh; Ann's animation,
  // which moves nothing exported, stays out.
  CSelection::SelectObject(Named<CJoint>(QStringLiteral("Head")));
  Export(Path(QStringLiteral("head.fbx")), 16);
  ASSERT_TRUE(ReadWithAssimp(Path(QStringLiteral("head.fbx")), counts));
  EXPECT_EQ(counts.meshes, 0u);
  // These are Walk and Jump, which move the exported joints.
  EXPECT_EQ(counts.animations, 2u);
}

}  // namespace

namespace {

// Blender's reading of a file, from exchange/tests/data/blender_compare_fbx.py.
std::vector<QJsonObject> ReadWithBlender(const QStringList& files) {
  QString output;
  // Blender gets one line of Python that fills sys.argv as if the files had followed "--" on a
  // command line and then runs the script. For a.fbx and b.fbx the list becomes blender, --,
  // a.fbx, b.fbx.
  const QString script = QStringLiteral(EXCHANGE_TEST_DATA "/blender_compare_fbx.py");
  const QString code =
      QStringLiteral("import sys; sys.argv = ['blender', '--'] + %1; exec(open('%2').read())")
          .arg(QStringLiteral("['") + files.join(QStringLiteral("', '")) + QStringLiteral("']"), script);
  EXPECT_TRUE(pomtest::RunBlender(code, output, 300000, true));
  std::vector<QJsonObject> results;
  // Blender prints lines of its own as well, so only those starting with "RESULT " are parsed,
  // after dropping these 7 characters. A line that is not valid JSON yields an empty object, which
  // still counts as a result.
  for (const QString& line : output.split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("RESULT ")))
      results.push_back(QJsonDocument::fromJson(line.mid(7).toUtf8()).object());
  return results;
}

void ExpectNear(const QJsonArray& a, const QJsonArray& b, double tolerance) {
  // A difference in length ends only this function, before the loop, and the caller goes on with
  // its next entry.
  ASSERT_EQ(a.size(), b.size());
  for (int i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i].toDouble(), b[i].toDouble(), tolerance) << "entry " << i;
}

TEST_F(ExportFBXCommandTest, BlenderReadsOurExportAsItReadsItsOwnFile) {
  ImportBobAndAnn();
  SetFlags(CExportPreferences::DefaultFlags);
  const QString ours = Path(QStringLiteral("ours.fbx"));
  Export(ours);
  ASSERT_TRUE(QFileInfo::exists(ours));
  // The source file goes first and our export second; the indices 0 and 1 below depend on that
  // order.
  const std::vector<QJsonObject> read = ReadWithBlender({kCharacter, ours});
  ASSERT_EQ(read.size(), 2u);
  const QJsonObject& original = read[0];
  const QJsonObject& back = read[1];
  // The character is about 2 m tall: world matrices within a thousandth of that.
  const QJsonObject bones = original[QStringLiteral("bones")].toObject();
  const QJsonObject backBones = back[QStringLiteral("bones")].toObject();
  // Runs over the bones of the source file, so each of them must be in our export; an additional
  // bone on our side would not fail here.
  for (const QString& bone : bones.keys()) {
    SCOPED_TRACE(bone.toStdString());
    ASSERT_TRUE(backBones.contains(bone));
    ExpectNear(bones[bone].toArray(), backBones[bone].toArray(), 2e-3);
  }
  const QJsonObject weights = original[QStringLiteral("weights")].toObject();
  const QJsonObject backWeights = back[QStringLiteral("weights")].toObject();
  for (const QString& group : weights.keys()) {
    SCOPED_TRACE(group.toStdString());
    const QJsonObject a = weights[group].toObject();
    const QJsonObject b = backWeights[group].toObject();
    // A group absent from our export reads as an empty object, so it is caught here by its keys,
    // before any weight is compared.
    ASSERT_EQ(a.keys(), b.keys());
    for (const QString& v : a.keys()) EXPECT_NEAR(a[v].toDouble(), b[v].toDouble(), 1e-4) << v.toStdString();
  }
  const QJsonObject shapes = original[QStringLiteral("shapes")].toObject();
  const QJsonObject backShapes = back[QStringLiteral("shapes")].toObject();
  // Equal counts, together with the lookup of each name below, mean that both files hold the same
  // set of shapes.
  ASSERT_EQ(shapes.size(), backShapes.size());
  for (const QString& shape : shapes.keys()) {
    SCOPED_TRACE(shape.toStdString());
    ASSERT_TRUE(backShapes.contains(shape)) << QJsonDocument(backShapes).toJson().left(200).toStdString();
    const QJsonArray a = shapes[shape].toArray();
    const QJsonArray b = backShapes[shape].toArray();
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) ExpectNear(a[i].toArray(), b[i].toArray(), 1e-4);
  }
  const QJsonObject posed = original[QStringLiteral("posed")].toObject();
  const QJsonObject backPosed = back[QStringLiteral("posed")].toObject();
  for (const QString& frame : posed.keys()) {
    const QJsonObject a = posed[frame].toObject();
    // A frame or bone that our export lacks reads as an empty array, which ExpectNear reports as a
    // difference in length.
    const QJsonObject b = backPosed[frame].toObject();
    for (const QString& bone : a.keys()) {
      SCOPED_TRACE((frame + QLatin1Char(' ') + bone).toStdString());
      ExpectNear(a[bone].toArray(), b[bone].toArray(), 2e-3);
    }
  }
}

}  // namespace
