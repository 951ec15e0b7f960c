// The curve editor's cache against an independent evaluation: numpy in float32 (Debian's
// python3-numpy, run by Debian's own python3) computes the spline tangents of a translation curve
// from its keys and one cubic Hermite value per frame; the cached samples and tangents agree with it
// to 1e-5.

#include "animation/TangentInfo.h"
#include "animeditors/Curveboard.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

using namespace stackcommandstest;

namespace {

const std::string kScript = POM_SOURCE_DIR "/animeditors/tests/data/curve_hermite.py";

class CurveboardHermitePeer : public StackCommandsFixture {
 protected:
  // The dialog manager lets go of the root before the host that provides it is destroyed; in the
  // other order it would keep a dangling pointer while the base fixture tears down.
  void TearDown() override {
    if (CDialogManager* dialogs = CDialogManager::GetOrNot()) dialogs->SetRoot(nullptr);
    _host.reset();
    StackCommandsFixture::TearDown();
  }
  std::unique_ptr<CControlHost> _host;
};

// Writes one vector as one line of space-separated text. Nine significant digits are enough for a
// float32 to come back bit for bit, so the text adds no error to the comparison.
template <class T>
std::string Line(const std::vector<T>& values) {
  std::ostringstream out;
  out.precision(9);
  for (const T& v : values) out << v << ' ';
  out << '\n';
  return out.str();
}

TEST_F(CurveboardHermitePeer, TheCachedCurveIsTheHermiteCurveOfItsKeys) {
  const std::vector<int32_t> times = {0, 7, 19, 30};
  const std::vector<float> values = {0.f, 2.f, -1.5f, 4.f};
  CAnimStack* stack = Layer({0, 7, 19, 30, 40}, {_hip});
  CAnimTrackMRS* track = TrackIn(stack, _hip);
  // The closing entry at 40 has no value in `values`, so the bound check keeps the lookup within
  // the four real keys.
  for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
    track->SetTangentsInfos(int(k), CTangentInfo::Spline, true);
    if (k < values.size()) track->SetValue(k, 0x1, values[k]);
  }
  Finalize("Keys");
  MakeCurrentLayer(stack);
  SetMemberValue(_scene, CScene::__CurveboardForeground, true);
  Finalize("Shown");
  SelectObjects({_hip});
  _host = std::make_unique<CControlHost>();
  CDialogManager::Get()->SetRoot(_host->GetRoot());
  auto* board = new CCurveboard(_host->GetRoot());
  board->ResizeWindow(800, 600);
  // The refresh builds the cache, so the layer, the shown editor and the selection must be in
  // place before it.
  board->RecCallMessageMethod(&CRenderControl::OnRefresh);
  ASSERT_EQ(board->GetCache().size(), 1u);
  const CCurveboard::CurveCache& cache = board->GetCache()[0];
  // Samples are interleaved by channel: translation X of frame s lies at s * channelCount + slot.
  // With nine channels and slot 0, frame 7 is at index 63.
  const int slot = cache.SlotOf(0);
  ASSERT_GE(slot, 0);
  std::vector<float> samples, in, out;
  for (size_t s = 0; s < cache.GetSampleCount(); ++s)
    samples.push_back(cache.values[s * cache.channelCount + size_t(slot)]);
  // Tangents are interleaved the same way, but with one row per key instead of one per frame.
  for (size_t k = 0; k * cache.channelCount < cache.inTangents.size(); ++k) {
    in.push_back(cache.inTangents[k * cache.channelCount + size_t(slot)]);
    out.push_back(cache.outTangents[k * cache.channelCount + size_t(slot)]);
  }
  // Frames 0 to 30 inclusive make 31 samples; the closing time 40 adds none.
  ASSERT_EQ(samples.size(), 31u);

  QTemporaryFile input;
  ASSERT_TRUE(input.open());
  const std::string text = Line(times) + Line(values) + Line(samples) + Line(in) + Line(out);
  input.write(text.data(), qint64(text.size()));
  // The script runs in another process and sees just what has left this one's write buffer.
  input.flush();
  const std::string command =
      "/usr/bin/python3 '" + kScript + "' < '" + input.fileName().toStdString() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  // The pipe is read to its end before pclose, so a long output can't block the script on a full
  // pipe.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_EQ(status, 0)
      << "/usr/bin/python3 with numpy is needed (Debian packages python3 and python3-numpy):\n"
      << output;
  std::istringstream result(output);
  double sampleError = 1.0, tangentError = 1.0;
  // The two errors must be the first words of the output. Since stderr is merged into it, a Python
  // message printed before them makes this read fail and is then shown.
  ASSERT_TRUE(result >> sampleError >> tangentError) << output;
  EXPECT_LT(sampleError, 1e-5) << output;
  EXPECT_LT(tangentError, 1e-5) << output;
}

}  // namespace
