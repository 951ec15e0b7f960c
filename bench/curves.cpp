// The curve editor of the two-views layout at 1920 x 1080 (run under xvfb-run) showing 100 joints
// keyed along 1,000 frames (keys every 100 frames, nine channels each: 900 curves).
//
// - Vertices from the cache against evaluating per vertex: the vertices a repaint sends (one every
//   4 pixels of the editor's width, for every shown curve) read from the cache, against the same
//   vertices each evaluated from the track's keys and tangents (the key interval found, the cubic
//   Hermite segment computed). The ratio printed at the end (medians of the repetitions) is what
//   the cache saves a repaint; the goal is 10 times. Before timing, both sides run once and must
//   agree on every translation and scale vertex.
// - The rebuild of the cache (100 tracks sampled at every frame), in ms.
// - A whole frame of the host (the views and the curve editor's viewport and normal passes) followed
//   by a pick of the interface at a point of the curve editor: against the 16.7 ms of a 60 Hz frame.
//   Nothing changes between frames, as when the whole window is repainted or the 3D views change.
// - The same with the curve editor's value window moved by a pixel before every frame, as a pan of
//   the editor does: every curve is drawn anew.
// Each frame line also gives the process's CPU time per frame (process_cpu_ms): the driver's
// rasteriser threads and the curve image's bands included.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/CurveboardInfo.h"
#include "animation/KeyMRS.h"
#include "animeditors/Curveboard.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/BenchGLHost.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kJoints = 100;
constexpr int kFrames = 1000;
constexpr int kKeyStep = 100;

struct Bench {
  CCustomControlGL* host = nullptr;
  CScene* scene = nullptr;
  CAnimStack* stack = nullptr;
  CCurveboard* curves = nullptr;
};

Bench& Setup() {
  static Bench bench = [] {
    Bench b;
    b.host = pombench::StartGLHost("bench_curves", 1920, 1080);
    b.scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
    if (!b.host->IsCreated() || !b.scene) return b;
    // The channel conversions of move/rotate/scale keys (the curves' values) need the adapters,
    // which the program builds at start.
    CMRSKey::BuildAdaptersList();
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Bench")));
    character->SetParent(b.scene);
    std::vector<CJoint*> joints;
    for (int i = 0; i < kJoints; ++i) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
      joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints.back());
      joints.push_back(joint);
    }
    auto* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    int index = 0;
    CAnimStack::CreateMRSStack(b.stack, index, animation);
    // Keys every 100 frames from 0 to 1,000; the closing entry one frame later.
    const uint32_t entries = kFrames / kKeyStep + 2;
    b.stack->TimeArrayResize(entries);
    for (uint32_t i = 0; i + 1 < entries; ++i) b.stack->TimeArraySetKeyTime(i, int32_t(i) * kKeyStep);
    b.stack->TimeArraySetKeyTime(entries - 1, kFrames + 1);
    for (CJoint* joint : joints) CAnimTrackMRS::Create_()->SetupAdditionalInfo(b.stack, joint);
    b.stack->CleanTrackList();
    for (int j = 0; j < kJoints; ++j) {
      CAnimTrackMRS* track = nullptr;
      for (CAnimTrackBase* t : *b.stack->GetTrackList())
        if (t && t->GetTarget() == joints[size_t(j)]) track = static_cast<CAnimTrackMRS*>(t);
      if (!track) continue;
      for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
        const float a = 0.7f * float(k) + 0.1f * float(j);
        // Through the track's channel setter, so that its stored tangents are recomputed too.
        std::vector<float> channels;
        CMRSKey(Vec3f(std::sin(a) * 10.f, std::cos(a) * 5.f, float(j)),
                Quatf(std::cos(a * 0.5f), std::sin(a * 0.5f), 0.f, 0.f), Vec3f(1.f + 0.1f * std::sin(a)))
            .ConvertToChannelValues(channels);
        for (unsigned ch = 0; ch < channels.size(); ++ch) track->SetValue(k, 1u << ch, channels[ch]);
      }
      track->CleanCache();
    }
    // Closing the step recomputes the tracks' stored tangents from the keys just written.
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Keys"), 0);
    animation->SetCurrentStack(b.stack);
    b.scene->SetCurrentCharacter(character);
    SetMemberValue(b.scene, CScene::__InterfaceContextIndex, uint8_t(1));
    b.scene->ChangeLayout(CScene::LayoutCurveboard, -1, -1);
    b.scene->OnSize(1920, 1080);
    for (CJoint* joint : joints) CSelection::SelectObject(joint);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
    CDialogManager::Get()->OnSelectionChanged();
    b.curves = CCurveboard::GetInstance();
    if (b.curves) {
      b.curves->SetCacheDirty();
      b.curves->OnRefresh();
    }
    QCoreApplication::processEvents();
    return b;
  }();
  return bench;
}

