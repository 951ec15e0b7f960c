// The FBX import command on real files: the Blender-made character of the Kestrune tests against
// what Blender itself reads from the same file, a missing file, seeded mutants of the file, the
// media folder beside the file, the frame rate parameter and the one undo step.
#include "exchange/ExchangeActions.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/RemoveFileSafe.h"
#include "exchange/tests/FBXImportFixture.h"

#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeController.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/Texture.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/BlenderRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

// Runs the FBX import on whole files and judges it by the scene it leaves, the log lines it posts
// and the undo step it makes. A census of class and name, taken once setup is done, is the
// baseline that later censuses have to equal, whether after an undo or after an import that adds
// nothing. The cases cover a complete character, unreadable paths, the frame rate, damaged bytes,
// the media folder, and a point by point comparison with Blender. Expected counts and names such
// as 26 vertices or "Hips" belong to the one character file, so a change to that file means
// changing them too.
const QString kCharacter = QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx");

// Adds the baseline census and null-tolerant lookups to the shared import fixture.
class ImportFBXCommandTest : public FBXImportFixture {
 protected:
  // The base setup has to come first, because the census walks the scene from _scene. A fatal
  // failure there returns from here before the walk starts.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FBXImportFixture::SetUp());
    _before = Census();
  }

  // Every object below the scene, by class and name, in hierarchy order.
  std::vector<QString> Census() const {
    // Depth first with an explicit stack: an object is listed before its descendants, and siblings
    // come out last to first. A scene with children A and B gives scene, B, B's subtree, A. The
    // order is repeatable, so two lists also differ when siblings have swapped places. Values such
    // as the frame rate are not in the list and need their own check.
    std::vector<QString> out;
    std::vector<CDataObject*> stack{_scene};
    while (!stack.empty()) {
      CDataObject* object = stack.back();
      stack.pop_back();
      out.push_back(object->GetClassDisplayName() + QLatin1Char(':') + object->GetName().GetName());
      for (CDataObject* child : object->GetChildren()) stack.push_back(child);
    }
    return out;
  }
  // Part of a message is enough for a match, and any message the log manager still holds counts,
  // not just the newest one.
  static bool Posted(const QString& line) {
    for (const QString& message : CLogProgressManager::Get()->GetMessages())
      if (message.contains(line)) return true;
    return false;
  }
  // Null gives an empty name, so a missing object fails a name comparison instead of crashing the
  // test.
  static QString NameOf(const CDataObject* object) {
    return object ? object->GetName().GetName() : QString();
  }
  std::vector<QString> _before;
};

