// The merged reading of animation (EnumAnimationsMergeLayers) through libKestrune, over the
// generated anim_merged.fbx: every stack with layers becomes one animation whose keys are the
// blend of its layers, at the union of the file's key times of each node.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimationRecording.h"

using namespace kestrunetest;

namespace {

// Vertical angle in degrees of a focal length over a film 0.5 inches high.
double VerticalAngle(double focalLength) {
  return 2.0 * std::atan(0.5 * 25.4 / (2.0 * focalLength)) * 180.0 / 3.14159265358979323846;
}

class MergedReading : public testing::Test {
 protected:
  void SetUp() override {
    importer = ImportAndWalk(AnimationFolder() + "anim_merged.fbx", callback);
    ASSERT_NE(nullptr, importer);
    callback.progress.clear();
    callback.statuses.clear();
    callback.log.clear();
    importer->EnumAnimationsMergeLayers();
    ASSERT_EQ(2u, callback.anims.size());
  }
  void TearDown() override { DeleteImporter(); }

  const RecordingAnim& Layered() const { return callback.anims[0]; }
  const void* Node(const char* name) const { return HandleOf(callback, name); }

  AnimRecordingCallback callback;
  FBXImporter* importer = nullptr;
};

TEST_F(MergedReading, AStackWithoutLayersMakesNoAnimationButCountsInTheProgress) {
  EXPECT_EQ((std::vector<std::string>{"CreateAnim Layered", "CreateAnim Other"}), callback.log);
  EXPECT_EQ("Layered", callback.anims[0].name);
  EXPECT_EQ("Other", callback.anims[1].name);
  ASSERT_EQ(3u, callback.progress.size());
  EXPECT_FLOAT_EQ(0.0f, callback.progress[0]);
  EXPECT_FLOAT_EQ(100.0f / 3.0f, callback.progress[1]);
  EXPECT_FLOAT_EQ(100.0f, callback.progress[2]);
  for (const QString& status : callback.statuses) EXPECT_TRUE(status.isEmpty());
}

TEST_F(MergedReading, LayersAreBlendedAtTheUnionOfTheirKeyTimes) {
  // Base 0 -> 10 over 0..1 s, moved half way to 30, plus 5; the muted layer adds nothing, but its
  // key time counts.
  const std::map<double, float> expected{{0.0, 20.0f}, {0.5, 22.5f}, {1.0, 25.0f}, {2.0, 25.0f}};
  const std::map<double, float> keys = Layered().Channel(Node("Blend"), "TX");
  ASSERT_EQ(expected.size(), keys.size());
  for (const auto& [seconds, value] : expected) {
    ASSERT_EQ(1u, keys.count(seconds)) << seconds;
    EXPECT_NEAR(value, keys.at(seconds), 1e-4) << seconds;
  }
  // The other stack is evaluated on its own layers.
  const std::map<double, float> other = callback.anims[1].Channel(Node("Blend"), "TY");
  ASSERT_EQ(1u, other.size());
  EXPECT_NEAR(6.0f, other.at(3.0), 1e-5);
  EXPECT_NEAR(0.0f, callback.anims[1].Channel(Node("Blend"), "TX").at(3.0), 1e-5);
}

TEST_F(MergedReading, KeysOnlyInTheSecondLayerCarryTheFirstLayersContribution) {
  const std::map<double, float> keys = Layered().Channel(Node("SecondOnly"), "TX");
  ASSERT_EQ(1u, keys.size());
  EXPECT_NEAR(20.0f, keys.at(1.5), 1e-4);  // 10 moved half way to 30
}

TEST_F(MergedReading, EveryComponentIsKeyedAtEveryTimeOfTheNode) {
  const void* mixed = Node("Mixed");
  EXPECT_EQ((std::set<double>{0.0, 1.0}), Layered().Times(mixed));
  const float expected[9] = {4, 2, 3, 0, 45, 0, 1, 1, 1};
  for (int c = 0; c < 9; ++c) {
    const std::map<double, float> keys = Layered().Channel(mixed, kTransformOps[c]);
    ASSERT_EQ(2u, keys.size()) << kTransformOps[c];
    for (const auto& [seconds, value] : keys)
      EXPECT_NEAR(expected[c], value, 1e-4) << kTransformOps[c] << seconds;
  }
  // Each time hands out the nine components in order, then the next time.
  std::vector<std::string> ops;
  for (const AnimCall& call : Layered().calls)
    if (call.target == mixed) ops.push_back(call.op);
  ASSERT_EQ(18u, ops.size());
  for (int i = 0; i < 18; ++i) EXPECT_EQ(kTransformOps[i % 9], ops[static_cast<size_t>(i)]);
}

TEST_F(MergedReading, AnUnkeyedNodeGetsNoKey) {
  ASSERT_NE(nullptr, Node("Still"));
  EXPECT_TRUE(Layered().Ops(Node("Still")).empty());
  EXPECT_TRUE(Layered().Ops(Node("Face")).empty());
}

TEST_F(MergedReading, AZeroScaleKeysNoRotation) {
  const void* flat = Node("Flat");
  const float rest[3] = {10, 20, 30};
  for (int c = 0; c < 3; ++c) {
    const std::map<double, float> rotation = Layered().Channel(flat, kTransformOps[3 + c]);
    ASSERT_EQ(2u, rotation.size());
    EXPECT_NEAR(rest[c], rotation.at(0.0), 1e-3);
    EXPECT_EQ(0.0f, rotation.at(1.0));
    EXPECT_NEAR(0.0f, Layered().Channel(flat, kTransformOps[6 + c]).at(1.0), 1e-6);
  }
}

TEST_F(MergedReading, ACameraAndItsTargetShareTheirTimesAndFocalLengthsBecomeVerticalAngles) {
  const Created* camera = callback.Find("Cam");
  ASSERT_NE(nullptr, camera);
  ASSERT_NE(nullptr, camera->target);
  EXPECT_EQ((std::set<double>{0.0, 2.0}), Layered().Times(camera));
  EXPECT_EQ((std::set<double>{0.0, 2.0}), Layered().Times(camera->target));
  EXPECT_EQ(9u, Layered().Ops(camera->target).size());  // transform keys only
  const std::map<double, float> fov = Layered().Channel(camera, "FOV");
  ASSERT_EQ(2u, fov.size());
  EXPECT_NEAR(VerticalAngle(35.0), fov.at(0.0), 1e-3);
  EXPECT_NEAR(VerticalAngle(70.0), fov.at(2.0), 1e-3);
}

TEST_F(MergedReading, AChannelKeyedOnceGivesOneBlendedWeightInPercent) {
  const std::vector<AnimCall> weights = Layered().Calls("Weight");
  ASSERT_EQ(1u, weights.size());
  EXPECT_EQ(0.5, weights[0].seconds);
  EXPECT_NEAR(60.0f, weights[0].value, 1e-4);  // 40 moved half way to 80
  ASSERT_NE(nullptr, weights[0].target);
  EXPECT_TRUE(callback.anims[1].Calls("Weight").empty());
}

TEST_F(MergedReading, NoLayerCallsAndNothingWithoutACollector) {
  for (const RecordingAnim& anim : callback.anims) {
    EXPECT_TRUE(anim.Calls("Opacity").empty());
    EXPECT_TRUE(anim.Calls("Additive").empty());
  }
  AnimRecordingCallback refusing;
  refusing.giveCollectors = false;
  DeleteImporter();
  importer = ImportAndWalk(AnimationFolder() + "anim_merged.fbx", refusing);
  ASSERT_NE(nullptr, importer);
  importer->EnumAnimationsMergeLayers();
  EXPECT_EQ(2, std::count_if(refusing.log.begin(), refusing.log.end(),
                             [](const std::string& op) { return op.rfind("CreateAnim", 0) == 0; }));
}

// anim_many.fbx's 2,000 joints are sampled side by side: the keys still go out a joint at a time,
// in the joints' order, nine per time in time order, each with the joint's own values.
TEST(MergedReadingManyNodes, KeysGoOutOneNodeAfterAnotherAsOneThreadWouldGiveThem) {
  constexpr int kJoints = 2000, kKeys = 50;
  AnimRecordingCallback callback;
  FBXImporter* importer = ImportAndWalk(AnimationFolder() + "anim_many.fbx", callback);
  ASSERT_NE(nullptr, importer);
  importer->EnumAnimationsMergeLayers();
  DeleteImporter();
  ASSERT_EQ(1u, callback.anims.size());
  const std::vector<AnimCall>& calls = callback.anims[0].calls;
  ASSERT_EQ(size_t(kJoints) * kKeys * 9, calls.size());
  const float still[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
  size_t at = 0;
  for (int j = 0; j < kJoints; ++j) {
    const void* joint = HandleOf(callback, ("j" + std::to_string(j)).c_str());
    ASSERT_NE(nullptr, joint);
    double last = -1.0;
    for (int k = 0; k < kKeys; ++k) {
      const double seconds = calls[at].seconds;
      EXPECT_LT(last, seconds) << "joint " << j;
      last = seconds;
      for (int c = 0; c < 9; ++c, ++at) {
        const AnimCall& call = calls[at];
        ASSERT_EQ(joint, call.target) << "joint " << j << " key " << k;
        ASSERT_EQ(kTransformOps[c], call.op);
        EXPECT_EQ(seconds, call.seconds);
        EXPECT_EQ(c == 0 ? float(k) : still[c], call.value) << "joint " << j << " key " << k << " " << call.op;
      }
    }
  }
}

// A reading started from inside another (here from its progress report) is refused: it would
// change the scene under the running one.
FBXImporter* g_running = nullptr;
int g_nestedCalls = 0;

TEST(MergedReadingReentry, AReadingStartedDuringAnotherIsRefused) {
  AnimRecordingCallback callback;
  g_running = ImportAndWalk(AnimationFolder() + "anim_merged.fbx", callback);
  ASSERT_NE(nullptr, g_running);
  g_nestedCalls = 0;
  callback.log.clear();
  callback.onProgress = [](RecordingCallback&) {
    ++g_nestedCalls;
    g_running->EnumAnimationsWithLayers();
    g_running->EnumAnimationsMergeLayers();
  };
  g_running->EnumAnimationsMergeLayers();
  callback.onProgress = nullptr;
  EXPECT_EQ(3, g_nestedCalls) << "only the outer reading reports progress";
  EXPECT_EQ((std::vector<std::string>{"CreateAnim Layered", "CreateAnim Other"}), callback.log);
  EXPECT_TRUE(callback.layered.empty());
  DeleteImporter();
}

}  // namespace