const std::string& Disagreement(const Bench& bench);

bool Ready(benchmark::State& state, const Bench& bench) {
  if (!bench.host || !bench.host->IsCreated() || !bench.curves ||
      bench.curves->GetCache().size() != size_t(kJoints)) {
    state.SkipWithError("no OpenGL 3.3 core context, or the curve editor shows no curves");
    return false;
  }
  if (!Disagreement(bench).empty()) {
    state.SkipWithError(Disagreement(bench).c_str());
    return false;
  }
  return true;
}

// The times of the vertices one curve sends across the editor: one every 4 pixels.
std::vector<float> VertexTimes(const CCurveboard& curves) {
  const CCurveboard::Mapping map = curves.GetMapping();
  QRectangle area;
  if (!curves.GetDockRect(area, false)) area = curves.GetWindowRect();
  std::vector<float> times;
  for (int x = area.left; x <= area.right; x += 4) {
    const float t = std::floor(map.XToTime(float(x)));
    if (t >= 0.f && t <= float(kFrames)) times.push_back(t);
  }
  return times;
}

struct Vertex {
  float x, y;
};

// The CPU time of the whole process so far, in ms.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Sets the counter of the process's CPU time per iteration since `startMs`.
void CountProcessCpu(benchmark::State& state, double startMs) {
  if (state.iterations() > 0)
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - startMs) / double(state.iterations());
}

// The vertices of every shown curve at `times`, read from the cache.
void VerticesFromCache(const CCurveboard& curves, const std::vector<float>& times,
                       std::vector<Vertex>& vertices) {
  const CCurveboard::Mapping map = curves.GetMapping();
  vertices.clear();
  for (const CCurveboard::CurveCache& cache : curves.GetCache())
    for (unsigned slot = 0; slot < cache.channelCount; ++slot)
      for (float t : times)
        vertices.push_back(
            {map.TimeToX(t), map.ValueToY(cache.values[size_t(t) * cache.channelCount + slot])});
}

