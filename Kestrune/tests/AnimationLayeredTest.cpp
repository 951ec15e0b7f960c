// The layered reading of animation (EnumAnimationsWithLayers) through libKestrune, over the
// generated anim_layered.fbx: pivots are baked, then each layer hands over the raw values of its
// curves with its opacity and blend mode.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "AnimationRecording.h"

using namespace kestrunetest;

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

class LayeredReading : public testing::Test {
 protected:
  void SetUp() override {
    importer = ImportAndWalk(AnimationFolder() + "anim_layered.fbx", callback);
    ASSERT_NE(nullptr, importer);
    callback.progress.clear();
    callback.statuses.clear();
    callback.log.clear();
    importer->EnumAnimationsWithLayers();
    ASSERT_EQ(1u, callback.layered.size());
  }
  void TearDown() override { DeleteImporter(); }

  const RecordingAnim& Layer(const std::string& name) const {
    for (const RecordingAnim& layer : callback.layered[0].layers)
      if (layer.name == name) return layer;
    ADD_FAILURE() << "no layer " << name;
    static const RecordingAnim none;
    return none;
  }
  const void* Node(const char* name) const { return HandleOf(callback, name); }

  AnimRecordingCallback callback;
  FBXImporter* importer = nullptr;
};

TEST_F(LayeredReading, LayersComeWithTheirOpacityAndModeAndTheReferencePoseLayerIsSkipped) {
  EXPECT_EQ((std::vector<std::string>{"CreateLayeredAnim Take", "AddLayerToAnim Base", "AddLayerToAnim Half",
                                      "AddLayerToAnim Add", "AddLayerToAnim Muted",
                                      "AddLayerToAnim pomelia ref pose"}),
            callback.log);
  EXPECT_EQ(0, callback.unexpectedCalls);
  // Opacity is the weight over 100; a muted layer counts for nothing.
  const struct {
    const char* layer;
    float opacity;
    bool additive;
  } expected[] = {{"Base", 1.0f, false},
                  {"Half", 0.5f, false},
                  {"Add", 1.0f, true},
                  {"Muted", 0.0f, false},
                  {"pomelia ref pose", 1.0f, false}};
  for (const auto& row : expected) {
    SCOPED_TRACE(row.layer);
    const RecordingAnim& layer = Layer(row.layer);
    ASSERT_FALSE(layer.calls.empty());
    EXPECT_EQ("Opacity", layer.calls[0].op);
    EXPECT_FLOAT_EQ(row.opacity, layer.calls[0].value);
    EXPECT_EQ(row.additive ? 1u : 0u, layer.Calls("Additive").size());
  }
  // The lower-case layer is read with its own key; the skipped layer's value is nowhere.
  EXPECT_FLOAT_EQ(200.0f, Layer("pomelia ref pose").Channel(Node("Slide"), "TZ").at(0.0));
  for (const RecordingAnim& layer : callback.layered[0].layers)
    for (const AnimCall& call : layer.calls) EXPECT_NE(100.0f, call.value) << layer.name << " " << call.op;
  // A stack without layers makes no animation but counts in the progress.
  ASSERT_EQ(3u, callback.progress.size());
  EXPECT_FLOAT_EQ(0.0f, callback.progress[0]);
  EXPECT_FLOAT_EQ(50.0f, callback.progress[1]);
  EXPECT_FLOAT_EQ(100.0f, callback.progress[2]);
}

TEST_F(LayeredReading, EachExistingChannelIsKeyedAtEveryTimeOfItsLayer) {
  const RecordingAnim& base = Layer("Base");
  const std::set<double> times = base.Times();
  for (double t : {0.0, 0.5, 1.0, 2.0}) EXPECT_EQ(1u, times.count(t)) << t;
  // Slide has a curve on translation X only: keys there at every time of the layer, and no other.
  const void* slide = Node("Slide");
  EXPECT_EQ((std::set<std::string>{"TX"}), base.Ops(slide));
  const std::map<double, float> tx = base.Channel(slide, "TX");
  EXPECT_EQ(times.size(), tx.size());
  EXPECT_NEAR(5.0f, tx.at(0.5), 1e-5);
  EXPECT_NEAR(10.0f, tx.at(2.0), 1e-5);
  // In the half layer, Turn's two curves at that layer's times; Slide has nothing there.
  const RecordingAnim& half = Layer("Half");
  EXPECT_EQ((std::set<double>{0.25, 0.75}), half.Times());
  EXPECT_EQ((std::set<std::string>{"RY", "SZ"}), half.Ops(Node("Turn")));
  EXPECT_TRUE(half.Ops(slide).empty());
  EXPECT_NEAR(-10.0f, half.Channel(Node("Turn"), "RY").at(0.25), 1e-4);
  EXPECT_NEAR(2.0f, half.Channel(Node("Turn"), "SZ").at(0.25), 1e-5);
}