TEST_F(ImportFBXCommandTest, TheBlenderCharacterComesInWholeAndOneUndoTakesItOut) {
  CSelection::SelectObject(_default);
  Import(kCharacter);
  // The joints come in inside one character.
  CJoint* hips = Named<CJoint>(QStringLiteral("Hips"));
  ASSERT_NE(hips, nullptr);
  CCharacter* character = hips->FindCharacter_Tmp();
  ASSERT_NE(character, nullptr);
  // Comparing character pointers, not names, shows that the bones were not spread over several
  // characters.
  for (const char* bone : {"Hips", "Spine", "Head"}) {
    CJoint* joint = Named<CJoint>(QString::fromLatin1(bone));
    ASSERT_NE(joint, nullptr) << bone;
    EXPECT_EQ(joint->FindCharacter_Tmp(), character) << bone;
  }
  auto* body = Named<CMesh>(QStringLiteral("Body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetVertexArray().size(), 26u);
  EXPECT_EQ(body->GetPolygonArray().size(), 24u);
  EXPECT_TRUE(body->IsSkinned());
  EXPECT_EQ(body->FindCharacter_Tmp(), character);
  ASSERT_NE(body->GetBindPose(), nullptr);
  EXPECT_EQ(NameOf(body->GetBindPose()), QStringLiteral("Bind Pose"));
  EXPECT_EQ(body->GetBlendshapeTargetArray().GetCount(), 2u);
  EXPECT_EQ(All<CBlendshapeController>().size(), 2u);
  auto* shot = Named<CCameraAnimated>(QStringLiteral("Shot"));
  ASSERT_NE(shot, nullptr);
  EXPECT_NE(shot->FindCharacter_Tmp(), nullptr);
  auto* skin = Named<CMaterial>(QStringLiteral("Skin"));
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(body->GetMaterialArray().GetCount(), 1u);
  // The same object is expected, not another material that happens to share the name.
  EXPECT_EQ(body->GetMaterialArray()[0], skin);
  // The file names its texture beside it: read into the document.
  ASSERT_EQ(All<CTexture>().size(), 1u);
  EXPECT_EQ(skin->GetColor(1).Texture.Get(), All<CTexture>()[0]);
  // The empty default character gives way; the character's first controller alone is selected.
  EXPECT_EQ(Named<CCharacter>(QStringLiteral("Default character")), nullptr);
  EXPECT_EQ(_scene->GetCurrentCharacter(), character);
  ASSERT_GT(character->GetControllers().GetCount(), 0u);
  CSelectionManager* selection = CSelectionManager::Get(_scene);
  ASSERT_NE(selection->GetLastSelection(), nullptr);
  // The selection entry is a child of the object it selects, so its parent tells which object is
  // selected.
  EXPECT_EQ(selection->GetLastSelection()->GetParent(), character->GetControllers()[0]);
  // The log line shows the path with blanks around its slashes.
  EXPECT_TRUE(Posted(
      CLogProgressManager::FormatLine(QStringLiteral("File %1 imported successfully in").arg(kCharacter),
                                      CLogProgressManager::LogInformation)));

  Undo();
  // Equality works both ways: what the import added is gone, and what it removed is back in its
  // old place.
  EXPECT_EQ(Census(), _before);
}

// There is no undo in this case: a refused import has to leave the scene unchanged by itself.
TEST_F(ImportFBXCommandTest, AMissingFileIsReportedAndAddsNothing) {
  Import(QStringLiteral("/nowhere/Hero.fbx"));
  EXPECT_TRUE(Posted(QStringLiteral("Error / Import : File unreadable")));
  EXPECT_EQ(Census(), _before);
  // An empty file and a folder are unreadable too; a new import starts from a fresh callback.
  QTemporaryDir folder;
  QFile empty(folder.filePath(QStringLiteral("empty.fbx")));
  // Opening for writing and closing again leaves a file of zero bytes on disk.
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  for (const QString& path : {empty.fileName(), folder.path()}) {
    SCOPED_TRACE(path.toStdString());
    Import(path);
    EXPECT_EQ(Census(), _before);
  }
}

// The case goes from 30 down to 24: a nonzero rate replaces the scene's, and 0 keeps the scene's
// own.
TEST_F(ImportFBXCommandTest, AHigherFrameRateIsWrittenIntoTheScene) {
  SetMemberValue(_scene, CScene::__FrameRate, 30u);
  // Closes the step holding the 30, so that the undo after the import returns to 30 and not to the
  // rate before it.
  CloseSetUpStep();
  Import(kCharacter, 24);
  EXPECT_EQ(_scene->GetFrameRate(), 24u);
  Undo();
  EXPECT_EQ(_scene->GetFrameRate(), 30u);
  Import(kCharacter, 0);
  EXPECT_EQ(_scene->GetFrameRate(), 30u);
}

// Seeded mutants of the character: whatever the bytes, no crash, and after the undo the scene is
// as it was.
TEST_F(ImportFBXCommandTest, MutantsOfTheCharacterLeaveNothingAfterUndo) {
  QFile source(kCharacter);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray original = source.readAll();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("mutant.fbx"));
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    // The generator is seeded afresh for each mutant, so the seed in the trace is enough to
    // rebuild a failing file.
    std::mt19937 random(seed);
    QByteArray bytes = original;
    // Between 1 and 16 writes. Positions can repeat and a new byte can equal the old one, so fewer
    // bytes may really change.
    const int flips = 1 + static_cast<int>(random() % 16);
    // In C++17 the right side of the assignment is evaluated first, so the byte value is drawn
    // before the position. Splitting this into statements in the other order would change the
    // mutants behind the seeds.
    for (int i = 0; i < flips; ++i) bytes[static_cast<int>(random() % bytes.size())] = char(random() & 0xFF);
    // Seeds 5, 10, 15 and 20 are also cut to a random length, from 0 to one byte less than the
    // full size.
    if (seed % 5 == 0) bytes.truncate(static_cast<int>(random() % bytes.size()));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    Import(path);
    // A refused mutant may leave no step to undo. Undoing inside the loop gives the next seed a
    // restored scene, so the first seed that fails is the one that left something behind.
    if (CUndoRedoManager::Get()->CanUndo(_document)) Undo();
    EXPECT_EQ(Census(), _before);
  }
}

