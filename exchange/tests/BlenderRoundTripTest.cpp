// A character made in Blender (20 bones, a skinned mesh, two shape keys, 60 frames of motion with an
// animated shape weight) imported by the FBX import command, exported by the FBX export command and
// read again by Blender and by our import: the rig, the skin, the shapes and the motion come back.
#include "exchange/ExportFBXAction.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "animation/LayerMixReaders.h"
#include "app/actions/ParamList.h"
#include "app/preferences/ExportPreferences.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/BlendshapeController.h"
#include "exchange/tests/FBXImportFixture.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Transform.h"
#include "tests/support/BlenderRun.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

const QString kScripts = QStringLiteral(EXCHANGE_TEST_DATA);
constexpr int kFrames = 60;
constexpr unsigned kRate = 30;
// The character is 1.85 m tall; Blender works in metres, we in centimetres.
constexpr double kSceneMetres = 1.85;
constexpr float kSceneCentimetres = 185.f;

// Runs one of the scripts of the test data with `arguments` after "--"; the lines it prints.
QStringList RunScript(const QString& script, const QStringList& arguments) {
  QString output;
  EXPECT_TRUE(pomtest::RunBlenderScript(kScripts + QLatin1Char('/') + script, arguments, output));
  return output.split(QLatin1Char('\n'));
}

std::vector<QJsonObject> ReadWithBlender(const QStringList& files) {
  std::vector<QJsonObject> results;
  for (const QString& line : RunScript(QStringLiteral("read_round_trip_character.py"), files))
    if (line.startsWith(QStringLiteral("RESULT ")))
      results.push_back(QJsonDocument::fromJson(line.mid(7).toUtf8()).object());
  return results;
}

void ExpectNear(const QJsonValue& a, const QJsonValue& b, double tolerance) {
  const QJsonArray x = a.toArray(), y = b.toArray();
  ASSERT_EQ(x.size(), y.size());
  for (int i = 0; i < x.size(); ++i)
    EXPECT_NEAR(x[i].toDouble(), y[i].toDouble(), tolerance) << "entry " << i;
}

// Both objects have the same keys, and their values (arrays of numbers, or objects of them, nested
// `depth` times) agree within `tolerance`.
void ExpectSame(const QJsonObject& a, const QJsonObject& b, double tolerance, int depth = 0) {
  ASSERT_EQ(a.keys(), b.keys());
  for (const QString& key : a.keys()) {
    SCOPED_TRACE(key.toStdString());
    if (depth > 0)
      ExpectSame(a[key].toObject(), b[key].toObject(), tolerance, depth - 1);
    else if (a[key].isArray())
      ExpectNear(a[key], b[key], tolerance);
    else
      EXPECT_NEAR(a[key].toDouble(), b[key].toDouble(), tolerance);
  }
}

class BlenderRoundTripTest : public FBXImportFixture {
 protected:
  void SetUp() override {
    // The key operations of the running program.
    CMRSKey::BuildAdaptersList();
    ASSERT_NO_FATAL_FAILURE(FBXImportFixture::SetUp());
    ASSERT_TRUE(_folder.isValid());
    SetFlags(CExportPreferences::DefaultFlags);
  }
  void TearDown() override {
    SetFlags(CExportPreferences::DefaultFlags);
    FBXImportFixture::TearDown();
    CMRSKeyStaticsManager::Release();
  }
  static void SetFlags(uint32_t flags) {
    SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags, flags);
  }
  QString Path(const QString& name) const { return _folder.filePath(name); }
  void MakeCharacter(const QString& path) {
    RunScript(QStringLiteral("make_round_trip_character.py"), {path});
    ASSERT_TRUE(QFileInfo(path).isFile()) << "Blender wrote no " << path.toStdString();
  }
  void Export(const QString& path) {
    Run(CActionExportFBX::ActionInfo,
        CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned long>(0ul),
                   new CParameterDirect<QString>(path)));
    CLogProgressManager::Get()->Flush();
    ASSERT_TRUE(QFileInfo(path).isFile());
  }
  // The imported character's animation, with its joints' names.
  CAnimation* Animation() const {
    CJoint* hips = Named<CJoint>(QStringLiteral("Hips"));
    return hips ? CCharacter::FindCharacter(hips)->GetCurrentAnim() : nullptr;
  }
  // The weight of the controller's channel at `frame` of `animation`, mixed over its layers.
  static float Weight(CBlendshapeController* controller, CAnimation* animation, int frame) {
    std::vector<const CAnimStack*> stacks;
    animation->GetMRSStackList(stacks);
    return CLayerMixFn::ComputeMixedBlendshapeKey(controller, animation, stacks, frame).values[1];
  }

  QTemporaryDir _folder;
};