// The same vertices, each evaluated from its track's keys and tangents: the key interval found, the
// channel values of its keys and tangents read, the cubic Hermite segment computed. Rotation
// channels are interpolated as their Euler angles, which is less work than the program's rotation
// curve (and so flatters this side).
void VerticesEvaluatedPerVertex(const Bench& bench, const std::vector<float>& times,
                                std::vector<Vertex>& vertices) {
  const CCurveboard::Mapping map = bench.curves->GetMapping();
  const CAnimStack* stack = bench.stack;
  const int keys = stack->GetNbKeysConsideringLoop();
  std::vector<float> p0, p1, m0, m1;
  vertices.clear();
  for (size_t t = 0; t < bench.curves->GetTracks().GetCount(); ++t) {
    auto* track = static_cast<CAnimTrackMRS*>(bench.curves->GetTracks()[t]);
    const unsigned count = bench.curves->GetCache()[t].channelCount;
    for (unsigned slot = 0; slot < count; ++slot) {
      for (float time : times) {
        int k = 0;
        while (k + 2 < keys && stack->Time(uint32_t(k + 1)) <= int(time)) ++k;
        const float a = float(stack->Time(uint32_t(k))), b = float(stack->Time(uint32_t(k + 1)));
        // The conversions append: each starts from an empty list.
        p0.clear();
        p1.clear();
        m0.clear();
        m1.clear();
        track->ConvertKeyToChannelValues(k, p0);
        track->ConvertKeyToChannelValues(k + 1, p1);
        track->ConvertTangentKeyToChannelValues(k, false, m0);
        track->ConvertTangentKeyToChannelValues(k + 1, true, m1);
        const float u = (time - a) / (b - a), u2 = u * u, u3 = u2 * u;
        const size_t c = slot;
        const float v = c < p0.size() && c < p1.size() && c < m0.size() && c < m1.size()
                            ? (2 * u3 - 3 * u2 + 1) * p0[c] + (u3 - 2 * u2 + u) * m0[c] +
                                  (-2 * u3 + 3 * u2) * p1[c] + (u3 - u2) * m1[c]
                            : 0.f;
        vertices.push_back({map.TimeToX(time), map.ValueToY(v)});
      }
    }
  }
}

// Both sides once, untimed: empty when every translation and scale vertex agrees within a
// hundredth of a pixel (rotations are compared by neither side's maths but the program's).
const std::string& Disagreement(const Bench& bench) {
  static const std::string disagreement = [&bench]() -> std::string {
    const std::vector<float> times = VertexTimes(*bench.curves);
    std::vector<Vertex> cached, evaluated;
    VerticesFromCache(*bench.curves, times, cached);
    VerticesEvaluatedPerVertex(bench, times, evaluated);
    if (cached.size() != evaluated.size() || times.empty())
      return "the two sides send different vertex counts";
    size_t i = 0;
    for (const CCurveboard::CurveCache& cache : bench.curves->GetCache())
      for (unsigned slot = 0; slot < cache.channelCount; ++slot)
        for (size_t v = 0; v < times.size(); ++v, ++i) {
          const bool rotation = slot >= 3 && slot < 6;
          if (!rotation && (std::fabs(cached[i].x - evaluated[i].x) > 0.01f ||
                            std::fabs(cached[i].y - evaluated[i].y) > 0.01f))
            return "the cache and the per-vertex evaluation disagree on channel " + std::to_string(slot) +
                   " at frame " + std::to_string(times[v]);
        }
    return {};
  }();
  return disagreement;
}

void BM_CurveVerticesFromCache(benchmark::State& state) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  const std::vector<float> times = VertexTimes(*bench.curves);
  std::vector<Vertex> vertices;
  for (auto _ : state) {
    VerticesFromCache(*bench.curves, times, vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["vertices"] = double(vertices.size());
}

void BM_CurveVerticesEvaluatedPerVertex(benchmark::State& state) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  const std::vector<float> times = VertexTimes(*bench.curves);
  std::vector<Vertex> vertices;
  for (auto _ : state) {
    VerticesEvaluatedPerVertex(bench, times, vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["vertices"] = double(vertices.size());
}

void BM_CurveCacheRebuild(benchmark::State& state) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  for (auto _ : state) {
    for (size_t t = 0; t < bench.curves->GetTracks().GetCount(); ++t)
      bench.curves->GetTracks()[t]->CleanCache();
    bench.curves->SetCacheDirty();
    bench.curves->OnRefresh();
  }
}

// Whole frames each followed by a pick; `pan`: the value window moves a pixel first.
void FramesAndPicks(benchmark::State& state, bool pan) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  QRectangle area;
  bench.curves->GetDockRect(area, false);
  CAnimation* animation = bench.curves->GetAnimation();
  const CCurveboardInfo window = animation->GetCurveboardInfo();
  const float pixel = 1.f / std::fabs(bench.curves->GetMapping().sy);
  bench.host->makeCurrent();
  auto* gl = bench.host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  int i = 0;
  const double cpu = ProcessCpuMs();
  for (auto _ : state) {
    if (pan) {
      CCurveboardInfo moved = window;
      // Never back to a window of the last few frames, whose picture might still be kept.
      const float by = float(i % 64) * pixel;
      moved.min += by;
      moved.max += by;
      SetMemberValue(animation, CAnimation::__CurveboardInfo, moved);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, bench.host->framebufferId());
    // The whole frame: without a repaint request the host would redraw only what changed (nothing).
    bench.host->Invalidate();
    bench.host->Render();
    // A new point each time, so that the pick pass runs.
    unsigned part = 0;
    const QPoint point((area.left + area.right) / 2 + (i++ % 2), (area.top + area.bottom) / 2);
    benchmark::DoNotOptimize(bench.host->InterfacePick(point, part));
    gl->glFinish();
  }
  CountProcessCpu(state, cpu);
  bench.host->doneCurrent();
  SetMemberValue(animation, CAnimation::__CurveboardInfo, window);
}

