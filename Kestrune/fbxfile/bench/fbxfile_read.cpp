// Reading a large binary FBX: our reader against assimp's ReadFile without post-processing.
// The file (a wavy grid of about a million triangles with normals, UVs, a skin and an animation) is
// made with our writer into a temporary folder when the program starts. At the end the program
// prints the speed ratio of each pair.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"
#include "SampleScene.h"

namespace {

namespace fs = std::filesystem;

struct BenchFile {
  std::string path;
  size_t bytes = 0;
};

BenchFile& File(bool compressed) {
  static std::map<bool, BenchFile> files;
  BenchFile& f = files[compressed];
  if (!f.path.empty()) return f;
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "bench-fbxfile-XXXXXX").string();
    return fs::path(mkdtemp(tmpl.data()) ? tmpl : fs::temp_directory_path().string());
  }();
  fbxfile::Document doc;
  const auto counts = fbxfile::test::BuildSampleScene(doc, 708);
  fbxfile::WriteOptions wo;
  wo.compressArrays = compressed;
  f.path = (dir / (compressed ? "million-compressed.fbx" : "million-raw.fbx")).string();
  if (!fbxfile::WriteFbxFile(doc, f.path, wo).ok) std::fprintf(stderr, "cannot write %s\n", f.path.c_str());
  f.bytes = fs::file_size(f.path);
  std::fprintf(stderr, "%s: %lld triangles, %.1f MB\n", f.path.c_str(),
               static_cast<long long>(counts.triangles), f.bytes / 1e6);
  return f;
}

void ReadOurs(benchmark::State& state, bool compressed, bool parallel) {
  const BenchFile& f = File(compressed);
  fbxfile::ReadOptions ro;
  ro.parallelDecompression = parallel;
  for (auto _ : state) {
    fbxfile::Document doc;
    const fbxfile::ReadStatus st = fbxfile::ReadFbxFile(f.path, doc, ro);
    if (!st.ok) state.SkipWithError(st.message.c_str());
    benchmark::DoNotOptimize(doc.Root().FirstChild());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void ReadAssimp(benchmark::State& state, bool compressed) {
  const BenchFile& f = File(compressed);
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(f.path, 0);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_Ours_Compressed(benchmark::State& s) {
  ReadOurs(s, true, true);
}
void BM_OursOneThread_Compressed(benchmark::State& s) {
  ReadOurs(s, true, false);
}
void BM_Assimp_Compressed(benchmark::State& s) {
  ReadAssimp(s, true);
}
void BM_Ours_Raw(benchmark::State& s) {
  ReadOurs(s, false, true);
}
void BM_Assimp_Raw(benchmark::State& s) {
  ReadAssimp(s, false);
}

BENCHMARK(BM_Ours_Compressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursOneThread_Compressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Assimp_Compressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Assimp_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output plus the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* ours, const char* theirs) {
      auto a = Find(ours), b = Find(theirs);
      if (a > 0 && b > 0) std::printf("assimp / %s: %.2fx\n", ours, b / a);
    };
    ratio("BM_Ours_Compressed", "BM_Assimp_Compressed");
    ratio("BM_OursOneThread_Compressed", "BM_Assimp_Compressed");
    ratio("BM_Ours_Raw", "BM_Assimp_Raw");
  }

 private:
  double Find(const std::string& prefix) const {
    for (const auto& [name, t] : times_)
      if (name.rfind(prefix, 0) == 0 && (name.size() == prefix.size() || name[prefix.size()] == '/'))
        return t;
    return 0;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  for (bool c : {true, false})
    if (!File(c).path.empty()) fs::remove_all(fs::path(File(c).path).parent_path(), ec);
  return 0;
}
