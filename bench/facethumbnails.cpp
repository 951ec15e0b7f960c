// Painting the faces grid (run under xvfb-run): 200 stored-face thumbnails of 128 x 128 pixels in
// their cells of a thumbnail dialog covering a 1920 x 1080 GL host, drawn once per iteration (cell
// outlines, pictures, selection frames) and finished on the GPU. The pictures are uploaded before
// the loop, as the first paint does. Reported against a 16.7 ms frame.
#include "bench/support/BenchGLHost.h"
#include "blendshapes/ThumbnailData.h"
#include "blendshapes/ThumbnailDialog.h"
#include "objectmodel/AccessorBase.h"
#include "render/GLFunctions.h"
#include "render/Texture.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"

#include <QElapsedTimer>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kThumbnails = 200;
constexpr double kFrameMs = 1000.0 / 60.0;

struct Grid {
  CCustomControlGL* host = nullptr;
  CThumbnailDialog* dialog = nullptr;
  std::vector<CThumbnailData*> data;
};

Grid& Shared() {
  static Grid grid = [] {
    Grid g;
    g.host = pombench::StartGLHost("bench_facethumbnails", 1920, 1080);
    if (!g.host->IsCreated()) return g;
    g.host->makeCurrent();
    g.dialog = new CThumbnailDialog(g.host->GetRoot());
    for (int i = 0; i < kThumbnails; ++i) {
      // Pictures outside any document: nothing here is undone or saved.
      CThumbnailData* data = CThumbnailData::Create_();
      CTexture* texture = CTexture::Create_();
      std::vector<unsigned char> pixels(128 * 128 * 4);
      for (size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = static_cast<unsigned char>((p * 7 + size_t(i) * 13) & 0xFF);
      texture->SetData(pixels);
      data->SetTexture(texture);
      SetMemberValue(data, CThumbnailData::__Index, int32_t(i));
      g.data.push_back(data);
      CRenderThumbnail* thumbnail = g.dialog->AddThumbnail(data);
      thumbnail->SetSelected(i % 5 == 0);
    }
    g.dialog->PlaceThumbnails();
    g.dialog->Paint();
    GLF()->glFinish();
    g.host->doneCurrent();
    return g;
  }();
  return grid;
}

void BM_PaintFaceThumbnails(benchmark::State& state) {
  Grid& grid = Shared();
  if (!grid.dialog) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  grid.host->makeCurrent();
  QElapsedTimer wall;
  wall.start();
  for (auto _ : state) {
    grid.dialog->Paint();
    GLF()->glFinish();
  }
  const double ms = double(wall.nsecsElapsed()) / 1e6 / double(std::max<int64_t>(1, state.iterations()));
  grid.host->doneCurrent();
  state.counters["percent_of_frame"] = ms / kFrameMs * 100.0;
}

BENCHMARK(BM_PaintFaceThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace
