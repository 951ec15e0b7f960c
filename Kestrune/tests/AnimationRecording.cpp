#include "AnimationRecording.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"

namespace kestrunetest {

const char* const kTransformOps[9] = {"TX", "TY", "TZ", "RX", "RY", "RZ", "SX", "SY", "SZ"};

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
  return &layers.back();
}

std::string AnimationFolder() {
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
