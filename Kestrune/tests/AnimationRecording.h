#pragma once

// A key collector that records every call it gets, and an importer callback that hands one out
// for each animation and each layer, for the tests of the animation readers.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RecordingCallback.h"

namespace kestrunetest {

// One call to a collector. `op` is "TX" … "SZ" for the nine transform keys, "FOV", "Weight",
// "Opacity" or "Additive".
struct AnimCall {
  std::string op;
  void* target = nullptr;
  double seconds = 0.0;
  float value = 0.0f;
};

class RecordingAnim final : public AnimImport {
 public:
  void AddTransKeyX(void* node, double seconds, float value) override { Add("TX", node, seconds, value); }
  void AddTransKeyY(void* node, double seconds, float value) override { Add("TY", node, seconds, value); }
  void AddTransKeyZ(void* node, double seconds, float value) override { Add("TZ", node, seconds, value); }
  void AddRotationKeyX(void* node, double seconds, float value) override { Add("RX", node, seconds, value); }
  void AddRotationKeyY(void* node, double seconds, float value) override { Add("RY", node, seconds, value); }
  void AddRotationKeyZ(void* node, double seconds, float value) override { Add("RZ", node, seconds, value); }
  void AddScaleKeyX(void* node, double seconds, float value) override { Add("SX", node, seconds, value); }
  void AddScaleKeyY(void* node, double seconds, float value) override { Add("SY", node, seconds, value); }
  void AddScaleKeyZ(void* node, double seconds, float value) override { Add("SZ", node, seconds, value); }
  void AddShapeWeightKey(void* controller, double seconds, float weight) override {
    Add("Weight", controller, seconds, weight);
  }
  void AddFOVKey(void* camera, double seconds, float angle) override { Add("FOV", camera, seconds, angle); }
  void SetOpacity(float opacity) override { Add("Opacity", nullptr, 0.0, opacity); }
  void SetAdditive() override { Add("Additive", nullptr, 0.0, 0.0f); }

  // The keys of one channel of one target, by time.
  std::map<double, float> Channel(const void* target, const std::string& op) const;
  // The operations that `target` received.
  std::set<std::string> Ops(const void* target) const;
  // Every key time of `target`, or of every target when it is null.
  std::set<double> Times(const void* target = nullptr) const;
  // The calls of operation `op`.
  std::vector<AnimCall> Calls(const std::string& op) const;

  std::string name;
  std::vector<AnimCall> calls;

 private:
  void Add(const char* op, void* target, double seconds, float value) {
    calls.push_back({op, target, seconds, value});
  }
};

// The first nine operations, in the order the readers hand out a node's keys.
extern const char* const kTransformOps[9];

class AnimRecordingCallback : public RecordingCallback {
 public:
  AnimImport* CreateAnim(const QString& name) override;
  int CreateLayeredAnim(const QString& name, int& animation) override;
  AnimImport* AddLayerToAnim(int animation, const QString& name) override;
  // The channel itself stands for the application's blendshape controller.
  void* GetBlendshapeController(void* channel) override { return channel; }

  // The merged reading's animations, in creation order.
  std::deque<RecordingAnim> anims;
  // The layered reading's animations, each with its layers.
  struct Layered {
    std::string name;
    std::deque<RecordingAnim> layers;
  };
  std::deque<Layered> layered;
  // When false, CreateAnim and AddLayerToAnim return null.
  bool giveCollectors = true;
};

// A 4 x 4 matrix, row-major, acting on column vectors.
struct Matrix {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Matrix operator*(const Matrix& o) const;
};

// translation * Rz * Ry * Rx * scaling from the nine components (angles in degrees), the
// application's local transform.
Matrix LocalMatrix(const float components[9]);

// The global matrix of `node` at `seconds`, composed up the created parents from the keys of
// `anim` at that time, or from the walk's values for a component without a key there.
Matrix ComposedGlobal(const RecordingAnim& anim, const Created* node, double seconds);

// The folder of the generated animation files (written once per process by kestrune_animgen),
// ending in "/".
std::string AnimationFolder();

// The created object of that name's handle, or null.
const void* HandleOf(const RecordingCallback& callback, const char* name);

}  // namespace kestrunetest
