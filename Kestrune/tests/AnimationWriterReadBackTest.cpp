// Keys written by the library's exporter (from mock application tables) read back layer by layer
// through the library's importer: the same layers with their opacity and additive mode, and the
// same values at the written times, rotations as the writer unwrapped them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "AnimationRecording.h"
#include "export/MockScene.h"
#include "export/TestCharacter.h"

using namespace kestrunetest;

namespace {

// Checks the exporter and the importer against each other in one test. Three mock layers of keys
// go out to a scratch FBX file, and the same keys are flattened into one WrittenKey per component.
// The file then comes back through the layered reader into recording collectors. The flat list
// serves twice as the expectation: first for the set of key times in a layer, then for the single
// values.
exporttest::MockKey Key(float time, float x, float y, float z) {
  const unsigned int linear = 1;
  return exporttest::MockKey{time, {x, y, z}, {linear, linear, linear}, {0, 0, 0}, {0, 0, 0}};
}

// One written key of one channel: which layer, node and operation, at what time, what value.
struct WrittenKey {
  std::string layer, node, op;
  double seconds;
  float value;
};

TEST(AnimationWriterReadBack, KeysWrittenByTheLibraryReadBackLayerByLayer) {
  exporttest::MockScene scene;
  exporttest::TestCharacter character(scene);
  exporttest::MockAnimation* walk = scene.AddAnimation();
  walk->joints = {character.hero, character.hips, character.spine};
  const struct {
    const char* name;
    float weight;
    bool additive;
  } layers[] = {{"Base", 100.0f, false}, {"Half", 50.0f, false}, {"Add", 100.0f, true}};
  // The order here is the order expected back: the checks below pair layers[l] with the l-th layer
  // read.
  for (const auto& l : layers) {
    walk->layers.push_back(std::make_unique<exporttest::MockLayer>());
    walk->layers.back()->name = l.name;
    walk->layers.back()->weight = l.weight;
    walk->layers.back()->additive = l.additive;
  }
  exporttest::MockLayer& base = *walk->layers[0];
  exporttest::MockLayer& half = *walk->layers[1];
  exporttest::MockLayer& add = *walk->layers[2];
  base.translate[1] = {Key(0.0f, 0, 90, 0), Key(0.5f, 2, 95, -1), Key(1.0f, 4, 90, 0)};
  // -170 after 170 is written as 190, the nearer equivalent.
  base.rotate[2] = {Key(0.0f, 170, 0, 10), Key(1.0f, -170, 20, 10)};
  base.scale[2] = {Key(0.5f, 1, 2, 1)};
  half.rotate[1] = {Key(0.25f, 10, 20, 30), Key(0.75f, -10, 0, 30)};
  add.translate[1] = {Key(0.5f, 0, 3, 0)};

  const std::string path = ScratchFolder("writer-readback") + "walk.fbx";
  ASSERT_TRUE(scene.Export(path));

  // The map key is an index into walk->joints, and a key becomes three entries, one per component.
  // So base.scale[2] at 0.5 s gives SX 1, SY 2 and SZ 1 for the third joint.
  std::vector<WrittenKey> written;
  const char* kinds[3][3] = {{"TX", "TY", "TZ"}, {"RX", "RY", "RZ"}, {"SX", "SY", "SZ"}};
  for (const auto& layer : walk->layers) {
    const std::map<unsigned int, std::vector<exporttest::MockKey>>* byKind[3] = {
        &layer->translate, &layer->rotate, &layer->scale};
    for (int kind = 0; kind < 3; ++kind)
      for (const auto& [joint, keys] : *byKind[kind])
        for (const exporttest::MockKey& key : keys)
          for (int c = 0; c < 3; ++c)
            written.push_back(
                {layer->name, walk->joints[joint]->name, kinds[kind][c], key.time, key.values[c]});
  }
  // The list still holds the -170 that was put in. The writer goes up by 20 to 190 instead of back
  // by 340, so this one expectation is replaced; otherwise the value check would be 360 off.
  for (WrittenKey& key : written)
    if (key.node == "Spine" && key.op == "RX" && key.seconds == 1.0) key.value = 190.0f;

  AnimRecordingCallback callback;
  FBXImporter* importer = ImportAndWalk(path, callback);
  ASSERT_NE(nullptr, importer);
  importer->EnumAnimationsWithLayers();
  ASSERT_EQ(1u, callback.layered.size());
  EXPECT_EQ("Take 1", callback.layered[0].name);
  ASSERT_EQ(3u, callback.layered[0].layers.size());
  for (size_t l = 0; l < 3; ++l) {
    const RecordingAnim& read = callback.layered[0].layers[l];
    SCOPED_TRACE(read.name);
    EXPECT_EQ(layers[l].name, read.name);
    ASSERT_FALSE(read.Calls("Opacity").empty());
    EXPECT_FLOAT_EQ(layers[l].weight / 100.0f, read.Calls("Opacity")[0].value);
    EXPECT_EQ(layers[l].additive ? 1u : 0u, read.Calls("Additive").size());
    // Times are compared exactly, with no tolerance. The keys sit on quarter seconds, which float
    // and double both hold exactly; a time such as 0.1 could differ after conversion.
    std::set<double> times;
    for (const WrittenKey& key : written)
      if (key.layer == read.name) times.insert(key.seconds);
    EXPECT_EQ(times, read.Times());
  }
  int checked = 0;
  for (const WrittenKey& key : written) {
    SCOPED_TRACE(key.layer + " " + key.node + " " + key.op + " " + std::to_string(key.seconds));
    const RecordingAnim* layer = nullptr;
    for (const RecordingAnim& read : callback.layered[0].layers)
      if (read.name == key.layer) layer = &read;
    ASSERT_NE(nullptr, layer);
    const std::map<double, float> keys = layer->Channel(HandleOf(callback, key.node.c_str()), key.op);
    ASSERT_EQ(1u, keys.count(key.seconds));
    EXPECT_NEAR(key.value, keys.at(key.seconds), 1e-4);
    ++checked;
  }
  // Base gives 18 values (3 + 2 + 1 keys of three components), Half 6 and Add 3. Change the number
  // together with the keys above.
  EXPECT_EQ(27, checked);
  DeleteImporter();
}

}  // namespace