void BM_CurvesFrameAndPickLayout2(benchmark::State& state) {
  FramesAndPicks(state, false);
}

void BM_CurvesFrameAndPickLayout2Panned(benchmark::State& state) {
  FramesAndPicks(state, true);
}

// The two halves of the frame above, apart: the host's frame alone, and the pick alone (the frame
// drawn once before; each pick at a new point so that the pass runs).
void BM_CurvesFrameLayout2(benchmark::State& state) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  bench.host->makeCurrent();
  auto* gl = bench.host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  const double cpu = ProcessCpuMs();
  for (auto _ : state) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, bench.host->framebufferId());
    // The whole frame: without a repaint request the host would redraw only what changed (nothing).
    bench.host->Invalidate();
    bench.host->Render();
    gl->glFinish();
  }
  CountProcessCpu(state, cpu);
  bench.host->doneCurrent();
}

void BM_CurvesPickLayout2(benchmark::State& state) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  QRectangle area;
  bench.curves->GetDockRect(area, false);
  bench.host->makeCurrent();
  auto* gl = bench.host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, bench.host->framebufferId());
  bench.host->Render();
  int i = 0;
  const double cpu = ProcessCpuMs();
  for (auto _ : state) {
    unsigned part = 0;
    const QPoint point((area.left + area.right) / 2 + (i++ % 2), (area.top + area.bottom) / 2);
    benchmark::DoNotOptimize(bench.host->InterfacePick(point, part));
    gl->glFinish();
  }
  CountProcessCpu(state, cpu);
  bench.host->doneCurrent();
}

// The frame with the curve editor showing no channel: what the other views of the layout cost.
void BM_CurvesFrameLayout2NoChannels(benchmark::State& state) {
  Bench& bench = Setup();
  if (!Ready(state, bench)) return;
  const uint32_t display = bench.scene->GetCurveboardChannelDisplay();
  SetMemberValue(bench.scene, CScene::__CurveboardChannelDisplay, uint32_t(0));
  bench.host->makeCurrent();
  auto* gl = bench.host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  const double cpu = ProcessCpuMs();
  for (auto _ : state) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, bench.host->framebufferId());
    // The whole frame: without a repaint request the host would redraw only what changed (nothing).
    bench.host->Invalidate();
    bench.host->Render();
    gl->glFinish();
  }
  CountProcessCpu(state, cpu);
  bench.host->doneCurrent();
  SetMemberValue(bench.scene, CScene::__CurveboardChannelDisplay, display);
}

BENCHMARK(BM_CurveVerticesFromCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveVerticesEvaluatedPerVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveCacheRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesFrameAndPickLayout2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesFrameAndPickLayout2Panned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesFrameLayout2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesPickLayout2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesFrameLayout2NoChannels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"Curve vertices: evaluating per vertex / from the cache", "BM_CurveVerticesEvaluatedPerVertex",
        "BM_CurveVerticesFromCache"}});
}