TEST_F(LayeredReading, FieldOfViewButNoWeightKeys) {
  const RecordingAnim& base = Layer("Base");
  const std::map<double, float> fov = base.Channel(Node("Cam"), "FOV");
  EXPECT_EQ(base.Times().size(), fov.size());
  EXPECT_NEAR(2.0 * std::atan(12.7 / 70.0) / kDegrees, fov.at(0.0), 1e-3);
  EXPECT_NEAR(2.0 * std::atan(12.7 / 140.0) / kDegrees, fov.at(2.0), 1e-3);
  for (const RecordingAnim& layer : callback.layered[0].layers) EXPECT_TRUE(layer.Calls("Weight").empty());
}

// Pivoted turns about Z by 90 t degrees about the pivot (10, 0, 0): its matrix is
// T(p) Rz T(-p), which the baked keys must give as translation · rotation · scaling.
void ExpectPivotMotion(const RecordingAnim& anim, const Created* pivoted, double sceneSize) {
  const std::set<double> times = anim.Times(pivoted);
  ASSERT_GE(times.size(), 3u);
  auto value = [&](const char* op, double t, float rest) {
    const std::map<double, float> keys = anim.Channel(pivoted, op);
    const auto found = keys.find(t);
    return found == keys.end() ? rest : found->second;
  };
  for (double t : times) {
    SCOPED_TRACE(t);
    const double a = 90.0 * std::min(1.0, std::max(0.0, t)) * kDegrees;
    EXPECT_NEAR(10.0 - 10.0 * std::cos(a), value("TX", t, pivoted->t.x), 1e-4 * sceneSize);
    EXPECT_NEAR(-10.0 * std::sin(a), value("TY", t, pivoted->t.y), 1e-4 * sceneSize);
    EXPECT_NEAR(0.0, value("TZ", t, pivoted->t.z), 1e-4 * sceneSize);
    EXPECT_NEAR(0.0, value("RX", t, pivoted->r.x), 1e-3);
    EXPECT_NEAR(0.0, value("RY", t, pivoted->r.y), 1e-3);
    EXPECT_NEAR(a / kDegrees, value("RZ", t, pivoted->r.z), 1e-3);
    EXPECT_NEAR(1.0, value("SX", t, pivoted->s.x), 1e-5);
  }
}

TEST_F(LayeredReading, PivotsAreBakedIntoTheKeys) {
  const Created* pivoted = callback.Find("Pivoted");
  ASSERT_NE(nullptr, pivoted);
  const RecordingAnim& base = Layer("Base");
  EXPECT_EQ(1u, base.Ops(pivoted).count("TX"));
  ExpectPivotMotion(base, pivoted, 20.0);
}

// A child with pivots, a pre-rotation and the ZYX order under the pivoted node: the globals
// composed from the baked keys are the unbaked scene's.
TEST_F(LayeredReading, GlobalsComposedFromBakedKeysEqualTheUnbakedScenes) {
  std::ifstream file(AnimationFolder() + "anim_layered_globals.txt");
  ASSERT_TRUE(file.good());
  const double sceneSize = 20.0;
  int compared = 0;
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string name;
    double seconds = 0.0, fbx[4][4];
    fields >> name >> seconds;
    for (auto& row : fbx)
      for (double& value : row) fields >> value;
    SCOPED_TRACE(line);
    const Created* node = callback.Find(QString::fromStdString(name));
    ASSERT_NE(nullptr, node);
    const Matrix global = ComposedGlobal(Layer("Base"), node, seconds);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(fbx[c][r], global.m[r][c], 1e-4) << r << "," << c;
      EXPECT_NEAR(fbx[3][r], global.m[r][3], 1e-4 * sceneSize) << r;
    }
    ++compared;
  }
  EXPECT_EQ(6, compared);
  // The child's rotation channels were re-expressed in the application's order: all three vary.
  for (const char* op : {"RX", "RY", "RZ"})
    EXPECT_GT(Layer("Base").Channel(callback.Find("PivotChild"), op).size(), 3u) << op;
}

TEST_F(LayeredReading, TheMergedReadingAfterwardsReadsBakedData) {
  importer->EnumAnimationsMergeLayers();
  ASSERT_EQ(1u, callback.anims.size());
  const Created* pivoted = callback.Find("Pivoted");
  // The baked curves carry samples between the original keys.
  EXPECT_GT(callback.anims[0].Times(pivoted).size(), 3u);
  ExpectPivotMotion(callback.anims[0], pivoted, 20.0);
}

}  // namespace
