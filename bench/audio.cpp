// Audio hot paths: decoding a three-minute MP3 into the stored format (against ffmpeg decoding the
// same file to 16-bit PCM, the reference), and the waveform of ten minutes of sound (against a plain
// minimum/maximum loop over the same samples). A repaint of a scene of 10,000 objects and no sound
// (run under xvfb-run), against the same repaint with the audio pass taken out of the frame's
// preparation: what the pass costs a program that plays nothing.

#include "app/workspace/WorkspaceManager.h"
#include "audio/AudioDecode.h"
#include "bench/support/BenchGLHost.h"
#include "objectmodel/FileObject.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "ui/core/GLHostHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A three-minute stereo MP3 made once by sox (libsox-fmt-mp3).
const QString& Mp3() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("three-minutes.mp3"));
    QProcess::execute(
        QStringLiteral("/usr/bin/sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
         QStringLiteral("2"), file, QStringLiteral("synth"), QStringLiteral("180"),
         QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")});
    return file;
  }();
  return path;
}

void BM_DecodeMp3(benchmark::State& state) {
  // The file is made before the clock runs: sox takes longer to encode it than a decode takes.
  const QString& mp3 = Mp3();
  std::vector<uint8_t> pcm;
  QString error;
  for (auto _ : state) {
    if (!AudioDecode::DecodeFile(mp3, AudioFormat(), pcm, error)) {
      state.SkipWithError(error.toUtf8().constData());
      break;
    }
    benchmark::DoNotOptimize(pcm.data());
  }
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: ffmpeg decoding the same file to 16-bit stereo PCM, thrown away.
void BM_DecodeMp3Ffmpeg(benchmark::State& state) {
  const QString& mp3 = Mp3();
  for (auto _ : state) {
    QProcess::execute(
        QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), mp3, QStringLiteral("-f"),
         QStringLiteral("s16le"), QStringLiteral("-y"), QStringLiteral("/dev/null")});
  }
}
BENCHMARK(BM_DecodeMp3Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<int16_t>& TenMinutes() {
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> s(size_t(44100) * 600 * 2);
    uint32_t seed = 1;
    for (int16_t& v : s) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<int16_t>(seed >> 16);
    }
    return s;
  }();
  return samples;
}

void BM_Waveform10Minutes(benchmark::State& state) {
  const std::vector<int16_t>& samples = TenMinutes();
  for (auto _ : state) {
    AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 2048);
    benchmark::DoNotOptimize(wave.rgba.data());
  }
}
BENCHMARK(BM_Waveform10Minutes)->Unit(benchmark::kMillisecond);

// The floor: one minimum and maximum per column, nothing else.
void BM_PlainMinMax10Minutes(benchmark::State& state) {
  const std::vector<int16_t>& samples = TenMinutes();
  const size_t columns = 1024, per = samples.size() / columns;
  std::vector<int16_t> lo(columns), hi(columns);
  for (auto _ : state) {
    for (size_t c = 0; c < columns; ++c) {
      const auto [mn, mx] =
          std::minmax_element(samples.begin() + long(c * per), samples.begin() + long((c + 1) * per));
      lo[c] = *mn;
      hi[c] = *mx;
    }
    benchmark::DoNotOptimize(lo.data());
    benchmark::DoNotOptimize(hi.data());
  }
}
BENCHMARK(BM_PlainMinMax10Minutes)->Unit(benchmark::kMillisecond);

// A scene of 100 groups of 100 objects each (10,000 objects) and no sound, shown by a 1280 x 720
// host.
struct RenderBench : pombench::SceneHost {};

RenderBench& RenderSetup() {
  static RenderBench bench = [] {
    RenderBench b{pombench::StartSceneHost("bench_audio", 1280, 720)};
    if (!b.scene) return b;
    for (int g = 0; g < 100; ++g) {
      CObject3D* group = CObject3D::Create_();
      group->SetName(CAtom(QStringLiteral("Group%1").arg(g)));
      group->SetParent(b.scene);
      for (int i = 0; i < 99; ++i) {
        CObject3D* object = CObject3D::Create_();
        object->SetName(CAtom(QStringLiteral("Object%1_%2").arg(g).arg(i)));
        object->SetParent(group);
      }
    }
    CDialogManager::Get()->OnFileChanged();
    QCoreApplication::processEvents();
    return b;
  }();
  return bench;
}

void Repaint(benchmark::State& state, bool withAudioPass) {
  RenderBench& bench = RenderSetup();
  if (!pombench::SceneReady(state, bench)) return;
  CGLHostHooks& hooks = GLHostHooks();
  const auto installed = hooks.prepareFrame;
  // The program's preparation of a frame, less the audio pass.
  if (!withAudioPass)
    hooks.prepareFrame = [](int frame) {
      CScene* scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
      if (!scene) return;
      scene->OnSize();
      scene->MakeManipulator();
      if (CFileObject* document = scene->GetFileRoot()) document->SetCurrentFrame(frame);
      CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, false);
    };
  pombench::DrawFrames(state, bench.host);
  hooks.prepareFrame = installed;
}

void BM_Repaint10000ObjectsNoSound(benchmark::State& state) {
  Repaint(state, true);
}
BENCHMARK(BM_Repaint10000ObjectsNoSound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_Repaint10000ObjectsAudioPassRemoved(benchmark::State& state) {
  Repaint(state, false);
}
BENCHMARK(BM_Repaint10000ObjectsAudioPassRemoved)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The audio pass alone in a scene without sound.
void BM_AudioPass10000ObjectsNoSound(benchmark::State& state) {
  RenderBench& bench = RenderSetup();
  if (!bench.scene) {
    state.SkipWithError("no scene");
    return;
  }
  for (auto _ : state) bench.scene->RenderAudio();
}
BENCHMARK(BM_AudioPass10000ObjectsNoSound)->Unit(benchmark::kNanosecond);

}  // namespace
