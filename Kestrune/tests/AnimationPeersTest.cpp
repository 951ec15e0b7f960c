// The merged reading against the peers: assimp's animated test models (the nodes that assimp
// animates are keyed at the union of assimp's key times for them) and the Blender script's
// animated character (world matrices composed from the merged keys equal Blender's).
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <assimp/Importer.hpp>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "AnimationRecording.h"

using namespace kestrunetest;

namespace {

// The node that an assimp channel animates: helper nodes ("Name_$AssimpFbx$_Rotation") stand
// for their node.
std::string AnimatedNode(const aiString& channel) {
  const std::string name = channel.C_Str();
  const size_t helper = name.find("_$AssimpFbx$");
  return helper == std::string::npos ? name : name.substr(0, helper);
}

class AssimpAnimation : public testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { DeleteImporter(); }
};

TEST_P(AssimpAnimation, AnimatedNodesAreKeyedAtTheUnionOfAssimpsKeyTimes) {
  const std::string path = "/usr/share/assimp/models/FBX/" + GetParam();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)))
      << path << " is missing: install the Debian package \"assimp-testmodels\"";
  Assimp::Importer assimp;
  const aiScene* scene = assimp.ReadFile(path, 0);
  ASSERT_NE(nullptr, scene) << assimp.GetErrorString();
  ASSERT_GT(scene->mNumAnimations, 0u);

  AnimRecordingCallback callback;
  FBXImporter* importer = ImportAndWalk(path, callback);
  ASSERT_NE(nullptr, importer);
  importer->EnumAnimationsMergeLayers();
  ASSERT_EQ(scene->mNumAnimations, callback.anims.size());

  for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
    const aiAnimation* animation = scene->mAnimations[a];
    const RecordingAnim& anim = callback.anims[a];
    SCOPED_TRACE(anim.name);
    EXPECT_NE(std::string::npos, std::string(animation->mName.C_Str()).find(anim.name));
    const double ticks = animation->mTicksPerSecond > 0.0 ? animation->mTicksPerSecond : 1.0;
    std::map<std::string, std::set<long long>> expected;  // node -> times in microseconds
    auto add = [&](std::set<long long>& times, double tick) {
      times.insert(std::llround(tick / ticks * 1e6));
    };
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      const aiNodeAnim* channel = animation->mChannels[c];
      std::set<long long>& times = expected[AnimatedNode(channel->mNodeName)];
      for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) add(times, channel->mPositionKeys[k].mTime);
      for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) add(times, channel->mRotationKeys[k].mTime);
      for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) add(times, channel->mScalingKeys[k].mTime);
    }
    ASSERT_FALSE(expected.empty());
    for (const auto& [node, times] : expected) {
      SCOPED_TRACE(node);
      const Created* created = callback.Find(QString::fromStdString(node));
      ASSERT_NE(nullptr, created);
      std::set<long long> keyed;
      for (double seconds : anim.Times(created)) keyed.insert(std::llround(seconds * 1e6));
      EXPECT_EQ(times, keyed);
      EXPECT_EQ(9u, anim.Ops(created).size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TestModels, AssimpAnimation,
                         testing::Values("animation_with_skeleton.fbx", "huesitos.fbx"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.find('.'));
                         });

// Blender's world matrices in Z-up metres as this library's: Y up, centimetres.
QJsonObject ExpectedBlenderValues() {
  QFile file(QString::fromStdString(DataFolder() + "animated.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object();
}

void CheckBlenderAnimation(const std::string& path, const QJsonObject& expected) {
  AnimRecordingCallback callback;
  FBXImporter* importer = ImportAndWalk(path, callback);
  ASSERT_NE(nullptr, importer);
  importer->EnumAnimationsMergeLayers();
  const QJsonObject matrices = expected["matrices"].toObject();
  ASSERT_EQ(static_cast<size_t>(matrices.size()), callback.anims.size());
  const double fps = expected["fps"].toDouble();
  const double sceneSize = 200.0;  // centimetres
  int compared = 0;
  for (const RecordingAnim& anim : callback.anims) {
    // Blender names each stack after its object and action: "Rig|Walk".
    const QString action = QString::fromStdString(anim.name).section('|', -1);
    SCOPED_TRACE(anim.name);
    ASSERT_TRUE(matrices.contains(action));
    const QJsonObject frames = matrices[action].toObject();
    // Blender starts each action's stack at time 0.
    const double start = expected["actionStart"].toDouble();
    for (const QString& frame : frames.keys()) {
      const double seconds = (frame.toDouble() - start) / fps;
      const QJsonObject bones = frames[frame].toObject();
      for (const QString& bone : bones.keys()) {
        SCOPED_TRACE(frame.toStdString() + " " + bone.toStdString());
        const Created* node = callback.Find(bone);
        ASSERT_NE(nullptr, node);
        ASSERT_EQ(1u, anim.Times(node).count(seconds)) << "no key at " << seconds;
        const Matrix global = ComposedGlobal(anim, node, seconds);
        const QJsonArray b = bones[bone].toArray();
        // Blender's world (x, y, z) is this library's (x, z, -y), in centimetres; a bone's own axes
        // and units are the file's, so only the rows turn and the whole matrix grows by 100.
        const int axis[3] = {0, 2, 1};
        const double sign[3] = {1, 1, -1};
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(sign[i] * b[axis[i] * 4 + j].toDouble(), global.m[i][j] / 100.0, 1e-3)
                << i << "," << j;
          EXPECT_NEAR(100.0 * sign[i] * b[axis[i] * 4 + 3].toDouble(), global.m[i][3], 1e-3 * sceneSize) << i;
        }
        ++compared;
      }
    }
  }
  EXPECT_EQ(2 * 5 * 4, compared);
  DeleteImporter();
}

TEST(BlenderAnimation, CommittedFileGivesTheScriptsWorldMatrices) {
  CheckBlenderAnimation(DataFolder() + "animated.fbx", ExpectedBlenderValues());
}

// The script run again in Blender prints the committed values, and its fresh file reads the same.
// Blender is a declared test dependency; its absence is a failure, never a skip.
TEST(BlenderAnimation, ScriptRunInBlenderReproducesTheCommittedValues) {
  const std::string folder = ScratchFolder("blender-animated");
  const QJsonObject printed = RunBlenderScript("make_animated_files.py", folder);
  ASSERT_FALSE(printed.isEmpty());
  EXPECT_EQ(ExpectedBlenderValues(), printed);
  CheckBlenderAnimation(folder + "animated.fbx", printed);
}

}  // namespace