// Only what the reader put into "<stem>.fbm" goes; the user's files and an earlier folder stay.
TEST_F(ImportFBXCommandTest, TheMediaFolderLosesOnlyWhatTheImportExtracted) {
  QTemporaryDir folder;
  const QString hero = folder.filePath(QStringLiteral("Hero.fbx"));
  ASSERT_TRUE(QFile::copy(kCharacter, hero));
  QFile::copy(QStringLiteral(KESTRUNE_TEST_DATA "/skin.png"), folder.filePath(QStringLiteral("skin.png")));
  const QString media = folder.filePath(QStringLiteral("Hero.fbm"));
  // The folder and the user's file have to exist before the import, so that they count as earlier
  // content.
  ASSERT_TRUE(QDir().mkpath(media));
  QFile user(media + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(user.open(QIODevice::WriteOnly));
  user.write("mine");
  user.close();
  Import(hero);
  EXPECT_NE(Named<CJoint>(QStringLiteral("Hips")), nullptr);
  EXPECT_TRUE(QFile::exists(media + QStringLiteral("/notes.txt")));

  // Entries that appear after the callback looked are removed, then the folder when it is new.
  const QString fresh = folder.filePath(QStringLiteral("Fresh.fbm"));
  // Both callbacks must be built before the files below are created, since they record what the
  // folders hold at that moment: Fresh.fbm does not exist yet, while Hero.fbm already holds
  // notes.txt.
  CFBXImportCallback before(_scene, folder.filePath(QStringLiteral("Fresh.fbx")));
  CFBXImportCallback kept(_scene, hero);
  ASSERT_TRUE(QDir().mkpath(fresh + QStringLiteral("/sub")));
  // The temporary QFile creates an empty file and closes it at the end of the statement.
  QFile(fresh + QStringLiteral("/embedded.png")).open(QIODevice::WriteOnly);
  QFile(media + QStringLiteral("/extracted.png")).open(QIODevice::WriteOnly);
  RemoveExtractedMedia(before.GetMediaFolder(), before.GetMediaEntriesBefore(),
                       before.MediaFolderExistedBefore());
  RemoveExtractedMedia(kept.GetMediaFolder(), kept.GetMediaEntriesBefore(), kept.MediaFolderExistedBefore());
  EXPECT_FALSE(QFile::exists(fresh));
  EXPECT_FALSE(QFile::exists(media + QStringLiteral("/extracted.png")));
  EXPECT_TRUE(QFile::exists(media + QStringLiteral("/notes.txt")));
}

// Blender's own reading of the same file: bone positions, vertex weights and shape offsets.
TEST_F(ImportFBXCommandTest, TheCharacterMatchesWhatBlenderReadsFromTheFile) {
  // Blender reports bone heads and points in world space and names the bone of each weight. Shape
  // offsets are taken from the first key and turned by the 3 x 3 part only, so the object's
  // position does not enter them. The path replaces %1, so any further percent sign followed by a
  // digit would be read as a placeholder too.
  const QString script =
      QStringLiteral(
          "import bpy, json\n"
          "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
          "bpy.ops.import_scene.fbx(filepath=r'%1')\n"
          "rig = [o for o in bpy.data.objects if o.type == 'ARMATURE'][0]\n"
          "body = bpy.data.objects['Body']\n"
          "bones = {b.name: list(rig.matrix_world @ b.head_local) for b in rig.data.bones}\n"
          "names = [g.name for g in body.vertex_groups]\n"
          "weights = [{names[g.group]: g.weight for g in v.groups} for v in body.data.vertices]\n"
          "points = [list(body.matrix_world @ v.co) for v in body.data.vertices]\n"
          "keys = body.data.shape_keys.key_blocks\n"
          "m = body.matrix_world.to_3x3()\n"
          "shapes = {k.name: [list(m @ (k.data[i].co - keys[0].data[i].co)) for i in range(len(k.data))] "
          "for k in keys[1:]}\n"
          "print('RESULT' + json.dumps({'bones': bones, 'weights': weights, 'points': points, 'shapes': "
          "shapes}))\n")
          .arg(kCharacter);
  QString output;
  ASSERT_TRUE(pomtest::RunBlender(script, output, 180000, true));
  // Blender prints lines of its own around the result. The marker's 6 characters are skipped and
  // the text up to the next line break is parsed.
  const int at = output.indexOf(QStringLiteral("RESULT"));
  ASSERT_GE(at, 0) << output.toStdString();
  const QJsonObject blender =
      QJsonDocument::fromJson(output.mid(at + 6).section(QLatin1Char('\n'), 0, 0).toUtf8()).object();
  // Blender's world (metres, Z up) in centimetres, Y up.
  auto ours = [](const QJsonArray& v) {
    // (0.1, -0.2, 1.5) becomes (10, 150, 20). Nothing is added, so the same conversion serves
    // positions and offsets.
    return Vec3f(float(v[0].toDouble()), float(v[2].toDouble()), float(-v[1].toDouble())) * 100.f;
  };

  Import(kCharacter);
  auto* body = Named<CMesh>(QStringLiteral("Body"));
  ASSERT_NE(body, nullptr);
  // The character is about 2 m tall: positions agree within a thousandth of that.
  const float tolerance = 200.f * 1e-3f;
  const QJsonObject bones = blender[QStringLiteral("bones")].toObject();
  for (const QString& name : bones.keys()) {
    SCOPED_TRACE(name.toStdString());
    auto* joint = Named<CJoint>(name);
    ASSERT_NE(joint, nullptr);
    EXPECT_LT(glm::distance(Vec3f(joint->GetNoPoseGTT().matrix[3]), ours(bones[name].toArray())), tolerance);
  }
  const Mat4f meshGlobal = body->GetNoPoseGTT().matrix;
  const QJsonArray points = blender[QStringLiteral("points")].toArray();
  // Points are paired by index below, so the counts have to agree before the loop starts.
  ASSERT_EQ(static_cast<size_t>(points.size()), body->GetVertexArray().size());
  CCharacter* character = body->FindCharacter_Tmp();
  const QJsonArray weights = blender[QStringLiteral("weights")].toArray();
  for (int v = 0; v < points.size(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_LT(glm::distance(Vec3f(meshGlobal * body->GetVertexArray()[v]), ours(points[v].toArray())),
              tolerance);
    std::map<QString, float> mine;
    // Bone indices are turned into joint names, the key Blender's weights use. Entries for the
    // same joint add up: Hips 0.25 twice and Spine 0.5 give Hips 0.5, Spine 0.5.
    for (const CVertexWeight& w : body->GetSkinWeightArray()[v].WeightArray)
      mine[NameOf(character->GetJointArray()[w.BoneIndex])] += w.Weight;
    const QJsonObject theirs = weights[v].toObject();
    // Equal sizes rule out extra joints on our side. A joint missing from ours reads as 0 in the
    // next line and fails against its weight.
    ASSERT_EQ(mine.size(), static_cast<size_t>(theirs.size()));
    for (const QString& joint : theirs.keys()) EXPECT_NEAR(mine[joint], theirs[joint].toDouble(), 1e-5);
  }
  const QJsonObject shapes = blender[QStringLiteral("shapes")].toObject();
  ASSERT_EQ(static_cast<size_t>(shapes.size()), body->GetBlendshapeTargetArray().GetCount());
  for (uint32_t s = 0; s < body->GetBlendshapeTargetArray().GetCount(); ++s) {
    CBlendshape* shape = body->GetBlendshapeTargetArray()[s];
    SCOPED_TRACE(NameOf(shape).toStdString());
    // Shapes are matched by name, not by position. An unknown name gives an empty array, which the
    // size check below catches.
    const QJsonArray offsets = shapes[NameOf(shape)].toArray();
    ASSERT_EQ(static_cast<size_t>(offsets.size()), shape->GetVertexArray().size());
    // The target's vertices are compared as offsets from the base shape, with a limit of 0.001 cm
    // instead of the 0.2 cm used for positions.
    for (int v = 0; v < offsets.size(); ++v)
      EXPECT_LT(glm::distance(Vec3f(meshGlobal * shape->GetVertexArray()[v]), ours(offsets[v].toArray())),
                1e-3f)
          << v;
  }
}

}  // namespace