const char* const kBones[] = {"Hips",      "Spine",     "Spine1",    "Chest",    "Neck",
                              "Head",      "ShoulderL", "UpperArmL", "ForeArmL", "HandL",
                              "ShoulderR", "UpperArmR", "ForeArmR",  "HandR",    "ThighL",
                              "ShinL",     "FootL",     "ThighR",    "ShinR",    "FootR"};

// What one import holds for the comparison of two imports: per bone, its reference local matrix
// and its world matrix at every frame.
struct ImportedMotion {
  std::map<QString, Mat4f> reference;
  std::map<QString, std::vector<Mat4f>> frames;
};

TEST_F(BlenderRoundTripTest, ABlenderCharacterComesBackFromOurExportAsBlenderMadeIt) {
  const QString original = Path(QStringLiteral("character.fbx"));
  ASSERT_NO_FATAL_FAILURE(MakeCharacter(original));
  Import(original, kRate);

  // Our import: the 60 frames keyed, the shape's weight keys on its controller.
  CAnimation* animation = Animation();
  ASSERT_NE(animation, nullptr);
  ASSERT_GE(animation->GetStackList().GetCount(), 1u);
  for (size_t s = 0; s < animation->GetStackList().GetCount(); ++s) {
    const CAnimStack* stack = animation->GetStackList()[s];
    SCOPED_TRACE(stack->GetName().GetName().toStdString());
    ASSERT_GE(stack->GetTimeArraySize(), uint32_t(kFrames));
    for (uint32_t k = 0; k < uint32_t(kFrames); ++k) EXPECT_EQ(stack->Time(k), int32_t(k));
  }
  auto* smile = Named<CBlendshapeController>(QStringLiteral("Smile"));
  ASSERT_NE(smile, nullptr);
  ASSERT_NE(Named<CBlendshapeController>(QStringLiteral("Blink")), nullptr);
  const struct {
    int frame;
    float weight;
  } keyed[] = {{0, 0.f}, {25, 1.f}, {59, 0.25f}};
  for (const auto& k : keyed) EXPECT_NEAR(Weight(smile, animation, k.frame), k.weight, 1e-4f) << k.frame;

  ImportedMotion first;
  auto record = [this](ImportedMotion& motion) {
    CAnimation* current = Animation();
    ASSERT_NE(current, nullptr);
    for (const char* bone : kBones) {
      const QString name = QString::fromLatin1(bone);
      CJoint* joint = Named<CJoint>(name);
      ASSERT_NE(joint, nullptr) << bone;
      motion.reference[name] = joint->GetRefPoseLTK().Compose();
      CAnimCacheManager* cache = CAnimCacheManager::Get(CCharacter::FindCharacter(joint));
      for (int f = 0; f < kFrames; ++f)
        motion.frames[name].push_back(cache->GetOrUpdateCachedMixedGTT(joint, current, f)->matrix);
    }
  };
  ASSERT_NO_FATAL_FAILURE(record(first));

  const QString ours = Path(QStringLiteral("ours.fbx"));
  ASSERT_NO_FATAL_FAILURE(Export(ours));
  // The same animation written with its stored keys instead of one key per frame.
  SetFlags(CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  const QString layered = Path(QStringLiteral("layered.fbx"));
  ASSERT_NO_FATAL_FAILURE(Export(layered));
  SetFlags(CExportPreferences::DefaultFlags);

  // Blender reads our files as it reads its own.
  const std::vector<QJsonObject> read = ReadWithBlender({original, ours, layered});
  ASSERT_EQ(read.size(), 3u);
  const QJsonObject& theirs = read[0];
  const QJsonObject& back = read[1];
  {
    SCOPED_TRACE("layered export");
    const QJsonObject& keys = read[2];
    ExpectSame(theirs[QStringLiteral("bind")].toObject(), keys[QStringLiteral("bind")].toObject(), 1e-4);
    ExpectSame(theirs[QStringLiteral("posed")].toObject(), keys[QStringLiteral("posed")].toObject(),
               1e-3 * kSceneMetres, 1);
    ExpectSame(theirs[QStringLiteral("weights_at")].toObject(), keys[QStringLiteral("weights_at")].toObject(),
               1e-3, 1);
    EXPECT_EQ(keys[QStringLiteral("bone_frames")].toArray(), theirs[QStringLiteral("bone_frames")].toArray());
    EXPECT_EQ(keys[QStringLiteral("shape_frames")].toArray(),
              theirs[QStringLiteral("shape_frames")].toArray());
  }
  EXPECT_EQ(theirs[QStringLiteral("bind")].toObject().size(), 20);
  {
    SCOPED_TRACE("bind matrices");
    ExpectSame(theirs[QStringLiteral("bind")].toObject(), back[QStringLiteral("bind")].toObject(), 1e-4);
  }
  {
    SCOPED_TRACE("posed bones");
    ExpectSame(theirs[QStringLiteral("posed")].toObject(), back[QStringLiteral("posed")].toObject(),
               1e-3 * kSceneMetres, 1);
  }
  {
    SCOPED_TRACE("vertex weights");
    ExpectSame(theirs[QStringLiteral("weights")].toObject(), back[QStringLiteral("weights")].toObject(), 1e-4,
               1);
  }
  {
    SCOPED_TRACE("shape offsets");
    const QJsonObject a = theirs[QStringLiteral("shapes")].toObject();
    const QJsonObject b = back[QStringLiteral("shapes")].toObject();
    ASSERT_EQ(a.keys(), b.keys());
    for (const QString& shape : a.keys()) {
      const QJsonArray x = a[shape].toArray(), y = b[shape].toArray();
      ASSERT_EQ(x.size(), y.size()) << shape.toStdString();
      for (int i = 0; i < x.size(); ++i) ExpectNear(x[i], y[i], 1e-4);
    }
  }
  {
    SCOPED_TRACE("shape weights");
    ExpectSame(theirs[QStringLiteral("weights_at")].toObject(), back[QStringLiteral("weights_at")].toObject(),
               1e-3, 1);
  }
  QJsonArray frames;
  for (int f = 0; f < kFrames; ++f) frames.append(double(f));
  EXPECT_EQ(theirs[QStringLiteral("bone_frames")].toArray(), frames);
  EXPECT_EQ(back[QStringLiteral("bone_frames")].toArray(), frames);
  EXPECT_EQ(back[QStringLiteral("shape_frames")].toArray(), theirs[QStringLiteral("shape_frames")].toArray());

  // Our import of our own file equals our import of Blender's.
  for (int i = 0; i < 8 && Named<CJoint>(QStringLiteral("Hips")); ++i) Undo();
  ASSERT_EQ(Named<CJoint>(QStringLiteral("Hips")), nullptr);
  Import(ours, kRate);
  ImportedMotion second;
  ASSERT_NO_FATAL_FAILURE(record(second));
  // World matrices carry the file's unit scale: each axis is compared relative to its length.
  auto expectSameMatrix = [](const Mat4f& a, const Mat4f& b) {
    for (int c = 0; c < 3; ++c) {
      const float length = std::max(1.f, glm::length(Vec3f(a[c])));
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f * length) << c << r;
    }
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[3][r], b[3][r], 1e-4f * kSceneCentimetres) << r;
  };
  for (const auto& [name, matrix] : first.reference) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_EQ(second.reference.count(name), 1u);
    expectSameMatrix(second.reference[name], matrix);
    ASSERT_EQ(second.frames[name].size(), first.frames[name].size());
    for (size_t f = 0; f < first.frames[name].size(); ++f) {
      SCOPED_TRACE(f);
      expectSameMatrix(second.frames[name][f], first.frames[name][f]);
    }
  }
  smile = Named<CBlendshapeController>(QStringLiteral("Smile"));
  ASSERT_NE(smile, nullptr);
  for (const auto& k : keyed) EXPECT_NEAR(Weight(smile, Animation(), k.frame), k.weight, 1e-4f) << k.frame;
}

}  // namespace
