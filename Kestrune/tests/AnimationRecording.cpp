/*
 * Records what an animation reading hands over, so that tests can query it afterwards. The
 * callback gives out one collector per animation or layer, and the queries filter a collector's
 * flat call list by target and operation. ComposedGlobal turns those keys back into a world
 * matrix, using the same nine-component order as kTransformOps. AnimationFolder supplies the
 * generated input files.
 */
#include "AnimationRecording.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestHome.h"

namespace kestrunetest {

// The order matters: LocalMatrix reads its nine values by the same positions, translation 0-2,
// rotation 3-5, scaling 6-8.
const char* const kTransformOps[9] = {"TX", "TY", "TZ", "RX", "RY", "RZ", "SX", "SY", "SZ"};

// A time keyed twice keeps only its last value, so duplicates show in calls but not here.
std::map<double, float> RecordingAnim::Channel(const void* target, const std::string& op) const {
  std::map<double, float> keys;
  for (const AnimCall& call : calls)
    if (call.target == target && call.op == op) keys[call.seconds] = call.value;
  return keys;
}

std::set<std::string> RecordingAnim::Ops(const void* target) const {
  std::set<std::string> ops;
  for (const AnimCall& call : calls)
    if (call.target == target) ops.insert(call.op);
  return ops;
}

// A null target means the times of all targets; calls that have no target themselves are left out
// either way.
std::set<double> RecordingAnim::Times(const void* target) const {
  std::set<double> times;
  for (const AnimCall& call : calls)
    if (call.target && (!target || call.target == target)) times.insert(call.seconds);
  return times;
}

std::vector<AnimCall> RecordingAnim::Calls(const std::string& op) const {
  std::vector<AnimCall> found;
  for (const AnimCall& call : calls)
    if (call.op == op) found.push_back(call);
  return found;
}

// The request is logged before the refusal, so a test can count animations even when no collector
// is given.
AnimImport* AnimRecordingCallback::CreateAnim(const QString& name) {
  log.push_back("CreateAnim " + name.toStdString());
  if (!giveCollectors) return nullptr;
  anims.emplace_back();
  anims.back().name = name.toStdString();
  return &anims.back();
}

int AnimRecordingCallback::CreateLayeredAnim(const QString& name, int& animation) {
  log.push_back("CreateLayeredAnim " + name.toStdString());
  if (animation != 0) ++unexpectedCalls;
  layered.emplace_back();
  layered.back().name = name.toStdString();
  // Handles are the index plus one: the first animation gets 1, and AddLayerToAnim subtracts it
  // again.
  animation = static_cast<int>(layered.size());
  return animation;
}

AnimImport* AnimRecordingCallback::AddLayerToAnim(int animation, const QString& name) {
  log.push_back("AddLayerToAnim " + name.toStdString());
  if (animation < 1 || animation > static_cast<int>(layered.size())) {
    ++unexpectedCalls;
    return nullptr;
  }
  if (!giveCollectors) return nullptr;
  std::deque<RecordingAnim>& layers = layered[static_cast<size_t>(animation - 1)].layers;
  layers.emplace_back();
  layers.back().name = name.toStdString();
  // Growing a deque at its end leaves its elements in place, so collectors returned for earlier
  // layers stay valid.
  return &layers.back();
}

Matrix Matrix::operator*(const Matrix& o) const {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = 0.0;
      for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    }
  return r;
}

namespace {
Matrix Rotation(int axis, double degrees) {
  Matrix r;
  const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  // The two axes that turn, in cyclic order: axis 2 gives i = 0, j = 1, axis 1 gives i = 2, j = 0.
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = c, r.m[i][j] = -s, r.m[j][i] = s, r.m[j][j] = c;
  return r;
}
}  // namespace

Matrix LocalMatrix(const float v[9]) {
  Matrix t, s;
  for (int i = 0; i < 3; ++i) t.m[i][3] = v[i], s.m[i][i] = v[6 + i];
  // With column vectors the rightmost factor acts first: scaling, then X, Y, Z rotation, then
  // translation.
  return t * Rotation(2, v[5]) * Rotation(1, v[4]) * Rotation(0, v[3]) * s;
}

Matrix ComposedGlobal(const RecordingAnim& anim, const Created* node, double seconds) {
  Matrix global;
  for (const Created* c = node; c; c = c->parent) {
    // Rest values stand in for components without a key within a microsecond of the time; nothing
    // is interpolated.
    float v[9] = {c->t.x, c->t.y, c->t.z, c->r.x, c->r.y, c->r.z, c->s.x, c->s.y, c->s.z};
    for (int k = 0; k < 9; ++k)
      for (const auto& [t, value] : anim.Channel(c, kTransformOps[k]))
        if (std::abs(t - seconds) < 1e-6) v[k] = value;
    global = LocalMatrix(v) * global;
  }
  return global;
}

std::string AnimationFolder() {
  // The generator runs once per process; later calls reuse the folder, even after a failed run.
  static std::string folder;
  if (folder.empty()) {
    const QString path = pomtest::MakeTempFolder("animations");
    QProcess generator;
    generator.start(KESTRUNE_ANIMGEN, {path});
    const bool ran = generator.waitForFinished(-1);
    EXPECT_TRUE(ran && generator.exitCode() == 0) << generator.readAllStandardError().toStdString();
    folder = path.toStdString();
    if (folder.back() != '/') folder += '/';
  }
  return folder;
}

const void* HandleOf(const RecordingCallback& callback, const char* name) {
  return callback.Find(QString::fromUtf8(name));
}

}  // namespace kestrunetest
